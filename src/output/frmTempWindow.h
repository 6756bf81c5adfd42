#pragma once

#include <QDialog>
#include <array>

class QPlainTextEdit;
class QPushButton;

namespace quill {

struct DisplaySettingsRecord;

// A copy of the page on show, to select, copy and even change without touching the book.
class frmTempWindow final : public QDialog {
    Q_OBJECT

public:
    frmTempWindow(const DisplaySettingsRecord &display, const QString &pageText, QWidget *owner);
    Q_DISABLE_COPY_MOVE(frmTempWindow)

    QPlainTextEdit *txtTempWindow;
    std::array<QPushButton *, 3> cmdTemp; // Close, Copy, Select All

private:
    void ScreenSetup(const DisplaySettingsRecord &display, const QString &pageText);
    void cmdTempClick(int index);
};

} // namespace quill
