#pragma once

#include "ProgramState.h"
#include "notes/NotesImport.h"
#include "platform/CommonDialog.h"
#include "platform/Controls.h"
#include "search/QueryView.h"
#include "store/RecordStore.h"

#include <QMainWindow>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace quill {

class NotePaneBinding;
class RecordNavigator;
class frmSplash;

// The main window: the page text, the note pane under it, and the frames for finding, moving,
// querying and going to a division along the bottom.
//
// One class in four files: frmMain.cpp opens the book, shows its pages and closes;
// frmMainLayout.cpp builds the controls and lays them out; frmMainFindAndMove.cpp holds the find,
// move and go-to handlers and the query's; frmMainMenus.cpp builds the menus and handles them.
class frmMain final : public QMainWindow, public QueryView {
    Q_OBJECT

public:
    // Takes the state that start-up read from the settings file.
    explicit frmMain(ProgramState state);
    ~frmMain() override;
    Q_DISABLE_COPY_MOVE(frmMain)

    // The window's load. Takes the splash window, which it closes when done, and the book file
    // named on the command line, if any, which replaces the search. False when the program
    // must end (no book found, the file found is not a book, or an old Access book that the
    // reader chose not to convert).
    bool load(std::unique_ptr<frmSplash> splash, const QString &bookFile = {});
    // Opens the whole table with its first section current; the first page follows.
    void openBook();

    bool LoadDataBase();
    void WriteTextToScreen();
    void AssignCaption(const std::optional<int> &FromPage, const QString &ToPage);
    void ApplyDisplaySettings();
    void MainFormResize();
    bool SearchCurrentTxtBox(const QString &locate);
    void showHeaders() override;
    void openQuery() override;
    void setFindText(const QString &text) override;
    void showPage() override;
    void returnToReading() override;
    void CreateMenu();
    void ExportText();
    // Merges a notes export into the book, as File, Import Notes does, and says what came of it;
    // shows nothing.
    NotesImportReport takeInNotes(const QString &notesFile);

    ProgramState state; // the settings, bookmark slots, tables and flags of the run
    RecordStore datMain;
    CommonDialog cdlPrint; // the print and save dialog, which the Feast wizard shares

    QGroupBox *famReading;
    QPlainTextEdit *txtMain;
    QPushButton *cmdBar;
    QPlainTextEdit *txtNote;
    // Above the note pane while notes cannot be saved in the book file, or while another program
    // keeps the book from being read whole.
    QLabel *lblNotesNotice;
    QGroupBox *famTextToLookFor;
    QLineEdit *txtFind;
    std::array<QRadioButton *, 2> optFind;
    std::array<QPushButton *, 4> cmdFind;
    QGroupBox *famMove;
    RecordNavigator *datMainNavigator;
    QScrollBar *hsbMain;
    QGroupBox *famQuery;
    std::array<QPushButton *, 2> cmdQuery;
    QGroupBox *famGoTo;
    QComboBox *cmbGoto;
    QPushButton *cmdGoTo;
    QPushButton *cmdLocate;

    std::array<QMenu *, 6> mnuMain;
    std::array<QAction *, 5> mnuFile;
    QAction *mnuExportNotes;
    QAction *mnuImportNotes;
    QAction *mnuRestoreNotes;
    std::array<QAction *, 1> mnuEdit;
    std::array<QAction *, 6> mnuView;
    std::array<QAction *, 7> mnuTools; // entry 0 is not used
    std::array<QAction *, 12> mnuBookMark;
    QAction *mnuHelp;
    std::array<QAction *, 11> mnuPara; // entries 1 to 10
    std::array<QAction *, 5> mnuFont;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // frmMain.cpp
    void readRestOfBook();
    void tellOfHiddenNotes();
    void datMainReposition(bool unmatchedFind);
    void announceMove();
    bool offerConversion(const QString &path);

    // frmMainLayout.cpp
    void buildControls();
    void resizeHandling();
    void placeReadingParts();
    void cmdBarMouseMove(QMouseEvent *event);
    void cmdBarMouseUp(QMouseEvent *event);
    void cmdBarKeyMove(int lines);
    void showNotesNotice(const QString &notice);
    void showBookNotice(const QString &notice);
    void showNotices();
    void keepNoteHeightInBounds();
    void hsbMainScroll(int value);

    // frmMainFindAndMove.cpp
    void cmdFindClick(int index);
    void selectOnPage(qsizetype start, qsizetype length);
    void txtFindKeyDown(QKeyEvent *event);
    void unQuery();
    void moveWithNavigator(int step);
    void hsbMainChange(int value);
    void cmbGotoClick();

    // frmMainMenus.cpp
    void buildMenus();
    void mnuFileClick(int index);
    void mnuEditClick();
    void exportAllNotes();
    void mnuImportNotesClick();
    void mnuRestoreNotesClick();
    void mnuViewClick(int index);
    void mnuParaClick(int count);
    void mnuFontClick(int index);
    void mnuToolsClick(int index);
    void mnuBookMarkClick(int index);
    bool isMenuShortcut(const QKeySequence &keys) const;

    template <typename Dialog> Dialog *openOnce(const std::function<Dialog *()> &create);

    NotePaneBinding *notePane; // owned by txtNote
    QTimer moveToAnnounce;     // the moves of one action are told as one, once it is done
    std::optional<int> announcedSection; // the section at the top of the page last told of
    QPointer<QWidget> readingControl;    // the control of this window the reader was last in, the menus aside
    std::unique_ptr<frmSplash> splash;
    QString givenBookFile;
    QString notesNotice, bookNotice; // what lblNotesNotice says, each while it holds

    // Places in layout units, as the layout last set them.
    double frameTopUnits = 0;
    QRectF readingUnits;
    QRectF mainUnits;
    QRectF noteUnits;
    QRectF noticeUnits;
    QRectF barUnits;
};

template <typename Dialog> Dialog *frmMain::openOnce(const std::function<Dialog *()> &create)
{
    // A dialog that is open already is only brought to the front.
    for (Dialog *open : findChildren<Dialog *>(Qt::FindDirectChildrenOnly)) {
        if (open->isVisible()) {
            showActive(open);
            return open;
        }
    }
    // A window that has nothing to show is not made.
    Dialog *dialog = create();
    if (dialog)
        showActive(dialog);
    return dialog;
}

} // namespace quill
