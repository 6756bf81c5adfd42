/*
 * Tests the headers dialog of a running program loaded with the sample book. It checks how many
 * sections the dialog lists and what its title says, which depend on the current section and on
 * whether a query is active. It also checks that choosing a row moves the main window to that
 * section, and that a failed lookup resets to the whole book. A fresh program is built in init and
 * destroyed in cleanup, so no test sees another's state. The helper open shows the dialog through
 * the Go To button or a given menu action and hands back the visible instance for the test to
 * delete.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/frmMain.h"
#include "reader/Navigation.h"
#include "reader/frmHeaders.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quill;

class tst_headers : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fromTheFirstPageTheListIsCut();
    void exactlyFiveHundredLeftAreCalledCut();
    void fromTheLastPageToTheEnd();
    void eachWayOfChoosingGoesToTheSection_data();
    void eachWayOfChoosingGoesToTheSection();
    void reopeningListsAfresh();
    void closingWithoutChoosingChangesNothing();
    void queryResultsFromTheFirst();
    void failureBringsBackTheWholeBook();
    void comesBackToTheFront();

private:
    frmHeaders *open(QAction *from = nullptr);
};

void tst_headers::init()
{
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Sample);
}

void tst_headers::cleanup()
{
    // Every test must end with the Rendering flag off, including tests that raise it on purpose.
    QVERIFY(!state().flags.Rendering);
    running.reset(); // and with it every window and dialog
    // This is checked only after the program and its windows are gone, so a cursor left set by any
    // of them shows up here.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

frmHeaders *tst_headers::open(QAction *from)
{
    // A given action is triggered directly; with none, the Go To button is clicked as a user
    // would.
    if (from)
        from->trigger();
    else
        QTest::mouseClick(window()->cmdGoTo, Qt::LeftButton);
    // Returns the first visible dialog, or nullptr if none is visible; only the first test checks
    // for null.
    for (frmHeaders *headers : window()->findChildren<frmHeaders *>()) {
        if (headers->isVisible()) {
            headers->setAttribute(Qt::WA_DeleteOnClose, false); // the test deletes it
            return headers;
        }
    }
    return nullptr;
}

void tst_headers::fromTheFirstPageTheListIsCut()
{
    frmHeaders *headers = open();
    QVERIFY(headers && headers->isVisible());
    // From ID 1 there are 1,050 sections, so the list stops at 500 rows, IDs 1 through 500.
    QCOMPARE(headers->lstAll->count(), 500);
    QCOMPARE(headers->windowTitle(), QStringLiteral("Only 500 headers can be shown"));
    // Each row is " Page: N" and two spaces, followed by the section text cut short with "...".
    QCOMPARE(headers->lstAll->item(0)->text(),
             QStringLiteral(" Page: 3  The word of the LORD that came unto Hosea, the son of Beeri, in the da..."));
    QCOMPARE(headers->HeaderIDs.front(), 1);
    QCOMPARE(headers->HeaderIDs.back(), 500);
    QCOMPARE(headers->lstAll->currentRow(), 0);
    delete headers;
}

// The sample book has 1,050 sections: from the 551st, the list holds every one that is left.
void tst_headers::exactlyFiveHundredLeftAreCalledCut()
{
    window()->datMain.findFirst("ID = 551");
    frmHeaders *headers = open(window()->mnuView[1]);
    // 1050 - 551 + 1 = 500 sections remain, and the cut title is still expected even though
    // nothing is left out.
    QCOMPARE(headers->lstAll->count(), 500);
    QCOMPARE(headers->windowTitle(), QStringLiteral("Only 500 headers can be shown"));
    QCOMPARE(headers->HeaderIDs.front(), 551);
    QCOMPARE(headers->HeaderIDs.back(), 1050);
    delete headers;
}

void tst_headers::fromTheLastPageToTheEnd()
{
    window()->datMain.findFirst("ID = 1045");
    frmHeaders *headers = open(window()->mnuView[1]);
    // 1050 - 1045 + 1 = 6 rows, so the title reports the count instead of the cut.
    QCOMPARE(headers->lstAll->count(), 6);
    QCOMPARE(headers->windowTitle(), QStringLiteral("All headers from current page onward (6 displayed)"));
    QCOMPARE(headers->HeaderIDs, (std::vector<int>{1045, 1046, 1047, 1048, 1049, 1050}));
    QCOMPARE(headers->lstAll->item(5)->text(),
             QStringLiteral(" Page: 65  And he shall turn the heart of the fathers to the children, and the he..."));
    // A text shorter than 70 characters is shown whole, trimmed.
    QCOMPARE(headerLine(7, QStringLiteral("  Short text.  ")), QStringLiteral(" Page: 7  Short text...."));
    delete headers;
}

void tst_headers::eachWayOfChoosingGoesToTheSection_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("double-click") << "double-click";
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("Go to this text") << "button";
}

void tst_headers::eachWayOfChoosingGoesToTheSection()
{
    QFETCH(QString, way);
    frmHeaders *headers = open();
    // Row 41 holds ID 42, because the list starts at ID 1 when opened from the first page.
    headers->lstAll->setCurrentRow(41);
    QListWidgetItem *item = headers->lstAll->item(41);
    if (way == "double-click") {
        // The item is scrolled into view first so its rectangle lies inside the viewport; a press
        // and release come before the double-click, as with a real mouse.
        headers->lstAll->scrollToItem(item);
        const QRect place = headers->lstAll->visualItemRect(item);
        QTest::mousePress(headers->lstAll->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseRelease(headers->lstAll->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(headers->lstAll->viewport(), Qt::LeftButton, {}, place.center());
    } else if (way == "enter") {
        QTest::keyClick(headers->lstAll, Qt::Key_Return);
    } else {
        QTest::mouseClick(headers->cmdOk, Qt::LeftButton);
    }
    QCOMPARE(currentID(), 42);
    // The main text must begin with the new record's body, which shows the page was redrawn and
    // not just the record moved.
    QVERIFY(window()->txtMain->toPlainText().startsWith(window()->datMain.value(u"body").toString()));
    QVERIFY(!headers->isVisible());
    delete headers;
}

void tst_headers::reopeningListsAfresh()
{
    frmHeaders *first = open();
    // Delete-on-close is turned back on for the first dialog so that replacing it destroys it,
    // which the guarded pointer can then detect.
    first->setAttribute(Qt::WA_DeleteOnClose, true);
    QPointer<frmHeaders> old(first);
    window()->datMain.findFirst("ID = 1045");
    frmHeaders *second = open(window()->mnuView[1]);
    // Deletion on close is deferred to the event loop, hence the waiting check.
    QTRY_VERIFY(!old);
    QCOMPARE(second->lstAll->count(), 6);
    QCOMPARE(window()->findChildren<frmHeaders *>().size(), 1);
    delete second;
}

void tst_headers::closingWithoutChoosingChangesNothing()
{
    // The test starts mid-book so that any jump to the first section would show up in the
    // comparisons.
    window()->datMain.findFirst("ID = 300");
    const QString page = window()->txtMain->toPlainText();
    const QString caption = window()->windowTitle();
    frmHeaders *headers = open();
    QCOMPARE(currentID(), 300);
    QCOMPARE(window()->txtMain->toPlainText(), page);
    headers->lstAll->clearSelection();
    QTest::mouseClick(headers->cmdOk, Qt::LeftButton); // nothing selected: nothing happens
    QVERIFY(headers->isVisible());
    // Escape hides the dialog without choosing anything.
    QTest::keyClick(headers, Qt::Key_Escape);
    QVERIFY(!headers->isVisible());
    QCOMPARE(currentID(), 300);
    QCOMPARE(window()->txtMain->toPlainText(), page);
    QCOMPARE(window()->windowTitle(), caption);
    delete headers;
}

void tst_headers::queryResultsFromTheFirst()
{
    // A query is active, and the store is limited to sections whose body contains "mercy".
    state().flags.QueryActive = true;
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    const int results = window()->datMain.recordCount();
    // The store is left on the last result, yet the list is expected to start from the first
    // result.
    window()->datMain.moveLast();
    frmHeaders *headers = open();
    QCOMPARE(headers->lstAll->count(), results);
    QCOMPARE(headers->windowTitle(), QStringLiteral("Headers from your 'Query' (%1 displayed)").arg(results));
    window()->datMain.moveFirst();
    QCOMPARE(headers->HeaderIDs.front(), currentID());
    delete headers;
}

void tst_headers::failureBringsBackTheWholeBook()
{
    // A store left past its last section has no section to remember.
    {
        // The moves run inside a FlagScope on Rendering, which ends with the block, so cleanup's
        // check still holds.
        FlagScope rendering(state().flags.Rendering);
        window()->datMain.moveLast();
        // Moving past the last record leaves the store with no current section.
        window()->datMain.moveNext();
    }
    state().flags.QueryActive = true;
    frmHeaders *headers = open();
    QCOMPARE(headers->windowTitle(), QStringLiteral("All Headers"));
    // No row is selected, and the query flag, record source and current section are all expected
    // back at the whole book's start.
    QCOMPARE(headers->lstAll->currentRow(), -1);
    QVERIFY(!state().flags.QueryActive);
    QCOMPARE(window()->datMain.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(currentID(), 1);
    QVERIFY(window()->txtMain->toPlainText().startsWith("The word of the LORD that came unto Hosea"));
    delete headers;
}

void tst_headers::comesBackToTheFront()
{
    frmHeaders *headers = open();
    // The dialog is activated and then the main window; the dialog is expected to become active
    // again.
    QApplication::setActiveWindow(headers);
    QApplication::setActiveWindow(window());
    QTRY_COMPARE(QApplication::activeWindow(), headers);
    delete headers;
}

QUILL_TEST_MAIN(tst_headers)

#include "tst_headers.moc"
