#include "AccessConversion.h"

#include "BookBuilder.h"
#include "BookFile.h"
#include "platform/FileExists.h"
#include "platform/WriteTarget.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mdbtools.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace quill {

namespace {

struct AccessFileCloser {
    void operator()(MdbHandle *handle) const { mdb_close(handle); }
};
struct TableFreer {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

enum class ColumnKind { WholeNumber, Text };

// A memo's header holds its length in bytes under two flag bits.
constexpr guint32 MemoLengthMask = 0x3FFFFFFF;

// One column of tblMain, bound to a buffer that each fetched row is written into.
struct BoundColumn {
    BoundColumn(const char *name, ColumnKind kind) : name(name), kind(kind) {}

    const char *name;
    ColumnKind kind;
    MdbColumn *column = nullptr;
    std::unique_ptr<char[]> buffer;
    int length = 0;

    // Null when the row stores nothing for it: the library reports an empty Text value so too,
    // but an empty Memo keeps its header and stays apart from Null.
    std::optional<QString> value() const
    {
        if (column->cur_value_len == 0)
            return std::nullopt;
        return QString::fromUtf8(buffer.get(), length);
    }

    // Whether the text read agrees with the number of bytes the file stores for it. The library
    // gives an empty or shortened text, and no error, when a memo's pages cannot be read.
    bool isWhole(const MdbHandle *file, const QString &text) const
    {
        qsizetype stored = column->cur_value_len;
        if (column->col_type == MDB_MEMO && stored >= MDB_MEMO_OVERHEAD)
            stored = qsizetype(mdb_get_int32(const_cast<unsigned char *>(file->pg_buf), column->cur_value_start)
                               & MemoLengthMask);
        // A character takes one byte (a code page, or compressed Unicode after its two-byte
        // mark) to three (two-byte Unicode after a switch of mode).
        const qsizetype fewest = stored > 2 ? (stored - 2) / 3 : 0;
        return text.size() >= fewest && text.size() <= stored;
    }
};

bool holdsWholeNumbers(int type)
{
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool holdsText(int type)
{
    return type == MDB_TEXT || type == MDB_MEMO;
}

// A label opens a division when it is a title in capital letters, not a verse number.
bool isDivisionTitle(const QString &roman)
{
    return std::any_of(roman.begin(), roman.end(), [](QChar c) { return c.isLetter(); }) && roman == roman.toUpper();
}

std::optional<QString> readAccessBook(const QString &path, std::vector<Section> &sections, QStringList &titles)
{
    const auto noBook = [&path](const QString &why) {
        return QStringLiteral("The file %1 holds no book: %2.").arg(path, why);
    };
    const auto damaged = [&path](const QString &why) {
        return QStringLiteral("The file %1 is damaged: %2.").arg(path, why);
    };
    const auto unreadable = [&path] {
        return QStringLiteral("The file %1 could not be read as an Access database.").arg(path);
    };
    std::unique_ptr<MdbHandle, AccessFileCloser> file(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!file)
        return unreadable();
    // A stored byte never gives more than three bytes of UTF-8, so values bound into buffers of
    // three times the file's size are never cut.
    const size_t bindSize = std::max<size_t>(MDB_BIND_SIZE, size_t(QFileInfo(path).size()) * 3 + 1);
    mdb_set_bind_size(file.get(), bindSize);

    char tableName[] = "tblMain";
    std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table_by_name(file.get(), tableName, MDB_TABLE));
    if (!table && file->num_catalog == 0)
        return unreadable();
    if (!table || !mdb_read_columns(table.get()))
        return noBook(QStringLiteral("it has no table tblMain"));

    BoundColumn columns[] = {{"ID", ColumnKind::WholeNumber},
                             {"page", ColumnKind::WholeNumber},
                             {"roman", ColumnKind::Text},
                             {"body", ColumnKind::Text},
                             {"note", ColumnKind::Text}};
    for (BoundColumn &bound : columns) {
        bound.buffer.reset(new char[bindSize]);
        const int number = mdb_bind_column_by_name(table.get(), const_cast<char *>(bound.name), bound.buffer.get(),
                                                   &bound.length);
        if (number < 1)
            return noBook(QStringLiteral("its table tblMain has no column %1").arg(QLatin1String(bound.name)));
        bound.column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, number - 1));
        if (bound.kind == ColumnKind::WholeNumber && !holdsWholeNumbers(bound.column->col_type))
            return noBook(QStringLiteral("its column %1 does not hold whole numbers").arg(QLatin1String(bound.name)));
        if (bound.kind == ColumnKind::Text && !holdsText(bound.column->col_type))
            return noBook(QStringLiteral("its column %1 does not hold text").arg(QLatin1String(bound.name)));
    }
    auto &[id, page, roman, body, note] = columns;

    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        for (const BoundColumn &bound : columns) {
            if (size_t(bound.length) + 1 >= bindSize)
                return QStringLiteral("The file %1 could not be read whole: a value of its column %2 is too long.")
                    .arg(path, QLatin1String(bound.name));
        }
        const auto number = [](const BoundColumn &bound) {
            const auto text = bound.value();
            return text ? std::optional<int>(text->toInt()) : std::nullopt;
        };
        const auto sectionID = number(id);
        if (!sectionID)
            return damaged(QStringLiteral("a section has no ID"));
        Section section{*sectionID, number(page), roman.value(), body.value(), note.value()};
        for (const auto &[bound, text] : {std::pair(&roman, &section.roman), std::pair(&body, &section.body),
                                          std::pair(&note, &section.note)}) {
            if (*text && !bound->isWhole(file.get(), **text))
                return damaged(QStringLiteral("the %1 of section %2 cannot be read whole")
                                   .arg(QLatin1String(bound->name))
                                   .arg(section.ID));
        }
        sections.push_back(std::move(section));
    }
    if (sections.empty())
        return noBook(QStringLiteral("its table tblMain has no sections"));

    // Rows come in the order the file keeps them, which edits change.
    std::sort(sections.begin(), sections.end(), [](const Section &a, const Section &b) { return a.ID < b.ID; });
    const auto twice = std::adjacent_find(sections.begin(), sections.end(),
                                          [](const Section &a, const Section &b) { return a.ID == b.ID; });
    if (twice != sections.end())
        return damaged(QStringLiteral("two sections have the ID %1").arg(twice->ID));

    for (const Section &section : sections) {
        if (section.roman && isDivisionTitle(*section.roman) && !titles.contains(*section.roman))
            titles << *section.roman;
    }
    if (titles.isEmpty())
        return QStringLiteral("The division titles of the book in %1 cannot be found: no section is labelled with a "
                              "title in capital letters.")
            .arg(path);
    return std::nullopt;
}

QString keptName(const QString &bookPath, int number)
{
    return number == 1 ? bookPath + QStringLiteral(".jet") : QStringLiteral("%1.%2.jet").arg(bookPath).arg(number);
}

bool nameIsTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Gives the original a second name, so that the new book can take its first one; a hard link
// never replaces a file that is already there.
std::optional<QString> keepOriginal(const QString &bookPath, QString &keptPath)
{
    for (int number = 1;; ++number) {
        const QString candidate = keptName(bookPath, number);
        if (::link(QFile::encodeName(bookPath).constData(), QFile::encodeName(candidate).constData()) == 0) {
            keptPath = candidate;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return QStringLiteral("The original could not be kept as %1: %2.")
                .arg(candidate, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace

bool isOldAccessFile(const QString &path)
{
    return isAccessDatabaseHead(fileHead(path, 19));
}

QString keptOriginalPath(const QString &bookPath)
{
    int number = 1;
    while (nameIsTaken(keptName(bookPath, number)))
        ++number;
    return keptName(bookPath, number);
}

std::optional<QString> convertAccessBook(const QString &accessPath, const QString &outputPath)
{
    std::vector<Section> sections;
    QStringList titles;
    if (auto problem = readAccessBook(accessPath, sections, titles))
        return problem;

    QString keptPath;
    const QFileInfo output(outputPath);
    if (output.exists() && output.canonicalFilePath() == QFileInfo(accessPath).canonicalFilePath()) {
        if (auto problem = keepOriginal(accessPath, keptPath))
            return problem;
    }
    if (auto problem = writeBook(sections, titles, outputPath)) {
        if (!keptPath.isEmpty())
            QFile::remove(keptPath);
        return QStringLiteral("The converted book could not be written: %1.").arg(*problem);
    }
    return std::nullopt;
}

} // namespace quill
