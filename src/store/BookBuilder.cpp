/*
 * Turns a book's source, a tab-separated file of sections and a file of division titles, into an
 * SQLite book file, checking every line and reporting the first fault with its file and line.
 * writeBook builds the database in a temporary file beside the target and renames it onto the
 * target only at the end, clearing first the temporary files of runs whose process is gone.
 * readNotes gathers the noted sections of an existing book, carryNotes sets those notes on new
 * sections of the same ID, and the notes it returns unplaced can be saved by writeLeftOverNotes
 * under a name no file has.
 */
#include "BookBuilder.h"

#include "AccessConversion.h"
#include "BookText.h"
#include "NoteText.h"
#include "platform/NewFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <vector>

namespace quill {

namespace {

// readTitles demands exactly this many lines in the titles file, one title a line.
constexpr int DivisionCount = 12;
// How long reading the notes of a book waits for a program that is writing one of them.
constexpr int NotesBusyTimeoutMs = 5000;

// The lines of a UTF-8 text file without their line ends, or the reason it cannot be read.
std::optional<QString> readLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError())
        return QStringLiteral("%1: is not UTF-8 text").arg(path);
    // Line ends are cut at '\n' and a trailing '\r' is chopped, so CRLF files read alike; only one
    // empty last entry is dropped: "a\n\n" splits to "a", "", "" and keeps "a", "", whose empty
    // line readSections then refuses as having 1 column.
    lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return std::nullopt;
}

// Appends to sections without clearing it, and stops at the first fault, so on failure sections
// may hold the rows read before it.
std::optional<QString> readSections(const QString &path, std::vector<Section> &sections)
{
    QStringList lines;
    if (auto problem = readLines(path, lines))
        return problem;
    const auto fault = [&path](int line, const QString &what) {
        return QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(what);
    };
    // The header is compared column by column and exactly, so a space around a name or a fifth
    // column fails it.
    if (lines.isEmpty() || lines[0].split(u'\t') != QStringList{"ID", "page", "roman", "body"})
        return fault(1, QStringLiteral("the header must be ID, page, roman and body, separated by tabs"));

    QSet<int> ids;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // i counts from zero with the header at zero, so the file's line number is i + 1.
        const int lineNumber = int(i) + 1;
        const QStringList columns = lines[i].split(u'\t');
        if (columns.size() != 4)
            return fault(lineNumber, QStringLiteral("has %1 columns instead of 4").arg(columns.size()));
        bool idIsNumber = false;
        bool pageIsNumber = false;
        const int id = columns[0].toInt(&idIsNumber);
        const int page = columns[1].toInt(&pageIsNumber);
        if (!idIsNumber)
            return fault(lineNumber, QStringLiteral("the ID \"%1\" is not a whole number").arg(columns[0]));
        if (!pageIsNumber)
            return fault(lineNumber, QStringLiteral("the page \"%1\" is not a whole number").arg(columns[1]));
        // With LargestSectionID 32767 and LastBookPage 65, an ID of 0 or 40000, or a page of 66,
        // is refused.
        if (id < 1 || id > LargestSectionID)
            return fault(lineNumber, QStringLiteral("the ID %1 is outside 1 to %2").arg(id).arg(LargestSectionID));
        if (page < 1 || page > LastBookPage)
            return fault(lineNumber, QStringLiteral("the page %1 is outside 1 to %2").arg(page).arg(LastBookPage));
        if (ids.contains(id))
            return fault(lineNumber, QStringLiteral("the ID %1 is used twice").arg(id));
        ids.insert(id);
        // The source cannot tell an empty label from none: a section without one has none.
        sections.push_back({id, page, columns[2].isEmpty() ? std::nullopt : std::optional(columns[2]), columns[3],
                            std::nullopt});
    }
    return std::nullopt;
}

// Titles are checked against the sections already read, so readSections must run first; each title
// must equal the roman label of at least one section.
std::optional<QString> readTitles(const QString &path, const std::vector<Section> &sections,
                                  QStringList &titles)
{
    if (auto problem = readLines(path, titles))
        return problem;
    if (titles.size() != DivisionCount)
        return QStringLiteral("%1: has %2 division titles instead of %3").arg(path).arg(titles.size()).arg(DivisionCount);
    QSet<QString> romans;
    for (const Section &section : sections) {
        if (section.roman)
            romans.insert(*section.roman);
    }
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // i is zero-based here with no header, so line i + 1 is the title's line in the file.
        if (!romans.contains(titles[i]))
            return QStringLiteral("%1, line %2: no section carries the division title \"%3\"")
                .arg(path)
                .arg(i + 1)
                .arg(titles[i]);
    }
    return std::nullopt;
}

// A missing value is stored as NULL; SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is
// destroyed on return before the statement runs.
void bindText(sqlite3_stmt *statement, int parameter, const std::optional<QString> &text)
{
    if (!text) {
        sqlite3_bind_null(statement, parameter);
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    sqlite3_bind_text(statement, parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// All tables and rows go in within the one transaction that the schema's BEGIN opens and COMMIT
// closes, so a failure part way commits nothing.
std::optional<QString> writeDatabase(const QString &path, const std::vector<Section> &sections,
                                     const QStringList &titles)
{
    sqlite3 *db = nullptr;
    // The message is taken before the handle is closed, since closing would leave nothing to ask.
    const auto failure = [&db]() {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return why;
    };
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return failure();
    const char *schema =
        "BEGIN;"
        "CREATE TABLE tblMain (ID INTEGER PRIMARY KEY, page INTEGER, roman TEXT, body TEXT, note TEXT);"
        "CREATE TABLE tblSectionTitles (position INTEGER PRIMARY KEY, title TEXT NOT NULL);";
    if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure();

    // One prepared statement serves every row: all five parameters are bound afresh each time, and
    // the reset readies it for the next step.
    sqlite3_stmt *insert = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO tblMain (ID, page, roman, body, note) VALUES (?1, ?2, ?3, ?4, ?5)",
                           -1, &insert, nullptr) != SQLITE_OK)
        return failure();
    for (const Section &section : sections) {
        sqlite3_bind_int(insert, 1, section.ID);
        if (section.page)
            sqlite3_bind_int(insert, 2, *section.page);
        else
            sqlite3_bind_null(insert, 2);
        bindText(insert, 3, section.roman);
        bindText(insert, 4, section.body);
        bindText(insert, 5, section.note);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return failure();
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    if (sqlite3_prepare_v2(db, "INSERT INTO tblSectionTitles (position, title) VALUES (?1, ?2)", -1, &insert,
                           nullptr) != SQLITE_OK)
        return failure();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // Positions start at 1, so the first title is position 1 and ORDER BY position gives them
        // back in file order.
        sqlite3_bind_int(insert, 1, int(i) + 1);
        bindText(insert, 2, titles[i]);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            sqlite3_finalize(insert);
            return failure();
        }
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failure();
    if (sqlite3_close(db) != SQLITE_OK)
        return QStringLiteral("%1 could not be closed").arg(path);
    return std::nullopt;
}

// The permissions of the file that a new book takes, or those that a new file gets.
mode_t permissionsFrom(const QString &path)
{
    // Only the permission bits are taken from an existing file; otherwise umask is read by setting
    // it to 0 and putting it straight back, so a mask of 022 gives 0666 & ~022 = 0644.
    struct stat info {};
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0)
        return info.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString leftOverNotesName(const QString &bookPath, int number)
{
    // Number 1 gives BOOK.left-over-notes.txt, number 2 gives BOOK.left-over-notes.2.txt, and so
    // on.
    return number == 1 ? bookPath + QStringLiteral(".left-over-notes.txt")
                       : QStringLiteral("%1.left-over-notes.%2.txt").arg(bookPath).arg(number);
}


} // namespace

std::optional<QString> readBookSource(const QString &sectionsPath, const QString &titlesPath,
                                      std::vector<Section> &sections, QStringList &titles)
{
    if (auto problem = readSections(sectionsPath, sections))
        return problem;
    return readTitles(titlesPath, sections, titles);
}

std::optional<QString> buildBook(const QString &sectionsPath, const QString &titlesPath, const QString &outputPath)
{
    std::vector<Section> sections;
    QStringList titles;
    if (auto problem = readBookSource(sectionsPath, titlesPath, sections, titles))
        return problem;
    return writeBook(sections, titles, outputPath);
}

// Opens read-only and waits up to NotesBusyTimeoutMs for a writer; rows are those matching
// NoteCondition, in ID order, each with no body.
std::optional<QString> readNotes(const QString &path, std::vector<Section> &noted)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    sqlite3 *db = nullptr;
    sqlite3_stmt *statement = nullptr;
    const auto failure = [&] {
        const QString why = QStringLiteral("%1: cannot be read as a book: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return why;
    };
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return failure();
    sqlite3_busy_timeout(db, NotesBusyTimeoutMs);
    const QByteArray query = QByteArrayLiteral("SELECT ID, page, roman, note FROM tblMain WHERE ") + NoteCondition
                             + QByteArrayLiteral(" ORDER BY ID");
    if (sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return failure();
    // A NULL column stays absent rather than becoming an empty string; the byte count bounds the
    // text.
    const auto text = [&statement](int column) -> std::optional<QString> {
        if (sqlite3_column_type(statement, column) == SQLITE_NULL)
            return std::nullopt;
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    };
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        noted.push_back({sqlite3_column_int(statement, 0),
                         sqlite3_column_type(statement, 1) == SQLITE_NULL ? std::nullopt
                                                                          : std::optional(sqlite3_column_int(statement, 1)),
                         text(2), std::nullopt, text(3)});
    }
    // Any end other than SQLITE_DONE, such as a lock still held after the wait, is a failure, and
    // failure finalizes and closes before returning.
    if (step != SQLITE_DONE)
        return failure();
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return std::nullopt;
}

// IDs map to row indexes; a matching note replaces the section's note, and an unmatched one is
// returned whole, so notes for IDs 5 and 9 over sections 1 to 8 set row 5's note and return the
// note of 9.
std::vector<Section> carryNotes(std::vector<Section> &sections, const std::vector<Section> &noted)
{
    QHash<int, size_t> rowOfID;
    for (size_t row = 0; row < sections.size(); ++row)
        rowOfID.insert(sections[row].ID, row);
    std::vector<Section> leftOver;
    for (const Section &from : noted) {
        const auto row = rowOfID.constFind(from.ID);
        if (row == rowOfID.constEnd())
            leftOver.push_back(from);
        else
            sections[*row].note = from.note;
    }
    return leftOver;
}

std::optional<QString> writeLeftOverNotes(const std::vector<Section> &notes, const QString &fromPath,
                                          const QString &bookPath, QString &writtenPath)
{
    // Each note's length stands in its heading, so that no line of a note can pass for a heading.
    QString text = QStringLiteral("Notes of %1 whose sections are not in %2, each under the ID, label and page "
                                  "its section had, and its length in characters.\n\n")
                       .arg(fromPath, bookPath);
    for (const Section &section : notes) {
        const QString note = section.note.value_or(QString());
        QStringList heading{QStringLiteral("Section %1").arg(section.ID)};
        if (section.roman && !section.roman->isEmpty())
            heading << *section.roman;
        if (section.page)
            heading << QStringLiteral("p.%1").arg(*section.page);
        // Characters are counted as code points, so "a😀" is 2 characters though its QString length
        // is 3.
        const qsizetype characters = note.toUcs4().size();
        heading << (characters == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(characters));
        text += heading.join(QStringLiteral("  ")) + u'\n' + note + QStringLiteral("\n\n");
    }
    // Existing CRLFs are first made LF, so the second replace cannot turn them into CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    // The bytes start with the UTF-8 byte order mark.
    const QByteArray bytes = "\xEF\xBB\xBF" + text.toUtf8();

    const NewFile written = writeNewFile([&bookPath](int number) { return leftOverNotesName(bookPath, number); }, bytes);
    if (written.problem)
        return QStringLiteral("%1: cannot be written: %2").arg(written.path, *written.problem);
    // writtenPath is set only when the file was written.
    writtenPath = written.path;
    return std::nullopt;
}

std::optional<QString> writeBook(const std::vector<Section> &sections, const QStringList &titles,
                                 const QString &outputPath, const BookWriting &writing)
{
    // Build beside the target and rename at the end, so a failure never leaves half a book. The
    // temporary name carries the process ID, so that a later run can tell one left by a run that
    // was stopped from one that is being written.
    const QFileInfo target(outputPath);
    // A first book goes where none was before (~/kzrn/kzrn.mdb): its folder is made here, once
    // the source has been found sound.
    if (!QDir().mkpath(target.absolutePath()))
        return QStringLiteral("%1: its folder %2 cannot be made").arg(outputPath, target.absolutePath());
    // Stale files are cleared before this run's own temporary is made, so it can never be among
    // them.
    removeStaleBuildFiles(target.absolutePath());
    // The name carries this process's ID, in the form removeStaleBuildFiles matches:
    // .kzrn-build-PID-.
    QTemporaryFile temporary(
        QStringLiteral("%1/.kzrn-build-%2-XXXXXX").arg(target.absolutePath()).arg(QCoreApplication::applicationPid()));
    // Opening creates the file under a unique name; it is closed at once so SQLite can open it by
    // name, and SQLite takes an empty file as a new database.
    if (!temporary.open())
        return QStringLiteral("%1: cannot be written: %2").arg(outputPath, temporary.errorString());
    temporary.close();
    const QByteArray temporaryName = QFile::encodeName(temporary.fileName());
    // On any early return the QTemporaryFile still owns the file and removes it when it goes out
    // of scope.
    if (auto problem = writeDatabase(temporary.fileName(), sections, titles))
        return QStringLiteral("%1: %2").arg(outputPath, *problem);
    // Without a chosen file, permissions come from the file being replaced, or from the umask when
    // outputPath does not exist yet.
    const mode_t permissions = permissionsFrom(writing.permissionsFrom.isEmpty() ? outputPath : writing.permissionsFrom);
    if (::chmod(temporaryName.constData(), permissions) != 0)
        return QStringLiteral("%1: cannot be given its permissions: %2")
            .arg(outputPath, QString::fromLocal8Bit(std::strerror(errno)));
    QString keptPath;
    if (writing.keepReplaced) {
        if (auto problem = keepOriginal(outputPath, keptPath))
            return QStringLiteral("%1: %2").arg(outputPath, *problem);
    }
    // rename replaces outputPath in one step; until then outputPath holds its old content.
    if (std::rename(temporaryName.constData(), QFile::encodeName(outputPath).constData()) != 0) {
        // The copy kept of the original is removed, since outputPath still holds that original.
        if (!keptPath.isEmpty())
            QFile::remove(keptPath);
        return QStringLiteral("%1: cannot be replaced").arg(outputPath);
    }
    // The file now lives under outputPath, so the temporary object must no longer remove it as its
    // own.
    temporary.setAutoRemove(false);
    return std::nullopt;
}

void removeStaleBuildFiles(const QString &folder)
{
    // The pattern captures the process ID that writeBook puts after .kzrn-build-.
    static const QRegularExpression temporaryName(QStringLiteral("^\\.kzrn-build-(\\d+)-"));
    // The names start with a dot, so Hidden is needed for the listing to include them.
    const QStringList names = QDir(folder).entryList({QStringLiteral(".kzrn-build-*")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = temporaryName.match(name);
        bool isNumber = false;
        const qlonglong writer = match.captured(1).toLongLong(&isNumber);
        // A name whose number is not a plain positive pid_t is skipped, so kill is never given 0
        // or a negative number, which would address groups of processes.
        if (!match.hasMatch() || !isNumber || writer <= 0 || writer > std::numeric_limits<pid_t>::max())
            continue;
        // Only a process that is gone for certain: one that runs, or that is not ours to ask
        // about, may still be writing.
        if (::kill(pid_t(writer), 0) == 0 || errno != ESRCH)
            continue;
        QFile::remove(folder + u'/' + name);
    }
}

} // namespace quill
