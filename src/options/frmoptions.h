#pragma once

#include "DisplayOptions.h"
#include "platform/CommonDialog.h"

#include <QDialog>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quill {

// The Options dialog: font, colours and sections per page, edited on a working copy of the
// display settings and committed together by OK. Any other window of the program becoming
// active closes it as Cancel does.
class frmoptions final : public QDialog {
    Q_OBJECT

public:
    // `committed` runs after OK has copied the working copy over `DisplaySettings`.
    frmoptions(DisplaySettingsRecord &DisplaySettings, std::function<void()> committed, QWidget *owner);
    Q_DISABLE_COPY_MOVE(frmoptions)

    QGroupBox *famGeneral;
    QLabel *lblParagraphsPerPage;
    QComboBox *cboParagraphsPerPage;
    QGroupBox *famFont;
    QLineEdit *txtSample;
    QPushButton *cmdChangeFont;
    QPushButton *cmdColor;
    QPushButton *cmdBackColor;
    std::array<QPushButton *, 2> cmdOptions; // Ok, Cancel
    CommonDialog cdlFont;

private:
    void SetControls();
    void FormatSample();
    void cmdChangeFontClick();
    void chooseColour(uint32_t DisplaySettingsRecord::*field);
    void cmdOptionsClick(int index);

    DisplaySettingsRecord &DisplaySettings;
    DisplaySettingsRecord working;
    std::function<void()> committed;
};

} // namespace quill
