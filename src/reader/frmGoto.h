#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QPushButton;

namespace quill {

class RecordStore;
struct ReadingFlags;

// "Go to page...": takes the reader to the first section of a printed page.
class frmGoto final : public QDialog {
    Q_OBJECT

public:
    frmGoto(RecordStore &store, ReadingFlags &flags, QWidget *owner);

    QComboBox *cmbPage;
    std::array<QPushButton *, 2> cmdGoto;

private:
    void cmdGotoClick(int index);

    RecordStore &store;
    ReadingFlags &flags;
};

} // namespace quill
