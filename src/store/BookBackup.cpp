#include "BookBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quill {

namespace {

// How long the copy waits for a lock that another program holds on the book.
constexpr int BusyTimeoutMs = 1000;

QString bookName(const QString &bookPath)
{
    return QFileInfo(bookPath).completeBaseName();
}

// The path that a copy keeps of its book, whatever name or link the book was opened by.
QString keptBookPath(const QString &bookPath)
{
    const QFileInfo book(bookPath);
    const QString canonical = book.canonicalFilePath();
    return canonical.isEmpty() ? book.absoluteFilePath() : canonical;
}

// What tells the copies of one book from those of another of the same name, in their names.
QString bookKey(const QString &bookPath)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(keptBookPath(bookPath).toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

// Names of the program's own copies of books of this name: NAME-backup-KEY-NUMBER-TIME.mdb, or,
// as copies were named before they were numbered, NAME-backup-TIME.mdb with -2, -3 ... for
// further copies in one second.
QRegularExpression copyName(const QString &bookPath)
{
    return QRegularExpression(
        QStringLiteral("^%1-backup-(?:([0-9a-f]{8})-([0-9]{4,})-[0-9]{8}-[0-9]{6}"
                       "|([0-9]{8}-[0-9]{6})(?:-([2-9]|[1-9][0-9]+))?)\\.mdb$")
            .arg(QRegularExpression::escape(bookName(bookPath))));
}

// A copy is made under a passing name of this form, locked by its writer until it is renamed
// into place. The lock goes with the writer however it ends, so an unlocked one is abandoned.
QString partialCopyPattern(const QString &bookPath, const QString &folder)
{
    return folder + QStringLiteral("/.") + bookName(bookPath) + QStringLiteral("-backup-XXXXXX.part");
}

// Whether the path still names the file open on the descriptor.
bool pathNamesOpenFile(const QString &path, int descriptor)
{
    struct stat opened {}, named {};
    return ::fstat(descriptor, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the partial copies, of any book, whose writers are gone.
void removeAbandonedCopies(const QString &folder)
{
    static const QRegularExpression partialName(QStringLiteral("^\\..+-backup-[A-Za-z0-9]{6}\\.part$"));
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!partialName.match(name).hasMatch())
            continue;
        const QString path = folder + u'/' + name;
        const int descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && pathNamesOpenFile(path, descriptor))
            QFile::remove(path);
        ::close(descriptor);
    }
}

// A new partial copy, open and locked. A file made here and taken for abandoned before it could
// be locked is given up for another. Where the file system keeps no such locks, the copy goes
// on unlocked, and no partial copy there is ever taken for abandoned.
std::unique_ptr<QTemporaryFile> lockedPartialCopy(const QString &bookPath, const QString &folder, QString &problem)
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        auto partial = std::make_unique<QTemporaryFile>(partialCopyPattern(bookPath, folder));
        if (!partial->open()) {
            problem = ::access(QFile::encodeName(folder).constData(), W_OK) != 0
                          ? QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder))
                          : partial->errorString();
            return nullptr;
        }
        const bool takenAway = ::flock(partial->handle(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!takenAway && pathNamesOpenFile(partial->fileName(), partial->handle()))
            return partial;
        if (attempt == Attempts) {
            problem = QStringLiteral("its temporary file in %1 was removed as it was made")
                          .arg(QDir::toNativeSeparators(folder));
            return nullptr;
        }
    }
}

QString copyFailureReason(sqlite3 *db, int code, const QString &folder)
{
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("the disk is full");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("the book file is in use by another program");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder));
        break;
    }
    return QStringLiteral("the copy could not be written (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

// The two connections of one copy, closed however it ends.
struct CopyConnections {
    sqlite3 *book = nullptr;
    sqlite3 *copy = nullptr;
    CopyConnections() = default;
    CopyConnections(const CopyConnections &) = delete;
    CopyConnections &operator=(const CopyConnections &) = delete;
    ~CopyConnections()
    {
        sqlite3_close(copy);
        sqlite3_close(book);
    }
};

// Copies the whole database in one step, under one read lock on the book, and writes the
// book's path into the copy, in place of any path it may have brought from the book.
std::optional<QString> copyDatabase(const QString &bookPath, const QString &copyPath, const QString &folder)
{
    CopyConnections db;
    if (sqlite3_open_v2(QFile::encodeName(bookPath).constData(), &db.book, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return QStringLiteral("the book file could not be read (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db.book)));
    sqlite3_busy_timeout(db.book, BusyTimeoutMs);
    const int opened = sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &db.copy, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK)
        return copyFailureReason(db.copy, opened, folder);
    // The copy is made under a name of its own and renamed once whole: it needs no journal.
    sqlite3_exec(db.copy, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);

    sqlite3_backup *backup = sqlite3_backup_init(db.copy, "main", db.book, "main");
    if (!backup)
        return copyFailureReason(db.copy, sqlite3_errcode(db.copy), folder);
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return copyFailureReason(db.copy, stepped, folder);
    if (finished != SQLITE_OK)
        return copyFailureReason(db.copy, finished, folder);

    const int made = sqlite3_exec(db.copy,
                                  "DROP TABLE IF EXISTS tblBackupOf; CREATE TABLE tblBackupOf (bookPath TEXT NOT NULL)",
                                  nullptr, nullptr, nullptr);
    if (made != SQLITE_OK)
        return copyFailureReason(db.copy, made, folder);
    sqlite3_stmt *statement = nullptr;
    const QByteArray path = keptBookPath(bookPath).toUtf8();
    int kept = sqlite3_prepare_v2(db.copy, "INSERT INTO tblBackupOf (bookPath) VALUES (?)", -1, &statement, nullptr);
    if (kept == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        kept = sqlite3_step(statement) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db.copy);
    }
    sqlite3_finalize(statement);
    if (kept != SQLITE_OK)
        return copyFailureReason(db.copy, kept, folder);
    return std::nullopt;
}

// The book's path that a copy keeps; nothing for a copy that keeps none or cannot be read.
std::optional<QString> bookPathKeptIn(const QString &copyPath)
{
    sqlite3 *db = nullptr;
    std::optional<QString> kept;
    if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT bookPath FROM tblBackupOf", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) == SQLITE_TEXT) {
            kept = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                     sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return kept;
}

struct BackupEntry {
    QString name;
    QString key;       // of a numbered copy; empty for one named by its time alone
    qint64 number = 0; // of a numbered copy
    QString stamp;     // of a copy named by its time alone, and its place within its second
    int numberInSecond = 1;

    // Copies named by their time alone were all made before the numbered ones.
    friend bool operator<(const BackupEntry &a, const BackupEntry &b)
    {
        if (a.key.isEmpty() != b.key.isEmpty())
            return a.key.isEmpty();
        if (a.key.isEmpty())
            return a.stamp != b.stamp ? a.stamp < b.stamp : a.numberInSecond < b.numberInSecond;
        return a.number < b.number;
    }
};

// The copies in the folder named like those of the book, oldest first.
std::vector<BackupEntry> copiesNamedLike(const QString &bookPath, const QString &folder)
{
    const QRegularExpression pattern = copyName(bookPath);
    std::vector<BackupEntry> entries;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        BackupEntry entry{name, match.captured(1), match.captured(2).toLongLong(), match.captured(3)};
        if (match.hasCaptured(4))
            entry.numberInSecond = match.captured(4).toInt();
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The book's own copies, oldest first: those that keep its path.
std::vector<BackupEntry> ownCopies(const QString &bookPath, const QString &folder)
{
    std::vector<BackupEntry> entries = copiesNamedLike(bookPath, folder);
    const QString path = keptBookPath(bookPath);
    std::erase_if(entries,
                  [&](const BackupEntry &entry) { return bookPathKeptIn(folder + u'/' + entry.name) != path; });
    return entries;
}

} // namespace

QString bookBackupFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kzrn/backups");
}

QStringList bookBackups(const QString &bookPath, const QString &folder)
{
    QStringList names;
    for (const BackupEntry &entry : ownCopies(bookPath, folder))
        names << entry.name;
    return names;
}

BookBackup backUpBook(const QString &bookPath, const QString &folder, const QDateTime &when)
{
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder))};
    removeAbandonedCopies(folder);

    // Made under a passing name, so a copy cut short never looks like one of the kept ones. It
    // stays open, and locked, until it is renamed: SQLite opens the file itself, and closing a
    // second descriptor while SQLite holds the file would drop SQLite's own locks.
    QString problem;
    const std::unique_ptr<QTemporaryFile> partial = lockedPartialCopy(bookPath, folder, problem);
    if (!partial)
        return {{}, problem};
    if (auto copyProblem = copyDatabase(bookPath, partial->fileName(), folder))
        return {{}, copyProblem};

    // The copy numbers on from the book's last, whatever the clock says.
    const QString key = bookKey(bookPath);
    qint64 number = 1;
    for (const BackupEntry &entry : copiesNamedLike(bookPath, folder)) {
        if (entry.key == key)
            number = std::max(number, entry.number + 1);
    }
    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path;
    // Renaming never replaces a file: a name taken meanwhile by another copy moves on to the next.
    for (;; ++number) {
        path = QStringLiteral("%1/%2-backup-%3-%4-%5.mdb")
                   .arg(folder, bookName(bookPath), key)
                   .arg(number, 4, 10, QLatin1Char('0'))
                   .arg(stamp);
        QFile copy(partial->fileName());
        if (copy.rename(path))
            break;
        if (!QFileInfo::exists(path))
            return {{}, copy.errorString()};
    }
    partial->setAutoRemove(false);

    std::vector<BackupEntry> kept = ownCopies(bookPath, folder);
    const QString made = QFileInfo(path).fileName();
    std::erase_if(kept, [&made](const BackupEntry &entry) { return entry.name == made; });
    for (size_t i = 0; i + KeptBookBackups <= kept.size(); ++i)
        QFile::remove(folder + u'/' + kept[i].name);
    return {path, std::nullopt};
}

} // namespace quill
