#pragma once

#include "DialogProperties.h"

#include <QColor>
#include <exception>
#include <functional>
#include <memory>

class QPrinter;

namespace quill {

// Raised by a Show call when the reader cancels while CancelError is set: the old dialog's
// "cancel reported as an error", which the caller catches to end its command quietly.
class DialogCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "the reader cancelled the dialog"; }
};

enum class DialogKind { Print, Save, Open, Font, Color };

// One showing of a dialog. The answerer of a test, like the reader, leaves its choices in
// `properties` (FileName, Copies, the font fields, Color) and says whether it pressed OK;
// only then does the dialog take them.
struct DialogRequest {
    DialogKind kind;
    CommonDialogProperties properties; // as the program set them before showing
    QString folder;                    // InitDir on this system, for the save and open dialogs
    QPrinter *printer = nullptr;       // the print dialog's printer; where the printout goes
};

// Tests answer the dialogs themselves; an empty answerer brings Qt's dialogs back.
using DialogAnswerer = std::function<bool(DialogRequest &)>;
void setDialogAnswerer(DialogAnswerer answerer);

// The common dialog (cdlPrint, cdlFont): one object that is by turns the print, save, font and
// colour dialog, keeping its properties, the chosen file name and copies among them, for as
// long as it lives. The real dialogs are Qt's, opened over the program's active window.
class CommonDialog : public CommonDialogProperties {
public:
    CommonDialog();
    ~CommonDialog();
    CommonDialog(const CommonDialog &) = delete;
    CommonDialog &operator=(const CommonDialog &) = delete;

    // Each shows its dialog and waits for it. True on OK; on Cancel false, or DialogCancelled
    // thrown when CancelError is set. A cancelled dialog changes no property.
    bool ShowPrinter(); // takes Copies; printer() is then set up as the reader chose
    bool ShowSave();    // takes FileName; never asks about replacing a file itself
    bool ShowOpen();    // takes FileName, of a file that is there
    bool ShowFont();    // takes FontName, FontSize, FontBold, FontItalic
    bool ShowColor();   // takes Color

    // The printer the print dialog chooses, kept with its choices from one printout to the next.
    QPrinter &printer();

private:
    bool show(DialogKind kind);
    bool askTheReader(DialogRequest &request);

    std::unique_ptr<QPrinter> chosenPrinter;
};

// Colour values of the old platform (red in the lowest byte) and Qt's colours.
QColor colourOf(uint32_t value);
uint32_t colourValue(const QColor &colour);

} // namespace quill
