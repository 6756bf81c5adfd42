#include "frmMain.h"

#include "Settings.h"
#include "frmAbout.h"
#include "frmSplash.h"
#include "feast/frmFeast.h"
#include "notes/Bookmarks.h"
#include "notes/NotePaneBinding.h"
#include "notes/NotesExport.h"
#include "notes/frmAddBookMark.h"
#include "notes/frmBookMark.h"
#include "notes/frmNoteSearch.h"
#include "options/DisplayLook.h"
#include "options/DisplayOptions.h"
#include "options/frmoptions.h"
#include "output/CopyText.h"
#include "output/PageOutput.h"
#include "output/PrintText.h"
#include "output/SaveText.h"
#include "output/frmTempWindow.h"
#include "platform/BusyPointer.h"
#include "platform/Controls.h"
#include "platform/FileExists.h"
#include "platform/MessageBox.h"
#include "platform/RecordNavigator.h"
#include "reader/Navigation.h"
#include "reader/PageText.h"
#include "reader/frmGoto.h"
#include "reader/frmHeaders.h"
#include "search/SearchText.h"
#include "search/frmQuery.h"
#include "store/AccessConversion.h"
#include "store/BookBackup.h"
#include "store/StoreError.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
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
constexpr double OffScreenLeft = -20000;
constexpr double SmallestNoteHeight = 500;
constexpr double MoveFrameLeft = 3570;
constexpr double ScrollBarTop = 735;
constexpr double LocateWidth = 1380;
constexpr double LocateHeight = 330;
constexpr int StartingNoteHeight = 700;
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

bool isModifierOnly(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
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

template <typename Dialog> Dialog *frmMain::openOnce(const std::function<Dialog *()> &create)
{
    // A dialog that is open already is only brought to the front.
    for (Dialog *open : findChildren<Dialog *>(Qt::FindDirectChildrenOnly)) {
        if (open->isVisible()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    Dialog *dialog = create();
    dialog->show();
    return dialog;
}

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillmere"));
    buildControls();
    buildMenus();
    notePane = new NotePaneBinding(txtNote, datMain);
    connect(&datMain, &RecordStore::repositioned, this, &frmMain::datMainReposition);
}

frmMain::~frmMain()
{
    // The binding watches the note pane's events; it goes before the pane starts to.
    delete notePane;
}

void frmMain::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    famReading = frame(client, "famReading", QString());
    txtMain = placedControl<QPlainTextEdit>(famReading, QStringLiteral("txtMain"), QStringLiteral("Page text"), 0, 0, 0, 0);
    txtMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdBar = placedButton(famReading, QStringLiteral("cmdBar"), QStringLiteral("Enter note here"), 0, 0, 0, BarHeight);
    cmdBar->setFocusPolicy(Qt::NoFocus);
    txtNote = placedControl<QPlainTextEdit>(famReading, QStringLiteral("txtNote"), QStringLiteral("Note"), 0, 0, 0, 0);
    txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtNote->setPlainText(boxText(QStringLiteral("Enter Your Note Here\r\n")));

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
    const QString findCaptions[] = {QStringLiteral("&Next"), QStringLiteral("&Previous"), QStringLiteral("&First"),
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
    cmdGoTo = placedButton(famGoTo, QStringLiteral("cmdGoTo"), QStringLiteral("&Headers"), 90, 645, 975, 330);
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

void frmMain::buildMenus()
{
    const auto addMenu = [this](int index, const QString &caption) {
        mnuMain[index] = menuBar()->addMenu(caption);
        mnuMain[index]->setObjectName(controlName("mnuMain", index));
        mnuMain[index]->menuAction()->setObjectName(controlName("mnuMain", index));
        return mnuMain[index];
    };
    const auto entry = [](QMenu *menu, const QString &name, const QString &caption, const QKeySequence &keys = {}) {
        QAction *action = caption.isEmpty() ? menu->addSeparator() : menu->addAction(caption);
        action->setObjectName(name);
        action->setShortcut(keys);
        return action;
    };

    menuBar()->setAccessibleName(QStringLiteral("Menu"));
    QMenu *file = addMenu(0, QStringLiteral("&File"));
    const QString fileCaptions[] = {QStringLiteral("&Print"), QString(), QStringLiteral("&Export to Text File"),
                                    QString(), QStringLiteral("E&xit")};
    const QKeySequence fileKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_P), {}, QKeySequence(Qt::CTRL | Qt::Key_T), {},
                                     QKeySequence(Qt::CTRL | Qt::Key_X)};
    for (int i = 0; i < 5; ++i)
        mnuFile[i] = entry(file, controlName("mnuFile", i), fileCaptions[i], fileKeys[i]);
    for (int i : {0, 2, 4})
        connect(mnuFile[i], &QAction::triggered, this, [this, i] { mnuFileClick(i); });
    mnuExportNotes = new QAction(QStringLiteral("Export All &Notes..."), file);
    mnuExportNotes->setObjectName(QStringLiteral("mnuExportNotes"));
    file->insertAction(mnuFile[3], mnuExportNotes);
    connect(mnuExportNotes, &QAction::triggered, this, &frmMain::exportAllNotes);

    mnuEdit[0] = entry(addMenu(1, QStringLiteral("&Edit")), controlName("mnuEdit", 0), QStringLiteral("&Copy"),
                       QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(mnuEdit[0], &QAction::triggered, this, &frmMain::mnuEditClick);

    QMenu *view = addMenu(2, QStringLiteral("&View"));
    mnuView[0] = entry(view, controlName("mnuView", 0), QStringLiteral("&This text in new window..."),
                       QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuView[1] = entry(view, controlName("mnuView", 1), QStringLiteral("&Headers Index..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuView[2] = entry(view, controlName("mnuView", 2), QStringLiteral("&Note Window"));
    mnuView[2]->setCheckable(true);
    for (int i : {0, 1, 2})
        connect(mnuView[i], &QAction::triggered, this, [this, i] { mnuViewClick(i); });
    mnuView[3] = entry(view, controlName("mnuView", 3), QString());
    QMenu *sections = view->addMenu(QStringLiteral("&Sections per page"));
    mnuView[4] = sections->menuAction();
    mnuView[4]->setObjectName(controlName("mnuView", 4));
    mnuPara[0] = nullptr;
    for (int i = 1; i <= 10; ++i) {
        const QKeySequence keys(Qt::SHIFT | (i == 10 ? Qt::Key_F11 : Qt::Key(Qt::Key_F1 + i - 1)));
        mnuPara[i] = entry(sections, controlName("mnuPara", i), QString::number(i), keys);
        mnuPara[i]->setCheckable(true);
        connect(mnuPara[i], &QAction::triggered, this, [this, i] { mnuParaClick(i); });
    }
    QMenu *fontSize = view->addMenu(QStringLiteral("&Font Size"));
    mnuView[5] = fontSize->menuAction();
    mnuView[5]->setObjectName(controlName("mnuView", 5));
    const QString fontCaptions[] = {QStringLiteral("&Small"), QStringLiteral("&Medium"), QStringLiteral("&Large"),
                                    QStringLiteral("&Extra Large"), QStringLiteral("&Really too large")};
    for (int i = 0; i < 5; ++i) {
        mnuFont[i] = entry(fontSize, controlName("mnuFont", i), fontCaptions[i]);
        mnuFont[i]->setCheckable(true);
        connect(mnuFont[i], &QAction::triggered, this, [this, i] { mnuFontClick(i); });
    }

    QMenu *tools = addMenu(3, QStringLiteral("&Tools"));
    mnuTools[0] = nullptr;
    mnuTools[1] = entry(tools, controlName("mnuTools", 1), QStringLiteral("&Options..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuTools[2] = entry(tools, controlName("mnuTools", 2), QString());
    mnuTools[3] = entry(tools, controlName("mnuTools", 3), QStringLiteral("&Find Your Note..."),
                        QKeySequence(Qt::CTRL | Qt::Key_Y));
    mnuTools[4] = entry(tools, controlName("mnuTools", 4), QStringLiteral("&Goto Page..."), QKeySequence(Qt::Key_F5));
    mnuTools[5] = entry(tools, controlName("mnuTools", 5), QString());
    mnuTools[6] = entry(tools, controlName("mnuTools", 6), QStringLiteral("&Feast Preparation Wizard..."));
    for (int i : {1, 3, 4, 6})
        connect(mnuTools[i], &QAction::triggered, this, [this, i] { mnuToolsClick(i); });

    QMenu *bookmarks = addMenu(4, QStringLiteral("&BookMark"));
    mnuBookMark[0] = entry(bookmarks, controlName("mnuBookMark", 0), QStringLiteral("&Add Bookmark"),
                           QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuBookMark[1] = entry(bookmarks, controlName("mnuBookMark", 1), QStringLiteral("&Edit/Remove BookMarks"));
    mnuBookMark[2] = entry(bookmarks, controlName("mnuBookMark", 2), QString());
    for (int i = 3; i < 12; ++i) {
        mnuBookMark[i] = entry(bookmarks, controlName("mnuBookMark", i), QStringLiteral("-"));
        mnuBookMark[i]->setVisible(false);
    }
    for (int i = 0; i < 12; ++i) {
        if (i != 2)
            connect(mnuBookMark[i], &QAction::triggered, this, [this, i] { mnuBookMarkClick(i); });
    }

    mnuHelp = entry(addMenu(5, QStringLiteral("&Help")), QStringLiteral("mnuHelp"), QStringLiteral("&About..."));
    connect(mnuHelp, &QAction::triggered, this, [this] { (new frmAbout(this))->show(); });
}

bool frmMain::load(std::unique_ptr<frmSplash> splashWindow, const QString &bookFile)
{
    splash = std::move(splashWindow);
    givenBookFile = bookFile;
    InitTables();
    if (!LoadDataBase())
        return false;

    cmbGoto->clear();
    cmbGoto->addItems(program.SectionTitles);
    {
        FlagScope ignoring(program.IgnoreSectionCombo);
        cmbGoto->setCurrentIndex(program.SectionTitles.isEmpty() ? -1 : 0);
    }

    DisplaySettingsRecord &display = program.DisplaySettings;
    display.NoteHeight = StartingNoteHeight;
    mnuView[2]->setChecked(display.ViewNote);
    CreateMenu();
    hsbMain->setMinimum(FirstPrintedPage);
    hsbMain->setMaximum(LastPrintedPage);
    for (int i = 1; i <= 10; ++i)
        mnuPara[i]->setChecked(i == display.ParagraphsPerPage);

    const QSizeF screen = screenSizeInUnits();
    placeWithFrame(this, QSize(toPixels(screen.width() * 0.98), toPixels(screen.height() * 0.95)));

    giveDisplayLook(txtMain, program.DisplaySettings);
    giveDisplayLook(txtNote, program.DisplaySettings);
    splash.reset();
    return true;
}

bool frmMain::LoadDataBase()
{
    const QStringList candidates = givenBookFile.isEmpty() ? readerBookCandidates() : QStringList{givenBookFile};
    for (const QString &candidate : candidates) {
        if (!FileExists(candidate))
            continue;
        if (isOldAccessFile(candidate) && !offerConversion(candidate))
            return false;
        datMain.setDatabaseName(candidate);
        try {
            BusyPointer busy; // another program may hold the file locked for a moment
            datMain.openDatabase();
        } catch (const StoreError &error) {
            splash.reset();
            showMessage(error.message(), MessageIcon::Stop);
            return false;
        }
        program.SectionTitles = datMain.sectionTitles();
        return true;
    }
    splash.reset();
    showMessage(bookNotFoundMessage(givenBookFile), MessageIcon::Stop);
    return false;
}

// Asks whether to convert a book made on the old platform in place. False when the program
// must end: the reader said No, or the conversion failed (the file is then as it was).
bool frmMain::offerConversion(const QString &path)
{
    splash.reset();
    const QFileInfo book(path);
    const QString question =
        QStringLiteral("The book file %1 is an Access database, the format of the old platform.\r\n\r\n"
                       "Convert it to Quillmere's format now? Your notes are kept, and the original file "
                       "stays beside it as %2.\r\n\r\nChoose No to end Quillmere without changing anything.")
            .arg(QDir::toNativeSeparators(book.absoluteFilePath()), QFileInfo(keptOriginalPath(path)).fileName());
    if (showMessage(question, MessageIcon::Question, MessageButtons::YesNo) != MessageAnswer::Yes)
        return false;
    std::optional<QString> problem;
    {
        BusyPointer busy;
        problem = convertAccessBook(path, path);
    }
    if (problem) {
        showMessage(*problem + QStringLiteral("\r\n\r\nThe book was not converted, and its file is as it was."),
                    MessageIcon::Stop);
        return false;
    }
    return true;
}

void frmMain::openBook()
{
    datMain.setRecordSource(QStringLiteral("tblMain"));
    datMain.refresh();
    // What a large book holds beyond its first page is read once that page has been painted.
    if (!datMain.wholeBookRead())
        txtMain->viewport()->installEventFilter(this);
}

// A book found damaged beyond its first page ends the program, as one found so at opening does.
void frmMain::readRestOfBook()
{
    if (datMain.wholeBookRead())
        return;
    try {
        const BusyPointer busy;
        datMain.readWholeBook();
    } catch (const StoreError &error) {
        showMessage(error.message(), MessageIcon::Stop);
        close();
    }
}

void frmMain::ApplyDisplaySettings()
{
    giveDisplayLook(txtMain, program.DisplaySettings);
    giveDisplayLook(txtNote, program.DisplaySettings);
    WriteTextToScreen();
}

void frmMain::datMainReposition(bool unmatchedFind)
{
    program.LastFindMatched = true;
    if (unmatchedFind) {
        if (program.QuietFind) {
            program.LastFindMatched = false;
            return;
        }
        showMessage(QStringLiteral("No more text found with your attributes."));
    }
    if (datMain.eof() && datMain.bof()) {
        // The whole table itself empty: nothing to bring back, and refreshing again would loop.
        if (datMain.recordSource().compare(QLatin1String("tblMain"), Qt::CaseInsensitive) == 0) {
            txtMain->clear();
            setWindowTitle(QStringLiteral("Quillmere"));
            return;
        }
        showMessage(QStringLiteral("There were no paragraphs with the text you chose. Try other text, or less text."));
        program.QueryActive = false;
        datMain.setRecordSource(QStringLiteral("tblMain"));
        datMain.refresh();
        return;
    }
    if (!program.Rendering)
        WriteTextToScreen();
}

void frmMain::WriteTextToScreen()
{
    if (program.Rendering)
        return;
    {
        BusyPointer busy;
        txtMain->clear();
        FlagScope rendering(program.Rendering);
        if (!datMain.hasCurrentRow())
            return;
        const ComposedPage page = composePage(datMain, program.DisplaySettings.ParagraphsPerPage);
        txtMain->setPlainText(boxText(limitPageText(page.text)));
        AssignCaption(page.fromPage, page.toPage);
    }
    const QString findText = txtFind->text();
    const qsizetype found = findTextOnPage(txtMain->toPlainText(), findText);
    if (found >= 0)
        selectOnPage(found, findText.size());
}

void frmMain::selectOnPage(qsizetype start, qsizetype length)
{
    txtMain->setFocus();
    QTextCursor selection = txtMain->textCursor();
    selection.setPosition(int(start));
    selection.setPosition(int(start + length), QTextCursor::KeepAnchor);
    txtMain->setTextCursor(selection);
}

void frmMain::cmdFindClick(int index)
{
    txtFind->setText(txtFind->text().trimmed());
    if (optFind[0]->isChecked())
        txtFind->setText(u' ' + txtFind->text() + u' ');
    if (txtFind->text().trimmed().isEmpty()) {
        showMessage(QStringLiteral("Please enter some text to first look for."));
        return;
    }
    if (const auto problem = patternProblem(txtFind->text())) {
        showMessage(QStringLiteral("The text \"%1\" %2.").arg(txtFind->text().trimmed(), *problem));
        return;
    }
    const Bookmark remembered = datMain.bookmark();
    txtMain->setFocus();
    const QString searchText = txtFind->text();
    const QString criterion = findCriterion(searchText);
    switch (index) {
    case 0:
        if (SearchCurrentTxtBox(searchText))
            return;
        datMain.findNext(criterion);
        break;
    case 1:
        datMain.findPrevious(criterion);
        break;
    case 2:
        datMain.findFirst(criterion);
        break;
    default:
        datMain.findLast(criterion);
        break;
    }
    if (datMain.noMatch()) {
        datMain.setBookmark(remembered);
        showMessage(QStringLiteral("There were no more paragraphs found containing your search text."));
        return;
    }
    const qsizetype found = txtMain->toPlainText().indexOf(searchText, 0, Qt::CaseInsensitive);
    if (found >= 0)
        selectOnPage(found, searchText.size());
}

bool frmMain::SearchCurrentTxtBox(const QString &locate)
{
    const auto found = nextOnPage(txtMain->toPlainText(), locate, txtMain->textCursor().selectionStart());
    if (!found)
        return false;
    selectOnPage(*found, locate.size());
    return true;
}

void frmMain::txtFindKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        cmdFindClick(0);
    // Holding Ctrl for Ctrl+C, or a menu's Alt key, is no typing: the page's selection stays
    // for the copy.
    if (isModifierOnly(event))
        return;
    QTextCursor caret = txtMain->textCursor();
    caret.setPosition(caret.selectionStart());
    txtMain->setTextCursor(caret);
}

void frmMain::openQuery()
{
    openOnce<frmQuery>([this] { return new frmQuery(*this); });
}

void frmMain::unQuery()
{
    program.QueryActive = false;
    datMain.setRecordSource(QStringLiteral("tblMain"));
    datMain.refresh();
}

void frmMain::AssignCaption(const std::optional<int> &FromPage, const QString &ToPage)
{
    const QVariant roman = datMain.value(u"roman");
    setWindowTitle(pageCaption(roman.isNull() ? std::nullopt : std::optional<QString>(roman.toString()), FromPage,
                               ToPage, program.QueryActive));
}

void frmMain::moveWithNavigator(int step)
{
    // The navigator never leaves the store off a real section.
    const int position = datMain.absolutePosition();
    if (step == -2)
        datMain.moveFirst();
    else if (step == 2)
        datMain.moveLast();
    else if (step == -1 && position > 0)
        datMain.movePrevious();
    else if (step == 1 && position >= 0 && position < datMain.recordCount() - 1)
        datMain.moveNext();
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

    const DisplaySettingsRecord &display = program.DisplaySettings;
    mainUnits.setRect(PageTextLeft, PageTextTop, readingUnits.width() - 100, 0);
    if (display.ViewNote) {
        mainUnits.setHeight(readingUnits.height() - 1.5 * PageTextTop - display.NoteHeight - BarHeight);
        noteUnits.setRect(mainUnits.left(), mainUnits.top() + mainUnits.height() + BarHeight, mainUnits.width(),
                          display.NoteHeight);
        barUnits.setRect(mainUnits.left(), noteUnits.top() - BarHeight, mainUnits.width(), BarHeight);
    } else {
        mainUnits.setHeight(readingUnits.height() - 1.5 * PageTextTop);
        noteUnits.setHeight(display.NoteHeight);
        noteUnits.moveLeft(OffScreenLeft);
        barUnits.moveLeft(OffScreenLeft);
    }
    placeReadingParts();
}

void frmMain::placeReadingParts()
{
    placeReadingPart(txtMain, mainUnits);
    placeReadingPart(txtNote, noteUnits);
    placeReadingPart(cmdBar, barUnits);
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
        QTimer::singleShot(0, this, &frmMain::readRestOfBook);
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
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::isMenuShortcut(const QKeySequence &keys) const
{
    const auto actions = menuBar()->findChildren<QAction *>();
    return std::any_of(actions.begin(), actions.end(),
                       [&keys](const QAction *action) { return action->isEnabled() && action->shortcut() == keys; });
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
    program.DisplaySettings.NoteHeight = int16_t(std::clamp<double>(height, std::numeric_limits<int16_t>::min(),
                                                                    std::numeric_limits<int16_t>::max()));
    cmdBar->setCursor(Qt::SizeVerCursor);
}

void frmMain::cmdBarMouseUp(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        int16_t &noteHeight = program.DisplaySettings.NoteHeight;
        const double largest = std::nearbyint(readingUnits.height() - SmallestNoteHeight);
        if (noteHeight < SmallestNoteHeight)
            noteHeight = int16_t(SmallestNoteHeight);
        if (noteHeight > largest)
            noteHeight = int16_t(largest);
        cmdBar->setCursor(Qt::ArrowCursor);
        resizeHandling();
    }
    txtNote->setFocus();
}

void frmMain::mnuFileClick(int index)
{
    if (index == 0) {
        cdlPrint.CancelError = true;
        try {
            cdlPrint.ShowPrinter();
            const QString page = datMain.hasCurrentRow() ? datMain.value(u"page").toString() : QString();
            PrintText(cdlPrint, printedPageText(txtMain->toPlainText(), page));
        } catch (const DialogCancelled &) {
        }
        cdlPrint.CancelError = false;
    } else if (index == 2) {
        ExportText();
    } else if (index == 4) {
        close();
    }
}

void frmMain::ExportText()
{
    saveTextFile(cdlPrint, QStringLiteral("Save current page as text"),
                 exportedPageText(windowTitle(), txtMain->toPlainText(), txtNote->toPlainText()));
}

void frmMain::mnuEditClick()
{
    if (!copySelectedText(*txtMain))
        showMessage(QStringLiteral("Please highlight some text first"));
}

void frmMain::exportAllNotes()
{
    // The note being written in the pane belongs in the file too.
    notePane->commitPending();
    saveTextFile(cdlPrint, QStringLiteral("Save all notes as text"),
                 notesExportText(*BookFile::open(datMain.databaseName())));
}

void frmMain::mnuViewClick(int index)
{
    if (index == 0) {
        // Every opening shows the page now on show, in place of any copy still open.
        for (frmTempWindow *open : findChildren<frmTempWindow *>(Qt::FindDirectChildrenOnly)) {
            open->close();
            delete open;
        }
        (new frmTempWindow(program.DisplaySettings, txtMain->toPlainText(), this))->show();
    } else if (index == 1) {
        showHeaders();
    } else if (index == 2) {
        bool &viewNote = program.DisplaySettings.ViewNote;
        viewNote = !viewNote;
        mnuView[2]->setChecked(viewNote);
        resizeHandling();
    }
}

// The check marks are the program's: whatever a click did to them, exactly the chosen entry
// keeps one.
void frmMain::mnuParaClick(int count)
{
    for (int i = 1; i <= 10; ++i)
        mnuPara[i]->setChecked(false);
    program.DisplaySettings.ParagraphsPerPage = int16_t(count);
    mnuPara[count]->setChecked(true);
    ApplyDisplaySettings();
}

void frmMain::mnuFontClick(int index)
{
    for (QAction *size : mnuFont)
        size->setChecked(false);
    program.DisplaySettings.FontSize = FontSizeChoices[size_t(index)];
    mnuFont[index]->setChecked(true);
    ApplyDisplaySettings();
}

void frmMain::mnuToolsClick(int index)
{
    if (index == 1) {
        openOnce<frmoptions>([this] {
            return new frmoptions(program.DisplaySettings, [this] {
                ApplyDisplaySettings();
                for (int i = 1; i <= 10; ++i)
                    mnuPara[i]->setChecked(i == program.DisplaySettings.ParagraphsPerPage);
            }, this);
        });
    } else if (index == 3) {
        if (!mnuView[2]->isChecked())
            mnuViewClick(2);
        openOnce<frmNoteSearch>([this] { return new frmNoteSearch(*this); });
    } else if (index == 4) {
        openOnce<frmGoto>([this] { return new frmGoto(datMain, this); });
    } else if (index == 6) {
        openOnce<frmFeast>([this] { return new frmFeast(datMain.databaseName(), program, cdlPrint, this); });
    }
}


void frmMain::CreateMenu()
{
    const auto entries = bookmarkEntries(program);
    for (int slot = 0; slot < BookmarkCount; ++slot) {
        QAction *entry = mnuBookMark[size_t(FirstBookmarkEntry + slot)];
        // An ampersand in a description is shown, not taken as a shortcut mark.
        entry->setText(entries[size_t(slot)] ? QString(*entries[size_t(slot)]).replace(u'&', QStringLiteral("&&"))
                                             : QString());
        entry->setVisible(entries[size_t(slot)].has_value());
    }
}

void frmMain::mnuBookMarkClick(int index)
{
    if (index == 0) {
        openOnce<frmAddBookMark>([this] { return new frmAddBookMark(*this); });
    } else if (index == 1) {
        openOnce<frmBookMark>([this] {
            auto *dialog = new frmBookMark(*this);
            dialog->fillRows();
            return dialog;
        });
    } else if (index >= FirstBookmarkEntry) {
        const QString &id = program.BookmarkID[size_t(index - FirstBookmarkEntry)];
        if (const auto criterion = bookmarkCriterion(id))
            datMain.findFirst(*criterion);
        else
            showMessage(QStringLiteral("This bookmark does not name a section of the book."));
    }
}

void frmMain::showHeaders()
{
    // Every opening lists the sections afresh, so one still open gives way to the new one.
    for (frmHeaders *open : findChildren<frmHeaders *>(Qt::FindDirectChildrenOnly))
        open->close();
    auto *headers = new frmHeaders(datMain, this);
    {
        BusyPointer busy;
        headers->SetupScreen();
    }
    headers->show();
}

void frmMain::hsbMainChange(int value)
{
    cmdLocate->hide();
    if (datMain.recordSource() != QLatin1String("tblMain")) {
        showMessage(QStringLiteral("Please press the UnQuery button to return all the paragraphs back before using this tool."));
        return;
    }
    goToPrintedPage(datMain, value, QStringLiteral(" "));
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

void frmMain::cmbGotoClick()
{
    if (program.IgnoreSectionCombo)
        return;
    if (program.QueryActive) {
        showMessage(QStringLiteral("You can't use this tool in a query. Press the UnQuery button if need be."),
                    MessageIcon::Exclamation);
        return;
    }
    datMain.findFirst(textCriterion(QStringLiteral("ROMAN"), cmbGoto->currentText().trimmed()));
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!notePane->finishForShutDown()) {
        event->ignore();
        return;
    }
    // Once the notes are in the book, a copy of it that holds them; a copy that cannot be made
    // is said and the closing goes on.
    if (datMain.notesWritten()) {
        BookBackup backup;
        {
            BusyPointer busy;
            backup = backUpBook(datMain.databaseName(), bookBackupFolder());
        }
        if (backup.problem) {
            showMessage(QStringLiteral("Quillmere could not make its backup copy of the book file, because %1.\r\n\r\n"
                                       "The book file %2 and the notes in it are as they were. A backup copy is "
                                       "made in %3 each time Quillmere closes after a note was written.")
                            .arg(*backup.problem,
                                 QDir::toNativeSeparators(QFileInfo(datMain.databaseName()).absoluteFilePath()),
                                 QDir::toNativeSeparators(bookBackupFolder())));
        }
    }
    if (const auto problem = SaveSettings()) {
        showMessage(QStringLiteral("Your settings and bookmarks could not be saved, because %1. Those made "
                                   "since Quillmere started are lost; it will start with the ones saved before.")
                        .arg(*problem),
                    MessageIcon::Exclamation);
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace quill
