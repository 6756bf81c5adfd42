// Reading and writing the book file: opening it, reading its sections into memory, handing out
// their fields, and writing notes back. Searching the rows held in memory is in BookFileSearch.cpp.
#include "BookFile.h"

#include "AccessConversion.h"
#include "StoreError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// How long a note write waits for a lock that another program holds on the file.
constexpr int BusyTimeoutMs = 1000;
// How long opening the book waits: a program that writes to it holds it only for a moment.
constexpr int OpeningBusyTimeoutMs = 5000;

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

// Enough sections for the first page at the most sections a page can show, four times over: a
// book no longer than that is read whole at opening, for the price of a page or two.
constexpr int FirstRowsAtOpening = 64;
// A file that changes while the whole book is read is read again, this many times at most.
constexpr int WholeReadAttempts = 3;

StoreError notABook(const QString &path, const QString &why)
{
    return StoreError(QStringLiteral("The file %1 is not a book that Quillmere can read: %2.").arg(path, why));
}

// Runs the function on the thread of the event loop, if there is one.
template <typename Function> void onEventLoop(Function function)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(function), Qt::QueuedConnection);
}

constexpr const char *SelectSections = "SELECT ID, page, roman, body, note FROM tblMain ORDER BY ID";

std::map<QString, std::weak_ptr<BookFile>> &openFiles()
{
    static std::map<QString, std::weak_ptr<BookFile>> files;
    return files;
}

} // namespace

std::shared_ptr<BookFile> BookFile::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw StoreError(QStringLiteral("The book file %1 does not exist.").arg(path));
    // A FIFO or a device would keep the opening waiting, or hand it what is no file.
    if (!info.isFile())
        throw StoreError(QStringLiteral("The file %1 is not a book that Quillmere can read: it is a folder, a "
                                        "device, a FIFO or a socket, not an ordinary file.")
                             .arg(path));
    const QString key = info.canonicalFilePath();
    if (auto shared = openFiles()[key].lock())
        return shared;

    std::shared_ptr<BookFile> file(new BookFile(path));
    file->load();
    openFiles()[key] = file;
    return file;
}

BookFile::BookFile(const QString &path) : filePath(path) {}

BookFile::~BookFile()
{
    stopIndexing = true;
    if (indexBuilder.joinable())
        indexBuilder.join();
    if (wholeReader.joinable())
        wholeReader.join();
    sqlite3_close(db);
}

std::optional<BookFile::FileState> BookFile::stateOf(const QString &path)
{
    struct stat now {};
    if (::stat(QFile::encodeName(path).constData(), &now) != 0)
        return std::nullopt;
    return FileState{quint64(now.st_dev), quint64(now.st_ino), qint64(now.st_size),
                     qint64(now.st_mtim.tv_sec) * 1000000000 + now.st_mtim.tv_nsec};
}

void BookFile::load()
{
    if (isOldAccessFile(filePath))
        throw notABook(filePath, QStringLiteral("it is an Access database, a format this program does not read"));

    // Read-write where the file allows it, read-only otherwise; never create a file.
    if (sqlite3_open_v2(filePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw notABook(filePath, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_busy_timeout(db, OpeningBusyTimeoutMs);
    openedState = stateOf(filePath).value_or(FileState());
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // The book is read once, in order, and then only notes are written: a large page cache
    // would only hold a second copy of the text.
    sqlite3_exec(db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1 || ::access(QFile::encodeName(filePath).constData(), W_OK) != 0)
        openedReadOnly = QStringLiteral("the book file is read-only");
    else if (::access(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(), W_OK) != 0)
        openedReadOnly = QStringLiteral("the folder of the book file is read-only");

    if (idsCheckedWithoutScan()) {
        readRows(db, filePath, (std::string(SelectSections) + " LIMIT " + std::to_string(FirstRowsAtOpening)).c_str(),
                 sections);
        if (sections.id.size() < size_t(FirstRowsAtOpening))
            readWholeBook();
    } else {
        readWholeBook();
    }

    // Books made by the book builder carry their division titles; a file without them simply
    // offers none.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT title FROM tblSectionTitles ORDER BY position", -1, &statement,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW)
            titles << textColumn(statement, 0).value_or(QString());
        sqlite3_finalize(statement);
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);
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
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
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
    return checked;
}

void BookFile::readRows(sqlite3 *db, const QString &path, const char *sql, Rows &into)
{
    const auto inUse = [&path] {
        return StoreError(QStringLiteral("The book file %1 is in use by another program, which has kept it locked. "
                                         "Close that program, then start Quillmere again.")
                              .arg(path));
    };
    const auto notABook = [&path](const QString &why) { return quill::notABook(path, why); };
    sqlite3_stmt *statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (isLocked(prepared))
        throw inUse();
    if (prepared != SQLITE_OK) {
        const QString why = (prepared & 0xFF) == SQLITE_NOTADB
                                ? QStringLiteral("it is not a database, or it is damaged")
                            : std::strstr(sqlite3_errmsg(db), "no such table")
                                ? QStringLiteral("it has no table tblMain")
                                : QString::fromUtf8(sqlite3_errmsg(db));
        throw notABook(why);
    }
    int stepped;
    while ((stepped = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto id = idColumn(statement);
        if (!id) {
            sqlite3_finalize(statement);
            throw notABook(QStringLiteral("a section has no ID"));
        }
        if (*id < std::numeric_limits<int16_t>::min() || *id > std::numeric_limits<int16_t>::max()) {
            sqlite3_finalize(statement);
            throw notABook(QStringLiteral("a section has the ID %1, and IDs must lie from %2 to %3")
                               .arg(*id)
                               .arg(std::numeric_limits<int16_t>::min())
                               .arg(std::numeric_limits<int16_t>::max()));
        }
        into.id.push_back(int(*id));
        into.page.push_back(wholeNumberColumn(statement, 1));
        into.roman.append(utf8Column(statement, 2));
        into.appendBody(utf8Column(statement, 3));
        if (const auto note = textColumn(statement, 4))
            into.note.emplace(int(into.id.size()) - 1, *note);
    }
    sqlite3_finalize(statement);
    if (isLocked(stepped))
        throw inUse();
    if (stepped != SQLITE_DONE)
        throw notABook(QString::fromUtf8(sqlite3_errmsg(db)));
}

void BookFile::reopenConnection() const
{
    sqlite3 *fresh = nullptr;
    if (sqlite3_open_v2(filePath.toUtf8().constData(), &fresh, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(fresh);
        return;
    }
    sqlite3_close(db);
    db = fresh;
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
}

void BookFile::readWholeFile(const QString &path, WholeRead &into)
{
    for (int attempt = 0; attempt < WholeReadAttempts; ++attempt) {
        into.rows = Rows();
        into.problem.reset();
        const auto before = stateOf(path);
        if (!before) {
            into.problem = QStringLiteral("The book file %1 has been removed or moved.").arg(path);
            return;
        }
        sqlite3 *reader = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            into.problem = notABook(path, QString::fromUtf8(sqlite3_errmsg(reader))).message();
            sqlite3_close(reader);
            return;
        }
        sqlite3_busy_timeout(reader, OpeningBusyTimeoutMs);
        sqlite3_exec(reader, "PRAGMA cache_size=-256", nullptr, nullptr, nullptr);
        // The text cannot outgrow the file that holds it. Room that is never written to takes
        // no memory, and the text is never copied as it grows.
        into.rows.foldedBody.text.reserve(size_t(std::max<qint64>(before->size, 0)));
        try {
            readRows(reader, path, SelectSections, into.rows);
        } catch (const StoreError &error) {
            into.problem = error.message();
        }
        sqlite3_close(reader);
        // A file written over while it was read may have given rows of both states: read it again.
        if (stateOf(path) == before) {
            into.state = *before;
            return;
        }
    }
    if (!into.problem)
        into.problem = notABook(path, QStringLiteral("it kept changing while it was read")).message();
}

void BookFile::startWholeRead() const
{
    if (wholeBookInMemory || wholeReader.joinable())
        return;
    wholeRead = std::make_unique<WholeRead>();
    const int read = ++wholeReads;
    wholeReader = std::thread([path = filePath, into = wholeRead.get(), file = weak_from_this(), read] {
        readWholeFile(path, *into);
        // What the thread read is taken over on the event loop's thread, unless a caller that
        // could not wait took it already.
        onEventLoop([file, read] {
            const auto self = file.lock();
            if (!self || self->wholeReads != read || !self->wholeReader.joinable())
                return;
            try {
                self->takeWholeRead();
            } catch (const StoreError &) {
                // The callers waiting for the book were told.
            }
        });
    });
}

void BookFile::readRestInBackground(RestDone done)
{
    if (wholeBookInMemory)
        return;
    restDone.push_back(std::move(done));
    startWholeRead();
}

void BookFile::readWholeBook() const
{
    if (wholeBookInMemory)
        return;
    startWholeRead();
    takeWholeRead();
}

void BookFile::takeWholeRead() const
{
    wholeReader.join();
    const std::unique_ptr<WholeRead> read = std::move(wholeRead);
    std::vector<RestDone> waiting = std::exchange(restDone, {});
    const auto tell = [&waiting](const std::optional<QString> &problem, bool changed) {
        for (RestDone &done : waiting)
            onEventLoop([done = std::move(done), problem, changed] { done(problem, changed); });
    };
    if (read->problem) {
        tell(read->problem, false);
        throw StoreError(*read->problem);
    }
    Rows &whole = read->rows;
    // The first sections on show must be those of the file as read now, or the book is taken
    // whole from the file as it is, the first sections too.
    bool changed = !(read->state == openedState) || whole.id.size() < sections.id.size();
    for (size_t row = 0; !changed && row < sections.id.size(); ++row) {
        changed = whole.id[row] != sections.id[row] || whole.page[row] != sections.page[row]
                  || whole.roman.isNull[row] != sections.roman.isNull[row]
                  || whole.roman.at(row) != sections.roman.at(row)
                  || bodyIn(whole, row) != bodyIn(sections, row);
    }
    if (!changed) {
        // The notes of the first rows are as the reader left them, which the file may not hold yet.
        std::erase_if(whole.note, [this](const auto &note) { return size_t(note.first) < sections.id.size(); });
        whole.note.merge(sections.note);
    }
    sections = std::move(whole);
    if (read->state.device == openedState.device && read->state.inode == openedState.inode) {
        // Written over in place: the pages this connection holds may be of the old book, which
        // a note written through them would bring back. A file put in the place of the one
        // opened is another file, which notes are never written to.
        if (changed)
            reopenConnection();
        openedState = read->state;
    }
    foldedRoman.reset();
    foldedID.reset();
    foldedPage.reset();
    foldedNote.reset();
    pageIndex = {};
    romanIndex = {};
    wholeBookInMemory = true;
    tell(std::nullopt, changed);
    startBodyIndex();
}

int BookFile::rowCount() const
{
    readWholeBook();
    return int(sections.id.size());
}

bool BookFile::hasRow(int row) const
{
    if (row < 0)
        return false;
    if (size_t(row) >= sections.id.size())
        readWholeBook();
    return size_t(row) < sections.id.size();
}

std::optional<QString> BookFile::TextColumn::string(size_t row) const
{
    if (isNull[row])
        return std::nullopt;
    const std::string_view utf8 = at(row);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

void BookFile::TextColumn::append(std::optional<std::string_view> value)
{
    if (value)
        text.append(*value);
    text += '\0';
    start.push_back(text.size());
    isNull.push_back(!value);
}


std::optional<QString> BookFile::bodyOf(size_t row) const
{
    return bodyIn(sections, row);
}

std::optional<QString> BookFile::bodyIn(const Rows &rows, size_t row)
{
    const TextColumn &folded = rows.foldedBody;
    if (folded.isNull[row])
        return std::nullopt;
    if (const auto found = rows.bodyAsWritten.find(int(row)); found != rows.bodyAsWritten.end())
        return QString::fromUtf8(found->second.data(), qsizetype(found->second.size()));
    // The text is ASCII; its capitals are few, and found a word of bits at a time.
    const size_t at = folded.start[row];
    const std::string_view text = folded.at(row);
    QString body = QString::fromLatin1(text.data(), qsizetype(text.size()));
    QChar *out = body.data();
    for (size_t i = 0; i < text.size();) {
        const size_t bit = at + i;
        const uint64_t word = rows.bodyCapitals[bit / 64] >> (bit % 64);
        if (word == 0) {
            i += 64 - bit % 64;
            continue;
        }
        i += size_t(std::countr_zero(word));
        if (i < text.size())
            out[i] = QChar(char16_t(text[i] - ('a' - 'A')));
        ++i;
    }
    return body;
}

std::optional<QString> BookFile::noteOf(size_t row) const
{
    const auto found = sections.note.find(int(row));
    return found == sections.note.end() ? std::nullopt : std::optional(found->second);
}

Section BookFile::section(int row) const
{
    const auto at = size_t(row);
    return {sections.id[at], sections.page[at], sections.roman.string(at), bodyOf(at), noteOf(at)};
}

QVariant BookFile::value(int row, Field field) const
{
    const auto at = size_t(row);
    const auto text = [](const std::optional<QString> &value) {
        return value ? QVariant(*value) : QVariant();
    };
    switch (field) {
    case Field::ID:
        return sections.id[at];
    case Field::Page:
        return sections.page[at] ? QVariant(*sections.page[at]) : QVariant();
    case Field::Roman:
        return text(sections.roman.string(at));
    case Field::Body:
        return text(bodyOf(at));
    case Field::Note:
        return text(noteOf(at));
    }
    return {};
}

std::optional<QString> BookFile::writeNote(int row, const std::optional<QString> &note)
{
    if (note)
        sections.note.insert_or_assign(row, *note);
    else
        sections.note.erase(row);
    foldedNote.reset();
    if (std::find(waitingRows.begin(), waitingRows.end(), row) == waitingRows.end())
        waitingRows.push_back(row);
    return writeWaitingNotes();
}

std::optional<QString> BookFile::writeWaitingNotes()
{
    // Oldest first; the file that refuses one refuses the rest for the same reason.
    while (!waitingRows.empty()) {
        if (auto problem = writeToFile(waitingRows.front()))
            return problem;
        anyNoteWritten = true;
        waitingRows.erase(waitingRows.begin());
    }
    return std::nullopt;
}

std::vector<UnsavedNote> BookFile::unsavedNotes() const
{
    std::vector<UnsavedNote> notes;
    for (int row : waitingRows) {
        const auto at = size_t(row);
        notes.push_back({sections.id[at], sections.roman.string(at), sections.page[at], noteOf(at)});
    }
    return notes;
}

std::optional<QString> BookFile::writeToFile(int row)
{
    // The connection still writes to a file that was removed or replaced under it, where the
    // note would be lost with the file.
    const auto now = stateOf(filePath);
    if (!now)
        return QStringLiteral("the book file has been removed or moved");
    if (now->device != openedState.device || now->inode != openedState.inode)
        return QStringLiteral("the book file has been replaced by another file");
    // A file made read-only while the program runs is still open for writing here; the
    // reader's wish holds all the same.
    if (::access(QFile::encodeName(filePath).constData(), W_OK) != 0)
        return QStringLiteral("the book file is read-only");

    const auto fail = [this](int code) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return writeFailureReason(db, code, filePath);
    };
    int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return writeFailureReason(db, code, filePath);

    sqlite3_stmt *statement = nullptr;
    code = sqlite3_prepare_v2(db, "UPDATE tblMain SET note = ?1 WHERE ID = ?2", -1, &statement, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    const std::optional<QString> note = noteOf(size_t(row));
    const QByteArray utf8 = note ? note->toUtf8() : QByteArray();
    if (note)
        sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(statement, 1);
    sqlite3_bind_int(statement, 2, sections.id[size_t(row)]);
    code = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE)
        return fail(code);
    if (sqlite3_changes(db) != 1) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return QStringLiteral("its section is no longer in the book file");
    }
    code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    // What this program wrote is no change of the book that the rest of it must be checked for.
    const auto written = stateOf(filePath);
    if (written && written->device == now->device && written->inode == now->inode && now == openedState)
        openedState = *written;
    return std::nullopt;
}

} // namespace quill
