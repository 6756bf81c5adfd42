#include "BookLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <optional>

namespace quill {

namespace {

// How long a later start waits for the program that holds the book: it may still be opening it.
constexpr int AnswerWaitMs = 10000;
constexpr char ShowRequest[] = "show\n";
constexpr char ShowAnswer[] = "shown\n";
constexpr char ImportRequest[] = "import-notes ";
constexpr char WorkingAnswer[] = "working\n";
constexpr char ImportedAnswer[] = "imported ";

// Where the lock and the listening socket of a book go: the runtime folder, named after the
// book's canonical path, short enough for a socket's name.
QString lockStem(const QString &bookPath)
{
    const QString canonical = QFileInfo(bookPath).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/quillmere-")
           + QString::fromLatin1(hash);
}

// Sends the request to the program that listens there: its answer line, or nothing when it gave
// none. A program that says it is at work on the request is waited for as long as it takes.
std::optional<QByteArray> ask(const QString &serverPath, const QByteArray &request)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(1000))
        return std::nullopt;
    socket.write(request);
    if (!socket.waitForBytesWritten(1000))
        return std::nullopt;
    QDeadlineTimer deadline(AnswerWaitMs);
    while (socket.canReadLine() || socket.waitForReadyRead(int(deadline.remainingTime()))) {
        if (!socket.canReadLine())
            continue;
        const QByteArray line = socket.readLine();
        if (line != WorkingAnswer)
            return line;
        deadline = QDeadlineTimer(QDeadlineTimer::Forever);
    }
    return std::nullopt;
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
    return take(bookPath, ShowRequest, [](const QByteArray &answer) { return answer == ShowAnswer; }, outcome);
}

std::unique_ptr<BookLock> BookLock::takeToImport(const QString &bookPath, const QString &notesFile, Outcome &outcome,
                                                 ImportAnswer &answer)
{
    // The window has a folder of its own: the file goes by its whole path.
    const QByteArray request = ImportRequest + QFileInfo(notesFile).absoluteFilePath().toUtf8().toPercentEncoding() + '\n';
    return take(bookPath, request, [&answer](const QByteArray &line) {
        const QList<QByteArray> parts = line.chopped(line.endsWith('\n') ? 1 : 0).split(' ');
        if (!line.startsWith(ImportedAnswer) || !line.endsWith('\n') || parts.size() != 3)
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
        if (const auto answer = ask(taken->serverPath, request); answer && answered(*answer)) {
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket = QPointer<QLocalSocket>(socket)] {
            if (!socket->canReadLine())
                return;
            const QByteArray request = socket->readLine();
            if (request == ShowRequest) {
                if (showAsked)
                    showAsked();
                socket->write(ShowAnswer);
            } else if (request.startsWith(ImportRequest) && request.endsWith('\n') && importAsked) {
                socket->write(WorkingAnswer);
                socket->flush();
                const ImportAnswer done = importAsked(QString::fromUtf8(
                    QByteArray::fromPercentEncoding(request.sliced(qstrlen(ImportRequest)).chopped(1))));
                if (!socket)
                    return;
                socket->write(ImportedAnswer + QByteArray(done.complete ? "0 " : "1 ") + done.report.toUtf8().toPercentEncoding()
                              + '\n');
            }
            // Anything else, or an import before the window can take it, is not answered: the start
            // asks again.
            socket->disconnectFromServer();
        });
    }
}

} // namespace quill
