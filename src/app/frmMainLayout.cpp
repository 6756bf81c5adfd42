// Building the controls and laying them out: the frames along the bottom, the page and the note
// pane with the bar between them that the reader drags, and the page label of a scroll-bar drag.
#include "frmMain.h"

#include "platform/Controls.h"
#include "platform/RecordNavigator.h"
#include "reader/Navigation.h"
#include "reader/PageText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace quill {

namespace {

// Designed sizes, in layout units.
constexpr double MinimumWindowSize = 1000;
constexpr double BottomFrameHeight = 1095;
constexpr double PageTextTop = 150;
constexpr double PageTextLeft = 50;
constexpr double BarHeight = 195;
constexpr int NoticeMargin = 4; // pixels around the text of the notes notice
constexpr double SmallestNoteHeight = 500;
constexpr double MoveFrameLeft = 3570;
constexpr double ScrollBarTop = 735;
constexpr double LocateWidth = 1380;
constexpr double LocateHeight = 330;
constexpr int LargePageStep = 5;
// The bottom frames were designed around a narrow 8-point dialog font; Liberation Sans has
// Arial's widths.
constexpr int FrameFontPoints = 8;
const char *const FrameFontFamily = "Liberation Sans";

QGroupBox *frame(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    QFont small = box->font();
    small.setFamily(QLatin1String(FrameFontFamily));
    small.setPointSize(FrameFontPoints);
    box->setFont(small);
    box->setAccessibleName(caption.isEmpty() ? QStringLiteral("Reading") : caption);
    return box;
}

// Sets a geometry in layout units, keeping the old size where the new one would be negative,
// as a window system refuses such a size.
void placeReadingPart(QWidget *widget, const QRectF &units)
{
    const QRect pixels = unitRect(units.left(), units.top(), units.width(), units.height());
    widget->setGeometry(pixels.left(), pixels.top(), units.width() < 0 ? widget->width() : pixels.width(),
                        units.height() < 0 ? widget->height() : pixels.height());
}

} // namespace

void frmMain::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    famReading = frame(client, "famReading", QString());
    txtMain = placedControl<QPlainTextEdit>(famReading, QStringLiteral("txtMain"), QStringLiteral("Page text"), 0, 0, 0, 0);
    txtMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdBar = placedButton(famReading, QStringLiteral("cmdBar"), QStringLiteral("Enter note here"), 0, 0, 0, BarHeight);
    // The bar is moved from the keyboard too: Tab reaches it between the page and the note pane,
    // and Up and Down move it a line. A click leaves the focus in the note pane, as a drag does.
    cmdBar->setFocusPolicy(Qt::TabFocus);
    txtNote = placedControl<QPlainTextEdit>(famReading, QStringLiteral("txtNote"), QStringLiteral("Note"), 0, 0, 0, 0);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNote->setPlainText(boxText(QStringLiteral("Enter Your Note Here\r\n")));
    lblNotesNotice = placedControl<QLabel>(famReading, QStringLiteral("lblNotesNotice"),
                                           QStringLiteral("Notes not saved"), 0, 0, 0, 0);
    lblNotesNotice->setWordWrap(true);
    lblNotesNotice->setMargin(NoticeMargin);
    lblNotesNotice->setAutoFillBackground(true);
    lblNotesNotice->setForegroundRole(QPalette::ToolTipText);
    lblNotesNotice->setBackgroundRole(QPalette::ToolTipBase);
    lblNotesNotice->hide();

    famTextToLookFor = frame(client, "famTextToLookFor", QStringLiteral("Text to look for"));
    txtFind = placedControl<QLineEdit>(famTextToLookFor, QStringLiteral("txtFind"), QStringLiteral("Text to look for"),
                                 120, 240, 2175, 285);
    const QString findOptions[] = {QStringLiteral("Whole Word"), QStringLiteral("Any Part")};
    for (int i = 0; i < 2; ++i) {
        optFind[i] = placedControl<QRadioButton>(famTextToLookFor, controlName("optFind", i), findOptions[i], 2280,
                                           i == 0 ? 160 : 360, 1200, 195);
        optFind[i]->setText(findOptions[i]);
    }
    optFind[1]->setChecked(true);
    // Alt+F is the File menu's; First takes Alt+I.
    const QString findCaptions[] = {QStringLiteral("&Next"), QStringLiteral("&Previous"), QStringLiteral("F&irst"),
                                    QStringLiteral("&Last")};
    const double findLefts[] = {960, 120, 1800, 2640};
    for (int i = 0; i < 4; ++i) {
        cmdFind[i] = placedButton(famTextToLookFor, controlName("cmdFind", i), findCaptions[i], findLefts[i], 600, 800, 375);
        connect(cmdFind[i], &QPushButton::clicked, this, [this, i] { cmdFindClick(i); });
    }
    txtFind->installEventFilter(this);
    txtMain->installEventFilter(this);
    txtNote->installEventFilter(this);

    famMove = frame(client, "famMove", QStringLiteral("Moving between pages"));
    datMainNavigator = new RecordNavigator(QStringLiteral("Click to move around"), famMove);
    datMainNavigator->setObjectName(QStringLiteral("datMain"));
    placeInUnits(datMainNavigator, 120, 250, 2790, 300);
    connect(datMainNavigator, &RecordNavigator::firstClicked, this, [this] { moveWithNavigator(-2); });
    connect(datMainNavigator, &RecordNavigator::previousClicked, this, [this] { moveWithNavigator(-1); });
    connect(datMainNavigator, &RecordNavigator::nextClicked, this, [this] { moveWithNavigator(1); });
    connect(datMainNavigator, &RecordNavigator::lastClicked, this, [this] { moveWithNavigator(2); });
    hsbMain = placedControl<QScrollBar>(famMove, QStringLiteral("hsbMain"), QStringLiteral("Printed page"), 120, 735, 2790, 255);
    hsbMain->setOrientation(Qt::Horizontal);
    // The printed pages are set again at load; setting them now keeps the start value 1 from
    // counting as a move by the reader.
    hsbMain->setRange(FirstPrintedPage, LastPrintedPage);
    hsbMain->setSingleStep(1);
    hsbMain->setPageStep(LargePageStep);
    // A drag reports its value as it goes (Scroll) and changes the page only when released.
    hsbMain->setTracking(false);
    connect(hsbMain, &QScrollBar::valueChanged, this, &frmMain::hsbMainChange);
    connect(hsbMain, &QScrollBar::sliderMoved, this, &frmMain::hsbMainScroll);
    // The reader may move by page from the keyboard too: arrows and Page Up/Down.
    hsbMain->setFocusPolicy(Qt::StrongFocus);
    hsbMain->installEventFilter(this);

    famQuery = frame(client, "famQuery", QStringLiteral("Query"));
    cmdQuery[0] = placedButton(famQuery, controlName("cmdQuery", 0), QStringLiteral("&Query"), 130, 255, 855, 330);
    cmdQuery[1] = placedButton(famQuery, controlName("cmdQuery", 1), QStringLiteral("&UnQuery"), 135, 660, 855, 330);
    connect(cmdQuery[0], &QPushButton::clicked, this, &frmMain::openQuery);
    connect(cmdQuery[1], &QPushButton::clicked, this, &frmMain::unQuery);

    famGoTo = frame(client, "famGoTo", QStringLiteral("To Section..."));
    cmbGoto = placedControl<QComboBox>(famGoTo, QStringLiteral("cmbGoto"), QStringLiteral("Division"), 105, 255, 2190, 315);
    connect(cmbGoto, &QComboBox::activated, this, &frmMain::cmbGotoClick);
    // Alt+H is the Help menu's; Headers takes Alt+D, its Ctrl+H being the View menu's.
    cmdGoTo = placedButton(famGoTo, QStringLiteral("cmdGoTo"), QStringLiteral("Hea&ders"), 90, 645, 975, 330);
    connect(cmdGoTo, &QPushButton::clicked, this, &frmMain::showHeaders);

    cmdLocate = placedButton(client, QStringLiteral("cmdLocate"), QStringLiteral("LOCATE"), 0, 0, LocateWidth, LocateHeight);
    cmdLocate->setFocusPolicy(Qt::NoFocus);
    cmdLocate->setAttribute(Qt::WA_TransparentForMouseEvents);
    cmdLocate->hide();
    // A drag let go where it began changes nothing, but its page label must still go.
    connect(hsbMain, &QScrollBar::sliderReleased, cmdLocate, &QWidget::hide);

    cmdBar->setMouseTracking(true);
    cmdBar->installEventFilter(this);

    // Tab leaves the text boxes for the controls below, and goes through the find buttons from
    // left to right as they stand.
    txtMain->setTabChangesFocus(true);
    txtNote->setTabChangesFocus(true);
    QWidget *const findRow[] = {optFind[1], cmdFind[1], cmdFind[0], cmdFind[2], cmdFind[3]};
    for (size_t i = 1; i < std::size(findRow); ++i)
        setTabOrder(findRow[i - 1], findRow[i]);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    resizeHandling();
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // A window restored at the size it had is not resized, but was not laid out while minimised.
    if (event->type() == QEvent::WindowStateChange
        && (static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized))
        resizeHandling();
}

void frmMain::resizeHandling()
{
    if (isMinimized())
        return;
    const QSize outer = frameGeometry().size();
    const int smallest = toPixels(MinimumWindowSize);
    if (outer.width() < smallest || outer.height() < smallest)
        resize(width() + std::max(0, smallest - outer.width()), height() + std::max(0, smallest - outer.height()));
    MainFormResize();
}

void frmMain::MainFormResize()
{
    if (isMinimized())
        return;
    const double clientWidth = toUnits(centralWidget()->width());
    const double clientHeight = toUnits(centralWidget()->height());
    frameTopUnits = clientHeight - BottomFrameHeight - 50;

    placeInUnits(famTextToLookFor, 0, frameTopUnits, 3510, BottomFrameHeight);
    placeInUnits(famMove, MoveFrameLeft, frameTopUnits, 3045, BottomFrameHeight);
    readingUnits = QRectF(0, 0, clientWidth, clientHeight - BottomFrameHeight - 100);
    placeReadingPart(famReading, readingUnits);
    placeInUnits(famQuery, 6720, frameTopUnits, 1110, BottomFrameHeight);
    placeInUnits(famGoTo, 7920, frameTopUnits, 2415, BottomFrameHeight);

    const DisplaySettingsRecord &display = state.DisplaySettings;
    mainUnits.setRect(PageTextLeft, PageTextTop, readingUnits.width() - 100, 0);
    mainUnits.setHeight(readingUnits.height() - 1.5 * PageTextTop - display.NoteHeight - BarHeight);
    noteUnits.setRect(mainUnits.left(), mainUnits.top() + mainUnits.height() + BarHeight, mainUnits.width(),
                      display.NoteHeight);
    barUnits.setRect(mainUnits.left(), noteUnits.top() - BarHeight, mainUnits.width(), BarHeight);
    // Without the note pane the page takes its place. The pane and its bar are hidden, so that
    // no key reaches them unseen; the pane stays bound to the section's note all the same.
    if (!display.ViewNote)
        mainUnits.setHeight(readingUnits.height() - 1.5 * PageTextTop);
    txtNote->setVisible(display.ViewNote);
    cmdBar->setVisible(display.ViewNote);
    // The notice that notes are not saved takes the foot of the page text, above the bar.
    const double noticeHeight =
        lblNotesNotice->isHidden() ? 0 : toUnits(lblNotesNotice->heightForWidth(toPixels(mainUnits.width())));
    mainUnits.setHeight(mainUnits.height() - noticeHeight);
    noticeUnits.setRect(mainUnits.left(), mainUnits.top() + mainUnits.height(), mainUnits.width(), noticeHeight);
    placeReadingParts();
}

void frmMain::showNotesNotice(const QString &notice)
{
    notesNotice = notice;
    showNotices();
}

void frmMain::showBookNotice(const QString &notice)
{
    bookNotice = notice;
    showNotices();
}

void frmMain::showNotices()
{
    QStringList notices;
    for (const QString &notice : {bookNotice, notesNotice}) {
        if (!notice.isEmpty())
            notices << notice;
    }
    const QString text = notices.join(QStringLiteral("\n\n"));
    lblNotesNotice->setText(text);
    lblNotesNotice->setAccessibleDescription(text);
    lblNotesNotice->setVisible(!text.isEmpty());
    MainFormResize();
}

void frmMain::placeReadingParts()
{
    placeReadingPart(txtMain, mainUnits);
    placeReadingPart(txtNote, noteUnits);
    placeReadingPart(cmdBar, barUnits);
    placeReadingPart(lblNotesNotice, noticeUnits);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The menu shortcuts hold in the text boxes too: Ctrl+X ends the program from the note
    // pane, Ctrl+C copies the page's selection, Ctrl+A adds a bookmark.
    if (event->type() == QEvent::ShortcutOverride && (watched == txtMain || watched == txtNote || watched == txtFind)
        && isMenuShortcut(QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()))) {
        event->ignore();
        return true;
    }
    if (watched == txtMain->viewport() && event->type() == QEvent::Paint) {
        txtMain->viewport()->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmere.Quillmere")));
            readRestOfBook();
            tellOfHiddenNotes();
        });
    }
    if (watched == hsbMain && event->type() == QEvent::KeyPress) {
        // Page Down goes on and Page Up back, as a scroll bar has them; Left and Right follow
        // the bar's direction, which a scroll bar has the other way round.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            hsbMain->triggerAction(key == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
            return true;
        }
    }
    if (watched == txtFind && event->type() == QEvent::KeyPress)
        txtFindKeyDown(static_cast<QKeyEvent *>(event));
    else if (watched == cmdBar && event->type() == QEvent::MouseMove)
        cmdBarMouseMove(static_cast<QMouseEvent *>(event));
    else if (watched == cmdBar && event->type() == QEvent::MouseButtonRelease)
        cmdBarMouseUp(static_cast<QMouseEvent *>(event));
    else if (watched == cmdBar && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            cmdBarKeyMove(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::cmdBarMouseMove(QMouseEvent *event)
{
    cmdBar->setCursor(Qt::SizeVerCursor);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Only the bar moves while it is dragged; the text boxes follow on release.
    txtMain->lower();
    txtNote->lower();
    cmdBar->raise();
    barUnits.moveTop(barUnits.top() + toUnits(int(event->position().y())));
    placeReadingPart(cmdBar, barUnits);
    const double height = std::nearbyint(readingUnits.height() - mainUnits.top() - barUnits.top());
    state.DisplaySettings.NoteHeight = int16_t(std::clamp<double>(height, std::numeric_limits<int16_t>::min(),
                                                                  std::numeric_limits<int16_t>::max()));
    cmdBar->setCursor(Qt::SizeVerCursor);
}

void frmMain::cmdBarMouseUp(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        keepNoteHeightInBounds();
        cmdBar->setCursor(Qt::ArrowCursor);
        resizeHandling();
    }
    txtNote->setFocus();
}

void frmMain::keepNoteHeightInBounds()
{
    int16_t &noteHeight = state.DisplaySettings.NoteHeight;
    const double largest = std::nearbyint(readingUnits.height() - SmallestNoteHeight);
    if (noteHeight < SmallestNoteHeight)
        noteHeight = int16_t(SmallestNoteHeight);
    if (noteHeight > largest)
        noteHeight = int16_t(largest);
}

void frmMain::cmdBarKeyMove(int lines)
{
    // A step of one line of the note pane, up (-1) or down (1), kept within the same bounds as a
    // drag that ends there.
    const double line = toUnits(txtNote->fontMetrics().lineSpacing());
    int16_t &noteHeight = state.DisplaySettings.NoteHeight;
    noteHeight = int16_t(std::clamp<double>(std::nearbyint(noteHeight - lines * line),
                                            std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    keepNoteHeightInBounds();
    resizeHandling();
}

void frmMain::hsbMainScroll(int value)
{
    cmdLocate->show();
    cmdLocate->raise();
    const double left = LocateWidth * (1.15 * value / hsbMain->maximum()) + MoveFrameLeft;
    const double top = frameTopUnits + ScrollBarTop - LocateHeight + 20;
    placeInUnits(cmdLocate, left, top, LocateWidth, LocateHeight);
    cmdLocate->setText(QStringLiteral("Page  ") + QString::number(value));
}

} // namespace quill
