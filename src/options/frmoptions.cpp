/*
 * Builds the Options dialog and lets the reader edit a working copy of the display settings, while
 * the caller's record stays untouched until OK. SetControls copies the record into the working
 * copy and fills the combo and the sample; the font and colour buttons go through cdlFont, write
 * into the working copy and redraw the sample. Ok copies the working copy over the record and then
 * runs the commit callback. Cancel, Esc and another window becoming active only close the dialog.
 */
#include "frmoptions.h"

#include "DisplayLook.h"
#include "DisplayOptions.h"
#include "platform/CaptionFit.h"
#include "platform/Controls.h"
#include "platform/KeepInFront.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace quill {

frmoptions::frmoptions(DisplaySettingsRecord &settings, std::function<void()> onCommit, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      DisplaySettings(settings), committed(std::move(onCommit))
{
    setUpDialog(this, QStringLiteral("frmoptions"), QStringLiteral("Options"), 4620, 3390);

    famGeneral = placedControl<QGroupBox>(this, QStringLiteral("famGeneral"), QStringLiteral("General settings"), 120,
                                          120, 4380, 840);
    famGeneral->setTitle(QStringLiteral("General settings"));
    lblParagraphsPerPage = placedControl<QLabel>(famGeneral, QStringLiteral("lblParagraphsPerPage"),
                                                 QStringLiteral("Sections per page"), 120, 360, 2760, 300);
    lblParagraphsPerPage->setText(QStringLiteral("# of sections to display per page"));
    cboParagraphsPerPage = placedControl<QComboBox>(famGeneral, QStringLiteral("cboParagraphsPerPage"),
                                                    QStringLiteral("Sections per page"), 3000, 330, 1200, 315);
    for (int count = LowestParagraphsPerPage; count <= HighestParagraphsPerPage; ++count)
        cboParagraphsPerPage->addItem(QString::number(count));
    lblParagraphsPerPage->setBuddy(cboParagraphsPerPage);

    famFont = placedControl<QGroupBox>(this, QStringLiteral("famFont"), QStringLiteral("Display font"), 120, 1080,
                                       4380, 1680);
    famFont->setTitle(QStringLiteral("Display font"));
    txtSample = placedControl<QLineEdit>(famFont, QStringLiteral("txtSample"), QStringLiteral("Sample"), 120, 300,
                                         2520, 1260);
    txtSample->setText(QStringLiteral("Sample"));
    txtSample->setAlignment(Qt::AlignCenter);
    txtSample->setReadOnly(true);
    txtSample->setFocusPolicy(Qt::NoFocus);
    cmdChangeFont = placedButton(famFont, QStringLiteral("cmdChangeFont"), QStringLiteral("&Font"), 2760, 300, 1500, 375);
    // Alt+O is Ok's: each colour takes its own first letter.
    cmdColor = placedButton(famFont, QStringLiteral("cmdColor"), QStringLiteral("&Text Color"), 2760, 742, 1500, 375);
    cmdBackColor = placedButton(famFont, QStringLiteral("cmdBackColor"), QStringLiteral("&Back Color"), 2760, 1185,
                                1500, 375);

    const QString captions[] = {QStringLiteral("&Ok"), QStringLiteral("&Cancel")};
    for (int i = 0; i < 2; ++i) {
        cmdOptions[i] = placedButton(this, controlName("cmdOptions", i), captions[i], i == 0 ? 2040 : 3300, 2880, 1200, 375);
        connect(cmdOptions[i], &QPushButton::clicked, this, [this, i] { cmdOptionsClick(i); });
    }
    cmdOptions[0]->setDefault(true);
    // Esc rejects the dialog, and the dialog then closes without copying the working copy.
    connect(this, &QDialog::rejected, this, &QWidget::close); // Esc is Cancel

    connect(cmdChangeFont, &QPushButton::clicked, this, &frmoptions::cmdChangeFontClick);
    connect(cmdColor, &QPushButton::clicked, this, [this] { chooseColour(&DisplaySettingsRecord::ForeColor); });
    connect(cmdBackColor, &QPushButton::clicked, this, [this] { chooseColour(&DisplaySettingsRecord::BackColor); });

    // Even a window that keeps itself in front ends the dialog when it becomes active.
    whenAnotherWindowIsActivated(this, [this] { close(); }, KeptInFrontWindows::Count);

    fitCaptions(this);
    CenterForm(this);
    // SetControls runs before the combo's handler is connected, so putting the stored count into
    // the combo does not go through the handler.
    SetControls();
    connect(cboParagraphsPerPage, &QComboBox::currentIndexChanged, this,
            [this](int index) { working.ParagraphsPerPage = int16_t(index + 1); });
}

void frmoptions::SetControls()
{
    // Every edit lands in this copy until Ok copies it back in cmdOptionsClick.
    working = DisplaySettings;
    // A stored count of 6 selects index 5.
    cboParagraphsPerPage->setCurrentIndex(working.ParagraphsPerPage - 1);
    FormatSample();
}

void frmoptions::FormatSample()
{
    // The sample shows the working copy, so the reader sees unsaved choices before committing
    // them.
    giveDisplayLook(txtSample, working);
}

void frmoptions::cmdChangeFontClick()
{
    // The dialog lists installed faces only, and would open on one of its own for a face that is
    // not installed: it is given the face the page shows instead, and the reader's own stays
    // unless another is picked.
    const QString shown = shownFamily(txtSample->font());
    cdlFont.FontName = shown;
    cdlFont.FontSize = working.FontSize;
    cdlFont.FontBold = working.FontBold;
    cdlFont.FontItalic = working.FontItalic;
    cdlFont.Flags = FontScreenFonts | FontPrinterFonts;
    // A cancelled dialog still holds what it was given, so taking its font changes nothing.
    cdlFont.ShowFont();
    if (cdlFont.FontName != shown)
        working.FontName = cdlFont.FontName;
    // Only sizes that the next start reads back are kept.
    working.FontSize = std::clamp<int16_t>(roundedFontSize(cdlFont.FontSize), SmallestFontSize, LargestFontSize);
    working.FontBold = cdlFont.FontBold;
    working.FontItalic = cdlFont.FontItalic;
    FormatSample();
}

// A pointer to a member lets one method serve both colour buttons, each naming the field it edits.
void frmoptions::chooseColour(uint32_t DisplaySettingsRecord::*field)
{
    // The dialog is given the current colour to open on, and its colour is read back into the same
    // field afterwards.
    cdlFont.Color = working.*field;
    cdlFont.ShowColor();
    working.*field = cdlFont.Color;
    FormatSample();
}

void frmoptions::cmdOptionsClick(int index)
{
    // Index 0 is Ok and 1 is Cancel. The record is overwritten before committed runs, so the
    // callback sees the new settings.
    if (index == 0) {
        DisplaySettings = working;
        committed();
    }
    close();
}

} // namespace quill
