#include "BookBuilder.h"

#include "BookFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace quill {

namespace {

constexpr int DivisionCount = 12;
constexpr int LastPage = 65;
constexpr int LargestID = 32767;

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
    lines = text.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return std::nullopt;
}

std::optional<QString> readSections(const QString &path, std::vector<Section> &sections)
{
    QStringList lines;
    if (auto problem = readLines(path, lines))
        return problem;
    const auto fault = [&path](int line, const QString &what) {
        return QStringLiteral("%1, line %2: %3").arg(path).arg(line).arg(what);
    };
    if (lines.isEmpty() || lines[0].split(u'\t') != QStringList{"ID", "page", "roman", "body"})
        return fault(1, QStringLiteral("the header must be ID, page, roman and body, separated by tabs"));

    QSet<int> ids;
    for (qsizetype i = 1; i < lines.size(); ++i) {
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
        if (id < 1 || id > LargestID)
            return fault(lineNumber, QStringLiteral("the ID %1 is outside 1 to %2").arg(id).arg(LargestID));
        if (page < 1 || page > LastPage)
            return fault(lineNumber, QStringLiteral("the page %1 is outside 1 to %2").arg(page).arg(LastPage));
        if (ids.contains(id))
            return fault(lineNumber, QStringLiteral("the ID %1 is used twice").arg(id));
        ids.insert(id);
        // The source cannot tell an empty label from none: a section without one has none.
        sections.push_back({id, page, columns[2].isEmpty() ? std::nullopt : std::optional(columns[2]), columns[3],
                            std::nullopt});
    }
    return std::nullopt;
}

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
        if (!romans.contains(titles[i]))
            return QStringLiteral("%1, line %2: no section carries the division title \"%3\"")
                .arg(path)
                .arg(i + 1)
                .arg(titles[i]);
    }
    return std::nullopt;
}

void bindText(sqlite3_stmt *statement, int parameter, const std::optional<QString> &text)
{
    if (!text) {
        sqlite3_bind_null(statement, parameter);
        return;
    }
    const QByteArray utf8 = text->toUtf8();
    sqlite3_bind_text(statement, parameter, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

std::optional<QString> writeDatabase(const QString &path, const std::vector<Section> &sections,
                                     const QStringList &titles)
{
    sqlite3 *db = nullptr;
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

} // namespace

std::optional<QString> buildBook(const QString &sectionsPath, const QString &titlesPath, const QString &outputPath)
{
    std::vector<Section> sections;
    QStringList titles;
    if (auto problem = readSections(sectionsPath, sections))
        return problem;
    if (auto problem = readTitles(titlesPath, sections, titles))
        return problem;
    return writeBook(sections, titles, outputPath);
}

int notesInBook(const QString &path)
{
    sqlite3 *db = nullptr;
    int count = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM tblMain WHERE note IS NOT NULL AND note <> ''", -1,
                               &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

std::optional<QString> writeBook(const std::vector<Section> &sections, const QStringList &titles,
                                 const QString &outputPath)
{
    // Build beside the target and rename at the end, so a failure never leaves half a book.
    const QFileInfo target(outputPath);
    // A first book goes where none was before (~/kzrn/kzrn.mdb): its folder is made here, once
    // the source has been found sound.
    if (!QDir().mkpath(target.absolutePath()))
        return QStringLiteral("%1: its folder %2 cannot be made").arg(outputPath, target.absolutePath());
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.kzrn-build-XXXXXX"));
    if (!temporary.open())
        return QStringLiteral("%1: cannot be written: %2").arg(outputPath, temporary.errorString());
    temporary.close();
    if (auto problem = writeDatabase(temporary.fileName(), sections, titles))
        return QStringLiteral("%1: %2").arg(outputPath, *problem);
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(outputPath).constData()) != 0)
        return QStringLiteral("%1: cannot be replaced").arg(outputPath);
    temporary.setAutoRemove(false);
    return std::nullopt;
}

} // namespace quill
