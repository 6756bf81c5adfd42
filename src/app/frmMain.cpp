// Opening the book, showing its pages, and closing. The rest of the window is in the files that
// frmMain.h names.
#include "frmMain.h"

#include "ConversionProcess.h"
#include "Settings.h"
#include "frmSplash.h"
#include "notes/NotePaneBinding.h"
#include "options/DisplayLook.h"
#include "platform/BusyPointer.h"
#include "platform/FileExists.h"
#include "platform/MessageBox.h"
#include "platform/ScreenUnits.h"
#include "reader/Navigation.h"
#include "reader/PageText.h"
#include "store/AccessConversion.h"
#include "store/BookBackup.h"
#include "store/BookLocation.h"
#include "store/BoundedConversion.h"
#include "store/NoteText.h"
#include "store/StoreError.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstdio>

namespace quill {

namespace {

constexpr int StartingNoteHeight = 700;

// The program ends on a book that cannot be opened: said in a box, and in the terminal too for
// a reader who started it from one.
void refuseBook(const QString &reason)
{
    std::fputs(qPrintable(QString(reason).replace(QLatin1String("\r\n"), QLatin1String("\n")) + u'\n'), stderr);
    showMessage(reason, MessageIcon::Stop);
}

} // namespace

frmMain::frmMain(ProgramState loaded) : state(std::move(loaded))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillmere"));
    buildControls();
    buildMenus();
    notePane = new NotePaneBinding(txtNote, datMain);
    // Said in the window, not in a message box, so that no key typed meanwhile is lost.
    connect(notePane, &NotePaneBinding::notesNotSaved, this, &frmMain::showNotesNotice);
    connect(notePane, &NotePaneBinding::notesSavedAgain, this, [this] { showNotesNotice(QString()); });
    connect(&datMain, &RecordStore::repositioned, this, &frmMain::datMainReposition);
}

frmMain::~frmMain()
{
    // The binding watches the note pane's events; it goes before the pane starts to.
    delete notePane;
}

bool frmMain::load(std::unique_ptr<frmSplash> splashWindow, const QString &bookFile)
{
    splash = std::move(splashWindow);
    givenBookFile = bookFile;
    InitTables(state);
    if (!LoadDataBase())
        return false;

    cmbGoto->clear();
    cmbGoto->addItems(state.SectionTitles);
    {
        FlagScope ignoring(state.flags.IgnoreSectionCombo);
        cmbGoto->setCurrentIndex(state.SectionTitles.isEmpty() ? -1 : 0);
    }

    DisplaySettingsRecord &display = state.DisplaySettings;
    display.NoteHeight = StartingNoteHeight;
    mnuView[2]->setChecked(display.ViewNote);
    CreateMenu();
    hsbMain->setMinimum(FirstPrintedPage);
    hsbMain->setMaximum(LastPrintedPage);
    for (int i = 1; i <= 10; ++i)
        mnuPara[i]->setChecked(i == display.ParagraphsPerPage);

    const QSizeF screen = screenSizeInUnits();
    placeWithFrame(this, QSize(toPixels(screen.width() * 0.98), toPixels(screen.height() * 0.95)));

    giveDisplayLook(txtMain, state.DisplaySettings);
    giveDisplayLook(txtNote, state.DisplaySettings);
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
            refuseBook(error.message());
            return false;
        }
        state.SectionTitles = datMain.sectionTitles();
        return true;
    }
    splash.reset();
    refuseBook(bookNotFoundMessage(givenBookFile));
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
        problem = convertInChildProcess(path, path, bookBuilderPath(), conversionLimits(book.size()).time);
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
    // What can wait is done once the first page has been painted: the rest of the book is read,
    // and the windows' icon looked up in the icon themes, a search of some milliseconds.
    txtMain->viewport()->installEventFilter(this);
}

// Read on a thread of its own, so that the reader can go on meanwhile; a file that changed since
// it was opened is shown again by the record store. The window stays whatever comes of it: a
// book found damaged beyond its first sections, or kept locked by another program, is read as
// far as it can be, and the reader told why.
void frmMain::readRestOfBook()
{
    datMain.readRestInBackground([window = QPointer<frmMain>(this)](const RestRead &outcome) {
        if (!window)
            return;
        window->showBookNotice(
            outcome.busy ? QStringLiteral("Another program is writing to the book file %1, so Quillmere cannot read "
                                          "all of the book yet. It goes on with the sections it has read, and reads "
                                          "the rest as soon as that program lets it.")
                               .arg(QDir::toNativeSeparators(window->datMain.databaseName()))
                         : QString());
        if (outcome.problem && !outcome.busy) {
            showMessage(*outcome.problem + QStringLiteral("\r\n\r\nQuillmere goes on with the %1 sections it could "
                                                          "read; your notes on them are saved as before.")
                                               .arg(window->datMain.recordCount()),
                        MessageIcon::Exclamation);
        }
    });
}

// A book found further down the search that holds notes this one lacks is said once, so that
// a book made or copied into an earlier place never seems to have lost the reader's notes.
void frmMain::tellOfHiddenNotes()
{
    if (!givenBookFile.isEmpty())
        return;
    QStringList told;
    QString message;
    for (const HiddenNotes &hidden : notesHiddenBehind(datMain.databaseName(), readerBookCandidates())) {
        const QString book = shownPath(hidden.book);
        told << book + u' ' + QString::number(hidden.count);
        message += QStringLiteral("%1 holds %2 that this book does not; Quillmere no longer opens it by itself. "
                                  "To read them, start it with: quillmere %1\r\n\r\n")
                       .arg(book, noteCount(hidden.count));
    }
    if (told.join(QLatin1String("; ")) == hiddenNotesTold())
        return;
    SaveHiddenNotesTold(told.join(QLatin1String("; ")));
    if (!message.isEmpty()) {
        const QString opened = shownPath(datMain.databaseName());
        showMessage(QStringLiteral("Quillmere opened %1, the first book it finds.\r\n\r\n").arg(opened) + message.chopped(4));
    }
}

void frmMain::ApplyDisplaySettings()
{
    giveDisplayLook(txtMain, state.DisplaySettings);
    giveDisplayLook(txtNote, state.DisplaySettings);
    WriteTextToScreen();
}

void frmMain::datMainReposition(bool unmatchedFind)
{
    state.flags.LastFindMatched = true;
    if (unmatchedFind) {
        if (state.flags.QuietFind) {
            state.flags.LastFindMatched = false;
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
        state.flags.QueryActive = false;
        datMain.setRecordSource(QStringLiteral("tblMain"));
        datMain.refresh();
        return;
    }
    if (!state.flags.Rendering)
        WriteTextToScreen();
}

void frmMain::WriteTextToScreen()
{
    if (state.flags.Rendering)
        return;
    {
        BusyPointer busy;
        txtMain->clear();
        FlagScope rendering(state.flags.Rendering);
        if (!datMain.hasCurrentRow())
            return;
        const ComposedPage page = composePage(datMain, state.DisplaySettings.ParagraphsPerPage);
        txtMain->setPlainText(boxText(page.text));
        AssignCaption(page.fromPage, page.toPage);
    }
    const QString findText = txtFind->text();
    const qsizetype found = findTextOnPage(txtMain->toPlainText(), findText);
    if (found >= 0)
        selectOnPage(found, findText.size());
}

void frmMain::AssignCaption(const std::optional<int> &FromPage, const QString &ToPage)
{
    const QVariant roman = datMain.value(u"roman");
    setWindowTitle(pageCaption(roman.isNull() ? std::nullopt : std::optional<QString>(roman.toString()), FromPage,
                               ToPage, state.flags.QueryActive));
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
    if (const auto problem = SaveSettings(state)) {
        showMessage(QStringLiteral("Your settings and bookmarks could not be saved, because %1. Those made "
                                   "since Quillmere started are lost; it will start with the ones saved before.")
                        .arg(*problem),
                    MessageIcon::Exclamation);
    }
    event->accept();
    QCoreApplication::quit();
}

} // namespace quill
