#include "BookFile.h"

#include "AccessConversion.h"
#include "StoreError.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// How long a note write waits for a lock that another program holds on the file.
constexpr int BusyTimeoutMs = 1000;
// How long a read waits: a program that writes to the book holds it only for a moment.
constexpr int ReadBusyTimeoutMs = 5000;

bool isLocked(int code)
{
    return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
}

std::optional<std::string_view> utf8Column(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return std::string_view(text, size_t(sqlite3_column_bytes(statement, column)));
}

std::optional<QString> textColumn(sqlite3_stmt *statement, int column)
{
    const auto text = utf8Column(statement, column);
    return text ? std::optional(QString::fromUtf8(text->data(), qsizetype(text->size()))) : std::nullopt;
}

// Section IDs are 16-bit whole numbers. They are read at full width, so that a wider one is
// refused rather than cut short in memory, where no note could be written back to its row.
std::optional<qint64> idColumn(sqlite3_stmt *statement)
{
    switch (sqlite3_column_type(statement, 0)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, 0);
    case SQLITE_NULL:
        return std::nullopt;
    default: {
        bool ok = false;
        const qint64 number = textColumn(statement, 0)->trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    }
    }
}

std::optional<int> wholeNumberColumn(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int(statement, column);
    case SQLITE_NULL:
        return std::nullopt;
    default: {
        bool ok = false;
        const int number = textColumn(statement, column)->trimmed().toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    }
}

QString writeFailureReason(sqlite3 *db, int code, const QString &path)
{
    switch (code & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        // A write needs a journal file beside the book, so the folder must be writable too.
        if (::access(QFile::encodeName(path).constData(), W_OK) == 0
            && ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0)
            return QStringLiteral("the folder of the book file is read-only");
        if ((code & 0xFF) == SQLITE_READONLY)
            return QStringLiteral("the book file is read-only");
        break;
    case SQLITE_FULL:
        return QStringLiteral("the disk is full");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("the book file is in use by another program");
    }
    return QStringLiteral("the book file could not be written (%1)").arg(QString::fromUtf8(sqlite3_errmsg(db)));
}

QString notABook(const QString &path, const QString &why)
{
    return QStringLiteral("The file %1 is not a book that Quillmere can read: %2.").arg(path, why);
}

QString inUse(const QString &path)
{
    return QStringLiteral("The book file %1 is in use by another program, which has kept it locked. "
                          "Close that program, then start Quillmere again.")
        .arg(path);
}

struct ReadProblem {
    QString message;
    bool busy = false;
};

constexpr const char *SelectSections = "SELECT ID, page, roman, body, note FROM tblMain ORDER BY ID";

// Appends the rows the statement gives; what the program cannot hold is a problem.
std::optional<ReadProblem> readRows(sqlite3 *db, const QString &path, const std::string &sql, BookTextBuilder &into)
{
    sqlite3_stmt *statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (isLocked(prepared))
        return ReadProblem{inUse(path), true};
    if (prepared != SQLITE_OK) {
        const QString why = (prepared & 0xFF) == SQLITE_NOTADB ? QStringLiteral("it is not a database, or it is damaged")
                            : std::strstr(sqlite3_errmsg(db), "no such table")
                                ? QStringLiteral("it has no table tblMain")
                                : QString::fromUtf8(sqlite3_errmsg(db));
        return ReadProblem{notABook(path, why)};
    }
    const auto refuse = [&](const QString &why) {
        sqlite3_finalize(statement);
        return ReadProblem{notABook(path, why)};
    };
    int stepped;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto id = idColumn(statement);
        if (!id)
            return refuse(QStringLiteral("a section has no ID"));
        if (*id < std::numeric_limits<int16_t>::min() || *id > std::numeric_limits<int16_t>::max())
            return refuse(QStringLiteral("a section has the ID %1, and IDs must lie from %2 to %3")
                              .arg(*id)
                              .arg(std::numeric_limits<int16_t>::min())
                              .arg(std::numeric_limits<int16_t>::max()));
        if (into.rowCount() == BookText::MostRows)
            return refuse(QStringLiteral("it has more than %1 sections").arg(BookText::MostRows));
        into.append(int(*id), wholeNumberColumn(statement, 1), utf8Column(statement, 2), utf8Column(statement, 3),
                    textColumn(statement, 4));
    }
    sqlite3_finalize(statement);
    if (isLocked(stepped))
        return ReadProblem{inUse(path), true};
    if (stepped != SQLITE_DONE)
        return ReadProblem{notABook(path, QString::fromUtf8(sqlite3_errmsg(db)))};
    return std::nullopt;
}

// Books made by the book builder carry their division titles; a file without them offers none.
QStringList readTitles(sqlite3 *db)
{
    QStringList titles;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT title FROM tblSectionTitles ORDER BY position", -1, &statement, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            titles << textColumn(statement, 0).value_or(QString());
    }
    sqlite3_finalize(statement);
    return titles;
}

// The sections, titles and, where asked, data_version, in one read transaction.
std::optional<ReadProblem> readBook(sqlite3 *db, const QString &path, int count, BookTextBuilder &into,
                                    long long *dataVersion = nullptr)
{
    const int begun = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    if (begun != SQLITE_OK)
        return ReadProblem{notABook(path, QString::fromUtf8(sqlite3_errmsg(db))), isLocked(begun)};
    std::string sql = SelectSections;
    if (count >= 0)
        sql += " LIMIT " + std::to_string(count);
    auto problem = readRows(db, path, sql, into);
    if (!problem) {
        into.setTitles(readTitles(db));
        if (dataVersion) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr);
            if (sqlite3_step(statement) == SQLITE_ROW)
                *dataVersion = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return problem;
}

} // namespace

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat now {};
    if (::stat(QFile::encodeName(path).constData(), &now) != 0)
        return std::nullopt;
    return FileIdentity{quint64(now.st_dev), quint64(now.st_ino)};
}

BookFile::BookFile(const QString &path) : filePath(path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw StoreError(QStringLiteral("The book file %1 does not exist.").arg(path));
    // A FIFO or a device would keep the opening waiting, or hand it what is no file.
    if (!info.isFile())
        throw StoreError(notABook(path, QStringLiteral("it is a folder, a device, a FIFO or a socket, not an "
                                                       "ordinary file")));
    if (isOldAccessFile(path))
        throw StoreError(notABook(path, QStringLiteral("it is an Access database, a format this program does not read")));
    openConnection();
    openedIdentity = identityOf(path).value_or(FileIdentity());
    if (sqlite3_db_readonly(db, "main") == 1 || ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        openedReadOnly = QStringLiteral("the book file is read-only");
    else if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0)
        openedReadOnly = QStringLiteral("the folder of the book file is read-only");
}

BookFile::~BookFile()
{
    sqlite3_close(db);
}

void BookFile::openConnection()
{
    // Read-write where the file allows it, read-only otherwise; never create a file.
    sqlite3 *opened = nullptr;
    if (sqlite3_open_v2(filePath.toUtf8().constData(), &opened, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(opened));
        sqlite3_close(opened);
        throw StoreError(notABook(filePath, why));
    }
    sqlite3_close(db);
    db = opened;
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The book is read once, in order, and then only notes are written: a large page cache
    // would only hold a second copy of the text.
    sqlite3_exec(db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
}

void BookFile::reopen()
{
    try {
        openConnection();
        lastDataVersion = -1;
    } catch (const StoreError &) {
        // The connection as it was; a note written through it is checked against the file.
    }
}

// IDs that are the table's own row IDs are whole numbers and never Null, and SQLite finds the
// least and the greatest without a scan: when those two lie in range, all do. False when that
// cannot be told so; the book is then read whole, which checks every ID.
bool BookFile::idsCheckedWithoutScan()
{
    sqlite3_stmt *statement = nullptr;
    const char *sql = "SELECT (SELECT count(*) FROM pragma_table_info('tblMain') WHERE pk > 0),"
                      " (SELECT count(*) FROM pragma_table_info('tblMain')"
                      "  WHERE pk = 1 AND name = 'ID' COLLATE NOCASE AND upper(type) = 'INTEGER'),"
                      " (SELECT count(*) FROM sqlite_schema WHERE name = 'tblMain' COLLATE NOCASE"
                      "  AND upper(sql) LIKE '%WITHOUT%ROWID%'),"
                      // One min() or max() to a query, or SQLite scans.
                      " typeof((SELECT min(ID) FROM tblMain)), typeof((SELECT max(ID) FROM tblMain)),"
                      " (SELECT min(ID) FROM tblMain), (SELECT max(ID) FROM tblMain)";
    sqlite3_busy_timeout(db, ReadBusyTimeoutMs);
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        sqlite3_busy_timeout(db, BusyTimeoutMs);
        return false;
    }
    const auto integer = [&](int column) {
        return std::string_view(reinterpret_cast<const char *>(sqlite3_column_text(statement, column))) == "integer";
    };
    const bool checked = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_int(statement, 0) == 1
                         && sqlite3_column_int(statement, 1) == 1 && sqlite3_column_int(statement, 2) == 0
                         && integer(3) && integer(4)
                         && sqlite3_column_int64(statement, 5) >= std::numeric_limits<int16_t>::min()
                         && sqlite3_column_int64(statement, 6) <= std::numeric_limits<int16_t>::max();
    sqlite3_finalize(statement);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    return checked;
}

std::shared_ptr<const BookText> BookFile::readSections(int count)
{
    BookTextBuilder text;
    sqlite3_busy_timeout(db, ReadBusyTimeoutMs);
    const auto problem = readBook(db, filePath, count, text, &lastDataVersion);
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    if (problem)
        throw StoreError(problem->message);
    return text.finish();
}

BookFile::WholeRead BookFile::readWhole(const QString &path)
{
    WholeRead read;
    read.identity = identityOf(path);
    if (!read.identity) {
        read.problem = QStringLiteral("The book file %1 has been removed or moved.").arg(path);
        return read;
    }
    sqlite3 *reader = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        read.problem = notABook(path, QString::fromUtf8(sqlite3_errmsg(reader)));
        sqlite3_close(reader);
        return read;
    }
    sqlite3_busy_timeout(reader, ReadBusyTimeoutMs);
    sqlite3_exec(reader, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    // The text cannot outgrow the file that holds it.
    BookTextBuilder text(size_t(std::max<qint64>(QFileInfo(path).size(), 0)));
    if (const auto problem = readBook(reader, path, -1, text)) {
        read.problem = problem->message;
        read.busy = problem->busy;
    } else {
        read.text = text.finish();
    }
    sqlite3_close(reader);
    return read;
}

long long BookFile::dataVersion()
{
    sqlite3_stmt *statement = nullptr;
    long long version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

std::optional<std::map<int, QString>> BookFile::notesChangedElsewhere()
{
    // Asked at every move: a file that another program keeps locked is asked again at the next.
    sqlite3_busy_timeout(db, 0);
    const auto restoreTimeout = qScopeGuard([this] { sqlite3_busy_timeout(db, BusyTimeoutMs); });
    // data_version moves only with the commits of other connections, never with this one's.
    const long long before = dataVersion();
    if (before < 0 || before == lastDataVersion)
        return std::nullopt;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    std::map<int, QString> notes;
    sqlite3_stmt *statement = nullptr;
    bool whole = false;
    if (sqlite3_prepare_v2(db, "SELECT ID, note FROM tblMain WHERE note IS NOT NULL", -1, &statement, nullptr)
        == SQLITE_OK) {
        int stepped;
        while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
            if (const auto id = idColumn(statement))
                notes.emplace(int(*id), *textColumn(statement, 1));
        }
        whole = stepped == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    const long long version = dataVersion();
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (!whole)
        return std::nullopt;
    lastDataVersion = version;
    return notes;
}

NoteWrite BookFile::writeNote(int id, const std::optional<QString> &note, const std::optional<QString> &writtenOver)
{
    const auto refused = [](QString reason) { return NoteWrite{NoteWrite::Outcome::Refused, std::nullopt, std::move(reason)}; };
    // The connection still writes to a file that was removed or replaced under it, where the
    // note would be lost with the file.
    const auto now = identityOf(filePath);
    if (!now)
        return refused(QStringLiteral("the book file has been removed or moved"));
    if (*now != openedIdentity)
        return refused(QStringLiteral("the book file has been replaced by another file"));
    // A file made read-only while the program runs is still open for writing here; the
    // reader's wish holds all the same.
    if (::access(QFile::encodeName(filePath).constData(), W_OK) != 0)
        return refused(QStringLiteral("the book file is read-only"));

    // The reason is read before the rollback, which would put its own in its place.
    const auto fail = [&](int code) {
        NoteWrite failed = refused(writeFailureReason(db, code, filePath));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return failed;
    };
    int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return fail(code);

    // What the file holds is compared and the note written within one write transaction, so
    // that no other program can write the section in between.
    sqlite3_stmt *statement = nullptr;
    code = sqlite3_prepare_v2(db, "SELECT note FROM tblMain WHERE ID = ?1 LIMIT 2", -1, &statement, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    sqlite3_bind_int(statement, 1, id);
    int rows = 0;
    std::optional<QString> held;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        ++rows;
        held = textColumn(statement, 0);
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE)
        return fail(code);
    if (rows != 1 || held != writtenOver) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (rows == 0)
            return {NoteWrite::Outcome::SectionGone, std::nullopt, {}};
        if (rows > 1)
            return {NoteWrite::Outcome::SectionTwice, std::nullopt, {}};
        return {NoteWrite::Outcome::FileHoldsAnother, held, {}};
    }

    code = sqlite3_prepare_v2(db, "UPDATE tblMain SET note = ?1 WHERE ID = ?2", -1, &statement, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    const QByteArray utf8 = note ? note->toUtf8() : QByteArray();
    if (note)
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, 1);
    sqlite3_bind_int(statement, 2, id);
    code = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE)
        return fail(code);
    code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    return {};
}

} // namespace quill
