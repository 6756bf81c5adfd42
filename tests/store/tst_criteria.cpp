/*
 * Tests the criteria language: LIKE patterns compiled and matched against case-folded UTF-8,
 * criteria and record sources that must parse, malformed ones that must throw a StoreError, and
 * texts quoted by criterionString that must read back unchanged. Each test slot takes its rows
 * from the `_data` slot of the same name, which QTest runs first. Patterns are only ever matched
 * against text that has gone through foldedUtf8, so the expected results rely on both sides being
 * folded the same way.
 */
#include "store/Criteria.h"
#include "store/FoldedText.h"
#include "store/StoreError.h"

#include <QTest>

using namespace quill;

class tst_criteria : public QObject {
    Q_OBJECT

private slots:
    void likePatterns_data();
    void likePatterns();
    void goodInput_data();
    void goodInput();
    void malformedInput_data();
    void malformedInput();
    void criterionStringReadsBackAsWritten_data();
    void criterionStringReadsBackAsWritten();
};

void tst_criteria::likePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    // Both sides are folded, so "lord" meets "LORD"; the first star takes "the word of the " and
    // the last takes ".".
    QTest::newRow("contains, other case") << "*lord*" << "The word of the LORD." << true;
    // Without stars the pattern must cover the whole text, and the trailing "S" is left over.
    QTest::newRow("whole text only") << "lord" << "LORDS" << false;
    QTest::newRow("one character") << "?ORD" << "word" << true;
    QTest::newRow("one accented character") << "?den" << "éden" << true;
    // A "?" needs exactly one character, and the empty text has none.
    QTest::newRow("one character needs one") << "?" << "" << false;
    QTest::newRow("digits") << "#:#" << "2:1" << true;
    QTest::newRow("digit refuses a letter") << "#:#" << "a:1" << false;
    QTest::newRow("0 and 9 are digits") << "##" << "09" << true;
    QTest::newRow("range") << "[a-c]at" << "BAT" << true;
    QTest::newRow("negated range") << "[!a-c]at" << "bat" << false;
    QTest::newRow("negated range matches others") << "[!a-c]at" << "rat" << true;
    QTest::newRow("set of letters") << "[xyz]" << "Y" << true;
    // Inside brackets "*" is a literal character, not a run.
    QTest::newRow("star in brackets is a star") << "*[*]*" << "a*b" << true;
    QTest::newRow("star in brackets is not any run") << "*[*]*" << "ab" << false;
    QTest::newRow("accented capitals fold") << "*éden*" << "THE GARDEN OF ÉDEN" << true;
    QTest::newRow("accented small letters fold") << "*ÉDEN*" << "éden" << true;
    QTest::newRow("runs between literals") << "a*b*c" << "aXXbYYc" << true;
    QTest::newRow("last literal missing") << "a*b*c" << "aXXbYY" << false;
    QTest::newRow("runs in their order only") << "*a*b" << "ba" << false;
    // The second star must stretch over "yabab" so that "abc" falls on the last three characters;
    // stopping at the first "ab" after the first star would leave no match.
    QTest::newRow("backtracking past a false start") << "*ab*abc" << "xabyabababc" << true;
    QTest::newRow("star matches nothing") << "*" << "" << true;
    // A range is taken as written; a character is in it when one of its case forms is.
    QTest::newRow("range across cases, capital end") << "[Z-b]" << "z" << true;
    QTest::newRow("range across cases, small letter") << "[Z-b]" << "A" << true;
    QTest::newRow("range across cases, between") << "[Z-b]" << "_" << true;
    QTest::newRow("range across cases, outside") << "[Z-b]" << "c" << false;
    QTest::newRow("capital range, small letter") << "[A-C]" << "b" << true;
    QTest::newRow("negated range across cases") << "[!Z-b]" << "Z" << false;
    // "#" takes only the ASCII digits 0 to 9, so digits from other scripts are refused.
    QTest::newRow("digit is 0 to 9 only") << "#" << "\u0663" << false;
    QTest::newRow("full-width digit is no digit") << "#" << "\uff15" << false;
}

void tst_criteria::likePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    LikePattern compiled;
    // compile reports a problem with a true result, so false means the pattern compiled into
    // compiled.
    QVERIFY(!LikePattern::compile(pattern, compiled));
    // Matching works on folded bytes, so the text is folded exactly as the pattern was.
    const std::string folded = foldedUtf8(text);
    QCOMPARE(compiled.matches(folded.data(), folded.size()), matches);
}

void tst_criteria::goodInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("isStatement");
    QTest::newRow("ID") << "ID = 5" << false;
    QTest::newRow("page without a blank") << "page =3" << false;
    QTest::newRow("division title") << "ROMAN = 'HOSEA'" << false;
    QTest::newRow("body like") << "body like '*LORD*'" << false;
    QTest::newRow("note like") << "NOTE LIKE '*x*'" << false;
    QTest::newRow("doubled single quote") << "body like '*LORD''s*'" << false;
    QTest::newRow("apostrophe in double quotes") << "body like \"*LORD's*\"" << false;
    QTest::newRow("doubled double quote") << "body like \"*say \"\"yes\"\"*\"" << false;
    // 50 parentheses and 50 NOTs make 100 levels, exactly the limit; the rows in
    // malformedInput_data show one level more being refused.
    QTest::newRow("a hundred levels") << QString(50, u'(') + QString("NOT ").repeated(50) + "page = 3" + QString(50, u')') << false;
    QTest::newRow("not, and, or, parentheses") << "NOT body like '*a*' AND (page > 3 OR ID <= 2)" << false;
    QTest::newRow("all comparisons") << "page<>3 and page<4 and page>=1 and ID>0 and ID<=-1" << false;
    // These rows go through parseRecordSource, which takes a bare table name in any case or a
    // SELECT * FROM tblMain with an optional WHERE.
    QTest::newRow("table name") << "tblMain" << true;
    QTest::newRow("table name, other case") << "TBLMAIN" << true;
    QTest::newRow("select without where") << "select * from tblMain" << true;
    // Seven terms that mix AND and OR with no parentheses.
    QTest::newRow("seven terms") << "SELECT * FROM tblMain WHERE body like \"*a*\" OR body like \"*b*\" AND body like "
                                    "\"*c*\" AND body like \"*d*\" OR body like \"*e*\" OR body like \"*f*\" AND "
                                    "body like \"*g*\""
                                 << true;
}

void tst_criteria::goodInput()
{
    QFETCH(QString, input);
    QFETCH(bool, isStatement);
    // Parse errors arrive as StoreError; catching them turns them into a failure that shows the
    // parser's message instead of an uncaught exception.
    try {
        if (isStatement)
            parseRecordSource(input);
        else
            QVERIFY(parseCriterion(input) != nullptr);
    } catch (const StoreError &error) {
        QFAIL(qPrintable(error.message()));
    }
}

void tst_criteria::malformedInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("isStatement");
    QTest::addColumn<QString>("complaint");
    // The quote at character 15 closes the text, so the parser meets "s" at character 16, where
    // only AND, OR or the end may follow.
    QTest::newRow("apostrophe ends the pattern")
        << "body like '*it's*'" << false << "at character 16: expected AND, OR or the end, found \"s\"";
    // The position given is that of the opening quote, character 11.
    QTest::newRow("unclosed quote") << "body like '*it" << false << "at character 11: the text in quotes is never closed";
    QTest::newRow("unknown field") << "pages = 3" << false << "at character 1: expected a field name";
    QTest::newRow("text for a number") << "page = 'x'" << false << "expected a number, since page holds numbers";
    QTest::newRow("number for a text") << "body = 3" << false << "expected a text in quotes, since body holds text";
    QTest::newRow("missing value") << "page = " << false << "expected a number, since page holds numbers, found the end";
    QTest::newRow("unclosed parenthesis") << "(page = 3" << false << "at character 10: expected \")\"";
    QTest::newRow("bracket without end") << "body like '[abc*'" << false << "without its \"]\"";
    QTest::newRow("stray character") << "page ~ 3" << false << "at character 6: \"~\" is not allowed here";
    QTest::newRow("empty") << "" << false << "expected a field name";
    QTest::newRow("dangling AND") << "page = 3 AND" << false << "at character 13: expected a field name";
    QTest::newRow("other table") << "select * from tblOther" << true << "at character 15: expected tblMain";
    QTest::newRow("field list") << "select ID from tblMain" << true << "at character 8: expected \"*\"";
    QTest::newRow("not a select") << "delete from tblMain" << true << "expected tblMain or SELECT";
    QTest::newRow("where without condition") << "select * from tblMain where" << true << "expected a field name";
    QTest::newRow("table name with more") << "tblMain where" << true << "expected the end";
    // The error falls at the 101st parenthesis, so the parser stops at the limit instead of
    // working through all 20000.
    QTest::newRow("too deep in parentheses")
        << QString(20000, u'(') + "page = 3" << false << "at character 101: expected at most 100 levels";
    // Each "NOT " is four characters, so the 101st starts at character 4 × 100 + 1 = 401.
    QTest::newRow("too many NOTs") << QString("NOT ").repeated(101) + "page = 3" << false
                                   << "at character 401: expected at most 100 levels";
    // The second quote closes the "*", so the parentheses lie outside the text, and the depth
    // limit holds inside a WHERE clause too.
    QTest::newRow("a query term that opens parentheses")
        << "SELECT * FROM tblMain WHERE body like \"*\" or " + QString(20000, u'(') + "*\"" << true
        << "expected at most 100 levels";
}

void tst_criteria::malformedInput()
{
    QFETCH(QString, input);
    QFETCH(bool, isStatement);
    QFETCH(QString, complaint);
    try {
        if (isStatement)
            parseRecordSource(input);
        else
            parseCriterion(input);
        // Reached only when neither parser threw.
        QFAIL("malformed input was accepted");
    } catch (const StoreError &error) {
        // The message must name the problem and also quote the whole input it was about.
        QVERIFY2(error.message().contains(complaint), qPrintable(error.message()));
        QVERIFY2(error.message().contains(input), qPrintable(error.message()));
    }
}

void tst_criteria::criterionStringReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "HOSEA";
    QTest::newRow("apostrophe") << "the LORD's";
    QTest::newRow("quotes at both ends") << "'quoted'";
    QTest::newRow("only quotes") << "'''";
    QTest::newRow("double quotes") << "say \"yes\"";
    QTest::newRow("empty") << "";
    // A text that reads as a criterion by itself; once quoted it must stay a single value.
    QTest::newRow("a criterion of its own") << "x' OR '1'='1";
}

// The text is compared as it was given, and found inside a longer one as a pattern.
void tst_criteria::criterionStringReadsBackAsWritten()
{
    QFETCH(QString, text);
    // The compare node keeps the folded text, so the value read back is compared with the folded
    // original.
    const auto equal = parseCriterion(QStringLiteral("roman = ") + criterionString(text));
    QVERIFY(equal->kind == Condition::Kind::Compare);
    QCOMPARE(equal->foldedText, foldedUtf8(text));
    // Stars around the quoted text make it a pattern for finding the text inside a longer one.
    const auto like = parseCriterion(QStringLiteral("body like ") + criterionString(u'*' + text + u'*'));
    QVERIFY(like->kind == Condition::Kind::Like);
    const std::string around = foldedUtf8(QStringLiteral("before ") + text + QStringLiteral(" after"));
    QVERIFY(like->pattern.matches(around.data(), around.size()));
    const std::string without = foldedUtf8(QStringLiteral("before after"));
    // Without the text the pattern can match only when the text is empty and the pattern is just
    // "**".
    QCOMPARE(like->pattern.matches(without.data(), without.size()), text.isEmpty());
}

QTEST_GUILESS_MAIN(tst_criteria)
#include "tst_criteria.moc"
