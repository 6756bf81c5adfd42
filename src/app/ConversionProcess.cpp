/*
 * Runs the book builder as a child process to convert an Access book, waits for it while the
 * program's events go on, and turns how it ended into a reason for the reader, or none. A
 * ConversionLeftovers is made first; after a failure it is asked whether the book was finished
 * anyway, and otherwise it clears away what the builder began.
 */
#include "ConversionProcess.h"

#include "store/BoundedConversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace quill {

namespace {

using namespace std::chrono_literals;

// The builder stops itself at the limit, and says so in its own words: it is given this long
// beyond, to end and say it.
constexpr auto BuilderStopsItself = 5s;

// What the builder said of why it refused, in the reader's words, or what it said last.
QString builderReason(const QString &accessPath, const QByteArray &errorOutput, bool crashed)
{
    // When the builder did not crash and its last line starts with the prefix, the rest of that
    // line is its own reason: output ending in kzrn-build: File damaged. gives File damaged.
    const QByteArray prefix = "kzrn-build: ";
    const QList<QByteArray> lines = errorOutput.trimmed().split('\n');
    if (!crashed && lines.last().startsWith(prefix))
        return QString::fromLocal8Bit(lines.last().mid(prefix.size())).trimmed();
    // Otherwise a general reason is given, followed by the builder's last lines when it wrote any.
    QString reason =
        crashed ? conversionFaulted(accessPath) : QStringLiteral("The conversion of %1 failed.").arg(accessPath);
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

std::optional<QString> convertInChildProcess(const QString &accessPath, const QString &outputPath,
                                             const QString &builder, std::chrono::milliseconds timeLimit)
{
    const ConversionLeftovers leftovers(accessPath, outputPath);

    QProcess child;
    child.setProgram(builder);
    child.setArguments({QStringLiteral("--convert"), accessPath, outputPath});
    child.setStandardOutputFile(QProcess::nullDevice());
    QByteArray errorOutput;
    // Appends whatever is waiting, then keeps only the last KeptConverterOutput bytes.
    const auto keepErrorOutput = [&] {
        errorOutput = (errorOutput + child.readAllStandardError()).right(KeptConverterOutput);
    };
    QObject::connect(&child, &QProcess::readyReadStandardError, keepErrorOutput);
    QEventLoop waiting;
    QObject::connect(&child, &QProcess::finished, &waiting, &QEventLoop::quit);
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    // Kills the child once the limit plus BuilderStopsItself has passed: with a 60 s limit, at 65
    // s.
    QObject::connect(&limit, &QTimer::timeout, &child, [&] {
        timedOut = true;
        child.kill();
    });

    child.start();
    if (!child.waitForStarted())
        return QStringLiteral("The converter %1 could not be started: %2.").arg(builder, child.errorString());
    limit.start(timeLimit + BuilderStopsItself);
    // The loop is entered only while the child still runs, since it quits only on finished.
    if (child.state() != QProcess::NotRunning)
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    // Collects whatever the child wrote after the last readyReadStandardError.
    keepErrorOutput();
    if (!timedOut && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return std::nullopt;

    // A failure or timeout that still left a finished book counts as a conversion.
    if (leftovers.bookFinished())
        return std::nullopt;
    leftovers.clearAway();

    if (timedOut)
        return conversionTookTooLong(accessPath, timeLimit);
    return builderReason(accessPath, errorOutput, child.exitStatus() == QProcess::CrashExit);
}

} // namespace quill
