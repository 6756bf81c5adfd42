#pragma once

#include <QDialog>
#include <array>
#include <vector>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace quill {

struct FeastState;
class frmFeast;

// "Select those Writtings for your Feast": the sections the wizard found, of which the reader
// picks the writings. It belongs to the wizard and closes with it.
class frmFeastSelect final : public QDialog {
    Q_OBJECT

public:
    frmFeastSelect(frmFeast &wizard, FeastState &state);

    void SetupFeastSelect();

    QGroupBox *famFeast;
    QListWidget *lstFeast;
    std::array<QPushButton *, 2> cmdFeastSelect;
    std::vector<int> FeastSectionIDs;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cmdFeastSelectClick(int index);

    frmFeast &wizard;
    FeastState &state;
};

} // namespace quill
