/*
 * Exercises the main window's navigation controls on the sample book: the horizontal scroll bar
 * that picks printed pages, the division combo that jumps to a section title, the go-to-page
 * dialog opened from the Tools menu, and the record navigator's buttons. Each test drives a widget
 * directly, then checks the current record ID, the window caption and the messages the program
 * showed, as logged by the test support. Query mode is set up by raising QueryActive and swapping
 * the record source for a filtered select, then restoring both. Every test gets a fresh program
 * from init, and cleanup checks that no quiet-find flag or override cursor is left over.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/frmMain.h"
#include "platform/RecordNavigator.h"
#include "reader/frmGoto.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <sqlite3.h>

using namespace quill;

class tst_navigation : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void scrollBarGoesToPrintedPages_data();
    void scrollBarGoesToPrintedPages();
    void scrollBarStepsCountFromItsOwnValue();
    void draggingShowsThePageAndMovesNothingUntilReleased();
    void scrollBarMovesByKeyboard();
    void troughClickInQueryModeAsksOnce();
    void nothingWithinTenPagesMovesNothing();
    void theTenthPageFurtherIsReached();
    void divisionCombo();
    void goToDialogAcceptsPages_data();
    void goToDialogAcceptsPages();
    void goToDialogRefusesOtherText_data();
    void goToDialogRefusesOtherText();
    void goToDialogCancelMovesNothing();
    void goToDialogComesBackToTheFront();
    void queryModeRefusesScrollBarAndCombo();
    void navigatorStaysOnRealSections();

private:
    frmGoto *openGoto();
};

void tst_navigation::init()
{
    // Starting a new program before each test keeps record positions, flags and dialogs from one
    // test out of the next; some tests replace it with the fixture book.
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Sample);
}

void tst_navigation::cleanup()
{
    // Checked while the program still runs, so a test that leaves QuietFind raised fails here
    // rather than in a later test.
    QVERIFY(!state().flags.QuietFind);
    running.reset(); // and with it every window and dialog
    // Checked after the windows are gone: a busy cursor pushed and never popped would still be on
    // the application's stack.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

frmGoto *tst_navigation::openGoto()
{
    // The Tools menu's fifth action opens the go-to dialog, and findChild returns null if no
    // dialog was made.
    window()->mnuTools[4]->trigger();
    auto *dialog = window()->findChild<frmGoto *>();
    if (dialog)
        dialog->setAttribute(Qt::WA_DeleteOnClose, false); // let the test see it after it closes
    return dialog;
}

void tst_navigation::scrollBarGoesToPrintedPages_data()
{
    // The scroll bar value set, the record ID it should land on and the caption expected there;
    // value 12 lands on record 198 on page 13, and value 2 on record 1 on page 3.
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("firstID");
    QTest::addColumn<QString>("caption");
    QTest::newRow("page no section carries") << 12 << 198 << "Quillmere - Section: JOEL  p.13";
    QTest::newRow("last page") << 65 << 1031 << "Quillmere - Section: 3:5  p.65";
    QTest::newRow("before the first page") << 2 << 1 << "Quillmere - Section: HOSEA  p.3";
}

void tst_navigation::scrollBarGoesToPrintedPages()
{
    QFETCH(int, value);
    QFETCH(int, firstID);
    QFETCH(QString, caption);
    // Starting at record 500 makes sure even the landing on record 1 is a real move.
    window()->datMain.findFirst("ID = 500");
    window()->hsbMain->setValue(value);
    QCOMPARE(currentID(), firstID);
    QCOMPARE(window()->windowTitle(), caption);
    // The bar keeps the value set even when the page reached is a later one, such as 12 showing
    // page 13.
    QCOMPARE(window()->hsbMain->value(), value);
    QVERIFY(messages().shown.empty());
}

void tst_navigation::scrollBarStepsCountFromItsOwnValue()
{
    // From the start value 1 a page step gives 6, so a page step is five pages, and the record
    // moves to page 6.
    window()->hsbMain->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(window()->hsbMain->value(), 6);
    QCOMPARE(window()->datMain.value(u"page").toInt(), 6);
    window()->cmbGoto->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the test emits it itself as a user's
    // choice would.
    emit window()->cmbGoto->activated(2);
    QCOMPARE(window()->datMain.value(u"roman").toString(), QStringLiteral("AMOS"));
    // The combo moved to AMOS on page 17, yet a single step goes from the bar's own 6 to 7,
    // landing on record 89, not on page 18.
    window()->hsbMain->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(window()->hsbMain->value(), 7);
    QCOMPARE(currentID(), 89);
}

void tst_navigation::draggingShowsThePageAndMovesNothingUntilReleased()
{
    QScrollBar *bar = window()->hsbMain;
    // Holding the slider down stands for a drag in progress: the label follows the position while
    // the record stays on 1.
    bar->setSliderDown(true);
    bar->setSliderPosition(20);
    QVERIFY(window()->cmdLocate->isVisible());
    QCOMPARE(window()->cmdLocate->text(), QStringLiteral("Page  20"));
    QCOMPARE(currentID(), 1);
    bar->setSliderPosition(40);
    QCOMPARE(window()->cmdLocate->text(), QStringLiteral("Page  40"));
    QVERIFY(window()->cmdLocate->x() > window()->famMove->x());
    // The label sits on the scroll bar's upper edge, overlapping it a little.
    QVERIFY(window()->cmdLocate->y() + window()->cmdLocate->height() > window()->famMove->y() + window()->hsbMain->y());
    QCOMPARE(currentID(), 1);
    bar->setSliderDown(false);
    QVERIFY(!window()->cmdLocate->isVisible());
    // Only the release at position 40 moves the record, to 638.
    QCOMPARE(currentID(), 638);

    // Let go where it began: nothing moves, and the label goes all the same.
    bar->setSliderDown(true);
    bar->setSliderPosition(50);
    QVERIFY(window()->cmdLocate->isVisible());
    bar->setSliderPosition(40);
    bar->setSliderDown(false);
    QVERIFY(!window()->cmdLocate->isVisible());
    QCOMPARE(currentID(), 638);
}

void tst_navigation::scrollBarMovesByKeyboard()
{
    QScrollBar *bar = window()->hsbMain;
    // TabFocus in the policy lets the reader reach the bar by keyboard at all.
    QVERIFY(bar->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(bar, Qt::Key_PageDown);
    QCOMPARE(bar->value(), 6);
    QCOMPARE(window()->datMain.value(u"page").toInt(), 6);
    // Arrow keys step by one page, and PageUp from 6 goes back five to 1.
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->value(), 5);
    QCOMPARE(window()->datMain.value(u"page").toInt(), 5);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->value(), 6);
    QTest::keyClick(bar, Qt::Key_PageUp);
    QCOMPARE(bar->value(), 1);
}

void tst_navigation::troughClickInQueryModeAsksOnce()
{
    state().flags.QueryActive = true;
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    // Real mouse presses need the window shown and exposed before they reach the bar.
    window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QScrollBar *bar = window()->hsbMain;
    const int before = bar->value();
    // A real message box keeps the reader a while; the bar must not repeat under it.
    int asked = 0;
    // The answerer holds the message for 1.5 seconds and counts each question, so a bar that kept
    // repeating while the button is held would ask again.
    setMessageAnswerer([&asked](const MessageRequest &) {
        ++asked;
        QTest::qWait(1500);
        return MessageAnswer::Ok;
    });
    // Three quarters across the bar and halfway down aims at the trough, so the press pages rather
    // than steps.
    const QPoint trough(bar->width() * 3 / 4, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, trough);
    QTest::qWait(800);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, trough);
    // Clearing the answerer keeps later messages in this test from waiting.
    setMessageAnswerer({});
    QCOMPARE(asked, 1);
    // One question and exactly one page step of value, five, however long the press was held.
    QCOMPARE(bar->value(), before + 5);
}

void tst_navigation::nothingWithinTenPagesMovesNothing()
{
    // The fixture book's printed pages run from 3 to 14, so a value of 30 finds no page in the ten
    // that follow it.
    running = std::make_unique<test::RunningProgram>(); // the fixture book's pages are 3 to 14
    window()->datMain.findFirst("ID = 5");
    const QString page = window()->txtMain->toPlainText();
    window()->hsbMain->setValue(30);
    QCOMPARE(currentID(), 5);
    QCOMPARE(window()->txtMain->toPlainText(), page);
    QVERIFY(messages().shown.empty());
    // Pages 20 through 30 hold none of the book's pages either, so record 5 stays.
    window()->hsbMain->setValue(20); // 20 to 30: nothing; so is 14 + 10 reached from below
    QCOMPARE(currentID(), 5);
    // Value 4 is inside the book's pages, so the record does move, to 4.
    window()->hsbMain->setValue(4);
    QCOMPARE(currentID(), 4);
}

void tst_navigation::theTenthPageFurtherIsReached()
{
    // The fixture book without its pages 3 to 12: page 13 is the tenth after page 3.
    running = std::make_unique<test::RunningProgram>();
    sqlite3 *db = nullptr;
    // The book file is changed behind the program's back with sqlite directly, then restart makes
    // the program load it again.
    QCOMPARE(sqlite3_open(running->book.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "DELETE FROM tblMain WHERE page <= 12", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    running->restart();
    window()->datMain.findFirst("ID = 29");
    // Messages from the restart are cleared so only the scroll bar move is checked.
    messages().shown.clear();
    window()->hsbMain->setValue(3);
    // From value 3, page 13 is the tenth page further (3 + 10), still inside the window searched,
    // so the bar reaches record 26.
    QCOMPARE(currentID(), 26);
    QCOMPARE(window()->windowTitle(), QStringLiteral("Quillmere - Section: MALACHI  pp.13-14"));
    QVERIFY(messages().shown.empty());
}

void tst_navigation::divisionCombo()
{
    // At start-up the combo shows the first title, HOSEA, and choosing it moved nothing.
    QCOMPARE(window()->cmbGoto->currentText(), QStringLiteral("HOSEA"));
    QCOMPARE(currentID(), 1); // choosing the first title at start-up moved nothing
    window()->cmbGoto->setCurrentIndex(2);
    emit window()->cmbGoto->activated(2);
    QCOMPARE(window()->windowTitle(), QStringLiteral("Quillmere - Section: AMOS  p.17"));
    // A non-editable combo only offers titles already listed.
    QVERIFY(!window()->cmbGoto->isEditable());

    // A title that no section carries: the find's own message, and the page stays.
    window()->cmbGoto->addItem("TOBIT");
    // The added title goes to index 12, after the twelve titles already listed.
    window()->cmbGoto->setCurrentIndex(12);
    emit window()->cmbGoto->activated(12);
    QCOMPARE(messages().texts(), QStringList{"No more text found with your attributes."});
    // Record 271 is where the AMOS choice above left the window; the failed find leaves it there.
    QCOMPARE(currentID(), 271);
}

void tst_navigation::goToDialogAcceptsPages_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("firstID");
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("65") << "65" << 1031;
    // The blanks are ignored, and page 12 has no section, so the dialog lands on page 13's first,
    // record 198, as the scroll bar does.
    QTest::newRow("12 goes to 13") << " 12 " << 198;
}

void tst_navigation::goToDialogAcceptsPages()
{
    QFETCH(QString, typed);
    QFETCH(int, firstID);
    window()->datMain.findFirst("ID = 700");
    frmGoto *dialog = openGoto();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Go to page..."));
    // The list offers every page from 1 to 65 and starts on 1.
    QCOMPARE(dialog->cmbPage->count(), 65);
    QCOMPARE(dialog->cmbPage->currentText(), QStringLiteral("1"));
    dialog->cmbPage->setEditText(typed);
    QTest::keyClick(dialog->cmbPage, Qt::Key_Return);
    QCOMPARE(currentID(), firstID);
    // Return accepts: the dialog hides and no message is shown.
    QVERIFY(!dialog->isVisible());
    QVERIFY(messages().shown.empty());
    delete dialog;
}

void tst_navigation::goToDialogRefusesOtherText_data()
{
    QTest::addColumn<QString>("typed");
    // Out of range at both ends, empty, letters, digits followed by other text and a quote are all
    // refused with the same message.
    QTest::newRow("0") << "0";
    QTest::newRow("66") << "66";
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "twelve";
    QTest::newRow("digits then letters") << "12.5x";
    QTest::newRow("a quote") << "12'";
}

void tst_navigation::goToDialogRefusesOtherText()
{
    QFETCH(QString, typed);
    window()->datMain.findFirst("ID = 700");
    frmGoto *dialog = openGoto();
    dialog->cmbPage->setEditText(typed);
    // cmdGoto[0] is the dialog's go button, clicked here rather than pressing Return.
    QTest::mouseClick(dialog->cmdGoto[0], Qt::LeftButton);
    QCOMPARE(messages().texts(), QStringList{"Please enter or choose a number between 1 and 65"});
    QCOMPARE(messages().shown.front().icon, MessageIcon::Information);
    QVERIFY(dialog->isVisible());
    // After a refusal the dialog stays open with focus back on the page box so the reader can type
    // again.
    QCOMPARE(dialog->focusWidget(), dialog->cmbPage);
    QCOMPARE(currentID(), 700);
    delete dialog;
}

void tst_navigation::goToDialogCancelMovesNothing()
{
    frmGoto *dialog = openGoto();
    window()->mnuTools[4]->trigger(); // F5 again only brings it to the front
    // The second trigger made no second dialog.
    QCOMPARE(window()->findChildren<frmGoto *>().size(), 1);
    dialog->cmbPage->setEditText("40");
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    // Escape hides the dialog, and the 40 typed is never used.
    QCOMPARE(currentID(), 1);
    delete dialog;
}

void tst_navigation::goToDialogComesBackToTheFront()
{
    window()->activateWindow();
    frmGoto *dialog = openGoto();
    // The dialog is made active, then the main window; activation must come back to the dialog,
    // which QTRY waits for since it arrives by events.
    QApplication::setActiveWindow(dialog);
    QCOMPARE(QApplication::activeWindow(), dialog);
    QApplication::setActiveWindow(window());
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    delete dialog;
}

void tst_navigation::queryModeRefusesScrollBarAndCombo()
{
    state().flags.QueryActive = true;
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    // The first query result, which neither control may move away from.
    const int first = currentID();
    window()->hsbMain->setValue(30);
    window()->cmbGoto->setCurrentIndex(3);
    emit window()->cmbGoto->activated(3);
    // The scroll bar's refusal comes first, then the combo's, the second with an exclamation icon.
    QCOMPARE(messages().texts(),
             (QStringList{"Please press the UnQuery button to return all the paragraphs back before using this tool.",
                          "You can't use this tool in a query. Press the UnQuery button if need be."}));
    QCOMPARE(messages().shown[1].icon, MessageIcon::Exclamation);
    QCOMPARE(currentID(), first);

    // The go-to dialog works among the query's results.
    frmGoto *dialog = openGoto();
    dialog->cmbPage->setEditText("20");
    QTest::mouseClick(dialog->cmdGoto[0], Qt::LeftButton);
    // The dialog lands on a result on page 20 or later, and that result still contains "mercy".
    QVERIFY(window()->datMain.value(u"page").toInt() >= 20);
    QVERIFY(window()->datMain.value(u"body").toString().contains("mercy", Qt::CaseInsensitive));
    delete dialog;

    // Back on the whole book, both work again.
    state().flags.QueryActive = false;
    window()->datMain.setRecordSource("tblMain");
    window()->datMain.refresh();
    // With the whole book again, value 31 reaches record 486 with no message.
    window()->hsbMain->setValue(31);
    QCOMPARE(currentID(), 486);
    // The combo still holds index 3 from the refused choice, and activating it now goes to
    // OBADIAH.
    emit window()->cmbGoto->activated(3);
    QCOMPARE(window()->datMain.value(u"roman").toString(), QStringLiteral("OBADIAH"));
    // Still only the two messages from query mode: neither control complained on the whole book.
    QCOMPARE(messages().shown.size(), size_t(2));
}

void tst_navigation::navigatorStaysOnRealSections()
{
    const auto click = [this](const char *name) {
        QTest::mouseClick(window()->datMainNavigator->findChild<QToolButton *>(name), Qt::LeftButton);
    };
    // Previous on the first record stays on record 1.
    click("previous");
    QCOMPARE(currentID(), 1);
    click("next");
    QCOMPARE(currentID(), 2);
    // Moving by the navigator also refreshes the page text, which begins with the new record's
    // body.
    QCOMPARE(window()->txtMain->toPlainText().left(20), window()->datMain.value(u"body").toString().left(20));
    click("last");
    QCOMPARE(currentID(), 1050);
    click("next");
    // Next on the last record stays on 1050 rather than stepping onto end of file.
    QCOMPARE(currentID(), 1050);
    QVERIFY(!window()->datMain.eof());
    click("first");
    QCOMPARE(currentID(), 1);
}

QUILL_TEST_MAIN(tst_navigation)

#include "tst_navigation.moc"
