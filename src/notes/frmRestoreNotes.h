#pragma once

#include "NotesRestore.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace quill {

// "Restore Notes": the backup copies of the open book, newest first, each with the notes it
// holds and how many of them differ from the book now; for the copy chosen, each differing note,
// the book's and the copy's side by side, ticked to be taken from the copy (at first, those the
// book no longer has). OK writes the ticked ones into the book. It stays open beside the main
// window until OK has written them, or Cancel or Esc closes it.
class frmRestoreNotes final : public QDialog {
    Q_OBJECT

public:
    // Writes the chosen notes of a copy into the book and says what came of it.
    using Restore = std::function<ChangesWritten(const std::vector<DifferingNote> &chosen)>;
    // `copies` as backupCopiesOf gives them, at least one.
    frmRestoreNotes(std::vector<BackupCopyNotes> copies, Restore restore, QWidget *owner);
    Q_DISABLE_COPY_MOVE(frmRestoreNotes)

    QLabel *lblBackups;
    QTreeWidget *lstBackups;
    QLabel *lblNotes;
    QTreeWidget *lstNotes;
    QLabel *lblNow;
    QPlainTextEdit *txtNow;
    QLabel *lblCopy;
    QPlainTextEdit *txtCopy;
    QLabel *lblState;
    QPushButton *cmdTickAll;
    QPushButton *cmdUntickAll;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

private:
    void showCopy();
    void showNote();
    void showState();
    void tickAll(bool ticked);
    void okClick();
    const BackupCopyNotes *chosenCopy() const;

    std::vector<BackupCopyNotes> copies;
    Restore restore;
};

} // namespace quill
