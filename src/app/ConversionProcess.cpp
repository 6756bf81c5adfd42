#include "ConversionProcess.h"

#include "store/AccessConversion.h"
#include "store/BookBuilder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace quill {

namespace {

using namespace std::chrono_literals;

// The library can write a hundred thousand warnings a second: only the end is kept.
constexpr qsizetype KeptErrorBytes = 8192;
constexpr int LinesShown = 3;
constexpr qsizetype LongestLineShown = 200;

constexpr auto TimeLimitBase = 10s;
constexpr auto TimeLimitPerMegabyte = 1s;

using FileIdentity = std::optional<std::pair<dev_t, ino_t>>;

FileIdentity identityOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

QStringList lastLines(const QByteArray &errorOutput)
{
    QStringList lines;
    for (const QByteArray &line : errorOutput.trimmed().split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (!text.isEmpty())
            lines << (text.size() > LongestLineShown ? text.left(LongestLineShown) + QStringLiteral("...") : text);
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - LinesShown));
}

// What the builder said of why it refused, in the reader's words, or what it said last.
QString builderReason(const QString &accessPath, const QByteArray &errorOutput, bool crashed)
{
    const QByteArray prefix = "kzrn-build: ";
    const QList<QByteArray> lines = errorOutput.trimmed().split('\n');
    if (!crashed && lines.last().startsWith(prefix))
        return QString::fromLocal8Bit(lines.last().mid(prefix.size())).trimmed();
    QString reason = crashed ? QStringLiteral("The conversion of %1 stopped with a fault, as a damaged file can make it do.")
                                   .arg(accessPath)
                             : QStringLiteral("The conversion of %1 failed.").arg(accessPath);
    const QStringList said = lastLines(errorOutput);
    if (!said.isEmpty())
        reason += QStringLiteral("\r\n\r\nIt said last:\r\n") + said.join(QStringLiteral("\r\n"));
    return reason;
}

} // namespace

QString bookBuilderPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kzrn-build");
}

std::chrono::milliseconds conversionTimeLimit(qint64 fileSize)
{
    // A sound book converts at several megabytes a second; the limit is for a damaged one.
    return TimeLimitBase + TimeLimitPerMegabyte * (fileSize >> 20);
}

std::optional<QString> convertInChildProcess(const QString &accessPath, const QString &outputPath,
                                             const QString &builder, std::chrono::milliseconds timeLimit)
{
    const FileIdentity outputBefore = identityOf(outputPath);
    const FileIdentity original = identityOf(accessPath);
    const bool inPlace = original && outputBefore == original;
    const QString keptPath = keptOriginalPath(outputPath);

    QProcess child;
    child.setProgram(builder);
    child.setArguments({QStringLiteral("--convert"), accessPath, outputPath});
    child.setStandardOutputFile(QProcess::nullDevice());
    QByteArray errorOutput;
    const auto keepErrorOutput = [&] { errorOutput = (errorOutput + child.readAllStandardError()).right(KeptErrorBytes); };
    QObject::connect(&child, &QProcess::readyReadStandardError, keepErrorOutput);
    QEventLoop waiting;
    QObject::connect(&child, &QProcess::finished, &waiting, &QEventLoop::quit);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &child, [&] {
        timedOut = true;
        child.kill();
    });

    child.start();
    if (!child.waitForStarted())
        return QStringLiteral("The converter %1 could not be started: %2.").arg(builder, child.errorString());
    limit.start(timeLimit);
    if (child.state() != QProcess::NotRunning)
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    keepErrorOutput();
    if (!timedOut && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return std::nullopt;

    // The builder renames the finished book into place as its very last step: when that was
    // done, the book is whole, however the builder ended after it.
    const FileIdentity outputAfter = identityOf(outputPath);
    if (outputAfter && outputAfter != outputBefore)
        return std::nullopt;
    // A builder stopped part way leaves its temporary files, and, converting in place, perhaps
    // the original's second name.
    removeStaleBuildFiles(QFileInfo(outputPath).absolutePath());
    if (inPlace && identityOf(keptPath) == original)
        QFile::remove(keptPath);

    if (timedOut)
        return QStringLiteral("The conversion of %1 took longer than %2 seconds, as a damaged file can make it do, "
                              "and was stopped.")
            .arg(accessPath)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count());
    return builderReason(accessPath, errorOutput, child.exitStatus() == QProcess::CrashExit);
}

} // namespace quill
