#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quill {

class frmMain;

// "Search Notes": finds the sections whose note holds a text, and selects it in the note pane.
// It stays open beside the main window.
class frmNoteSearch final : public QDialog {
    Q_OBJECT

public:
    explicit frmNoteSearch(frmMain &main);

    std::array<QPushButton *, 4> cmdNoteSearch;
    QLabel *lblNoteSearch;
    QLineEdit *txtNoteSearch;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void cmdNoteSearchClick(int index);

    frmMain &main;
};

} // namespace quill
