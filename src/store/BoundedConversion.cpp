/*
 * Runs a book conversion in a forked child process and watches it from the parent, which stops it
 * at a time or resident-memory limit. The child's error output and its reason for refusing travel
 * through two pipes. Each turn, the parent polls them for up to 20 ms and then checks without
 * blocking whether the child has exited. Once the child is gone, both pipes are drained to their
 * ends, and the warnings pass through a WarningTail that counts lines and keeps only the end. A
 * failed or stopped run is then weighed against ConversionLeftovers: a book renamed into place
 * stands, and otherwise leftovers are cleared.
 */
#include "BoundedConversion.h"

#include "AccessConversion.h"
#include "BookBuilder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quill {

namespace {

using namespace std::chrono_literals;

// A sound book converts at several megabytes a second, in a few dozen megabytes of memory: the
// limits are for a damaged one.
constexpr auto TimeLimitBase = 10s;
constexpr auto TimeLimitPerMegabyte = 1s;
constexpr qint64 MemoryLimitBase = qint64(256) << 20;
constexpr qint64 MemoryLimitPerFileByte = 4;

constexpr int LinesShown = 3;
constexpr qsizetype LongestLineShown = 200;

constexpr int WatchIntervalMs = 20;

// The memory the process holds now; 0 when that cannot be read.
qint64 residentBytes(pid_t process)
{
    std::FILE *statm = std::fopen(QStringLiteral("/proc/%1/statm").arg(process).toLatin1().constData(), "r");
    if (!statm)
        return 0;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lld %lld", &size, &resident) == 2;
    std::fclose(statm);
    // The second field of statm counts resident pages, so it is scaled by the page size: 1000
    // pages of 4096 bytes give 4096000. A 0 from an unreadable file never exceeds the memory
    // limit.
    return read ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    // write may take fewer bytes than offered, so the loop resumes from where it stopped; an
    // interrupted write is retried.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t now = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (now < 0 && errno != EINTR)
            return false;
        // A failed write returns -1, so a negative count adds nothing rather than moving `written`
        // back.
        written += std::max<ssize_t>(now, 0);
    }
    return true;
}

// Takes what is waiting on the descriptor; false at its end.
bool readSome(int descriptor, QByteArray &into)
{
    char buffer[65536];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    // An interrupted read, or one with nothing ready yet, keeps the pipe open; any other error is
    // treated as its end.
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    into.append(buffer, got);
    // A read of zero bytes is the end of the pipe, and the caller then closes it.
    return got > 0;
}

// The end of what the converter writes to its error output, and how many lines it wrote.
struct WarningTail {
    QByteArray kept;
    qint64 lines = 0;
    bool lineOpen = false;

    void take(QByteArray &said)
    {
        lines += said.count('\n');
        if (!said.isEmpty())
            lineOpen = !said.endsWith('\n');
        // Only the last KeptConverterOutput bytes survive, so the kept text may begin part way
        // through a line.
        kept = (kept + said).right(KeptConverterOutput);
        said.clear();
    }
    qint64 lineCount() const { return lines + (lineOpen ? 1 : 0); }
};

// The converting process: its error output goes to one pipe, its reason for refusing to
// another. It ends with the process it was started from.
[[noreturn]] void runConverter(pid_t starter, int warnings, int reason,
                               const std::function<std::optional<QString>()> &convert)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl took effect would leave this process with another parent,
    // and no signal would ever come, so the process ends at once.
    if (::getppid() != starter)
        ::_exit(1);
    ::dup2(warnings, STDERR_FILENO);
    const std::optional<QString> problem = convert();
    // _exit leaves out the exit handlers and buffered streams copied from the parent, and ends the
    // process with the status the parent reads.
    if (problem)
        writeAll(reason, problem->toUtf8());
    ::_exit(problem ? 1 : 0);
}

} // namespace

// A 50 MiB file gets 10 s + 50 s = 60 s and 256 MiB + 4 × 50 MiB = 456 MiB; a file under 1 MiB
// adds no time, since fileSize >> 20 is then 0.
ConversionLimits conversionLimits(qint64 fileSize)
{
    return {TimeLimitBase + TimeLimitPerMegabyte * (fileSize >> 20),
            MemoryLimitBase + MemoryLimitPerFileByte * fileSize};
}

QString conversionTookTooLong(const QString &accessPath, std::chrono::milliseconds limit)
{
    return QStringLiteral("The conversion of %1 took longer than %2 seconds, as a damaged file can make it do, and was "
                          "stopped.")
        .arg(accessPath)
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

QString conversionTookTooMuchMemory(const QString &accessPath, qint64 limitBytes)
{
    return QStringLiteral("The conversion of %1 took more than %2 MB of memory, as a damaged file can make it do, "
                          "and was stopped.")
        .arg(accessPath)
        .arg(limitBytes >> 20);
}

QString conversionFaulted(const QString &accessPath)
{
    return QStringLiteral("The conversion of %1 stopped with a fault, as a damaged file can make it do.")
        .arg(accessPath);
}

// Blank lines are dropped, longer lines are cut to 200 characters plus "...", and only the last
// three remain: of five non-blank lines, the third to fifth are kept.
QStringList lastLines(const QByteArray &said)
{
    QStringList lines;
    for (const QByteArray &line : said.trimmed().split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (!text.isEmpty())
            lines << (text.size() > LongestLineShown ? text.left(LongestLineShown) + QStringLiteral("...") : text);
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - LinesShown));
}

// The identities are taken when this is made, before the conversion begins, so later comparisons
// tell its files from those already there.
ConversionLeftovers::ConversionLeftovers(const QString &accessPath, const QString &outputPath)
    : outputPath(outputPath), outputBefore(identityOf(outputPath)), original(identityOf(accessPath)),
      keptPath(keptOriginalPath(outputPath))
{
}

// The device and inode identify a file, so a new file renamed onto the same path shows as a
// change; a path that cannot be stat'ed has no identity.
ConversionLeftovers::FileIdentity ConversionLeftovers::identityOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

bool ConversionLeftovers::bookFinished() const
{
    const FileIdentity outputAfter = identityOf(outputPath);
    // Where no output existed before, any file now at the path counts as finished.
    return outputAfter && outputAfter != outputBefore;
}

void ConversionLeftovers::clearAway() const
{
    removeStaleBuildFiles(QFileInfo(outputPath).absolutePath());
    // The kept name is removed only when the output path held the original itself and the kept
    // path still names that same file.
    if (original && outputBefore == original && identityOf(keptPath) == original)
        QFile::remove(keptPath);
}

BoundedConversion convertWithinLimits(const QString &accessPath, const QString &outputPath,
                                      const std::function<std::optional<QString>()> &convert,
                                      const ConversionLimits &limits)
{
    // Made before the fork, so the identities it records predate anything the converter writes.
    const ConversionLeftovers leftovers(accessPath, outputPath);
    const auto notStarted = [&accessPath](int error) {
        BoundedConversion conversion;
        conversion.problem = QStringLiteral("The conversion of %1 could not be started: %2.")
                                 .arg(accessPath, QString::fromLocal8Bit(std::strerror(error)));
        return conversion;
    };
    int warnings[2], reason[2];
    if (::pipe2(warnings, O_CLOEXEC) != 0)
        return notStarted(errno);
    if (::pipe2(reason, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(warnings[0]);
        ::close(warnings[1]);
        return notStarted(error);
    }
    // Taken before the fork, so the child can compare its parent with the process that started it.
    const pid_t starter = ::getpid();
    const pid_t converter = ::fork();
    if (converter == 0)
        runConverter(starter, warnings[1], reason[1], convert);
    // errno is saved first because the closes that follow may change it. The parent closes its
    // write ends so that each pipe reaches its end once the child's copies are closed.
    const int forkError = errno;
    ::close(warnings[1]);
    ::close(reason[1]);
    if (converter < 0) {
        ::close(warnings[0]);
        ::close(reason[0]);
        return notStarted(forkError);
    }

    WarningTail tail;
    QByteArray said, refusal;
    pollfd pipes[] = {{warnings[0], POLLIN, 0}, {reason[0], POLLIN, 0}};
    // Each readable pipe is read once per call, and a pipe at its end gets fd -1, which poll
    // passes over. The warnings go straight to the tail, so `said` never holds more than one read.
    const auto readPipes = [&] {
        for (pollfd &pipe : pipes) {
            if (pipe.fd >= 0 && (pipe.revents & (POLLIN | POLLHUP | POLLERR))
                && !readSome(pipe.fd, &pipe == &pipes[0] ? said : refusal)) {
                ::close(pipe.fd);
                pipe.fd = -1;
            }
        }
        tail.take(said);
    };
    enum class Stop { None, Time, Memory } stopped = Stop::None;
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::poll(pipes, 2, WatchIntervalMs) > 0)
            readPipes();
        if (::waitpid(converter, &status, WNOHANG) == converter)
            break;
        // Time is checked before memory, so a run past both limits is reported as too long.
        if (std::chrono::milliseconds(clock.elapsed()) >= limits.time)
            stopped = Stop::Time;
        else if (residentBytes(converter) > limits.memoryBytes)
            stopped = Stop::Memory;
        // After SIGKILL, waitpid blocks until the child is reaped, retrying on interruption, so
        // `status` belongs to the killed child and no zombie is left.
        if (stopped != Stop::None) {
            ::kill(converter, SIGKILL);
            pid_t reaped;
            do
                reaped = ::waitpid(converter, &status, 0);
            while (reaped < 0 && errno == EINTR);
            break;
        }
    }
    // The converter is gone: what it wrote last is still in the pipes, up to their ends.
    while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
        // revents is set by hand so that each open pipe is read without polling; with the child
        // gone, a read returns data or the end.
        for (pollfd &pipe : pipes)
            pipe.revents = pipe.fd >= 0 ? POLLIN : 0;
        readPipes();
    }

    BoundedConversion conversion;
    conversion.warningLines = tail.lineCount();
    conversion.lastWarnings = lastLines(tail.kept);
    // The limits take precedence over the exit status, since a killed child always shows as
    // signalled.
    if (stopped == Stop::Time)
        conversion.problem = conversionTookTooLong(accessPath, limits.time);
    else if (stopped == Stop::Memory)
        conversion.problem = conversionTookTooMuchMemory(accessPath, limits.memoryBytes);
    else if (WIFSIGNALED(status))
        conversion.problem = conversionFaulted(accessPath);
    else if (WEXITSTATUS(status) != 0)
        conversion.problem = refusal.isEmpty() ? QStringLiteral("The conversion of %1 failed.").arg(accessPath)
                                               : QString::fromUtf8(refusal);
    // A book already renamed into place is whole, so the problem is dropped; otherwise what the
    // run left is removed.
    if (conversion.problem) {
        if (leftovers.bookFinished())
            conversion.problem.reset();
        else
            leftovers.clearAway();
    }
    return conversion;
}

} // namespace quill
