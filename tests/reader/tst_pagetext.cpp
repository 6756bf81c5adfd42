/*
 * Tests the page text functions without a main window: composePage joins a run of section bodies
 * read from a record store, limitPageText cuts text past the display limit and adds a warning,
 * pageCaption builds the window caption, and findTextOnPage finds the find text on a shown page.
 * initTestCase builds the fixture book once in a temporary folder and opens a RecordStore on
 * tblMain, which the composition tests move with findFirst before composing. Each test runs from
 * its data table.
 */
#include "TestSupport.h"
#include "reader/PageText.h"
#include "store/BookBuilder.h"
#include "store/RecordStore.h"

#include <QTest>

using namespace quill;

class tst_pagetext : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void composition_data();
    void composition();
    void limit_data();
    void limit();
    void longBodiesCutWhereTheWholeCompositionIs_data();
    void longBodiesCutWhereTheWholeCompositionIs();
    void captions_data();
    void captions();
    void findTextOnThePage_data();
    void findTextOnThePage();

private:
    // Declared before store, so the folder is made first and removed last, after the store is done
    // with the book file inside it.
    QTemporaryDir folder;
    RecordStore store;
};

void tst_pagetext::initTestCase()
{
    // One book serves every test; composition tests only move the store's current record.
    store.setDatabaseName(test::buildFixtureBook(folder.filePath("kzrn.mdb")));
    store.setRecordSource("tblMain");
    store.refresh();
}

void tst_pagetext::composition_data()
{
    // The record to start from, how many sections to compose, the bodies expected, and the first
    // and last page numbers.
    QTest::addColumn<int>("startID");
    QTest::addColumn<int>("sectionCount");
    QTest::addColumn<QStringList>("shownBodies");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<QString>("toPage");
    QTest::newRow("six at the start")
        << 1 << 6
        << QStringList{"The word of the LORD that came unto Hosea.", "Go, take unto thee a wife.",
                       "For I desired mercy, and not sacrifice.", "The word of the LORD that came to Joel.",
                       "Hear this, ye old men.", "The garden of ÉDEN is before them."}
        << 3 << "5";
    // Asking for six from record 27 gives only four bodies, 27 to 30, since 30 is the book's last
    // section.
    QTest::newRow("six from the fourth-last")
        << 27 << 6
        << QStringList{"I have loved you, saith the LORD.", "For I am the LORD, I change not.",
                       "Behold, I will send you Elijah the prophet.", "And he shall turn the heart of the fathers."}
        << 13 << "14";
    QTest::newRow("one a page") << 3 << 1 << QStringList{"For I desired mercy, and not sacrifice."} << 3 << "4";
    QTest::newRow("the last alone") << 30 << 1 << QStringList{"And he shall turn the heart of the fathers."} << 14
                                    << "14";
}

void tst_pagetext::composition()
{
    QFETCH(int, startID);
    QFETCH(int, sectionCount);
    QFETCH(QStringList, shownBodies);
    QFETCH(int, fromPage);
    QFETCH(QString, toPage);
    store.findFirst(QStringLiteral("ID = %1").arg(startID));

    const ComposedPage page = composePage(store, sectionCount);
    // Every body, the last included, is followed by a blank line, CR LF twice.
    QCOMPARE(page.text, shownBodies.join("\r\n\r\n") + "\r\n\r\n");
    QCOMPARE(page.fromPage, std::optional<int>(fromPage));
    QCOMPARE(page.toPage, toPage);
    // Composing reads ahead but leaves the store on the record it started from.
    QCOMPARE(store.value(u"ID").toInt(), startID);
}

void tst_pagetext::limit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("warned");
    // 31500 characters is the longest text shown whole; one more brings the cut and the warning.
    QTest::newRow("31500 shown whole") << 31500 << false;
    QTest::newRow("31501 cut") << 31501 << true;
    QTest::newRow("far beyond") << 100000 << true;
}

void tst_pagetext::limit()
{
    QFETCH(int, length);
    QFETCH(bool, warned);
    const QString composition(length, u'x');
    const QString shown = limitPageText(composition);
    if (!warned) {
        QCOMPARE(shown, composition);
        return;
    }
    QCOMPARE(shown, QString(31500, u'x') + "\r\n\r\n-----------------\r\nWARNING: You requested more than 32,000 "
                                           "characters, which is more than can be displayed. This output has "
                                           "been truncated to 31500 characters.");
}

// The page is cut as it is composed, never longer than the limit and a character: the text
// shown is the same as that of the whole composition cut afterwards.
void tst_pagetext::longBodiesCutWhereTheWholeCompositionIs_data()
{
    QTest::addColumn<QList<int>>("bodyLengths");
    QTest::newRow("a first body far past the limit") << QList<int>{1000000, 10, 10};
    // 31498 body characters and the four separator characters make 31502, so the limit falls
    // inside the first section's separator.
    QTest::newRow("the limit within a section's end") << QList<int>{31498, 5};
    // 31496 plus four separator characters is exactly 31500, so nothing is cut.
    QTest::newRow("the limit reached exactly") << QList<int>{31496};
    // 20004 characters for the first section and 11497 for the second body reach 31501, past the
    // limit on the second body's last character.
    QTest::newRow("past it in the second section") << QList<int>{20000, 11497, 3};
}

void tst_pagetext::longBodiesCutWhereTheWholeCompositionIs()
{
    QFETCH(QList<int>, bodyLengths);
    std::vector<Section> sections;
    QString composition;
    for (int i = 0; i < bodyLengths.size(); ++i) {
        // Each section's body repeats its own letter, a, b, c and so on, so a cut in the wrong
        // section would show.
        const QString body(bodyLengths[i], QChar(u'a' + i));
        sections.push_back({i + 1, 3, i == 0 ? std::optional<QString>("HOSEA") : std::nullopt, body, std::nullopt});
        // The expected composition is built the same way composePage joins bodies, each followed
        // by a blank line.
        composition += body + "\r\n\r\n";
    }
    QTemporaryDir longBook;
    const QString path = longBook.filePath("kzrn.mdb");
    // writeBook returns no value on success, and the book goes to its own temporary folder so the
    // shared fixture stays unchanged.
    QCOMPARE(writeBook(sections, {"HOSEA"}, path), std::nullopt);
    RecordStore longStore;
    longStore.setDatabaseName(path);
    longStore.setRecordSource("tblMain");
    longStore.refresh();

    const ComposedPage page = composePage(longStore, int(bodyLengths.size()));
    QCOMPARE(page.text, limitPageText(composition));
    // The cut text carries the warning after 31500 characters, so it is longer than the limit
    // exactly when the whole composition would be.
    QCOMPARE(page.text.size() > PageTextLimit, composition.size() > PageTextLimit);
    QCOMPARE(longStore.value(u"ID").toInt(), 1);
}

void tst_pagetext::captions_data()
{
    QTest::addColumn<QVariant>("roman");
    QTest::addColumn<QVariant>("fromPage");
    QTest::addColumn<QString>("toPage");
    QTest::addColumn<bool>("queryActive");
    QTest::addColumn<QString>("caption");
    // The label, first page, last page as text, query mode and the caption expected.
    QTest::newRow("one page") << QVariant("HOSEA") << QVariant(3) << "3" << false << "Quillmere - Section: HOSEA  p.3";
    QTest::newRow("two pages") << QVariant("1:4") << QVariant(12) << "13" << false << "Quillmere - Section: 1:4  pp.12-13";
    // In query mode only the first page is named, even when the page spans two.
    QTest::newRow("query shows one page") << QVariant("1:4") << QVariant(12) << "13" << true
                                          << "Quillmere - Section: 1:4  p.12";
    // Without a label, null or empty, the caption drops the section part.
    QTest::newRow("Null label") << QVariant() << QVariant(5) << "6" << false << "Quillmere  pp.5-6";
    QTest::newRow("empty label") << QVariant("") << QVariant(5) << "5" << false << "Quillmere  p.5";
    // With no first page the caption names no page at all.
    QTest::newRow("Null page") << QVariant("JOEL") << QVariant() << "" << false << "Quillmere - Section: JOEL";
    // A damaged book: the section after the page has no page number, so only the first is named.
    QTest::newRow("no page after") << QVariant("JOEL") << QVariant(5) << "" << false << "Quillmere - Section: JOEL  p.5";
}

void tst_pagetext::captions()
{
    QFETCH(QVariant, roman);
    QFETCH(QVariant, fromPage);
    QFETCH(QString, toPage);
    QFETCH(bool, queryActive);
    QFETCH(QString, caption);
    // A null variant stands for a missing value, passed on as an empty optional.
    const std::optional<QString> label = roman.isNull() ? std::nullopt : std::optional<QString>(roman.toString());
    const std::optional<int> from = fromPage.isNull() ? std::nullopt : std::optional<int>(fromPage.toInt());
    QCOMPARE(pageCaption(label, from, toPage, queryActive), caption);
}

void tst_pagetext::findTextOnThePage_data()
{
    QTest::addColumn<QString>("findText");
    QTest::addColumn<int>("index");
    // Matches are case-insensitive: "lord" is found at 16, where "LORD" begins.
    QTest::newRow("begins the page") << "the word" << 0;
    QTest::newRow("other case") << "lord" << 16;
    QTest::newRow("one character selects nothing") << "T" << -1;
    QTest::newRow("wildcards stand for themselves") << "w*d" << -1;
    // "Hosea." ends at index 41, so this row only matches if the break after it is a single "\n"
    // in boxText's result.
    QTest::newRow("across the line break") << ".\nGo" << 41;
    QTest::newRow("absent") << "church" << -1;
}

void tst_pagetext::findTextOnThePage()
{
    QFETCH(QString, findText);
    QFETCH(int, index);
    const QString page = boxText("The word of the LORD that came unto Hosea.\r\nGo, take unto thee a wife.\r\n\r\n");
    QCOMPARE(findTextOnPage(page, findText), qsizetype(index));
}

QTEST_GUILESS_MAIN(tst_pagetext)
#include "tst_pagetext.moc"
