#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quill {

// The 8-bit text files the program writes (the exported page, the Feast writings): Windows-1252,
// one byte a character, CR LF line ends.

// The text's bytes in Windows-1252. A character the code page cannot hold becomes one "?"
// (a pair of surrogates is one character), never a control byte.
QByteArray windows1252(const QString &text);

// Every line break of the text, CR LF or a lone LF, as CR LF.
QString withCrLf(const QString &text);

// Replaces the file's whole content with the text, line breaks made CR LF, in Windows-1252.
// Writes a temporary file beside it and renames it at the end, so a failure leaves a file
// that was there as it was. Returns why it failed, or nothing when written; shows nothing.
std::optional<QString> writeTextFile(const QString &path, const QString &text);

} // namespace quill
