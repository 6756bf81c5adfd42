/*
 * Runs the common dialog. Each Show call copies the object's properties into a DialogRequest and
 * hands it to the test answerer if one is set, or else to askTheReader's Qt dialogs. Only on OK
 * does the object take back the fields that this kind of dialog chooses. The answerer is a
 * function-local static shared by every CommonDialog. The printer is made on first use and kept,
 * so its settings carry over from one printout to the next.
 */
#include "CommonDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace quill {

namespace {

DialogAnswerer &answerer()
{
    static DialogAnswerer current;
    return current;
}

// A FontSize of 0 or less leaves QFont's default size.
QFont fontOf(const CommonDialogProperties &properties)
{
    QFont font(properties.FontName);
    if (properties.FontSize > 0)
        font.setPointSizeF(properties.FontSize);
    font.setBold(properties.FontBold);
    font.setItalic(properties.FontItalic);
    return font;
}

// Qt's own font dialog always offers underline and strike-out; without FontEffects their
// group is hidden, as the old dialog left it out.
void hideEffects(QFontDialog &dialog)
{
    // Hides the group box that holds each check box, leaving the check boxes unseen with it.
    for (QCheckBox *effect : dialog.findChildren<QCheckBox *>()) {
        if (auto *group = qobject_cast<QGroupBox *>(effect->parentWidget()))
            group->hide();
    }
}

} // namespace

void setDialogAnswerer(DialogAnswerer newAnswerer)
{
    answerer() = std::move(newAnswerer);
}

QColor colourOf(uint32_t value)
{
    // Red is the low byte: 0xFF8000 gives red 0, green 128, blue 255. Bits above the third byte
    // are ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

uint32_t colourValue(const QColor &colour)
{
    // The inverse of colourOf; any alpha is dropped.
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

CommonDialog::CommonDialog() = default;
CommonDialog::~CommonDialog() = default;

QPrinter &CommonDialog::printer()
{
    if (!chosenPrinter)
        chosenPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *chosenPrinter;
}

bool CommonDialog::ShowPrinter()
{
    return show(DialogKind::Print);
}

bool CommonDialog::ShowSave()
{
    return show(DialogKind::Save);
}

bool CommonDialog::ShowOpen()
{
    return show(DialogKind::Open);
}

bool CommonDialog::ShowFont()
{
    return show(DialogKind::Font);
}

bool CommonDialog::ShowColor()
{
    return show(DialogKind::Color);
}

bool CommonDialog::show(DialogKind kind)
{
    // properties is a copy, so whatever a cancelled dialog writes there never reaches the object.
    DialogRequest request{kind, *this, localPath(InitDir), kind == DialogKind::Print ? &printer() : nullptr};
    const bool accepted = answerer() ? answerer()(request) : askTheReader(request);
    if (!accepted) {
        // Throwing skips the copy-back below, so a cancelled dialog leaves every property
        // unchanged either way.
        if (CancelError)
            throw DialogCancelled();
        return false;
    }
    const CommonDialogProperties &chosen = request.properties;
    switch (kind) {
    case DialogKind::Print:
        // An answerer that leaves 0 copies still yields 1.
        Copies = std::max(1, chosen.Copies);
        break;
    case DialogKind::Save:
    case DialogKind::Open:
        FileName = chosen.FileName;
        break;
    case DialogKind::Font:
        FontName = chosen.FontName;
        FontSize = chosen.FontSize;
        FontBold = chosen.FontBold;
        FontItalic = chosen.FontItalic;
        break;
    case DialogKind::Color:
        Color = chosen.Color;
        break;
    }
    return true;
}

bool CommonDialog::askTheReader(DialogRequest &request)
{
    QWidget *over = QApplication::activeWindow();
    CommonDialogProperties &chosen = request.properties;
    switch (request.kind) {
    case DialogKind::Print: {
        // The stored Copies seeds the dialog, clamped to at least 1 as well.
        request.printer->setCopyCount(std::max(1, chosen.Copies));
        QPrintDialog dialog(request.printer, over);
        // Printing to a file proposes the printout's title as the file's name. Qt's own proposal
        // takes the title for a file name and drops what follows its last dot ("p.3").
        auto *outputFile = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
        // The proposal is set only when a printout title exists and the dialog's line edit named
        // "filename" is found.
        if (outputFile && !request.printer->docName().isEmpty())
            outputFile->setText(proposedPdfPath(request.printer->docName(), request.printer->outputFileName()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen.Copies = request.printer->copyCount();
        return true;
    }
    case DialogKind::Save: {
        QFileDialog dialog(over, chosen.DialogTitle, request.folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The program asks about an existing file itself.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(nameFilters(chosen.Filter));
        dialog.setDefaultSuffix(defaultSuffix(chosen.Filter));
        if (!chosen.FileName.isEmpty())
            dialog.selectFile(chosen.FileName);
        // An OK with no file selected counts as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen.FileName = dialog.selectedFiles().constFirst();
        return true;
    }
    case DialogKind::Open: {
        QFileDialog dialog(over, chosen.DialogTitle, request.folder);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(nameFilters(chosen.Filter));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen.FileName = dialog.selectedFiles().constFirst();
        return true;
    }
    case DialogKind::Font: {
        QFontDialog dialog(fontOf(chosen), over);
        // The non-native dialog has Qt widgets, which hideEffects can find and hide.
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        if (!(chosen.Flags & FontEffects))
            hideEffects(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QFont font = dialog.selectedFont();
        chosen.FontName = font.family();
        // QFont::pointSizeF returns -1 for a font sized in pixels; fontOf later treats that as no
        // size.
        chosen.FontSize = font.pointSizeF();
        chosen.FontBold = font.bold();
        chosen.FontItalic = font.italic();
        return true;
    }
    case DialogKind::Color: {
        QColorDialog dialog(colourOf(chosen.Color), over);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen.Color = colourValue(dialog.selectedColor());
        return true;
    }
    }
    // Reached only for a value outside DialogKind.
    return false;
}

} // namespace quill
