#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace quill {

// The bounds of converting a book made on the old platform, the same wherever it is converted:
// the library that reads Access files can loop for ever on a damaged file, growing as it goes.
struct ConversionLimits {
    std::chrono::milliseconds time;
    qint64 memoryBytes;
};
ConversionLimits conversionLimits(qint64 fileSize);

// What the reader is told of a conversion stopped at a limit, or ended by a fault.
QString conversionTookTooLong(const QString &accessPath, std::chrono::milliseconds limit);
QString conversionTookTooMuchMemory(const QString &accessPath, qint64 limitBytes);
QString conversionFaulted(const QString &accessPath);

// How much of the end of what a converter writes to its error output is kept: the library can
// write a hundred thousand warnings a second.
constexpr qsizetype KeptConverterOutput = 8192;
// The last few lines of what a converter wrote, each cut to a length a message can show.
QStringList lastLines(const QByteArray &said);

// What a conversion stopped part way may leave, told apart from what was there before it began.
class ConversionLeftovers {
public:
    ConversionLeftovers(const QString &accessPath, const QString &outputPath);
    // Whether the finished book has been renamed into place, the converter's very last step:
    // then it is whole, however the converter ended after it.
    bool bookFinished() const;
    // Removes the temporary files of book writings whose processes are gone, and the second
    // name that converting in place gives the original.
    void clearAway() const;

private:
    using FileIdentity = std::optional<std::pair<dev_t, ino_t>>;
    static FileIdentity identityOf(const QString &path);

    QString outputPath;
    FileIdentity outputBefore;
    FileIdentity original;
    QString keptPath;
};

struct BoundedConversion {
    std::optional<QString> problem; // why the book was not converted, in the reader's words
    qint64 warningLines = 0;        // how many lines the converting library wrote
    QStringList lastWarnings;       // the last of them
};

// Runs `convert`, which makes the book at outputPath from the Access file at accessPath and
// returns why it could not, in a process of its own, and stops it at the limits. What that
// process writes to its error output (the library's warnings, by the million on some damaged
// files) is counted and only its last lines kept. A conversion stopped or ended by a fault
// leaves the original as it was and nothing of its own behind.
BoundedConversion convertWithinLimits(const QString &accessPath, const QString &outputPath,
                                      const std::function<std::optional<QString>()> &convert,
                                      const ConversionLimits &limits);

} // namespace quill
