/*
 * Checks the main window's geometry and the widgets that change it, working in layout units that
 * toPixels and toUnits convert to and from screen pixels. Each test function gets a fresh
 * RunningProgram on the fixture book, with the window resized to 12000 by 9000 units, and cleanup
 * destroys it again, so no size, note height or open dialog carries over from one test to the
 * next. The dragBar helper and the splitter and key tests all drive cmdBar, the bar between the
 * page and the note pane. Their results are read back both from widget geometry and from
 * state().DisplaySettings.NoteHeight.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/frmAbout.h"
#include "app/frmMain.h"
#include "platform/ScreenUnits.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

using namespace quill;

namespace {

// Pixels and layout units round differently; a pixel either way is the same place.
void compareAbout(int actual, int expected)
{
    // Passes when the two values differ by at most one, so 101 against 100 passes and 102 fails;
    // the failure returns only from this helper, and the calling test goes on to its next check.
    QVERIFY2(std::abs(actual - expected) <= 1, qPrintable(QStringLiteral("%1 is not %2").arg(actual).arg(expected)));
}

} // namespace

class tst_layout : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowSpringsBackToItsSmallestSize();
    void nothingIsLaidOutWhileMinimised();
    void partsStackAsDesigned();
    void noteWindowOffAndOnAgain();
    void splitterDragMovesOnlyTheBarUntilReleased();
    void splitterReleaseKeepsTheLimits_data();
    void splitterReleaseKeepsTheLimits();
    void barMovesByKeysWithinTheDragLimits();
    void aboutBox();

private:
    void dragBar(int byPixels, Qt::MouseButton releaseButton = Qt::LeftButton);
    // Subtracts fixed 1095 and 100 units from the central widget's height, so a central widget of
    // 8000 units gives 6805; the limits and expected heights below are all worked out from this
    // value.
    double readingHeightUnits() const
    {
        return toUnits(window()->centralWidget()->height()) - 1095 - 100;
    }
};

void tst_layout::init()
{
    // The tests below move between records by ID and read notes back from running->book, so they
    // need the fixture book rather than an empty one.
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Fixture);
    // Gives every test the same starting size, so pixel positions computed in one test hold in the
    // next.
    window()->resize(toPixels(12000), toPixels(9000));
}

void tst_layout::cleanup()
{
    running.reset(); // and with it every window and dialog
}

void tst_layout::dragBar(int byPixels, Qt::MouseButton releaseButton)
{
    // Presses at (20, 5) in the bar, moves by byPixels vertically, then releases at the start
    // point with the given button.
    QPushButton *bar = window()->cmdBar;
    const QPoint start(20, 5);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    // Sent directly with Qt::LeftButton in the buttons field, so the bar receives a move with the
    // button held. The local position carries the offset, but the global position stays at the
    // start point.
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() + byPixels), bar->mapToGlobal(QPointF(start)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, releaseButton, {}, start);
}

void tst_layout::windowSpringsBackToItsSmallestSize()
{
    // Asking for 500 units of width still leaves a frame 1000 units wide, while the 3000-unit
    // height is accepted as asked.
    window()->resize(toPixels(500), toPixels(3000));
    compareAbout(window()->frameGeometry().width(), toPixels(1000));
    compareAbout(window()->height(), toPixels(3000));
    window()->resize(toPixels(3000), toPixels(200));
    // The same floor holds for height: 200 units asked gives a frame 1000 units high.
    compareAbout(window()->frameGeometry().height(), toPixels(1000));
}

void tst_layout::nothingIsLaidOutWhileMinimised()
{
    // Taken at the start size; a resize while minimised must not move the reading frame away from
    // it.
    const QRect before = window()->famReading->geometry();
    window()->showMinimized();
    window()->resize(toPixels(6000), toPixels(5000));
    QCOMPARE(window()->famReading->geometry(), before);
    window()->showNormal(); // restoring lays the window out again
    QVERIFY(window()->famReading->geometry() != before);
}

void tst_layout::partsStackAsDesigned()
{
    // Every vertical expectation in this test derives from the reading height, so changing
    // readingHeightUnits shifts them all.
    const double reading = readingHeightUnits();
    compareAbout(window()->famReading->height(), toPixels(reading));
    // The find box frame and the move frame share one top edge.
    compareAbout(window()->famTextToLookFor->y(), window()->famMove->y());
    compareAbout(window()->famQuery->x(), toPixels(6720));
    compareAbout(window()->famGoTo->x(), toPixels(7920));
    compareAbout(window()->txtMain->y(), toPixels(150));
    // The page, the bar and the note pane follow each other with no gap, each starting where the
    // one above ends.
    compareAbout(window()->cmdBar->y(), window()->txtMain->y() + window()->txtMain->height());
    compareAbout(window()->txtNote->y(), window()->cmdBar->y() + window()->cmdBar->height());
    compareAbout(window()->txtNote->height(), toPixels(700));
    // 75 units stay free below the note pane.
    compareAbout(window()->txtNote->y() + window()->txtNote->height(), toPixels(reading - 75));

    // Widening moves no bottom frame.
    const QPoint goTo = window()->famGoTo->pos();
    // Exact comparison: a wider window keeps the go-to frame at the same pixel position, not
    // merely within a pixel.
    window()->resize(toPixels(15000), window()->height());
    QCOMPARE(window()->famGoTo->pos(), goTo);
}

void tst_layout::noteWindowOffAndOnAgain()
{
    // Set before hiding the note pane, so showing it again at the end must use 900 units rather
    // than the starting height.
    state().DisplaySettings.NoteHeight = 900;
    window()->mnuView[2]->trigger();
    QVERIFY(!state().DisplaySettings.ViewNote);
    QVERIFY(!window()->mnuView[2]->isChecked());
    // With the note pane hidden, the page takes the reading height less 225 units, so a reading
    // height of 6805 leaves a page of 6580.
    compareAbout(window()->txtMain->height(), toPixels(readingHeightUnits() - 225));
    QVERIFY(!window()->txtNote->isVisible());
    QVERIFY(!window()->cmdBar->isVisible());

    // Out of sight is out of reach: Tab goes from the page to the find box, and what is typed
    // there stays out of the note.
    window()->activateWindow();
    // Tab and typed keys reach the focused widget only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(window()));
    window()->txtMain->setFocus();
    QTest::keyClick(window()->txtMain, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window()->txtFind);
    // The focus is checked to be the find box before this line, so the typed text goes there;
    // leaving the record then shows that record 1's note in the file is still "<null>".
    QTest::keyClicks(QApplication::focusWidget(), "zzz");
    window()->datMain.moveNext();
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("<null>"));

    // Still bound while out of sight.
    window()->datMain.findFirst("ID = 3");
    // Written while the note pane is hidden; moving to record 4 and back to 3 shows that the pane
    // still follows the current record.
    window()->datMain.writeNote(QStringLiteral("hidden but bound"));
    window()->datMain.findFirst("ID = 4");
    window()->datMain.findFirst("ID = 3");
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("hidden but bound"));

    window()->mnuView[2]->trigger();
    QVERIFY(window()->mnuView[2]->isChecked());
    QVERIFY(window()->txtNote->isVisible());
    QVERIFY(window()->cmdBar->isVisible());
    // The pane comes back placed in the window, not left at the left edge.
    QVERIFY(window()->txtNote->x() > 0);
    compareAbout(window()->txtNote->height(), toPixels(900));
}

void tst_layout::splitterDragMovesOnlyTheBarUntilReleased()
{
    QPushButton *bar = window()->cmdBar;
    const QRect page = window()->txtMain->geometry();
    const QPoint start(20, 5);
    // A move with no button held is a hover; over the bar it must already show the vertical resize
    // cursor.
    QMouseEvent hover(QEvent::MouseMove, QPointF(start), bar->mapToGlobal(QPointF(start)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &hover);
    QCOMPARE(bar->cursor().shape(), Qt::SizeVerCursor);

    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    const int up = toPixels(1000);
    QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), start.y() - up), bar->mapToGlobal(QPointF(start)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // While the button is still down, the page keeps the geometry it had before the press; only
    // the bar has moved.
    QCOMPARE(window()->txtMain->geometry(), page);
    const int releasedAt = bar->y();
    // NoteHeight is already updated during the drag: the reading height less the page's 150 units
    // and the bar's top, in units, within 16 units.
    const double noteHeight = readingHeightUnits() - 150 - toUnits(releasedAt);
    QVERIFY(std::abs(state().DisplaySettings.NoteHeight - noteHeight) <= 16);

    // Released at the point the move reached, unlike dragBar, which releases at the start.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(start.x(), start.y() - up));
    QCOMPARE(bar->cursor().shape(), Qt::ArrowCursor);
    // The layout places the bar, 120 units above where it was let go.
    compareAbout(bar->y(), releasedAt - toPixels(120));
    compareAbout(window()->txtNote->height(), toPixels(state().DisplaySettings.NoteHeight));
    // After the release the caret goes to the note pane, not back to the page.
    QCOMPARE(window()->focusWidget(), window()->txtNote);
}

void tst_layout::splitterReleaseKeepsTheLimits_data()
{
    QTest::addColumn<int>("byPixels");
    QTest::addColumn<bool>("upperLimit");
    // Both rows drag 4000 pixels, past the limits at this window size, so the release must clamp
    // the height.
    QTest::newRow("far up") << -4000 << true;
    QTest::newRow("far down") << 4000 << false;
}

void tst_layout::splitterReleaseKeepsTheLimits()
{
    QFETCH(int, byPixels);
    QFETCH(bool, upperLimit);
    dragBar(byPixels);
    // The top limit is the reading height less 500, rounded to the nearest unit, so 6805.4 gives
    // 6305; the bottom limit is a fixed 500.
    const int expected = upperLimit ? int(std::nearbyint(readingHeightUnits() - 500)) : 500;
    QVERIFY(std::abs(state().DisplaySettings.NoteHeight - expected) <= 1);

    // Any other button leaves the height as dragged but still puts the caret in the note.
    window()->txtMain->setFocus();
    // A drag of 300 pixels released with the right button; the page has the focus first, so the
    // check below shows that the release itself moved it to the note.
    dragBar(-toPixels(300), Qt::RightButton);
    QCOMPARE(window()->focusWidget(), window()->txtNote);
}

// Tab reaches the bar between the page and the note; Up and Down move it a line of the note
// pane, and no further than a drag may end.
void tst_layout::barMovesByKeysWithinTheDragLimits()
{
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    window()->txtMain->setFocus();
    QTest::keyClick(window()->txtMain, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window()->cmdBar);

    // One key press moves the bar by the line spacing of the note pane's font, in pixels.
    const int line = window()->txtNote->fontMetrics().lineSpacing();
    const int noteHeight = window()->txtNote->height();
    const int barTop = window()->cmdBar->y();
    QTest::keyClick(window()->cmdBar, Qt::Key_Up);
    compareAbout(window()->txtNote->height(), noteHeight + line);
    compareAbout(window()->cmdBar->y(), barTop - line);
    QCOMPARE(QApplication::focusWidget(), window()->cmdBar);
    QTest::keyClick(window()->cmdBar, Qt::Key_Down);
    compareAbout(window()->txtNote->height(), noteHeight);

    // After 200 presses of Down, the height rests at exactly 500, the same lower limit a drag
    // keeps.
    for (int i = 0; i < 200; ++i)
        QTest::keyClick(window()->cmdBar, Qt::Key_Down);
    QCOMPARE(state().DisplaySettings.NoteHeight, 500);
    // After 400 presses of Up, it rests at the drag's upper limit, within one unit.
    for (int i = 0; i < 400; ++i)
        QTest::keyClick(window()->cmdBar, Qt::Key_Up);
    QVERIFY(std::abs(state().DisplaySettings.NoteHeight - int(std::nearbyint(readingHeightUnits() - 500))) <= 1);
    // The page keeps its 150 units at the top and the note pane holds the rest but the bar.
    compareAbout(window()->txtMain->y(), toPixels(150));
    // Even at the upper limit, the page keeps a positive height.
    QVERIFY(window()->txtMain->height() > 0);
}

void tst_layout::aboutBox()
{
    window()->mnuHelp->trigger();
    auto *about = window()->findChild<frmAbout *>();
    // findChild finds the box only while it exists as a child of the main window.
    QVERIFY(about && about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("About..."));
    QCOMPARE(about->lblTitle->text(), QStringLiteral("Quillmere: Study Tool"));
    // The QPointer becomes null when the box is deleted, so QTRY_VERIFY, which keeps processing
    // events while it waits, shows that Escape deletes the box and does not only hide it.
    QPointer<frmAbout> closing(about);
    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(!closing);

    window()->mnuHelp->trigger();
    closing = window()->findChild<frmAbout *>();
    // Activating the box and then the main window takes the activation away from the box, and that
    // alone must delete it.
    QApplication::setActiveWindow(closing);
    QApplication::setActiveWindow(window());
    QTRY_VERIFY(!closing);
}

QUILL_TEST_MAIN(tst_layout)

#include "tst_layout.moc"
