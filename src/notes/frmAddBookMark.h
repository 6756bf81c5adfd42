#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quill {

class frmMain;

// Marks the section at the top of the page with the reader's description.
class frmAddBookMark final : public QDialog {
    Q_OBJECT

public:
    explicit frmAddBookMark(frmMain &main);

    QLineEdit *txtAddBookMark;
    QPushButton *cmdOk;
    QPushButton *cmdCancel;

private:
    void okClick();

    frmMain &main;
};

} // namespace quill
