// The menus and their handlers.
#include "frmMain.h"

#include "Settings.h"
#include "frmAbout.h"
#include "feast/frmFeast.h"
#include "notes/Bookmarks.h"
#include "notes/NotePaneBinding.h"
#include "notes/NotesExport.h"
#include "notes/frmAddBookMark.h"
#include "notes/frmBookMark.h"
#include "notes/frmNoteSearch.h"
#include "notes/frmRestoreNotes.h"
#include "options/DisplayOptions.h"
#include "options/frmoptions.h"
#include "output/CopyText.h"
#include "output/PageOutput.h"
#include "output/PrintCommand.h"
#include "output/SaveText.h"
#include "output/frmTempWindow.h"
#include "platform/BusyPointer.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "reader/frmGoto.h"
#include "store/BookBackup.h"
#include "store/StoreError.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <algorithm>

namespace quill {

// Builds the six top-level menus in a fixed order and fills the member arrays slot by slot. Each
// handler receives a slot index, so moving an entry means updating the dispatch in the matching
// click handler too.
void frmMain::buildMenus()
{
    // Stores the menu in mnuMain[index] and gives both the menu and its menu-bar action the same
    // indexed object name.
    const auto addMenu = [this](int index, const QString &caption) {
        mnuMain[index] = menuBar()->addMenu(caption);
        mnuMain[index]->setObjectName(controlName("mnuMain", index));
        mnuMain[index]->menuAction()->setObjectName(controlName("mnuMain", index));
        return mnuMain[index];
    };
    // An empty caption makes a separator instead of an entry, so separators still take an array
    // slot and keep the later indices aligned. The default empty key sequence means no shortcut.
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
    // Slots 1 and 3 are separators, so only 0, 2 and 4 are connected.
    for (int i : {0, 2, 4})
        connect(mnuFile[i], &QAction::triggered, this, [this, i] { mnuFileClick(i); });
    // The three notes entries are inserted before the separator in slot 3, so they sit between
    // Export to Text File and Exit in the order Export, Import, Restore. They take no slots in
    // mnuFile.
    mnuExportNotes = new QAction(QStringLiteral("Export All &Notes..."), file);
    mnuExportNotes->setObjectName(QStringLiteral("mnuExportNotes"));
    file->insertAction(mnuFile[3], mnuExportNotes);
    connect(mnuExportNotes, &QAction::triggered, this, &frmMain::exportAllNotes);
    mnuImportNotes = new QAction(QStringLiteral("&Import Notes..."), file);
    mnuImportNotes->setObjectName(QStringLiteral("mnuImportNotes"));
    file->insertAction(mnuFile[3], mnuImportNotes);
    connect(mnuImportNotes, &QAction::triggered, this, &frmMain::mnuImportNotesClick);
    mnuRestoreNotes = new QAction(QStringLiteral("&Restore Notes..."), file);
    mnuRestoreNotes->setObjectName(QStringLiteral("mnuRestoreNotes"));
    file->insertAction(mnuFile[3], mnuRestoreNotes);
    connect(mnuRestoreNotes, &QAction::triggered, this, &frmMain::mnuRestoreNotesClick);

    mnuEdit[0] = entry(addMenu(1, QStringLiteral("&Edit")), controlName("mnuEdit", 0), QStringLiteral("&Copy"),
                       QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(mnuEdit[0], &QAction::triggered, this, &frmMain::mnuEditClick);

    QMenu *view = addMenu(2, QStringLiteral("&View"));
    mnuView[0] = entry(view, controlName("mnuView", 0), QStringLiteral("&This text in new window..."),
                       QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuView[1] = entry(view, controlName("mnuView", 1), QStringLiteral("&Headers Index..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    mnuView[2] = entry(view, controlName("mnuView", 2), QStringLiteral("&Note Window"));
    mnuView[2]->setCheckable(true);
    // Only the first three slots dispatch: slot 3 is a separator, and slots 4 and 5 are submenu
    // actions.
    for (int i : {0, 1, 2})
        connect(mnuView[i], &QAction::triggered, this, [this, i] { mnuViewClick(i); });
    mnuView[3] = entry(view, controlName("mnuView", 3), QString());
    QMenu *sections = view->addMenu(QStringLiteral("&Sections per page"));
    mnuView[4] = sections->menuAction();
    mnuView[4]->setObjectName(controlName("mnuView", 4));
    // Slot 0 is left null so that mnuPara[n] is the entry for n sections per page, from 1 to 10.
    mnuPara[0] = nullptr;
    for (int i = 1; i <= 10; ++i) {
        // Entries 1 to 9 take Shift+F1 to Shift+F9; for example, i = 3 gives Shift+F3. Entry 10
        // skips F10 and takes Shift+F11.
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
    // Slot 0 stays null and the separators at 2 and 5 are not connected, so mnuToolsClick only
    // receives 1, 3, 4 and 6.
    mnuTools[0] = nullptr;
    mnuTools[1] = entry(tools, controlName("mnuTools", 1), QStringLiteral("&Options..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuTools[2] = entry(tools, controlName("mnuTools", 2), QString());
    mnuTools[3] = entry(tools, controlName("mnuTools", 3), QStringLiteral("&Find Your Note..."),
                        QKeySequence(Qt::CTRL | Qt::Key_Y));
    mnuTools[4] = entry(tools, controlName("mnuTools", 4), QStringLiteral("&Goto Page..."), QKeySequence(Qt::Key_F5));
    mnuTools[5] = entry(tools, controlName("mnuTools", 5), QString());
    // F is Find Your Note's; the wizard takes W.
    mnuTools[6] = entry(tools, controlName("mnuTools", 6), QStringLiteral("Feast Preparation &Wizard..."));
    for (int i : {1, 3, 4, 6})
        connect(mnuTools[i], &QAction::triggered, this, [this, i] { mnuToolsClick(i); });

    QMenu *bookmarks = addMenu(4, QStringLiteral("&BookMark"));
    mnuBookMark[0] = entry(bookmarks, controlName("mnuBookMark", 0), QStringLiteral("&Add Bookmark"),
                           QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuBookMark[1] = entry(bookmarks, controlName("mnuBookMark", 1), QStringLiteral("&Edit/Remove BookMarks"));
    mnuBookMark[2] = entry(bookmarks, controlName("mnuBookMark", 2), QString());
    // Slots 3 to 11 are hidden placeholders that CreateMenu fills with saved bookmarks. Their "-"
    // caption makes them real entries rather than separators.
    for (int i = 3; i < 12; ++i) {
        mnuBookMark[i] = entry(bookmarks, controlName("mnuBookMark", i), QStringLiteral("-"));
        mnuBookMark[i]->setVisible(false);
    }
    // Every slot except the separator at 2 is connected, including the hidden placeholders, which
    // can only be clicked once CreateMenu shows them.
    for (int i = 0; i < 12; ++i) {
        if (i != 2)
            connect(mnuBookMark[i], &QAction::triggered, this, [this, i] { mnuBookMarkClick(i); });
    }

    mnuHelp = entry(addMenu(5, QStringLiteral("&Help")), QStringLiteral("mnuHelp"), QStringLiteral("&About..."));
    connect(mnuHelp, &QAction::triggered, this, [this] { showActive(new frmAbout(this)); });
}

// The index is the slot in mnuFile; the separators at 1 and 3 never arrive here.
void frmMain::mnuFileClick(int index)
{
    if (index == 0) {
        // When there is no current row, the page is empty, and the printed title and text are
        // built without a page.
        const QString page = datMain.hasCurrentRow() ? datMain.value(u"page").toString() : QString();
        printTexts(cdlPrint, printedPageTitle(page), {printedPageText(txtMain->toPlainText(), page)},
                   QStringLiteral("your page"));
    } else if (index == 2) {
        ExportText();
    } else if (index == 4) {
        close();
    }
}

void frmMain::ExportText()
{
    // The page text and the note pane's text go into one file under the window title. The book's
    // file name is also passed to saveTextFile.
    saveTextFile(cdlPrint, QStringLiteral("Save current page as text"),
                 exportedPageText(windowTitle(), txtMain->toPlainText(), txtNote->toPlainText()),
                 datMain.databaseName());
}

void frmMain::mnuEditClick()
{
    // When copySelectedText copies nothing, the reader is asked to highlight text instead.
    if (!copySelectedText(*txtMain))
        showMessage(QStringLiteral("Please highlight some text first"));
}

void frmMain::exportAllNotes()
{
    // The note being written in the pane belongs in the file too.
    notePane->commitPending();
    // The book is opened again by its file name, so a moved or deleted book file arrives as a
    // StoreError and is shown to the reader instead of leaving the handler. The file is written as
    // UTF-8 with a byte-order mark.
    try {
        saveTextFile(cdlPrint, QStringLiteral("Save all notes as text"),
                     notesExportText(*OpenBook::open(datMain.databaseName())), datMain.databaseName(),
                     TextEncoding::Utf8WithBom);
    } catch (const StoreError &error) {
        // The book file is no longer where it was opened.
        showMessage(error.message());
    }
}

void frmMain::mnuImportNotesClick()
{
    // The dialog settings are set on every call, because cdlPrint is shared with printing and
    // saving, which leave their own title and filter on it.
    cdlPrint.CancelError = false;
    cdlPrint.DialogTitle = QStringLiteral("Import notes");
    cdlPrint.Filter = QStringLiteral("Text File (*.txt)|*.txt|All Files (*)|*");
    cdlPrint.InitDir = QStringLiteral("c:\\");
    if (!cdlPrint.ShowOpen())
        return;
    const NotesImportReport report = takeInNotes(cdlPrint.FileName);
    // An incomplete import is reported with an exclamation icon rather than the information icon.
    showMessage(report.message, report.complete ? MessageIcon::Information : MessageIcon::Exclamation);
}

// Returns whether the import completed, together with the text to show. A StoreError from opening
// or importing becomes an incomplete report that carries the error's message.
NotesImportReport frmMain::takeInNotes(const QString &notesFile)
{
    // The note being written in the pane is in the book before the file's are merged with it.
    notePane->commitPending();
    NotesImported imported;
    try {
        // The busy pointer lives only inside the try block, so it is restored before any message
        // appears.
        BusyPointer busy;
        imported = importNotesFile(*OpenBook::open(datMain.databaseName()), notesFile, bookBackupFolder());
    } catch (const StoreError &error) {
        return {false, error.message()};
    }
    datMain.notesChangedElsewhere(); // the pane shows what the import wrote there
    QString report = importReport(imported, datMain.databaseName());
    // When a backup path exists but fewer changes were written than were due, the report gets an
    // extra line from notesKeptInMemory.
    if (!imported.written.backupPath.isEmpty() && imported.written.written < imported.written.toWrite)
        report += QStringLiteral("\r\n") + notesKeptInMemory();
    return {imported.complete(), report};
}

void frmMain::mnuRestoreNotesClick()
{
    // When the factory returns null, no window opens. This happens when the book cannot be opened
    // or has no backup copy, and in each case the reader is told why first.
    openOnce<frmRestoreNotes>([this]() -> frmRestoreNotes * {
        notePane->commitPending();
        std::vector<BackupCopyNotes> copies;
        try {
            BusyPointer busy; // each copy is read whole
            copies = backupCopiesOf(*OpenBook::open(datMain.databaseName()), bookBackupFolder());
        } catch (const StoreError &error) {
            showMessage(error.message());
            return nullptr;
        }
        if (copies.empty()) {
            showMessage(QStringLiteral("There is no backup copy of this book yet. Quillmere makes one in %1 each time "
                                       "it closes after a note was written.")
                            .arg(QDir::toNativeSeparators(bookBackupFolder())));
            return nullptr;
        }
        // Runs when the reader restores the chosen notes: the pane's pending note is committed
        // first, then the chosen notes are written, and datMain is told so the pane shows them.
        return new frmRestoreNotes(std::move(copies), [this](const std::vector<DifferingNote> &chosen) {
            notePane->commitPending();
            ChangesWritten written;
            {
                BusyPointer busy;
                written = restoreNotes(*OpenBook::open(datMain.databaseName()), chosen, bookBackupFolder());
            }
            datMain.notesChangedElsewhere();
            return written;
        }, this);
    });
}

// The index is the slot in mnuView: 0 opens a copy of the page, 1 the headers index, and 2 shows
// or hides the note pane.
void frmMain::mnuViewClick(int index)
{
    if (index == 0) {
        // Every opening shows the page now on show, in place of any copy still open.
        for (frmTempWindow *open : findChildren<frmTempWindow *>(Qt::FindDirectChildrenOnly)) {
            open->close();
            delete open;
        }
        showActive(new frmTempWindow(state.DisplaySettings, txtMain->toPlainText(), this));
    } else if (index == 1) {
        showHeaders();
    } else if (index == 2) {
        // The flag is flipped in the shared display settings and the check mark is set from it, so
        // the mark follows the setting. resizeHandling then lays the window out again.
        bool &viewNote = state.DisplaySettings.ViewNote;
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
    // count is always 1 to 10, so it fits in int16_t.
    state.DisplaySettings.ParagraphsPerPage = int16_t(count);
    mnuPara[count]->setChecked(true);
    ApplyDisplaySettings();
}

void frmMain::mnuFontClick(int index)
{
    for (QAction *size : mnuFont)
        size->setChecked(false);
    // The entry's index, from 0 for Small to 4, selects the stored size from FontSizeChoices.
    state.DisplaySettings.FontSize = FontSizeChoices[size_t(index)];
    mnuFont[index]->setChecked(true);
    ApplyDisplaySettings();
}

// The index is the slot in mnuTools: 1 opens the options, 3 the note search, 4 Goto Page, and 6
// the Feast wizard.
void frmMain::mnuToolsClick(int index)
{
    if (index == 1) {
        openOnce<frmoptions>([this] {
            return new frmoptions(state.DisplaySettings, [this] {
                ApplyDisplaySettings();
                // The options dialog can change ParagraphsPerPage without going through
                // mnuParaClick, so the section check marks are set again from the setting.
                for (int i = 1; i <= 10; ++i)
                    mnuPara[i]->setChecked(i == state.DisplaySettings.ParagraphsPerPage);
            }, this);
        });
    } else if (index == 3) {
        // The note search needs the note pane. mnuViewClick(2) toggles the pane, so it is called
        // only when the pane is hidden.
        if (!mnuView[2]->isChecked())
            mnuViewClick(2);
        openOnce<frmNoteSearch>([this] { return new frmNoteSearch(datMain, txtNote, this); });
    } else if (index == 4) {
        openOnce<frmGoto>([this] { return new frmGoto(datMain, state.flags, this); });
    } else if (index == 6) {
        try {
            openOnce<frmFeast>([this] {
                auto *wizard = new frmFeast(datMain.databaseName(), state.feast, cdlPrint, this);
                // A community name changed in the wizard is passed on to SaveCommunityName.
                connect(wizard, &frmFeast::communityNameChanged, this, &SaveCommunityName);
                return wizard;
            });
        } catch (const StoreError &error) {
            // The wizard's own binding opens the book again, which may have gone since.
            showMessage(error.message());
        }
    }
}

// Rewrites the bookmark slots from FirstBookmarkEntry onward from the saved bookmarks. A slot with
// an entry shows its description; a slot without one is emptied and hidden. Both bookmark dialogs'
// bookmarksChanged signals call this method, so the menu follows every edit.
void frmMain::CreateMenu()
{
    const auto entries = bookmarkEntries(state.bookmarks);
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
    // Slots 0 and 1 open the add and edit dialogs. Slots from FirstBookmarkEntry onward read
    // BookmarkID at their offset, so the first bookmark entry reads BookmarkID[0].
    if (index == 0) {
        openOnce<frmAddBookMark>([this] {
            auto *dialog = new frmAddBookMark(datMain, state.bookmarks, this);
            connect(dialog, &frmAddBookMark::bookmarksChanged, this, &frmMain::CreateMenu);
            return dialog;
        });
    } else if (index == 1) {
        openOnce<frmBookMark>([this] {
            auto *dialog = new frmBookMark(state.bookmarks, this);
            connect(dialog, &frmBookMark::bookmarksChanged, this, &frmMain::CreateMenu);
            dialog->fillRows();
            return dialog;
        });
    } else if (index >= FirstBookmarkEntry) {
        const QString &id = state.bookmarks.BookmarkID[size_t(index - FirstBookmarkEntry)];
        // An ID that bookmarkCriterion cannot turn into a criterion gets a message instead of a
        // search.
        if (const auto criterion = bookmarkCriterion(id))
            datMain.findFirst(*criterion);
        else
            showMessage(QStringLiteral("This bookmark does not name a section of the book."));
    }
}

bool frmMain::isMenuShortcut(const QKeySequence &keys) const
{
    // Every QAction under the menu bar is checked, submenu entries included, because findChildren
    // searches recursively. Disabled entries are not counted as a match.
    const auto actions = menuBar()->findChildren<QAction *>();
    return std::any_of(actions.begin(), actions.end(),
                       [&keys](const QAction *action) { return action->isEnabled() && action->shortcut() == keys; });
}

} // namespace quill
