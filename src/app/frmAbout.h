#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quill {

// The About box; it closes as soon as another window of the program becomes active.
class frmAbout final : public QDialog {
    Q_OBJECT

public:
    explicit frmAbout(QWidget *owner);

    QLabel *lblTitle;
    QPushButton *cmdClose;
};

} // namespace quill
