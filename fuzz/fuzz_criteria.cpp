// A criterion or statement, parsed; when it parses, its condition is evaluated by the store over
// a small book and compared, row by row, with a plain reference that evaluates the same tree one
// row at a time. Every input must end in a result or a StoreError.
#include "FuzzCheck.h"
#include "store/BookFile.h"
#include "store/FoldedText.h"
#include "store/StoreError.h"

#include <QTemporaryDir>
#include <cstdint>
#include <sqlite3.h>

using namespace quill;

namespace {

// Rows that differ in the ways comparisons care about: Null and empty text, accented and
// capital letters, digits, a missing page, negative and large IDs.
const char *const BookSql =
    "CREATE TABLE tblMain (ID INTEGER, page INTEGER, roman TEXT, body TEXT, note TEXT);"
    "INSERT INTO tblMain VALUES"
    " (-32768, 1, 'HOSEA', 'The word of the LORD that came unto Hosea', NULL),"
    " (-1, 1, '', 'Éden and eden, ÉDEN', ''),"
    " (0, NULL, NULL, 'Z-b: zebra [bracket] * star ? 3:16', 'a note, 12'),"
    " (1, 2, 'I', 'ß and SS, ǅ and ǆ', 'Mercy'),"
    " (17, 3, 'II', '', 'note with 17 in it'),"
    " (100, 65, 'JOEL', NULL, NULL),"
    " (32767, 9, 'iii', '٣ is an Arabic-Indic three; 3 is not', '*')";

const BookFile &book()
{
    static QTemporaryDir folder;
    static std::shared_ptr<BookFile> file = [] {
        const QString path = folder.filePath(QStringLiteral("kzrn.mdb"));
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        check(sqlite3_exec(db, BookSql, nullptr, nullptr, nullptr) == SQLITE_OK, "cannot make the book");
        sqlite3_close(db);
        return BookFile::open(path);
    }();
    return *file;
}

Truth truthOf(bool holds)
{
    return holds ? Truth::True : Truth::False;
}

std::optional<QString> textOf(const Section &section, Field field)
{
    switch (field) {
    case Field::ID: return QString::number(section.ID);
    case Field::Page: return section.page ? std::optional(QString::number(*section.page)) : std::nullopt;
    case Field::Roman: return section.roman;
    case Field::Body: return section.body;
    case Field::Note: return section.note;
    }
    return std::nullopt;
}

Truth reference(const Condition &condition, const Section &section)
{
    switch (condition.kind) {
    case Condition::Kind::Not: {
        const Truth inner = reference(*condition.left, section);
        return inner == Truth::Null ? Truth::Null : truthOf(inner == Truth::False);
    }
    case Condition::Kind::And:
    case Condition::Kind::Or: {
        const Truth left = reference(*condition.left, section);
        const Truth right = reference(*condition.right, section);
        const Truth decisive = condition.kind == Condition::Kind::And ? Truth::False : Truth::True;
        if (left == decisive || right == decisive)
            return decisive;
        if (left == Truth::Null || right == Truth::Null)
            return Truth::Null;
        return truthOf(decisive == Truth::False);
    }
    case Condition::Kind::Like: {
        // A number field is matched by its number's text.
        const auto text = textOf(section, condition.field);
        if (!text)
            return Truth::Null;
        const std::string folded = foldedUtf8(*text);
        return truthOf(condition.pattern.matches(folded.data(), folded.size()));
    }
    case Condition::Kind::Compare: {
        int order = 0;
        if (isTextField(condition.field)) {
            const auto text = textOf(section, condition.field);
            if (!text)
                return Truth::Null;
            order = foldedUtf8(*text).compare(condition.foldedText);
        } else {
            if (condition.field == Field::Page && !section.page)
                return Truth::Null;
            const double number = condition.field == Field::ID ? section.ID : *section.page;
            order = number < condition.number ? -1 : number > condition.number ? 1 : 0;
        }
        switch (condition.op) {
        case Condition::Op::Equal: return truthOf(order == 0);
        case Condition::Op::NotEqual: return truthOf(order != 0);
        case Condition::Op::Less: return truthOf(order < 0);
        case Condition::Op::Greater: return truthOf(order > 0);
        case Condition::Op::LessOrEqual: return truthOf(order <= 0);
        case Condition::Op::GreaterOrEqual: return truthOf(order >= 0);
        }
    }
    }
    return Truth::Null;
}

void compareWithReference(const Condition &condition, const QString &input)
{
    const BookFile &file = book();
    const int count = file.rowCount();
    // All rows, then every other row, as a query narrows them.
    for (int step : {1, 2}) {
        std::vector<int> rows;
        for (int row = step - 1; row < count; row += step)
            rows.push_back(row);
        std::vector<Truth> truths;
        file.evaluate(condition, rows, truths);
        check(truths.size() == rows.size(), "one truth a row");
        for (size_t i = 0; i < rows.size(); ++i) {
            check(truths[i] == reference(condition, file.section(rows[i])),
                  "the store and the reference differ", input.toStdString() + "\nrow " + std::to_string(rows[i]));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        if (const auto condition = parseCriterion(input))
            compareWithReference(*condition, input);
    } catch (const StoreError &) {
    }
    try {
        if (const auto where = parseRecordSource(input).where)
            compareWithReference(*where, input);
    } catch (const StoreError &) {
    }
    return 0;
}
