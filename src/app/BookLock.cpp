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
constexpr char ShowRequest[] = "show\n";
constexpr char ShowAnswer[] = "shown\n";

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

// A line from the socket, waiting at most LineWaitMs for it.
QByteArray readLine(int socket)
{
    QByteArray line;
    const QDeadlineTimer deadline(LineWaitMs);
    while (!line.endsWith('\n') && line.size() < 256) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, int(deadline.remainingTime())) <= 0)
            break;
        char bytes[64];
        const ssize_t read = ::read(socket, bytes, sizeof bytes);
        if (read <= 0)
            break;
        line.append(bytes, qsizetype(read));
    }
    return line;
}

bool writeAll(int socket, const char *text)
{
    const size_t length = std::strlen(text);
    return ::send(socket, text, length, MSG_NOSIGNAL) == ssize_t(length);
}

// Asks the program that listens there to show its window; whether it said it did.
bool askToShow(const QString &socketPath)
{
    const auto address = socketAddress(socketPath);
    if (!address)
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool shown = ::connect(socket, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0
                       && writeAll(socket, ShowRequest) && readLine(socket) == ShowAnswer;
    ::close(socket);
    return shown;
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
    const QString stem = lockStem(bookPath);
    std::unique_ptr<BookLock> taken(new BookLock(stem + QStringLiteral(".lock"), stem + QStringLiteral(".socket")));
    const QDeadlineTimer deadline(AnswerWaitMs);
    while (!taken->lock.tryLock(0)) {
        if (taken->lock.error() != QLockFile::LockFailedError) {
            outcome = Outcome::Unlocked;
            return nullptr;
        }
        if (askToShow(taken->socketPath)) {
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
    int caller;
    while ((caller = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        // Only a program of the same user may ask.
        ucred peer{};
        socklen_t length = sizeof peer;
        const bool sameUser = ::getsockopt(caller, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
        if (sameUser && readLine(caller) == ShowRequest) {
            if (showAsked)
                showAsked();
            writeAll(caller, ShowAnswer);
        }
        ::close(caller);
    }
}

qint64 BookLock::holderOf(const QString &bookPath)
{
    QLockFile lock(lockStem(bookPath) + QStringLiteral(".lock"));
    qint64 process = 0;
    QString host, application;
    return lock.getLockInfo(&process, &host, &application) ? process : 0;
}

} // namespace quill
