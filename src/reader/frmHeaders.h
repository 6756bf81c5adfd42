#pragma once

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;

namespace quill {

class RecordStore;
struct ReadingFlags;

// The headers index: one line for each section from the page on show to the end of the book,
// or for each result of the query on show, leading to the section of the line chosen.
class frmHeaders final : public QDialog {
    Q_OBJECT

public:
    frmHeaders(RecordStore &store, ReadingFlags &flags, QWidget *owner);

    void SetupScreen();

    QListWidget *lstAll;
    QPushButton *cmdOk;
    QPushButton *cmdAll;
    std::vector<int> HeaderIDs; // the ID of each line's section

private:
    void goToSelectedHeader();

    RecordStore &store;
    ReadingFlags &flags;
};

} // namespace quill
