#pragma once

#include "store/RecordStore.h"

#include <QDialog>
#include <QPointer>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quill {

struct FeastState;
class CommonDialog;
class frmFeastSelect;

constexpr int FeastStepCount = 5;

// "19-Day Feast Preparation Wizard": the assembly, the Feast, how many writings and a theme,
// one step at a time; the sections holding the theme are found through the wizard's own binding
// on the book, so the main window's page and query are never touched.
class frmFeast final : public QDialog {
    Q_OBJECT

public:
    // cdlPrint is the program's one print and save dialog, which keeps the reader's choices.
    frmFeast(const QString &databaseName, FeastState &state, CommonDialog &cdlPrint, QWidget *owner);

    void SetStep();
    bool FindFeastWrittings();

    RecordStore datFeast;
    int StepNumber = 1;

    QLabel *lblStep;
    QLabel *lblStepNumber;
    std::array<QGroupBox *, FeastStepCount> famFeast;
    QPlainTextEdit *txtCommunityName;
    QComboBox *cmbFeastname;
    QComboBox *cmbNumber;
    QLineEdit *txtConcept;
    std::array<QPushButton *, 4> cmdNext;
    std::array<QPushButton *, 4> cmdPrevious;
    std::array<QPushButton *, 2> cmdOutput;
    QPushButton *cmdcancel;

signals:
    // Step 1's Next took the name; it is to be kept at once, not only at shut-down.
    void communityNameChanged(const QString &name);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildSteps();
    void cmdNextClick(int index);
    void cmdPreviousClick(int index);
    void goToStep(int step);
    void cmdOutputClick(int index);
    void printWritings();
    void savetofile();

    FeastState &state;
    CommonDialog &cdlPrint;
    QPointer<frmFeastSelect> selection;
};

} // namespace quill
