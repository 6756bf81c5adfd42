#include "BookLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace quill {

namespace {

// How long a later start waits for the program that holds the book: it may still be opening it.
constexpr int AnswerWaitMs = 10000;
constexpr char ShowRequest[] = "show\n";
constexpr char ShowAnswer[] = "shown\n";

// Where the lock and the listening socket of a book go: the runtime folder, named after the
// book's canonical path, short enough for a socket's name.
QString lockStem(const QString &bookPath)
{
    const QString canonical = QFileInfo(bookPath).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quillmere-")
           + QString::fromLatin1(hash);
}

// Asks the program that listens there to show its window; whether it said it did.
bool askToShow(const QString &serverPath)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(1000))
        return false;
    QByteArray answer;
    const QDeadlineTimer deadline(AnswerWaitMs);
    while (!answer.endsWith('\n') && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    return answer == ShowAnswer;
}

} // namespace

BookLock::BookLock(const QString &lockPath, const QString &serverPath) : lock(lockPath), serverPath(serverPath)
{
    // Only the process that wrote it keeps a lock: one whose process is gone is taken over.
    lock.setStaleLockTime(0);
}

BookLock::~BookLock() = default;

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
        if (askToShow(taken->serverPath)) {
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
    // A socket that a program that died left behind is ours to replace, now that we hold the lock.
    QLocalServer::removeServer(taken->serverPath);
    taken->server = new QLocalServer(taken.get());
    taken->server->setSocketOptions(QLocalServer::UserAccessOption);
    if (taken->server->listen(taken->serverPath))
        connect(taken->server, &QLocalServer::newConnection, taken.get(), &BookLock::answer);
    outcome = Outcome::Held;
    return taken;
}

qint64 BookLock::holderOf(const QString &bookPath)
{
    QLockFile lock(lockStem(bookPath) + QStringLiteral(".lock"));
    qint64 process = 0;
    QString host, application;
    return lock.getLockInfo(&process, &host, &application) ? process : 0;
}

void BookLock::answer()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == ShowRequest) {
                if (showAsked)
                    showAsked();
                socket->write(ShowAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace quill
