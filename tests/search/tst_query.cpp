/*
 * Tests the main window's query dialog: the statement text built from seven terms and six joiners,
 * and what running, rejecting, cancelling or clearing a query does to the main window, the saved
 * terms and the header index. Each test starts from a fresh sample book in init, and cleanup
 * destroys it and checks that no override cursor is left. openQuery clicks the main window's first
 * query button and returns the visible dialog, and run presses the dialog's first button. Expected
 * IDs come from sqliteIDs, which asks SQLite directly, so results are checked against an answer
 * independent of the program's store.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/frmMain.h"
#include "reader/frmHeaders.h"
#include "search/frmQuery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <sqlite3.h>

using namespace quill;

namespace {

// The IDs SQLite itself finds with an ASCII, case-blind LIKE: an answer made without our store.
QList<int> sqliteIDs(const QString &book, const char *where)
{
    sqlite3 *db = nullptr;
    sqlite3_open(book.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    // The WHERE text is joined in as given, so callers write SQLite patterns with '%'. ORDER BY ID
    // makes expected.first() the lowest matching ID.
    sqlite3_prepare_v2(db, (QByteArray("SELECT ID FROM tblMain WHERE ") + where + " ORDER BY ID").constData(), -1,
                       &statement, nullptr);
    QList<int> ids;
    // Collects column 0 of each row until sqlite3_step returns anything other than SQLITE_ROW.
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids << sqlite3_column_int(statement, 0);
    // The statement is finalized before the connection is closed, so the connection has no open
    // statement left.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ids;
}

} // namespace

// Each private slot is a Qt Test case, and a slot ending in _data supplies the rows for its
// namesake.
class tst_query : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void statement_data();
    void statement();
    void countMessageAndFirstResult_data() { test::byScanAndByIndex(); }
    void countMessageAndFirstResult();
    void andBindsBeforeOr_data() { test::byScanAndByIndex(); }
    void andBindsBeforeOr();
    void headerIndexListsExactlyTheResults();
    void nothingFoundBringsBackTheWholeBook();
    void nothingFoundWithTheHeaderIndex();
    void rejectedTermKeepsTheDialogOpen_data();
    void rejectedTermKeepsTheDialogOpen();
    void firstBoxIsRequired();
    void termsOutliveTheDialog();
    void clearFormEmptiesTheBoxesAndChoosesOr();
    void comesBackWithItsTermsWhenTheMainWindowIsClicked();
    void unQueryReturnsToTheWholeBook();

private:
    frmQuery *openQuery();
    void run(frmQuery *dialog);
};

void tst_query::init()
{
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Sample);
}

void tst_query::cleanup()
{
    running.reset(); // and with it every window and dialog
    // A query that sets a wait cursor must restore it on every path, including rejections and
    // empty results.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

frmQuery *tst_query::openQuery()
{
    QTest::mouseClick(window()->cmdQuery[0], Qt::LeftButton);
    // A hidden frmQuery can still be a child after Escape or after the main window is activated,
    // so only a visible one is returned. nullptr means none is shown.
    const auto dialogs = window()->findChildren<frmQuery *>();
    for (frmQuery *dialog : dialogs) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void tst_query::run(frmQuery *dialog)
{
    QTest::mouseClick(dialog->cmdQuery[0], Qt::LeftButton);
}

void tst_query::statement_data()
{
    QTest::addColumn<QStringList>("terms");
    QTest::addColumn<QStringList>("joiners");
    QTest::addColumn<QString>("expected");
    // One joiner sits between each neighbouring pair of the seven boxes.
    const QStringList allAnd(6, "AND");
    // Only the first term gets lowercase "body like"; later ones get "BODY LIKE". Patterns use *
    // wildcards inside double quotes.
    QTest::newRow("first box only") << QStringList{"mercy", "", "", "", "", "", ""} << allAnd
                                    << "SELECT * FROM tblMain WHERE body like \"*mercy*\"";
    // Box 2 is empty, so joiner 0 (OR) is dropped and joiner 1 (AND), which stands before box 3,
    // joins "a" to "c".
    QTest::newRow("gap skips its joiner")
        << QStringList{"a", "", "c", "", "", "", ""} << QStringList{"OR", "AND", "OR", "OR", "OR", "OR"}
        << "SELECT * FROM tblMain WHERE body like \"*a*\" AND BODY LIKE \"*c*\"";
    QTest::newRow("all seven") << QStringList{"a", "b", "c", "d", "e", "f", "g"}
                               << QStringList{"OR", "AND", "OR", "AND", "OR", "AND"}
                               << "SELECT * FROM tblMain WHERE body like \"*a*\" OR BODY LIKE \"*b*\" AND BODY LIKE "
                                  "\"*c*\" OR BODY LIKE \"*d*\" AND BODY LIKE \"*e*\" OR BODY LIKE \"*f*\" AND BODY "
                                  "LIKE \"*g*\"";
    // Blanks and "?" are kept as typed, with no trimming or escaping.
    QTest::newRow("terms as typed") << QStringList{" the ", "", "", "", "", "", "L?RD"} << allAnd
                                    << "SELECT * FROM tblMain WHERE body like \"* the *\" AND BODY LIKE \"*L?RD*\"";
    // With no statement, queryStatement returns an empty optional, which value_or turns into a
    // null QString.
    QTest::newRow("first box empty") << QStringList{"", "b", "", "", "", "", ""} << allAnd << QString();
}

void tst_query::statement()
{
    QFETCH(QStringList, terms);
    QFETCH(QStringList, joiners);
    QFETCH(QString, expected);
    // Each row supplies seven terms and six joiners, which fill these arrays.
    std::array<QString, QueryTermCount> termArray;
    std::array<QString, QueryJoinerCount> joinerArray;
    std::copy(terms.begin(), terms.end(), termArray.begin());
    std::copy(joiners.begin(), joiners.end(), joinerArray.begin());
    QCOMPARE(queryStatement(termArray, joinerArray).value_or(QString()), expected);
}

void tst_query::countMessageAndFirstResult()
{
    QFETCH(bool, indexReady);
    frmQuery *dialog = openQuery();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Query to view only certain paragraphs"));
    dialog->txtQuery[0]->setText("mercy");
    dialog->txtQuery[1]->setText("truth");
    // Joiner 0 joins boxes 1 and 2.
    dialog->cboAndOr[0]->setCurrentText("OR");
    // indexReady chooses how the book answers body searches, and the results must be the same
    // either way.
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    run(dialog);

    // The same query in SQLite's % syntax, so the program's * patterns must match exactly these
    // IDs.
    const QList<int> expected = sqliteIDs(running->book, "body LIKE '%mercy%' OR body LIKE '%truth%'");
    // The count in the message comes from SQLite's answer. The lines break with \r\n.
    QCOMPARE(messages().texts(),
             QStringList{QStringLiteral("Query Results:\r\n\r\nThere were %1 paragraph/sections found.\r\n\r\nTo see a "
                                        "nice list of their headers choose the VIEW menu then the HEADERS INDEX option.")
                             .arg(expected.size())});
    QVERIFY(state().flags.QueryActive);
    QCOMPARE(window()->datMain.recordCount(), expected.size());
    // After a query the main window stands on the lowest matching ID. The find box holds the first
    // term, and that term is selected in the text, with case ignored.
    QCOMPARE(currentID(), expected.first());
    QCOMPARE(window()->txtFind->text(), QStringLiteral("mercy"));
    QCOMPARE(window()->txtMain->textCursor().selectedText().toLower(), QStringLiteral("mercy"));
    QVERIFY(window()->windowTitle().contains("  p."));
    // QTRY_VERIFY keeps processing events until the dialog is gone or it times out.
    QTRY_VERIFY(window()->findChildren<frmQuery *>().isEmpty());
    // Terms are kept in program state after the dialog closes.
    QCOMPARE(state().QueryTerms[1], QStringLiteral("truth"));
}

void tst_query::andBindsBeforeOr()
{
    QFETCH(bool, indexReady);
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText("mercy");
    dialog->txtQuery[1]->setText("Jonah");
    dialog->txtQuery[2]->setText("LORD");
    dialog->cboAndOr[0]->setCurrentText("OR");
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    run(dialog);
    // "mercy OR Jonah AND LORD" must read as mercy OR (Jonah AND LORD). The explicit parentheses
    // give SQLite that reading.
    const QList<int> expected =
        sqliteIDs(running->book, "body LIKE '%mercy%' OR (body LIKE '%Jonah%' AND body LIKE '%LORD%')");
    QCOMPARE(window()->datMain.recordCount(), expected.size());
    // idsToTheEnd reads from the current record on, so the cursor is first moved to the first
    // record.
    window()->datMain.moveFirst();
    QCOMPARE(test::idsToTheEnd(window()->datMain), expected);
}

void tst_query::headerIndexListsExactlyTheResults()
{
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText("mercy");
    // With the header box checked, no count message is shown; the headers window opens instead.
    dialog->chkHeader->setChecked(true);
    run(dialog);
    QVERIFY(messages().shown.empty());
    auto *headers = window()->findChild<frmHeaders *>();
    QVERIFY(headers && headers->isVisible());
    const QList<int> expected = sqliteIDs(running->book, "body LIKE '%mercy%'");
    QCOMPARE(headers->windowTitle(), QStringLiteral("Headers from your 'Query' (%1 displayed)").arg(expected.size()));
    // HeaderIDs is compared whole, order included.
    QCOMPARE(QList<int>(headers->HeaderIDs.begin(), headers->HeaderIDs.end()), expected);
    QCOMPARE(currentID(), expected.first());
}

void tst_query::nothingFoundBringsBackTheWholeBook()
{
    // Starting away from ID 1 shows that the empty result really moves back to the first record.
    window()->datMain.findFirst("ID = 300");
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText("church");
    run(dialog);
    QCOMPARE(messages().texts(),
             QStringList{"There were no paragraphs with the text you chose. Try other text, or less text."});
    QVERIFY(!state().flags.QueryActive);
    // An empty result restores the whole table as the record source.
    QCOMPARE(window()->datMain.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(currentID(), 1);
    QVERIFY(window()->txtMain->toPlainText().startsWith("The word of the LORD that came unto Hosea"));
    QTRY_VERIFY(window()->findChildren<frmQuery *>().isEmpty());
    // The scroll bar still moves through pages of the whole book, and moving it shows no further
    // message.
    window()->hsbMain->setValue(20);
    QCOMPARE(window()->datMain.value(u"page").toInt(), 20);
    QCOMPARE(messages().shown.size(), size_t(1));
}

void tst_query::nothingFoundWithTheHeaderIndex()
{
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText("church");
    dialog->chkHeader->setChecked(true);
    run(dialog);
    QCOMPARE(messages().shown.size(), size_t(1));
    auto *headers = window()->findChild<frmHeaders *>();
    QVERIFY(headers);
    // With nothing found, the headers window lists the whole book from ID 1 under a different
    // title, after the one message.
    QCOMPARE(headers->windowTitle(), QStringLiteral("Only 500 headers can be shown"));
    QCOMPARE(headers->HeaderIDs.front(), 1);
}

void tst_query::rejectedTermKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("complaint");
    const QString quote = "holds a double quote (\"), which a query term cannot hold.";
    QTest::newRow("double quote") << "say \"yes" << "The term \"say \"yes\" " + quote;
    // Twenty thousand parentheses after a quote must still end in the quote complaint alone.
    QTest::newRow("a quote, then twenty thousand parentheses") << "\" or " + QString(20000, u'(') << quote;
    QTest::newRow("unclosed bracket") << "[abc" << "The term \"[abc\" has a \"[\" without its \"]\"";
}

void tst_query::rejectedTermKeepsTheDialogOpen()
{
    QFETCH(QString, term);
    QFETCH(QString, complaint);
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText(term);
    run(dialog);
    QCOMPARE(messages().shown.size(), size_t(1));
    const MessageRequest &error = messages().shown.front();
    QVERIFY(error.text.startsWith("Error in Displaying Query: \n\nThe term \""));
    // On failure only the first 200 characters are printed, because this message can be very long.
    QVERIFY2(error.text.contains(complaint), qPrintable(error.text.left(200)));
    QCOMPARE(error.icon, MessageIcon::None);
    QCOMPARE(error.caption, QStringLiteral("Quillmere"));
    // A rejected term leaves the dialog open, no query active, and the book at ID 1.
    QVERIFY(dialog->isVisible());
    QVERIFY(!state().flags.QueryActive);
    QCOMPARE(window()->datMain.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(currentID(), 1);

    // Corrected, OK works.
    dialog->txtQuery[0]->setText("say");
    // The same dialog runs once the term is corrected.
    run(dialog);
    QVERIFY(state().flags.QueryActive);
}

void tst_query::firstBoxIsRequired()
{
    frmQuery *dialog = openQuery();
    // Only the second box is filled.
    dialog->txtQuery[1]->setText("mercy");
    run(dialog);
    QCOMPARE(messages().texts(), QStringList{"Please enter some text to look for in at least the first text box."});
    QVERIFY(dialog->isVisible());
    // Focus goes back to the empty first box.
    QCOMPARE(dialog->focusWidget(), dialog->txtQuery[0]);
    QVERIFY(!state().flags.QueryActive);

    // Only blanks are text.
    dialog->txtQuery[0]->setText(" ");
    dialog->txtQuery[1]->clear();
    run(dialog);
    QVERIFY(state().flags.QueryActive);
}

void tst_query::termsOutliveTheDialog()
{
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText("kept");
    dialog->txtQuery[6]->setText("also kept");
    dialog->cboAndOr[2]->setCurrentText("OR");
    // Escape hides the dialog without running the query.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(window()->datMain.recordSource(), QStringLiteral("tblMain"));

    frmQuery *again = openQuery();
    // A click while the dialog is open must not add a second one.
    QTest::mouseClick(window()->cmdQuery[0], Qt::LeftButton); // open already: only brought to the front
    QTRY_COMPARE(window()->findChildren<frmQuery *>().size(), 1);
    QCOMPARE(again->txtQuery[0]->text(), QStringLiteral("kept"));
    QCOMPARE(again->txtQuery[6]->text(), QStringLiteral("also kept"));
    // Only the terms are kept: joiners come back as AND and the header box unchecked.
    for (QComboBox *joiner : again->cboAndOr)
        QCOMPARE(joiner->currentText(), QStringLiteral("AND"));
    QVERIFY(!again->chkHeader->isChecked());
}

void tst_query::clearFormEmptiesTheBoxesAndChoosesOr()
{
    // Terms are set in state before opening, so the dialog loads them into its boxes.
    state().QueryTerms = {"a", "b", "c", "d", "e", "f", "g"};
    frmQuery *dialog = openQuery();
    // The second button empties every box and sets every joiner to OR.
    QTest::mouseClick(dialog->cmdQuery[1], Qt::LeftButton);
    for (QLineEdit *term : dialog->txtQuery)
        QVERIFY(term->text().isEmpty());
    for (QComboBox *joiner : dialog->cboAndOr)
        QCOMPARE(joiner->currentText(), QStringLiteral("OR"));
    // The third button writes the now empty boxes back to state.
    QTest::mouseClick(dialog->cmdQuery[2], Qt::LeftButton);
    for (const QString &term : state().QueryTerms)
        QVERIFY(term.isEmpty());
}

void tst_query::comesBackWithItsTermsWhenTheMainWindowIsClicked()
{
    frmQuery *dialog = openQuery();
    dialog->txtQuery[0]->setText("grace");
    dialog->cboAndOr[0]->setCurrentText("OR");
    dialog->chkHeader->setChecked(true);
    QApplication::setActiveWindow(dialog);
    // Activating the main window while the dialog is active hides the dialog, and a new visible
    // one appears.
    QApplication::setActiveWindow(window());
    QTRY_VERIFY(!dialog->isVisible());
    frmQuery *recreated = nullptr;
    // The old dialog is skipped; a visible other one, the last found, is taken.
    for (frmQuery *candidate : window()->findChildren<frmQuery *>()) {
        if (candidate != dialog && candidate->isVisible())
            recreated = candidate;
    }
    QVERIFY(recreated);
    QCOMPARE(recreated->txtQuery[0]->text(), QStringLiteral("grace"));
    // As after Escape, only the terms carry over.
    QCOMPARE(recreated->cboAndOr[0]->currentText(), QStringLiteral("AND"));
    QVERIFY(!recreated->chkHeader->isChecked());
}

void tst_query::unQueryReturnsToTheWholeBook()
{
    // An active query is set up by hand: a query record source, the cursor on its last record and
    // a find term.
    state().flags.QueryActive = true;
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    window()->datMain.moveLast();
    window()->txtFind->setText("mercy");
    // On the main window the second query button ends the query.
    QTest::mouseClick(window()->cmdQuery[1], Qt::LeftButton);
    QVERIFY(!state().flags.QueryActive);
    QCOMPARE(window()->datMain.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(currentID(), 1);
    QCOMPARE(window()->txtFind->text(), QStringLiteral("mercy"));
    window()->cmbGoto->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to make the Goto
    // box navigate.
    emit window()->cmbGoto->activated(2);
    QCOMPARE(window()->windowTitle(), QStringLiteral("Quillmere - Section: AMOS  p.17"));
    QVERIFY(messages().shown.empty());
}

QUILL_TEST_MAIN(tst_query)

#include "tst_query.moc"
