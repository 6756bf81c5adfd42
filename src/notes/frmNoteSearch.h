#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quill {

class RecordStore;

// "Search Notes": finds the sections whose note holds a text, and selects it in the note pane.
// It stays open beside the main window.
class frmNoteSearch final : public QDialog {
    Q_OBJECT

public:
    // Finds in `store`, and selects the text found in `notePane`, which shows the current
    // section's note.
    frmNoteSearch(RecordStore &store, QPlainTextEdit *notePane, QWidget *owner);

    std::array<QPushButton *, 4> cmdNoteSearch;
    QLabel *lblNoteSearch;
    QLineEdit *txtNoteSearch;

private:
    void cmdNoteSearchClick(int index);

    RecordStore &store;
    QPlainTextEdit *notePane;
};

} // namespace quill
