/*
 * Parses a criterion, or a record source written in a small SQL-like language, into a Condition
 * tree that the store evaluates. A Tokenizer first turns the whole input into tokens with 1-based
 * positions, closed by an End token. The Parser then walks these tokens by index with recursive
 * descent, counting the depth of nesting, and throws StoreError naming the character where it
 * stopped. parseCriterion accepts a bare condition, while parseRecordSource accepts either tblMain
 * or SELECT * FROM tblMain with an optional WHERE. Keywords and field names match in any letter
 * case, and text values are stored folded.
 */
#include "Criteria.h"

#include "FoldedText.h"
#include "StoreError.h"

#include <QStringList>
#include <vector>

namespace quill {

namespace {

constexpr int MostNestingLevels = 100;

struct Token {
    // Unclosed and Invalid are reported only when the parser reaches them, so that an earlier
    // fault is the one named.
    enum class Type { Word, Number, String, Operator, Open, Close, Star, Unclosed, Invalid, End };
    Type type;
    QString text;  // as written, for messages; for a String its value without quotes
    int position;  // 1-based character index in the input
};

// Splits the input into tokens; a string literal or a character that belongs to no token is
// reported with its position.
class Tokenizer {
public:
    explicit Tokenizer(const QString &input) : input(input) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        qsizetype i = 0;
        const qsizetype n = input.size();
        while (i < n) {
            const QChar c = input[i];
            const int position = int(i) + 1;
            if (c.isSpace()) {
                ++i;
            } else if (c.isLetter() || c == u'_') {
                const qsizetype start = i;
                while (i < n && (input[i].isLetterOrNumber() || input[i] == u'_'))
                    ++i;
                tokens.push_back({Token::Type::Word, input.mid(start, i - start), position});
            } else if (c.isDigit() || (c == u'-' && i + 1 < n && input[i + 1].isDigit())) {
                const qsizetype start = i++;
                while (i < n && (input[i].isDigit() || input[i] == u'.'))
                    ++i;
                tokens.push_back({Token::Type::Number, input.mid(start, i - start), position});
            } else if (c == u'\'' || c == u'"') {
                QString value;
                ++i;
                bool closed = false;
                while (i < n) {
                    if (input[i] == c) {
                        if (i + 1 < n && input[i + 1] == c) {
                            value += c; // a doubled quote stands for one
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    value += input[i++];
                }
                tokens.push_back({closed ? Token::Type::String : Token::Type::Unclosed, value, position});
            } else if (c == u'<' || c == u'>' || c == u'=') {
                const qsizetype start = i++;
                if (c != u'=' && i < n && (input[i] == u'=' || (c == u'<' && input[i] == u'>')))
                    ++i;
                tokens.push_back({Token::Type::Operator, input.mid(start, i - start), position});
            } else if (c == u'(') {
                tokens.push_back({Token::Type::Open, QStringLiteral("("), position});
                ++i;
            } else if (c == u')') {
                tokens.push_back({Token::Type::Close, QStringLiteral(")"), position});
                ++i;
            } else if (c == u'*') {
                tokens.push_back({Token::Type::Star, QStringLiteral("*"), position});
                ++i;
            } else {
                tokens.push_back({Token::Type::Invalid, QString(c), position});
                ++i;
            }
        }
        // End sits one past the last character, so a fault at the end is reported at n + 1. No
        // expectation matches End, so the index never moves past it and current() stays within the
        // vector.
        tokens.push_back({Token::Type::End, QString(), int(n) + 1});
        return tokens;
    }

private:
    const QString &input;
};

// Recursive descent over: or := and (OR and)*; and := not (AND not)*; not := NOT not | primary;
// primary := ( or ) | field op value | field LIKE string.
class Parser {
public:
    Parser(const QString &input, const QString &what)
        : input(input), what(what), tokens(Tokenizer(input).run()) {}

    // Only a Word can be a keyword, so a quoted 'AND' is a String and never a keyword.
    bool atKeyword(const char *keyword) const
    {
        return current().type == Token::Type::Word
               && current().text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    void expectKeyword(const char *keyword, const QString &expected)
    {
        if (!atKeyword(keyword))
            fail(expected);
        ++index;
    }

    void expect(Token::Type type, const QString &expected)
    {
        if (current().type != type)
            fail(expected);
        ++index;
    }

    // The index is not advanced, because nothing may follow End.
    void expectEnd(const QString &expected)
    {
        if (current().type != Token::Type::End)
            fail(expected);
    }

    // The operands come from parseAnd, so AND binds tighter: "a OR b AND c" gives Or(a, And(b,
    // c)). Repeated ORs nest to the left, so "a OR b OR c" gives Or(Or(a, b), c).
    std::unique_ptr<Condition> parseOr()
    {
        auto left = parseAnd();
        while (atKeyword("OR")) {
            ++index;
            left = joined(Condition::Kind::Or, std::move(left), parseAnd());
        }
        return left;
    }

    // An Unclosed or Invalid token is described in its own words, whatever was expected.
    // Otherwise, for "page >", the message reads: Syntax error in the criterion "page >" at
    // character 7: expected a number, since page holds numbers, found the end.
    [[noreturn]] void fail(const QString &expected) const
    {
        const Token &found = current();
        const auto complain = [&](const QString &problem) {
            return StoreError(QStringLiteral("Syntax error in %1 \"%2\" at character %3: %4.")
                                  .arg(this->what, input)
                                  .arg(found.position)
                                  .arg(problem));
        };
        if (found.type == Token::Type::Unclosed)
            throw complain(QStringLiteral("the text in quotes is never closed"));
        if (found.type == Token::Type::Invalid)
            throw complain(QStringLiteral("\"%1\" is not allowed here").arg(found.text));
        const QString foundText = found.type == Token::Type::End
                                      ? QStringLiteral("the end")
                                  : found.type == Token::Type::String
                                      ? QStringLiteral("'%1'").arg(found.text)
                                      : QStringLiteral("\"%1\"").arg(found.text);
        throw complain(QStringLiteral("expected %1, found %2").arg(expected, foundText));
    }

private:
    const Token &current() const { return tokens[index]; }

    static std::unique_ptr<Condition> joined(Condition::Kind kind, std::unique_ptr<Condition> left,
                                             std::unique_ptr<Condition> right)
    {
        auto node = std::make_unique<Condition>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Condition> parseAnd()
    {
        auto left = parseNot();
        while (atKeyword("AND")) {
            ++index;
            left = joined(Condition::Kind::And, std::move(left), parseNot());
        }
        return left;
    }

    // Each NOT and each parenthesis goes one level deeper; the limit keeps any input from
    // exhausting the stack.
    void deeper()
    {
        // The depth is counted on the way in and lowered on the way out, so the 101st nested level
        // fails. After a throw the count is never restored, but the parser is not used again.
        if (++depth > MostNestingLevels)
            fail(QStringLiteral("at most %1 levels of parentheses and NOT").arg(MostNestingLevels));
    }

    std::unique_ptr<Condition> parseNot()
    {
        if (atKeyword("NOT")) {
            deeper();
            ++index;
            auto inner = parseNot();
            --depth;
            return joined(Condition::Kind::Not, std::move(inner), nullptr);
        }
        return parsePrimary();
    }

    std::unique_ptr<Condition> parsePrimary()
    {
        if (current().type == Token::Type::Open) {
            deeper();
            ++index;
            auto inner = parseOr();
            expect(Token::Type::Close, QStringLiteral("\")\", AND or OR"));
            --depth;
            return inner;
        }
        if (current().type != Token::Type::Word || atKeyword("AND") || atKeyword("OR")
            || atKeyword("LIKE"))
            fail(QStringLiteral("a field name (ID, page, roman, body or note)"));
        const auto field = fieldNamed(current().text);
        if (!field)
            fail(QStringLiteral("a field name (ID, page, roman, body or note)"));
        ++index;

        auto node = std::make_unique<Condition>();
        node->field = *field;
        if (atKeyword("LIKE")) {
            ++index;
            if (current().type != Token::Type::String)
                fail(QStringLiteral("a pattern in quotes"));
            node->kind = Condition::Kind::Like;
            // The error is built here rather than through fail, so it names the pattern's own
            // problem at the pattern's position instead of describing the token found.
            if (const auto problem = LikePattern::compile(current().text, node->pattern)) {
                throw StoreError(QStringLiteral("Syntax error in %1 \"%2\" at character %3: %4.")
                                     .arg(what, input)
                                     .arg(current().position)
                                     .arg(*problem));
            }
            ++index;
            return node;
        }

        if (current().type != Token::Type::Operator)
            fail(QStringLiteral("=, <>, <, >, <=, >= or LIKE"));
        // The six texts follow the order of Condition::Op, and the Tokenizer yields no other
        // operator text, so the index is always 0 to 5: "=" is Equal and ">=" is GreaterOrEqual.
        static const QStringList operators = {"=", "<>", "<", ">", "<=", ">="};
        node->kind = Condition::Kind::Compare;
        node->op = Condition::Op(operators.indexOf(current().text));
        ++index;

        if (isTextField(*field)) {
            if (current().type != Token::Type::String)
                fail(QStringLiteral("a text in quotes, since %1 holds text").arg(tokens[index - 2].text));
            node->foldedText = foldedUtf8(current().text);
        } else {
            bool isNumber = false;
            if (current().type == Token::Type::Number)
                node->number = current().text.toDouble(&isNumber);
            if (!isNumber)
                fail(QStringLiteral("a number, since %1 holds numbers").arg(tokens[index - 2].text));
        }
        ++index;
        return node;
    }

    const QString &input;
    QString what;
    std::vector<Token> tokens;
    size_t index = 0;
    int depth = 0;
};

} // namespace

std::optional<Field> fieldNamed(QStringView name)
{
    static const char *const names[FieldCount] = {"ID", "page", "roman", "body", "note"};
    // The position in names follows the order of Field, so "Page" in any case gives Field(1),
    // Field::Page.
    for (int i = 0; i < FieldCount; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return Field(i);
    }
    return std::nullopt;
}

bool isTextField(Field field)
{
    return field == Field::Roman || field == Field::Body || field == Field::Note;
}

std::shared_ptr<const Condition> parseCriterion(const QString &criterion)
{
    Parser parser(criterion, QStringLiteral("the criterion"));
    auto condition = parser.parseOr();
    // Anything left after the condition fails, so "ID = 1 2" reports: expected AND, OR or the end,
    // found "2".
    parser.expectEnd(QStringLiteral("AND, OR or the end"));
    return condition;
}

RecordSource parseRecordSource(const QString &source)
{
    Parser parser(source, QStringLiteral("the record source"));
    // The keyword is checked before it is taken, so the empty expectation passed to expectKeyword
    // is never shown.
    if (parser.atKeyword("tblMain")) {
        parser.expectKeyword("tblMain", {});
        parser.expectEnd(QStringLiteral("the end"));
        return {};
    }
    parser.expectKeyword("SELECT", QStringLiteral("tblMain or SELECT"));
    parser.expect(Token::Type::Star, QStringLiteral("\"*\""));
    parser.expectKeyword("FROM", QStringLiteral("FROM"));
    parser.expectKeyword("tblMain", QStringLiteral("tblMain"));
    if (parser.atKeyword("WHERE")) {
        parser.expectKeyword("WHERE", {});
        auto where = parser.parseOr();
        parser.expectEnd(QStringLiteral("AND, OR or the end"));
        return {std::move(where)};
    }
    parser.expectEnd(QStringLiteral("WHERE or the end"));
    return {};
}

QString criterionString(const QString &text)
{
    // O'Brien becomes 'O''Brien', which the Tokenizer reads back as O'Brien.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace quill
