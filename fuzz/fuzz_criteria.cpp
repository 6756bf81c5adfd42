// A criterion or statement, parsed and evaluated by the store over a small book, and read again
// by a reference of its own: a small evaluator that takes the text apart itself and works out
// each row's truth as it reads. The two must agree on whether the text is well formed and, where
// it is, on every row. LIKE patterns are matched by the store's LikePattern on both sides;
// fuzz_like checks that against a reference of its own.
#include "FuzzCheck.h"
#include "store/OpenBook.h"
#include "store/FoldedText.h"
#include "store/StoreError.h"

#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <sqlite3.h>

using namespace quill;

namespace {

// Rows that differ in the ways comparisons care about: Null and empty text, accented and
// capital letters, digits, quotes, a missing page, negative and large IDs. In ID order, as the store
// holds them.
struct Row {
    int id;
    std::optional<int> page;
    const char *roman; // nullptr for Null
    const char *body;
    const char *note;
};
const Row Rows[] = {
    {-32768, 1, "HOSEA", "The word of the LORD that came unto Hosea", nullptr},
    {-1, 1, "", "Éden and eden, ÉDEN", ""},
    {0, std::nullopt, nullptr, "Z-b: zebra [bracket] * star ? 3:16", "a note, 12"},
    {1, 2, "I", "ß and SS, ǅ and ǆ", "Mercy"},
    {2, 2, "it's", "say \"yes\", it's so", "'"},
    {17, 3, "II", "", "note with 17 in it"},
    {100, 65, "JOEL", nullptr, nullptr},
    {32767, 9, "iii", "٣ is an Arabic-Indic three; 3 is not", "*"},
};
constexpr size_t RowCount = std::size(Rows);

OpenBook &book()
{
    static QTemporaryDir folder;
    static std::shared_ptr<OpenBook> file = [] {
        const QString path = folder.filePath(QStringLiteral("kzrn.mdb"));
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        check(sqlite3_exec(db, "CREATE TABLE tblMain (ID INTEGER, page INTEGER, roman TEXT, body TEXT, note TEXT)",
                           nullptr, nullptr, nullptr) == SQLITE_OK,
              "cannot make the book");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tblMain VALUES (?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
        for (const Row &row : Rows) {
            sqlite3_bind_int(insert, 1, row.id);
            row.page ? sqlite3_bind_int(insert, 2, *row.page) : sqlite3_bind_null(insert, 2);
            int column = 3;
            for (const char *text : {row.roman, row.body, row.note}) {
                text ? sqlite3_bind_text(insert, column, text, -1, SQLITE_STATIC) : sqlite3_bind_null(insert, column);
                ++column;
            }
            check(sqlite3_step(insert) == SQLITE_DONE, "cannot add a row");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_close(db);
        auto opened = OpenBook::open(path);
        check(opened->rowCount() == int(RowCount), "the book holds other rows");
        return opened;
    }();
    return *file;
}

using Truths = std::array<Truth, RowCount>;

Truth truthOf(bool holds)
{
    return holds ? Truth::True : Truth::False;
}

// Thrown where the text is not well formed.
struct Malformed {};

// Reads, by recursive descent over the text itself:
//   statement := tblMain | SELECT * FROM tblMain [WHERE criterion]
//   criterion := and {OR and};  and := not {AND not};
//   not := NOT not | ( criterion ) | field op number-or-text | field LIKE text
// with keywords and field names in any letter case, and at most 100 levels of NOT and
// parentheses. Each rule gives the truth on every row: Null where a field is Null, NOT and AND
// and OR as three-valued logic has them.
class Reference {
public:
    explicit Reference(const QString &text) : text(text) { next(); }

    Truths criterion()
    {
        const Truths truths = orOf();
        expectEnd();
        return truths;
    }

    Truths statement()
    {
        Truths every;
        every.fill(Truth::True);
        if (isWord("tblMain")) {
            next();
            expectEnd();
            return every;
        }
        expectWord("SELECT");
        expectSymbol("*");
        expectWord("FROM");
        expectWord("tblMain");
        if (!isWord("WHERE")) {
            expectEnd();
            return every;
        }
        next();
        return criterion();
    }

private:
    enum class Kind { Word, Number, Text, Symbol, End };

    // Reads the next token into kind and token; a text in quotes is kept without its quotes.
    void next()
    {
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
        const qsizetype start = pos;
        if (pos == text.size()) {
            kind = Kind::End;
        } else if (text[pos].isLetter() || text[pos] == u'_') {
            while (pos < text.size() && (text[pos].isLetterOrNumber() || text[pos] == u'_'))
                ++pos;
            kind = Kind::Word;
        } else if (text[pos].isDigit() || (text[pos] == u'-' && pos + 1 < text.size() && text[pos + 1].isDigit())) {
            ++pos;
            while (pos < text.size() && (text[pos].isDigit() || text[pos] == u'.'))
                ++pos;
            kind = Kind::Number;
        } else if (text[pos] == u'\'' || text[pos] == u'"') {
            const QChar quote = text[pos++];
            token.clear();
            for (;;) {
                if (pos == text.size())
                    throw Malformed();
                if (text[pos] == quote && !(pos + 1 < text.size() && text[pos + 1] == quote))
                    break;
                if (text[pos] == quote)
                    ++pos; // a doubled quote stands for one
                token += text[pos++];
            }
            ++pos;
            kind = Kind::Text;
            return;
        } else {
            static const QStringList symbols = {"<>", "<=", ">=", "=", "<", ">", "(", ")", "*"};
            const auto symbol = std::find_if(symbols.begin(), symbols.end(), [this](const QString &s) {
                return QStringView(text).mid(pos).startsWith(s);
            });
            if (symbol == symbols.end())
                throw Malformed();
            pos += symbol->size();
            kind = Kind::Symbol;
        }
        token = text.mid(start, pos - start);
    }

    bool isWord(const char *word) const
    {
        return kind == Kind::Word && token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const char *symbol) const { return kind == Kind::Symbol && token == QLatin1String(symbol); }
    void expectWord(const char *word)
    {
        if (!isWord(word))
            throw Malformed();
        next();
    }
    void expectSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            throw Malformed();
        next();
    }
    void expectEnd() const
    {
        if (kind != Kind::End)
            throw Malformed();
    }
    void deeper()
    {
        if (++depth > 100)
            throw Malformed();
    }

    // Either side decides where it holds the decisive value; otherwise Null where either is Null.
    static Truths joined(const Truths &left, const Truths &right, Truth decisive)
    {
        Truths out;
        for (size_t i = 0; i < RowCount; ++i) {
            out[i] = left[i] == decisive || right[i] == decisive ? decisive
                     : left[i] == Truth::Null || right[i] == Truth::Null ? Truth::Null
                                                                          : left[i];
        }
        return out;
    }

    Truths orOf()
    {
        Truths truths = andOf();
        while (isWord("OR")) {
            next();
            truths = joined(truths, andOf(), Truth::True);
        }
        return truths;
    }

    Truths andOf()
    {
        Truths truths = notOf();
        while (isWord("AND")) {
            next();
            truths = joined(truths, notOf(), Truth::False);
        }
        return truths;
    }

    Truths notOf()
    {
        if (isWord("NOT")) {
            deeper();
            next();
            Truths truths = notOf();
            --depth;
            for (Truth &truth : truths)
                truth = truth == Truth::Null ? Truth::Null : truthOf(truth == Truth::False);
            return truths;
        }
        if (isSymbol("(")) {
            deeper();
            next();
            const Truths truths = orOf();
            expectSymbol(")");
            --depth;
            return truths;
        }
        return comparison();
    }

    // A field's value on a row as text; ID and page as their numbers' text.
    static std::optional<QString> valueText(const Row &row, int field)
    {
        if (field == 0)
            return QString::number(row.id);
        if (field == 1)
            return row.page ? std::optional(QString::number(*row.page)) : std::nullopt;
        const char *value = field == 2 ? row.roman : field == 3 ? row.body : row.note;
        return value ? std::optional(QString::fromUtf8(value)) : std::nullopt;
    }

    Truths comparison()
    {
        static const char *const fields[] = {"ID", "page", "roman", "body", "note"};
        int field = 0;
        while (field < 5 && !isWord(fields[field]))
            ++field;
        if (field == 5)
            throw Malformed();
        next();

        Truths truths;
        if (isWord("LIKE")) {
            next();
            LikePattern pattern;
            if (kind != Kind::Text || LikePattern::compile(token, pattern))
                throw Malformed();
            next();
            for (size_t i = 0; i < RowCount; ++i) {
                const auto value = valueText(Rows[i], field);
                const std::string folded = value ? foldedUtf8(*value) : std::string();
                truths[i] = value ? truthOf(pattern.matches(folded.data(), folded.size())) : Truth::Null;
            }
            return truths;
        }

        static const QStringList operators = {"=", "<>", "<", ">", "<=", ">="};
        const QString op = kind == Kind::Symbol ? token : QString();
        if (!operators.contains(op))
            throw Malformed();
        next();
        const bool textField = field >= 2;
        bool isNumber = false;
        const double number = kind == Kind::Number ? token.toDouble(&isNumber) : 0;
        if (textField ? kind != Kind::Text : !isNumber)
            throw Malformed();
        const std::string literal = foldedUtf8(token);
        next();
        for (size_t i = 0; i < RowCount; ++i) {
            const Row &row = Rows[i];
            const auto value = valueText(row, field);
            if (!value) {
                truths[i] = Truth::Null;
                continue;
            }
            int order = 0;
            if (textField) {
                order = foldedUtf8(*value).compare(literal);
            } else {
                const double held = field == 0 ? row.id : *row.page;
                order = held < number ? -1 : held > number ? 1 : 0;
            }
            truths[i] = truthOf(op == u"=" ? order == 0 : op == u"<>" ? order != 0 : op == u"<" ? order < 0
                                : op == u">" ? order > 0 : op == u"<=" ? order <= 0 : order >= 0);
        }
        return truths;
    }

    const QString &text;
    qsizetype pos = 0;
    Kind kind = Kind::End;
    QString token;
    int depth = 0;
};

std::optional<Truths> referenceTruths(const QString &input, bool statement)
{
    try {
        Reference reference(input);
        return statement ? reference.statement() : reference.criterion();
    } catch (const Malformed &) {
        return std::nullopt;
    }
}

void compareWithReference(const QString &input, bool statement)
{
    const std::optional<Truths> expected = referenceTruths(input, statement);
    std::shared_ptr<const Condition> condition;
    bool accepted = true;
    try {
        condition = statement ? parseRecordSource(input).where : parseCriterion(input);
    } catch (const StoreError &) {
        accepted = false;
    }
    const std::string what = (statement ? "statement: " : "criterion: ") + input.toStdString();
    check(accepted == expected.has_value(),
          accepted ? "the store takes what the reference refuses" : "the store refuses what the reference takes", what);
    if (!accepted)
        return;
    // All rows, then every other row, as a query narrows them. A statement without a condition
    // holds every row.
    OpenBook &file = book();
    for (size_t step : {1, 2}) {
        std::vector<int> rows;
        for (size_t row = step - 1; row < RowCount; row += step)
            rows.push_back(int(row));
        std::vector<Truth> truths(rows.size(), Truth::True);
        if (condition)
            file.search().evaluate(*condition, rows, truths);
        check(truths.size() == rows.size(), "one truth a row");
        for (size_t i = 0; i < rows.size(); ++i) {
            const Truth wanted = (*expected)[size_t(rows[i])];
            check(truths[i] == wanted, "the store and the reference differ",
                  what + "\nrow " + std::to_string(rows[i]) + ": store " + std::to_string(int(truths[i]))
                      + ", reference " + std::to_string(int(wanted)));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    compareWithReference(input, false);
    compareWithReference(input, true);
    return 0;
}
