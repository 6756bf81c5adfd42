/*
 * Drives the main window of a freshly started program over the fixture book to check how the note
 * pane is tied to the page shown. The tests cover when a typed note is written to the book file,
 * how an emptied pane turns into a single space, and how the note search dialog finds, selects and
 * reports. init starts a new program for each case and cleanup ends it, so no note written in one
 * case is seen by the next. The helpers type into the pane, click a named navigator button or open
 * the search from the Tools menu. The checks read the window's widgets, the program state, the
 * recorded messages and the book file itself through test::noteInFile.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/frmMain.h"
#include "notes/frmNoteSearch.h"
#include "platform/RecordNavigator.h"

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace quill;

// Each private slot is one Qt Test case with init run before it and cleanup after it; a slot
// ending in _data supplies the rows for the slot of the same name without that suffix.
class tst_notes : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void noteBelongsToTheFirstSectionOfThePage();
    void noteSurvivesARestart();
    void displayChangeWritesThePendingNote();
    void emptyPaneBecomesASpace_data();
    void emptyPaneBecomesASpace();
    void hiddenPaneStaysBound();
    void noteSearchFindsOnAnotherPage();
    void noteSearchIgnoresCaseBetweenSectionsButSelectsExactly();
    void menuShortcutsHoldInTheTextBoxes();
    void noteSearchWithNothingFurther();
    void noteSearchRefusesEmptyTextAndTakesApostrophes();
    void noteSearchOpensThePaneAndSitsTopRight();
    void noteSearchInQueryMode();
    void malformedSearchTextIsExplained();

private:
    void clickNavigator(const char *name);
    frmNoteSearch *openNoteSearch();
    void typeNote(const QString &text);
};

void tst_notes::init()
{
    // The book is built again for every case, so the IDs and scroll values asserted below, such as
    // scroll value 5 showing ID 7, always start from the same data.
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Fixture);
}

void tst_notes::cleanup()
{
    running.reset(); // and with it every window and dialog
}

void tst_notes::clickNavigator(const char *name)
{
    // The name must match the object name of a button on the main navigator, such as "next";
    // findChild gives null for any other name.
    QTest::mouseClick(window()->datMainNavigator->findChild<QToolButton *>(name), Qt::LeftButton);
}

void tst_notes::typeNote(const QString &text)
{
    // Focus comes first so the keys reach the pane as a reader's typing would; selectAll makes the
    // typed text replace the note shown instead of adding to it.
    window()->txtNote->setFocus();
    window()->txtNote->selectAll();
    QTest::keyClicks(window()->txtNote, text);
}

frmNoteSearch *tst_notes::openNoteSearch()
{
    // The fourth Tools entry opens the note search; the dialog is then looked up among the main
    // window's children, so the result is null unless it was created there.
    window()->mnuTools[3]->trigger();
    return window()->findChild<frmNoteSearch *>();
}

void tst_notes::noteBelongsToTheFirstSectionOfThePage()
{
    QCOMPARE(window()->txtNote->toPlainText(), QString()); // the start-up text is replaced at once
    typeNote("On the first page");
    window()->hsbMain->setValue(5); // the next page by printed page
    QCOMPARE(currentID(), 7);
    // The note typed on the first page is stored on ID 1 alone; ID 2 has no note, which noteInFile
    // reports as "<null>".
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("On the first page"));
    QCOMPARE(test::noteInFile(running->book, 2), QStringLiteral("<null>"));
    QCOMPARE(window()->txtNote->toPlainText(), QString());
    // Scrolling back to value 3 shows the first page again, and the stored note is read back into
    // the pane.
    window()->hsbMain->setValue(3);
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("On the first page"));
    QVERIFY(messages().shown.empty());
}

void tst_notes::noteSurvivesARestart()
{
    typeNote("Kept between runs");
    window()->close(); // written as the program ends
    // restart starts the program again over the same book file, so the pane's text after it can
    // only come from what the close wrote.
    running->restart();
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("Kept between runs"));
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("Kept between runs"));
}

void tst_notes::displayChangeWritesThePendingNote()
{
    typeNote("Before the font changed");
    state().DisplaySettings.FontSize = 16;
    // No page move happens here, so the file check that follows shows that applying the display
    // settings is what wrote the note, and the pane keeps the same text afterwards.
    window()->ApplyDisplaySettings();
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("Before the font changed"));
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("Before the font changed"));
}

void tst_notes::emptyPaneBecomesASpace_data()
{
    // Two ways of leaving the empty pane: the mouse passing over its viewport, or the keyboard
    // focus moving on to the find box.
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("mouse passes over") << true;
    QTest::newRow("focus leaves") << false;
}

void tst_notes::emptyPaneBecomesASpace()
{
    QFETCH(bool, byMouse);
    if (byMouse) {
        QWidget *viewport = window()->txtNote->viewport();
        // A move with no button held is sent straight to the viewport, the widget of a
        // QPlainTextEdit that receives its mouse events.
        QMouseEvent over(QEvent::MouseMove, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &over);
    } else {
        // Focus changes only take effect within the active window, so the window is made active
        // before focus goes to the pane and then on to txtFind.
        QApplication::setActiveWindow(window());
        window()->txtNote->setFocus();
        window()->txtFind->setFocus();
    }
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral(" "));
    clickNavigator("next");
    // The next navigator move stores the space as ID 1's note, so it is a real note and not an
    // empty one.
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral(" "));
}

void tst_notes::hiddenPaneStaysBound()
{
    // The third View entry hides the note pane, as the cleared ViewNote flag shows; text typed
    // into the hidden pane still belongs to the current record.
    window()->mnuView[2]->trigger();
    QVERIFY(!state().DisplaySettings.ViewNote);
    QTest::keyClicks(window()->txtNote, "Typed while hidden");
    clickNavigator("next");
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("Typed while hidden"));
}

void tst_notes::noteSearchFindsOnAnotherPage()
{
    // The note is written straight through the data control on ID 20; going back to the first
    // record afterwards means the search has to travel to find it.
    window()->datMain.findFirst("ID = 20");
    window()->datMain.writeNote(QStringLiteral("Zephaniah saw the great day"));
    window()->datMain.moveFirst();

    // The window is shown so that the activation and focus waited on below can take place.
    window()->show();
    frmNoteSearch *search = openNoteSearch();
    QVERIFY(search && search->isVisible());
    QCOMPARE(search->windowTitle(), QStringLiteral("Search Notes"));
    search->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(search));
    search->txtNoteSearch->setText("great day");
    QTest::keyClick(search->txtNoteSearch, Qt::Key_Return); // Enter is Find First
    QCOMPARE(currentID(), 20);
    QVERIFY(window()->txtMain->toPlainText().startsWith("The word of the LORD which came unto Zephaniah."));
    // The match in the note is selected, which lets the keys typed below replace it.
    QCOMPARE(window()->txtNote->textCursor().selectedText(), QStringLiteral("great day"));
    QVERIFY(search->isVisible());
    QVERIFY(messages().shown.empty());

    // What the reader types next goes over the found text, and is stored at the next move.
    QTRY_COMPARE(QGuiApplication::focusWindow(), window()->windowHandle());
    // Keys go to whichever window has focus, which the check above waits to be the main window; so
    // "last day" replaces the selected "great day" and the search box keeps its text.
    for (char key : QByteArray("last day"))
        QTest::keyClick(QGuiApplication::focusWindow(), key);
    QCOMPARE(search->txtNoteSearch->text(), QStringLiteral("great day"));
    // Moving away is what stores the edited note in the file.
    window()->datMain.moveFirst();
    QCOMPARE(test::noteInFile(running->book, 20), QStringLiteral("Zephaniah saw the last day"));
}

void tst_notes::menuShortcutsHoldInTheTextBoxes()
{
    window()->show();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));

    // Ctrl+A in the page text adds a bookmark rather than selecting the page.
    window()->txtMain->setFocus();
    QTest::keyClick(window()->txtMain, Qt::Key_A, Qt::ControlModifier);
    auto *addBookmark = window()->findChild<QDialog *>("frmAddBookMark");
    QVERIFY(addBookmark && addBookmark->isVisible());
    // No selection in txtMain shows that the shortcut did not also reach the text box's own
    // select-all.
    QVERIFY(!window()->txtMain->textCursor().hasSelection());
    // Deleting the bookmark dialog closes it, so the main window can be activated again for the
    // next step.
    delete addBookmark;
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));

    // Ctrl+C in the note pane copies the page's selection.
    QTextCursor selection = window()->txtMain->textCursor();
    // Characters 4 to 8 of the page text, four in all, are selected; the Ctrl+C check expects them
    // to read "word".
    selection.setPosition(4);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    window()->txtMain->setTextCursor(selection);
    typeNote("My own words");
    // The clipboard is emptied first, so a value left over from before cannot pass the comparison.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window()->txtNote, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("word"));

    // Ctrl+X in the note pane ends the program, with the note stored first.
    QTest::keyClick(window()->txtNote, Qt::Key_X, Qt::ControlModifier);
    // The hidden window shows that the program ended; the note had already been written to ID 1,
    // and the pane still holds it.
    QVERIFY(!window()->isVisible());
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("My own words"));
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("My own words"));
}

void tst_notes::noteSearchIgnoresCaseBetweenSectionsButSelectsExactly()
{
    // ID 9 gets the same word in two spellings that differ in case and accent; ID 14 gets a note
    // for the wildcard search.
    window()->datMain.findFirst("ID = 9");
    window()->datMain.writeNote(QStringLiteral("Edom and ÉDOM"));
    window()->datMain.findFirst("ID = 14");
    window()->datMain.writeNote(QStringLiteral("a single note"));
    window()->datMain.moveFirst();
    frmNoteSearch *search = openNoteSearch();
    search->txtNoteSearch->setText("édom");
    // Across these tests, button 0 searches from the start, 1 closes the dialog, 2 finds the next
    // match and 3 the previous one, as the check after each click shows.
    QTest::mouseClick(search->cmdNoteSearch[0], Qt::LeftButton);
    QCOMPARE(currentID(), 9);
    // Not in that case in the note: the selection starts at the note's first character.
    QCOMPARE(window()->txtNote->textCursor().selectionStart(), 0);
    QCOMPARE(window()->txtNote->textCursor().selectedText(), QStringLiteral("Edom"));

    search->txtNoteSearch->setText("s?ngle");
    QTest::mouseClick(search->cmdNoteSearch[2], Qt::LeftButton); // Find Next; ? acts as a wildcard
    QCOMPARE(currentID(), 14);
}

void tst_notes::noteSearchWithNothingFurther()
{
    window()->datMain.findFirst("ID = 5");
    window()->datMain.writeNote(QStringLiteral("only here"));
    // The page text is kept to show afterwards that a failed search leaves the page as it was.
    const QString page = window()->txtMain->toPlainText();
    frmNoteSearch *search = openNoteSearch();
    search->txtNoteSearch->setText("only");
    QTest::mouseClick(search->cmdNoteSearch[3], Qt::LeftButton); // Find Previous before the first match
    // Two messages in this order: the first about the search attributes, the second giving the
    // query after a blank line.
    QCOMPARE(messages().texts(), (QStringList{"No more text found with your attributes.",
                                             "No more notes contain the text: \n\nonly"}));
    QCOMPARE(currentID(), 5);
    QCOMPARE(window()->txtMain->toPlainText(), page);
    QVERIFY(search->isVisible());

    // A note of one space is found only by a single space.
    window()->datMain.findFirst("ID = 8");
    window()->datMain.writeNote(QStringLiteral(" "));
    window()->datMain.moveFirst();
    // Earlier messages are cleared so that the checks after this see only those from the new
    // search.
    messages().shown.clear();
    search->txtNoteSearch->setText(" ");
    QTest::mouseClick(search->cmdNoteSearch[0], Qt::LeftButton);
    QCOMPARE(currentID(), 5); // "only here" holds a space too
    // Find Next goes past ID 5 to ID 8, whose note is nothing but the space.
    QTest::mouseClick(search->cmdNoteSearch[2], Qt::LeftButton);
    QCOMPARE(currentID(), 8);
}

void tst_notes::noteSearchRefusesEmptyTextAndTakesApostrophes()
{
    frmNoteSearch *search = openNoteSearch();
    // With the box empty, Find First only asks for text and puts the focus back into the box.
    QTest::mouseClick(search->cmdNoteSearch[0], Qt::LeftButton);
    QCOMPARE(messages().texts(), QStringList{"Please enter text to search for."});
    QCOMPARE(search->focusWidget(), search->txtNoteSearch);

    window()->datMain.findFirst("ID = 12");
    window()->datMain.writeNote(QStringLiteral("Jonah's flight"));
    window()->datMain.moveFirst();
    messages().shown.clear();
    // An apostrophe in the query is matched as it stands: no message, the dialog stays open and
    // the selection covers it.
    search->txtNoteSearch->setText("Jonah's");
    QTest::mouseClick(search->cmdNoteSearch[0], Qt::LeftButton);
    QVERIFY(search->isVisible());
    QVERIFY(messages().shown.empty());
    QCOMPARE(currentID(), 12);
    QCOMPARE(window()->txtNote->textCursor().selectedText(), QStringLiteral("Jonah's"));
}

void tst_notes::noteSearchOpensThePaneAndSitsTopRight()
{
    // The pane is hidden first to show that opening the search turns it back on: the menu entry is
    // checked again, ViewNote is set and the pane is laid out past the window's left edge.
    window()->mnuView[2]->trigger();
    QVERIFY(!window()->mnuView[2]->isChecked());
    frmNoteSearch *search = openNoteSearch();
    QVERIFY(window()->mnuView[2]->isChecked());
    QVERIFY(state().DisplaySettings.ViewNote);
    QVERIFY(window()->txtNote->x() > 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The dialog's frame, title bar included, is set against the top and right edges of the
    // primary screen.
    QCOMPARE(search->frameGeometry().top(), screen.top());
    QCOMPARE(search->frameGeometry().right(), screen.right());

    // Opening it again only brings it to the front.
    window()->mnuTools[3]->trigger();
    // A second trigger leaves a single dialog instead of creating another.
    QCOMPARE(window()->findChildren<frmNoteSearch *>().size(), 1);
    // Button 1 hides the dialog.
    QTest::mouseClick(search->cmdNoteSearch[1], Qt::LeftButton);
    QVERIFY(!search->isVisible());
}

void tst_notes::noteSearchInQueryMode()
{
    window()->datMain.findFirst("ID = 2");
    window()->datMain.writeNote(QStringLiteral("marked"));
    window()->datMain.findFirst("ID = 3");
    window()->datMain.writeNote(QStringLiteral("marked"));
    // IDs 2 and 3 both hold "marked", but after the query and refresh Find First lands on ID 3, so
    // the search goes only through the refreshed record set.
    state().flags.QueryActive = true;
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    frmNoteSearch *search = openNoteSearch();
    search->txtNoteSearch->setText("marked");
    QTest::mouseClick(search->cmdNoteSearch[0], Qt::LeftButton);
    QCOMPARE(currentID(), 3); // section 2 is not among the results
}

void tst_notes::malformedSearchTextIsExplained()
{
    frmNoteSearch *search = openNoteSearch();
    search->txtNoteSearch->setText("[unclosed");
    // An unclosed "[" is explained in one message, the dialog stays open and the current record
    // does not move from ID 1.
    QTest::mouseClick(search->cmdNoteSearch[0], Qt::LeftButton);
    QCOMPARE(messages().texts(), QStringList{"The text \"[unclosed\" has a \"[\" without its \"]\"; a \"[\" begins a "
                                             "choice of letters, such as [ae], which a \"]\" must close."});
    QVERIFY(search->isVisible()); // open for the correction
    QCOMPARE(currentID(), 1);
}

QUILL_TEST_MAIN(tst_notes)

#include "tst_notes.moc"
