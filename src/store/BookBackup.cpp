#include "BookBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <sqlite3.h>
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

// Only names of exactly this form are the program's own, and only those are ever removed.
QRegularExpression backupName(const QString &bookPath)
{
    return QRegularExpression(QStringLiteral("^%1-backup-([0-9]{8}-[0-9]{6})(?:-([2-9]|[1-9][0-9]+))?\\.mdb$")
                                  .arg(QRegularExpression::escape(bookName(bookPath))));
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

// Copies the whole database in one step, under one read lock on the book.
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
    return std::nullopt;
}

struct BackupEntry {
    QString name;
    QString stamp;
    int number = 1; // the copy's place within its second
};

std::vector<BackupEntry> backupEntries(const QString &bookPath, const QString &folder)
{
    const QRegularExpression pattern = backupName(bookPath);
    std::vector<BackupEntry> entries;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            entries.push_back({name, match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1});
    }
    std::sort(entries.begin(), entries.end(), [](const BackupEntry &a, const BackupEntry &b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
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
    for (const BackupEntry &entry : backupEntries(bookPath, folder))
        names << entry.name;
    return names;
}

BookBackup backUpBook(const QString &bookPath, const QString &folder, const QDateTime &when)
{
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder))};

    // Made under a passing name, so a copy cut short never looks like one of the kept ones.
    QTemporaryFile partial(folder + QStringLiteral("/.") + bookName(bookPath) + QStringLiteral("-backup-XXXXXX.part"));
    if (!partial.open()) {
        if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
            return {{}, QStringLiteral("the folder %1 cannot be written").arg(QDir::toNativeSeparators(folder))};
        return {{}, partial.errorString()};
    }
    const QString partialPath = partial.fileName();
    // SQLite opens the file itself; a second descriptor here, once closed, would drop its locks.
    partial.close();
    if (const auto problem = copyDatabase(bookPath, partialPath, folder))
        return {{}, problem};

    const QString stamp = when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = folder + u'/' + bookName(bookPath) + QStringLiteral("-backup-") + stamp;
    // A copy numbers on from the last of its second, even where older ones of that second have
    // been removed, so that it never sorts before them.
    int number = 1;
    for (const BackupEntry &entry : backupEntries(bookPath, folder)) {
        if (entry.stamp == stamp)
            number = std::max(number, entry.number + 1);
    }
    QString path;
    // Renaming never replaces a file: a name taken meanwhile by another copy moves on to the next.
    for (;; ++number) {
        path = stem + (number == 1 ? QString() : u'-' + QString::number(number)) + QStringLiteral(".mdb");
        QFile copy(partialPath);
        if (copy.rename(path))
            break;
        if (!QFileInfo::exists(path))
            return {{}, copy.errorString()};
    }
    partial.setAutoRemove(false);

    std::vector<BackupEntry> kept = backupEntries(bookPath, folder);
    const QString made = QFileInfo(path).fileName();
    std::erase_if(kept, [&made](const BackupEntry &entry) { return entry.name == made; });
    // The copy just made counts among the kept ones, whatever the clock said.
    for (size_t i = 0; i + KeptBookBackups <= kept.size(); ++i)
        QFile::remove(folder + u'/' + kept[i].name);
    return {path, std::nullopt};
}

} // namespace quill
