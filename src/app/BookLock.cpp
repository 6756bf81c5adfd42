#include "BookLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quill {

namespace {

// How long a later start waits for the program that holds the book: it may still be opening it.
constexpr int AnswerWaitMs = 10000;
// How long either side waits for the other's line once connected.
constexpr int LineWaitMs = 2000;
// The longest line either side reads: a path of the longest kind, percent-encoded, or a report.
constexpr qsizetype LongestLine = 64 * 1024;
constexpr char ShowRequest[] = "show\n";
constexpr char ShowAnswer[] = "shown\n";
constexpr char ImportRequest[] = "import-notes ";
constexpr char WorkingAnswer[] = "working\n";
constexpr char ImportedAnswer[] = "imported ";

// Where the lock and the socket of a book go: the runtime folder, named after the book's
// canonical path, short enough for a socket's name.
QString lockStem(const QString &bookPath)
{
    const QString canonical = QFileInfo(bookPath).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quillmere-")
           + QString::fromLatin1(hash);
}

std::optional<sockaddr_un> socketAddress(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return address;
}

// A line from the socket, waiting at most `waitMs` for it, or as long as the other side is there
// when that is -1. Read a byte at a time, so that nothing of the next line is taken with it.
QByteArray readLine(int socket, int waitMs = LineWaitMs)
{
    QByteArray line;
    const QDeadlineTimer deadline = waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs);
    while (!line.endsWith('\n') && line.size() < LongestLine) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, int(deadline.remainingTime())) <= 0)
            break;
        char byte;
        if (::read(socket, &byte, 1) != 1)
            break;
        line.append(byte);
    }
    return line;
}

bool writeAll(int socket, const QByteArray &text)
{
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t sent = ::send(socket, text.constData() + written, size_t(text.size() - written), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        written += sent;
    }
    return true;
}

// Sends the request to the program that listens there: its answer line, or nothing when it gave
// none. A program that says it is at work on the request is waited for as long as it takes.
std::optional<QByteArray> ask(const QString &socketPath, const QByteArray &request)
{
    const auto address = socketAddress(socketPath);
    if (!address)
        return std::nullopt;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    std::optional<QByteArray> answer;
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0
        && writeAll(socket, request)) {
        QByteArray line = readLine(socket);
        if (line == WorkingAnswer)
            line = readLine(socket, -1);
        if (line.endsWith('\n'))
            answer = line;
    }
    ::close(socket);
    return answer;
}

} // namespace

BookLock::BookLock(const QString &lockPath, const QString &socketPath) : lock(lockPath), socketPath(socketPath)
{
    // Only the process that wrote it keeps a lock: one whose process is gone is taken over.
    lock.setStaleLockTime(0);
}

BookLock::~BookLock()
{
    if (listening >= 0) {
        ::close(listening);
        ::unlink(QFile::encodeName(socketPath).constData());
    }
}

std::unique_ptr<BookLock> BookLock::take(const QString &bookPath, Outcome &outcome)
{
    return take(bookPath, ShowRequest, [](const QByteArray &answer) { return answer == ShowAnswer; }, outcome);
}

std::unique_ptr<BookLock> BookLock::takeToImport(const QString &bookPath, const QString &notesFile, Outcome &outcome,
                                                 ImportAnswer &answer)
{
    // The window has a folder of its own: the file goes by its whole path.
    const QByteArray request = ImportRequest + QFileInfo(notesFile).absoluteFilePath().toUtf8().toPercentEncoding() + '\n';
    return take(bookPath, request, [&answer](const QByteArray &line) {
        const QList<QByteArray> parts = line.chopped(1).split(' ');
        if (!line.startsWith(ImportedAnswer) || parts.size() != 3)
            return false;
        answer = {parts[1] == "0", QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2]))};
        return true;
    }, outcome);
}

std::unique_ptr<BookLock> BookLock::take(const QString &bookPath, const QByteArray &request,
                                         const std::function<bool(const QByteArray &)> &answered, Outcome &outcome)
{
    const QString stem = lockStem(bookPath);
    std::unique_ptr<BookLock> taken(new BookLock(stem + QStringLiteral(".lock"), stem + QStringLiteral(".socket")));
    const QDeadlineTimer deadline(AnswerWaitMs);
    while (!taken->lock.tryLock(0)) {
        if (taken->lock.error() != QLockFile::LockFailedError) {
            outcome = Outcome::Unlocked;
            return nullptr;
        }
        if (const auto answer = ask(taken->socketPath, request); answer && answered(*answer)) {
            outcome = Outcome::HandedOver;
            return nullptr;
        }
        // Still opening the book, or just gone: asked again a moment later.
        if (deadline.hasExpired()) {
            outcome = Outcome::NoAnswer;
            return nullptr;
        }
        QThread::msleep(100);
    }
    taken->listen();
    outcome = Outcome::Held;
    return taken;
}

void BookLock::listen()
{
    const auto address = socketAddress(socketPath);
    if (!address)
        return;
    // A socket that a program that died left behind is ours to replace, now that we hold the lock.
    ::unlink(QFile::encodeName(socketPath).constData());
    listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0)
        return;
    if (::bind(listening, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0
        || ::listen(listening, 4) != 0) {
        ::close(listening);
        listening = -1;
        return;
    }
    QFile::setPermissions(socketPath, QFile::ReadOwner | QFile::WriteOwner);
    asked = new QSocketNotifier(qintptr(listening), QSocketNotifier::Read, this);
    connect(asked, &QSocketNotifier::activated, this, &BookLock::answer);
}

void BookLock::answer()
{
    // Not asked again while a window takes in a notes file and its messages turn the event loop.
    asked->setEnabled(false);
    int caller;
    while ((caller = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        answerCaller(caller);
        ::close(caller);
    }
    asked->setEnabled(true);
}

void BookLock::answerCaller(int caller)
{
    // Only a program of the same user may ask.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(caller, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
        return;
    const QByteArray request = readLine(caller);
    if (request == ShowRequest) {
        if (showAsked)
            showAsked();
        writeAll(caller, ShowAnswer);
    } else if (request.startsWith(ImportRequest) && request.endsWith('\n') && importAsked) {
        // The path is only ever opened as a notes export, never run nor written.
        writeAll(caller, WorkingAnswer);
        const QString notesFile =
            QString::fromUtf8(QByteArray::fromPercentEncoding(request.sliced(qstrlen(ImportRequest)).chopped(1)));
        const ImportAnswer done = importAsked(notesFile);
        writeAll(caller, ImportedAnswer + QByteArray(done.complete ? "0 " : "1 ") + done.report.toUtf8().toPercentEncoding()
                             + '\n');
    }
    // Anything else, or an import before the window can take it, is not answered: the start asks
    // again.
}

qint64 BookLock::holderOf(const QString &bookPath)
{
    QLockFile lock(lockStem(bookPath) + QStringLiteral(".lock"));
    qint64 process = 0;
    QString host, application;
    return lock.getLockInfo(&process, &host, &application) ? process : 0;
}

} // namespace quill
