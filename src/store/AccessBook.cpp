#include "AccessBook.h"

#include "AccessConversion.h"
#include "BookBuilder.h"
#include "BookText.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <glib.h>
#include <mdbtools.h>
#include <memory>
#include <vector>

namespace quill {

namespace {

// Access keeps a database in one file of at most 2 GB: a larger file is none, and no length that
// a damaged file states is believed beyond the file's own size.
constexpr qint64 LargestAccessFile = qint64(2) << 30;

// A memo's header holds its length in bytes under two flag bits that say where its text is:
// in the row itself after the header, in one row of another page, or else in a chain of rows,
// each starting with the page and row of the next.
constexpr quint32 MemoLengthMask = 0x3FFFFFFF;
constexpr quint32 MemoInRow = 0x80000000;
constexpr quint32 MemoOnOnePage = 0x40000000;
constexpr quint32 MemoInChain = 0;
// A row's place on its page, under two flag bits.
constexpr int RowOffsetMask = 0x1FFF;

struct AccessFileCloser {
    void operator()(MdbHandle *handle) const { mdb_close(handle); }
};
struct TableFreer {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

enum class ColumnKind { WholeNumber, Text };

struct WantedColumn {
    const char *name;
    ColumnKind kind;
    const MdbColumn *column = nullptr;
};

bool holdsWholeNumbers(int type)
{
    return type == MDB_BYTE || type == MDB_INT || type == MDB_LONGINT;
}

bool holdsText(int type)
{
    return type == MDB_TEXT || type == MDB_MEMO;
}

quint32 wordAt(const void *bytes)
{
    return qFromLittleEndian<quint32>(bytes);
}

// Reads the values of the row that the library last fetched straight from the file's bytes,
// with nothing bound: the library's own conversion of a text cuts it short, without a word,
// when the file is damaged, and sizes its buffers by a length that the file states.
class RowReader {
public:
    RowReader(MdbHandle &file, qint64 fileSize) : file(file), fileSize(fileSize), pageSize(file.fmt->pg_size) {}

    // False when the value cannot be read; a row that stores none leaves the number empty.
    bool wholeNumber(const MdbColumn &column, std::optional<int> &number) const
    {
        const unsigned char *bytes = nullptr;
        int length = 0;
        if (!valueOnPage(column, bytes, length))
            return false;
        number.reset();
        if (length == 0)
            return true;
        if (column.col_type == MDB_BYTE && length == 1)
            number = bytes[0];
        else if (column.col_type == MDB_INT && length == 2)
            number = qFromLittleEndian<qint16>(bytes);
        else if (column.col_type == MDB_LONGINT && length == 4)
            number = qFromLittleEndian<qint32>(bytes);
        return number.has_value();
    }

    // False when the text cannot be read whole. A row that stores nothing leaves it empty: an
    // empty Text value is stored so too, but an empty Memo keeps its header and stays apart.
    bool text(const MdbColumn &column, std::optional<QString> &text) const
    {
        const unsigned char *bytes = nullptr;
        int length = 0;
        if (!valueOnPage(column, bytes, length))
            return false;
        text.reset();
        if (length == 0)
            return true;
        QByteArray stored;
        if (column.col_type == MDB_MEMO) {
            if (!memoBytes(bytes, length, stored))
                return false;
        } else {
            stored = QByteArray(reinterpret_cast<const char *>(bytes), length);
        }
        return decode(stored, text.emplace());
    }

    // The column, if any, whose Null mark the fetched row contradicts: a value marked Null for
    // which the row keeps bytes, or a memo marked present for which it keeps none. Either is a
    // damaged mark or count of values, which would lose a text. False when the row cannot be
    // read again.
    bool nullMarks(MdbTableDef &table, const MdbColumn *&contradicted) const
    {
        contradicted = nullptr;
        int start = 0;
        size_t length = 0;
        if (table.cur_row == 0 || mdb_find_row(&file, int(table.cur_row) - 1, &start, &length) != 0)
            return false;
        if (!countsAgree(table, start & RowOffsetMask, length))
            return false;
        std::vector<MdbField> fields(table.num_cols);
        const int count = mdb_crack_row(&table, start & RowOffsetMask, length, fields.data());
        if (count < 0 || guint(count) > table.num_cols)
            return false;
        for (int i = 0; i < count && !contradicted; ++i) {
            const MdbField &field = fields[size_t(i)];
            if (field.is_fixed || field.colnum < 0 || guint(field.colnum) >= table.num_cols)
                continue;
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table.columns, field.colnum));
            if (field.is_null ? field.siz > 0 : column->col_type == MDB_MEMO && field.siz < MDB_MEMO_OVERHEAD)
                contradicted = column;
        }
        return true;
    }

private:
    // Whether the row's counts of its values, and of those of varying length, agree with the
    // table and with the row's marks of Null values. A row written before a column was added
    // counts fewer, and marks the values it lacks Null, but none counts more.
    bool countsAgree(const MdbTableDef &table, int start, size_t length) const
    {
        const bool jet3 = file.f->jet_version == MDB_VER_JET3;
        const size_t countSize = jet3 ? 1 : 2;
        if (start < 0 || start > pageSize || length > size_t(pageSize - start) || length < countSize)
            return false;
        const unsigned char *row = file.pg_buf + start;
        const guint columns = jet3 ? row[0] : qFromLittleEndian<quint16>(row);
        const size_t nullMarkBytes = (columns + 7) / 8;
        if (columns == 0 || columns > table.num_cols || length < countSize + nullMarkBytes + countSize)
            return false;
        if (table.num_var_cols == 0)
            return true;
        const unsigned char *nullMarks = row + length - nullMarkBytes;
        const unsigned char *varying = nullMarks - countSize;
        const guint varyingColumns = jet3 ? varying[0] : qFromLittleEndian<quint16>(varying);
        if (varyingColumns > table.num_var_cols)
            return false;
        for (guint i = 0; i < table.num_cols; ++i) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table.columns, i));
            const int place = column->row_col_num;
            const bool markedPresent = place >= 0 && guint(place) < columns && (nullMarks[place / 8] >> (place % 8)) & 1;
            if (!column->is_fixed && column->var_col_num >= varyingColumns && markedPresent)
                return false;
        }
        return true;
    }

    // Where the row's value lies on the page of the row, checked to lie within the page.
    bool valueOnPage(const MdbColumn &column, const unsigned char *&bytes, int &length) const
    {
        const int start = column.cur_value_start;
        length = column.cur_value_len;
        if (start < 0 || length < 0 || start > pageSize - length)
            return false;
        bytes = file.pg_buf + start;
        return true;
    }

    // One row of another page, by the page-and-row number that a memo gives.
    bool rowOfPage(quint32 pageRow, QByteArray &row) const
    {
        void *page = nullptr;
        int offset = 0;
        size_t length = 0;
        if (mdb_find_pg_row(&file, int(pageRow), &page, &offset, &length) != 0 || !page || offset < 0
            || offset > pageSize || length > size_t(pageSize - offset))
            return false;
        row = QByteArray(static_cast<const char *>(page) + offset, qsizetype(length));
        return true;
    }

    // Every byte of the memo whose header is at `header`, exactly as many as the header says.
    bool memoBytes(const unsigned char *header, int length, QByteArray &bytes) const
    {
        if (length < MDB_MEMO_OVERHEAD)
            return false;
        const quint32 stored = wordAt(header) & MemoLengthMask;
        if (stored > fileSize)
            return false;
        switch (wordAt(header) & ~MemoLengthMask) {
        case MemoInRow:
            bytes = QByteArray(reinterpret_cast<const char *>(header) + MDB_MEMO_OVERHEAD,
                               length - MDB_MEMO_OVERHEAD);
            break;
        case MemoOnOnePage:
            if (!rowOfPage(wordAt(header + 4), bytes))
                return false;
            break;
        case MemoInChain: {
            // Each row adds at least one byte and the whole may not pass the stated length, so a
            // chain that a damaged file turns into a loop ends too.
            QByteArray row;
            for (quint32 next = wordAt(header + 4); next != 0; next = wordAt(row.constData())) {
                if (!rowOfPage(next, row) || row.size() <= 4 || bytes.size() + row.size() - 4 > qsizetype(stored))
                    return false;
                bytes.append(row.constData() + 4, row.size() - 4);
            }
            break;
        }
        default:
            return false;
        }
        return bytes.size() == qsizetype(stored);
    }

    // The stored bytes as text, every one of them used. Jet 3 keeps text in the Windows code page;
    // later versions in UTF-16, or, after the mark FF FE, one byte a character, each zero byte
    // switching to two bytes a character and back. No text holds a NUL, and no writer switches
    // twice in a row: either is a damaged file's zero bytes.
    bool decode(const QByteArray &bytes, QString &text) const
    {
        if (file.f->jet_version == MDB_VER_JET3) {
            text = QStringDecoder("windows-1252").decode(bytes);
            return !text.contains(QChar(0));
        }
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        const qsizetype size = bytes.size();
        if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
            bool oneByte = true;
            bool switched = false;
            for (qsizetype i = 2; i < size;) {
                if (data[i] == 0) {
                    if (switched)
                        return false;
                    oneByte = !oneByte;
                    switched = true;
                    ++i;
                    continue;
                }
                switched = false;
                if (oneByte) {
                    text += QChar(data[i++]);
                } else if (i + 1 < size) {
                    text += QChar(qFromLittleEndian<quint16>(data + i));
                    i += 2;
                } else {
                    return false;
                }
            }
            return !text.contains(QChar(0));
        }
        if (size % 2 != 0)
            return false;
        text.reserve(size / 2);
        for (qsizetype i = 0; i < size; i += 2)
            text += QChar(qFromLittleEndian<quint16>(data + i));
        return !text.contains(QChar(0));
    }

    MdbHandle &file;
    const qint64 fileSize;
    const int pageSize;
};

// Each column has its own number, and each column of varying length its own place in a row:
// a damaged definition that gives two columns one, or one a number past the others, makes the
// library read a column of every row as empty.
bool columnsAreConsistent(const MdbTableDef &table)
{
    QSet<int> numbers, places;
    for (guint i = 0; i < table.num_cols; ++i) {
        const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table.columns, i));
        if (!column || column->col_num < 0 || guint(column->col_num) >= table.num_cols || numbers.contains(column->col_num))
            return false;
        numbers.insert(column->col_num);
        if (column->is_fixed)
            continue;
        if (column->var_col_num >= table.num_var_cols || places.contains(int(column->var_col_num)))
            return false;
        places.insert(int(column->var_col_num));
    }
    return true;
}

bool differsInOneCharacter(const QString &name, const QString &expected)
{
    if (name.size() != expected.size())
        return false;
    int differences = 0;
    for (qsizetype i = 0; i < name.size(); ++i)
        differences += name[i].toLower() != expected[i].toLower();
    return differences == 1;
}

// A label opens a division when it is a title in capital letters, not a verse number.
bool isDivisionTitle(const QString &roman)
{
    return std::any_of(roman.begin(), roman.end(), [](QChar c) { return c.isLetter(); }) && roman == roman.toUpper();
}

} // namespace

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
    const qint64 fileSize = QFileInfo(path).size();
    if (fileSize > LargestAccessFile)
        return QStringLiteral("The file %1 could not be read as an Access database: it is larger than one can be.")
            .arg(path);
    std::unique_ptr<MdbHandle, AccessFileCloser> file(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!file || !file->f || !file->fmt || file->fmt->pg_size <= 0 || file->fmt->pg_size > MDB_PGSIZE)
        return unreadable();
    if (!mdb_read_catalog(file.get(), MDB_TABLE) || !file->catalog || file->num_catalog == 0)
        return unreadable();

    MdbCatalogEntry *entry = nullptr;
    bool hasTablesOfItsOwn = false;
    QString misspelt;
    for (guint i = 0; i < file->num_catalog && i < file->catalog->len; ++i) {
        auto *candidate = static_cast<MdbCatalogEntry *>(g_ptr_array_index(file->catalog, i));
        if (!candidate || candidate->object_type != MDB_TABLE)
            continue;
        const QString name =
            QString::fromUtf8(candidate->object_name, qsizetype(qstrnlen(candidate->object_name, MDB_MAX_OBJ_NAME)));
        if (name.compare(QLatin1String("tblMain"), Qt::CaseInsensitive) == 0 && !entry)
            entry = candidate;
        else if (differsInOneCharacter(name, QStringLiteral("tblMain")))
            misspelt = name;
        // Access allows no control character in a name: such a name is damage.
        const bool nameIsSound = !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
            return c.category() == QChar::Other_Control;
        });
        if (nameIsSound && !name.startsWith(QLatin1String("MSys")))
            hasTablesOfItsOwn = true;
    }
    // A database of something else has tables of its own, but none named one character away from
    // tblMain; one with none, or none with a sound name, has lost its catalog.
    if (!entry && !misspelt.isEmpty())
        return damaged(QStringLiteral("the name of its table tblMain reads %1").arg(misspelt));
    if (!entry && hasTablesOfItsOwn)
        return noBook(QStringLiteral("it has no table tblMain"));
    if (!entry)
        return damaged(QStringLiteral("its table tblMain cannot be found"));
    // From here on the file is a book: whatever cannot be read of it is damage.
    std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table(entry));
    if (!table)
        return damaged(QStringLiteral("its table tblMain cannot be read"));
    if (!mdb_read_columns(table.get()) || !table->columns || table->num_cols > table->columns->len)
        return damaged(QStringLiteral("the columns of its table tblMain cannot be read"));
    if (!columnsAreConsistent(*table))
        return damaged(QStringLiteral("the column definitions of its table tblMain contradict each other"));

    WantedColumn columns[] = {{"ID", ColumnKind::WholeNumber},
                              {"page", ColumnKind::WholeNumber},
                              {"roman", ColumnKind::Text},
                              {"body", ColumnKind::Text},
                              {"note", ColumnKind::Text}};
    for (WantedColumn &wanted : columns) {
        for (guint i = 0; i < table->num_cols && !wanted.column; ++i) {
            const auto *column = static_cast<const MdbColumn *>(g_ptr_array_index(table->columns, i));
            if (column && g_ascii_strcasecmp(column->name, wanted.name) == 0)
                wanted.column = column;
        }
        const QLatin1String name(wanted.name);
        if (!wanted.column)
            return damaged(QStringLiteral("its table tblMain has no column %1").arg(name));
        if (wanted.kind == ColumnKind::WholeNumber && !holdsWholeNumbers(wanted.column->col_type))
            return damaged(QStringLiteral("its column %1 does not hold whole numbers").arg(name));
        if (wanted.kind == ColumnKind::Text && !holdsText(wanted.column->col_type))
            return damaged(QStringLiteral("its column %1 does not hold text").arg(name));
    }
    const auto &[id, page, roman, body, note] = columns;

    // The table counts its rows: a row that the library passes over as unreadable is a section
    // lost, and one more than counted is a page read twice or a row that is not the table's.
    const size_t counted = table->num_rows;
    const RowReader reader(*file, fileSize);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (sections.size() == counted)
            return damaged(QStringLiteral("its table tblMain holds more sections than the %1 it counts").arg(counted));
        std::optional<int> sectionID;
        if (!reader.wholeNumber(*id.column, sectionID))
            return damaged(QStringLiteral("the ID of a section cannot be read"));
        if (!sectionID)
            return damaged(QStringLiteral("a section has no ID"));
        Section section{*sectionID, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        const MdbColumn *contradicted = nullptr;
        if (!reader.nullMarks(*table, contradicted))
            return damaged(QStringLiteral("the row of section %1 cannot be read").arg(section.ID));
        if (contradicted)
            return damaged(QStringLiteral("the row of section %1 contradicts itself on its %2")
                               .arg(section.ID)
                               .arg(QString::fromUtf8(contradicted->name)));
        // A damaged file's IDs and pages are often far out of the book's range.
        if (section.ID < 1 || section.ID > LargestSectionID)
            return damaged(QStringLiteral("a section has the ID %1, outside 1 to %2").arg(section.ID).arg(LargestSectionID));
        if (!reader.wholeNumber(*page.column, section.page))
            return damaged(QStringLiteral("the page of section %1 cannot be read").arg(section.ID));
        if (section.page && (*section.page < 1 || *section.page > LastBookPage))
            return damaged(QStringLiteral("section %1 is on page %2, outside 1 to %3")
                               .arg(section.ID)
                               .arg(*section.page)
                               .arg(LastBookPage));
        for (const auto &[wanted, text] : {std::pair(&roman, &section.roman), std::pair(&body, &section.body),
                                           std::pair(&note, &section.note)}) {
            if (!reader.text(*wanted->column, *text))
                return damaged(QStringLiteral("the %1 of section %2 cannot be read whole")
                                   .arg(QLatin1String(wanted->name))
                                   .arg(section.ID));
        }
        sections.push_back(std::move(section));
    }
    if (sections.empty() && counted == 0)
        return noBook(QStringLiteral("its table tblMain has no sections"));
    if (sections.size() != counted)
        return damaged(QStringLiteral("only %1 of the %2 sections of its table tblMain can be read")
                           .arg(sections.size())
                           .arg(counted));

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

std::optional<QString> convertAccessBook(const QString &accessPath, const QString &outputPath)
{
    std::vector<Section> sections;
    QStringList titles;
    if (auto problem = readAccessBook(accessPath, sections, titles))
        return problem;

    const QFileInfo output(outputPath);
    BookWriting writing;
    writing.permissionsFrom = accessPath;
    writing.keepReplaced = output.exists() && output.canonicalFilePath() == QFileInfo(accessPath).canonicalFilePath();
    if (auto problem = writeBook(sections, titles, outputPath, writing))
        return QStringLiteral("The converted book could not be written: %1.").arg(*problem);
    return std::nullopt;
}

} // namespace quill
