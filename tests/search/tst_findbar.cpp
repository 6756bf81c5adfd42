/*
 * Drives the main window's find bar: the txtFind box, two option buttons for whole word or any
 * part, and four cmdFind buttons, index 0 Next, 1 Previous, 2 First and 3 Last, checking which
 * record and which selection each press lands on and which messages appear. findCriterion, which
 * turns the typed text into a body-like criterion, is checked by itself first. Tests marked with
 * byScanAndByIndex run once for each value of indexReady, passed to answerBodySearchesBy for the
 * book before searching, and must give the same results both ways. Query mode is set up by raising
 * QueryActive and filtering the record source.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/frmMain.h"
#include "search/SearchText.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace quill;

class tst_findbar : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void criterionKeepsTheTextWhole_data();
    void criterionKeepsTheTextWhole();
    void nothingFoundShowsBothMessagesAndKeepsThePage();
    void nextWalksThePageThenMovesOn_data() { test::byScanAndByIndex(); }
    void nextWalksThePageThenMovesOn();
    void lastThenPreviousWalkBackwards_data() { test::byScanAndByIndex(); }
    void lastThenPreviousWalkBackwards();
    void firstOnTheFirstMatchSelectsItAgain();
    void wholeWordNeedsABlankOnEachSide_data() { test::byScanAndByIndex(); }
    void wholeWordNeedsABlankOnEachSide();
    void apostropheIsSearchedAsTyped_data() { test::byScanAndByIndex(); }
    void apostropheIsSearchedAsTyped();
    void wildcardsActBetweenSectionsOnly();
    void emptyTextIsRefused();
    void malformedTextIsExplained();
    void enterPressesNextAndLeavesTheCaretInFront();
    void queryModeFindsOnlyAmongResults_data() { test::byScanAndByIndex(); }
    void queryModeFindsOnlyAmongResults();
    void altFOpensTheFileMenuEveryTime();

private:
    // Checks optFind[0] for whole word or optFind[1] for any part, types the text and clicks the
    // chosen cmdFind button.
    void find(const QString &text, int button, bool wholeWord = false);
    QString selected() const { return window()->txtMain->textCursor().selectedText(); }
};

void tst_findbar::init()
{
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Sample);
}

void tst_findbar::cleanup()
{
    running.reset(); // and with it every window and dialog
}

void tst_findbar::find(const QString &text, int button, bool wholeWord)
{
    window()->optFind[wholeWord ? 0 : 1]->setChecked(true);
    window()->txtFind->setText(text);
    QTest::mouseClick(window()->cmdFind[button], Qt::LeftButton);
}

void tst_findbar::criterionKeepsTheTextWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("criterion");
    // The typed text goes between two "*" as it is, blanks included, with each apostrophe doubled
    // and its own wildcards kept.
    QTest::newRow("plain") << "grace" << "body like '*grace*'";
    QTest::newRow("whole word") << " grace " << "body like '* grace *'";
    QTest::newRow("apostrophe") << "LORD's" << "body like '*LORD''s*'";
    QTest::newRow("wildcards kept") << "L?RD*s" << "body like '*L?RD*s*'";
}

void tst_findbar::criterionKeepsTheTextWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, criterion);
    QCOMPARE(findCriterion(text), criterion);
}

void tst_findbar::nothingFoundShowsBothMessagesAndKeepsThePage()
{
    window()->datMain.findFirst("ID = 40");
    const QString page = window()->txtMain->toPlainText();
    // Every one of the four buttons, when nothing matches, shows both messages and leaves record
    // 40 and its page text as they were.
    for (int button : {0, 1, 2, 3}) {
        messages().shown.clear();
        find("church", button);
        QCOMPARE(messages().texts(), (QStringList{"No more text found with your attributes.",
                                                 "There were no more paragraphs found containing your search text."}));
        QCOMPARE(messages().shown[1].caption, QStringLiteral("Quillmere"));
        QCOMPARE(currentID(), 40);
        QCOMPARE(window()->txtMain->toPlainText(), page);
    }
}

void tst_findbar::nextWalksThePageThenMovesOn()
{
    QFETCH(bool, indexReady);
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    // First lands on record 1 and selects its page's first LORD.
    find("LORD", 2); // First: section 1, its page's first LORD selected
    QCOMPARE(currentID(), 1);
    const QString page = window()->txtMain->toPlainText();
    QList<int> onPage;
    // Every offset of "lord" on the page, found case-insensitively, in the order Next must visit
    // them.
    for (qsizetype at = page.indexOf("lord", 0, Qt::CaseInsensitive); at >= 0;
         at = page.indexOf("lord", at + 1, Qt::CaseInsensitive))
        onPage << int(at);
    // More than two matches makes the walk through the page worth testing.
    QVERIFY(onPage.size() > 2);
    QCOMPARE(window()->txtMain->textCursor().selectionStart(), onPage[0]);
    for (int i = 1; i < onPage.size(); ++i) {
        QTest::mouseClick(window()->cmdFind[0], Qt::LeftButton);
        QCOMPARE(currentID(), 1);
        QCOMPARE(window()->txtMain->textCursor().selectionStart(), onPage[i]);
        QCOMPARE(selected(), QStringLiteral("LORD"));
    }
    // No further occurrence on the page: the next section after the page's first that holds it.
    QTest::mouseClick(window()->cmdFind[0], Qt::LeftButton);
    QCOMPARE(currentID(), 2);
    QCOMPARE(selected(), QStringLiteral("LORD"));
    QVERIFY(messages().shown.empty());
}

void tst_findbar::lastThenPreviousWalkBackwards()
{
    QFETCH(bool, indexReady);
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    find("lord", 3);
    // Last lands on record 1049, since the last record, 1050, holds no "lord".
    QCOMPARE(currentID(), 1049);
    QVERIFY(selected().compare("lord", Qt::CaseInsensitive) == 0);
    QTest::mouseClick(window()->cmdFind[1], Qt::LeftButton);
    QCOMPARE(currentID(), 1047);
    QTest::mouseClick(window()->cmdFind[1], Qt::LeftButton);
    QVERIFY(currentID() < 1047);
    QVERIFY(window()->datMain.value(u"body").toString().contains("lord", Qt::CaseInsensitive));
}

void tst_findbar::firstOnTheFirstMatchSelectsItAgain()
{
    // The find text is typed before moving, so arriving on a page that begins with it already
    // selects it at 0.
    window()->txtFind->setText("The word");
    window()->datMain.findFirst("ID = 1"); // a page that begins with the text selects it at 0
    QCOMPARE(window()->txtMain->textCursor().selectionStart(), 0);
    // First must still select that match rather than skip past it as already found.
    find("The word", 2);
    QCOMPARE(currentID(), 1);
    QCOMPARE(window()->txtMain->textCursor().selectionStart(), 0);
    QCOMPARE(selected(), QStringLiteral("The word"));
}

void tst_findbar::wholeWordNeedsABlankOnEachSide()
{
    QFETCH(bool, indexReady);
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    window()->datMain.findFirst("ID = 7");
    find("Lord", 0, true);
    // Whole word puts one blank on each side of the text in the box.
    QCOMPARE(window()->txtFind->text(), QStringLiteral(" Lord "));
    // The blanks must match on both sides, so the match selected includes them.
    QCOMPARE(currentID(), 35); // 27 and 32 hold it only before a comma
    QCOMPARE(selected(), QStringLiteral(" LORD "));

    window()->datMain.findFirst("ID = 7");
    // Any part takes the text with its blanks and trims them, so an earlier record matches.
    find(window()->txtFind->text(), 0, false); // Any Part again trims the blanks away
    QCOMPARE(window()->txtFind->text(), QStringLiteral("Lord"));
    QVERIFY(currentID() < 35);
}

void tst_findbar::apostropheIsSearchedAsTyped()
{
    QFETCH(bool, indexReady);
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    find("LORD's", 0);
    QVERIFY(messages().shown.empty());
    // The apostrophe is searched as typed, with no message, and lands on record 117.
    QCOMPARE(currentID(), 117);
    QCOMPARE(selected(), QStringLiteral("LORD's"));
}

void tst_findbar::wildcardsActBetweenSectionsOnly()
{
    find("Ho?ea", 3);
    QVERIFY(window()->datMain.value(u"body").toString().contains("Hosea"));
    // Between sections "?" matched any letter, but on the page it is literal, so nothing is
    // selected.
    QVERIFY(!window()->txtMain->textCursor().hasSelection()); // on the page "?" stands for itself
    QVERIFY(messages().shown.empty());
}

void tst_findbar::emptyTextIsRefused()
{
    find("   ", 0, true);
    QCOMPARE(messages().texts(), QStringList{"Please enter some text to first look for."});
    // Three blanks typed, two left in the box, with no move from record 1.
    QCOMPARE(window()->txtFind->text(), QStringLiteral("  "));
    QCOMPARE(currentID(), 1);
}

void tst_findbar::malformedTextIsExplained()
{
    for (int button = 0; button < 4; ++button)
        find("[unclosed", button);
    // Each button explains the unclosed "[" once, and none moves the record.
    QCOMPARE(messages().shown.size(), size_t(4));
    QCOMPARE(messages().shown.front().text,
             QStringLiteral("The text \"[unclosed\" has a \"[\" without its \"]\"; a \"[\" begins a choice of letters, "
                            "such as [ae], which a \"]\" must close."));
    QCOMPARE(currentID(), 1);
}

void tst_findbar::enterPressesNextAndLeavesTheCaretInFront()
{
    window()->txtFind->setText("Jezreel");
    QTest::keyClick(window()->txtFind, Qt::Key_Return);
    const QTextCursor caret = window()->txtMain->textCursor();
    // Enter acts as Next but leaves the caret just before the match, with no selection, and gives
    // focus to the page.
    QVERIFY(!caret.hasSelection());
    QCOMPARE(window()->txtMain->toPlainText().mid(caret.position(), 7), QStringLiteral("Jezreel"));
    QCOMPARE(window()->focusWidget(), window()->txtMain);
    const int firstPosition = caret.position();
    QTest::keyClick(window()->txtFind, Qt::Key_Return); // the next Enter goes on from there
    // The second Enter goes on either further on the same page or to a later record.
    QVERIFY(window()->txtMain->textCursor().position() > firstPosition || currentID() > 1);
}

void tst_findbar::queryModeFindsOnlyAmongResults()
{
    QFETCH(bool, indexReady);
    QVERIFY(test::answerBodySearchesBy(running->book, indexReady));
    state().flags.QueryActive = true;
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    find("LORD", 2);
    // First finds a query result that holds both "mercy" and LORD.
    QVERIFY(window()->datMain.value(u"body").toString().contains("mercy", Qt::CaseInsensitive));
    QVERIFY(window()->datMain.value(u"body").toString().contains("lord", Qt::CaseInsensitive));
    const int first = currentID();
    find("LORD", 3);
    // Last finds a later result, still among those holding "mercy".
    QVERIFY(currentID() > first);
    QVERIFY(window()->datMain.value(u"body").toString().contains("mercy", Qt::CaseInsensitive));
}

// Alt+F is the File menu's, from wherever the reader is, as often as it is pressed: the README
// teaches Alt+F, N. First is reached by its own Alt+I, and by Tab.
void tst_findbar::altFOpensTheFileMenuEveryTime()
{
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QMenu *file = window()->mnuMain[0];
    // txtFind comes twice so that pressing Alt+F again from the same box is tested too.
    for (QWidget *from : {static_cast<QWidget *>(window()->txtFind), static_cast<QWidget *>(window()->txtMain),
                          static_cast<QWidget *>(window()->txtFind)}) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(file->isVisible());
        QTest::keyClick(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
        // The first Escape closes the menu, this one leaves the menu bar so the next round starts
        // from plain focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leaves the menu bar
    }

    find("Hosea", 2);
    const int firstHosea = currentID();
    window()->datMain.moveLast();
    QVERIFY(currentID() != firstHosea);
    window()->txtFind->setFocus();
    QTest::keyClick(window()->txtFind, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(currentID(), firstHosea); // a button's shortcut presses it a moment later
}

QUILL_TEST_MAIN(tst_findbar)

#include "tst_findbar.moc"
