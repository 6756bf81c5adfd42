#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace quill {

// The properties of the common dialog that the program sets and reads, under the names it has
// always used. They need no window, so the window-free code and the tests can hold them.
struct CommonDialogProperties {
    bool CancelError = false; // a cancelled dialog throws DialogCancelled instead of returning false
    QString DialogTitle;      // the save dialog's title
    QString Filter;           // "Text File (*.txt)|*.txt": description and pattern pairs
    QString InitDir;          // the folder the save dialog opens in, in the old form ("c:\")
    QString FileName;         // the chosen path, in this system's form; kept from one use to the next
    int Copies = 1;           // the copies chosen in the print dialog; kept likewise

    QString FontName;         // the font dialog's font
    double FontSize = 0;      // points, as the dialog gives them (10.5 and the like)
    bool FontBold = false;
    bool FontItalic = false;
    int Flags = 0;            // the font dialog's FontScreenFonts, FontPrinterFonts, FontEffects

    uint32_t Color = 0;       // the colour dialog's colour, red in the lowest byte
};

constexpr int FontScreenFonts = 0x1;
constexpr int FontPrinterFonts = 0x2;
constexpr int FontEffects = 0x100; // colour, underline and strike-out choices

// A path of the old platform on this one: drive "c:\" is the home folder, "d:\" the data
// folder, and "\" is "/". Any other path is only given "/" for "\".
QString localPath(const QString &oldPath, const QString &homeFolder, const QString &dataFolder);
// The same with this user's home and data folders.
QString localPath(const QString &oldPath);

// The PDF file a printout titled so is proposed to go to: the title as its name (a "/" in it
// made "-"), in the folder of the file printed to last, or the home folder.
QString proposedPdfPath(const QString &title, const QString &lastFile = QString());

// The save dialog's name filters, "Text File (*.txt)", from a filter of description|pattern
// pairs; a description that does not already end with its pattern in parentheses gets it.
QStringList nameFilters(const QString &filter);
// The suffix a name typed without one gets, "txt" for a first pattern of "*.txt"; empty when
// the first pattern names no single suffix.
QString defaultSuffix(const QString &filter);

} // namespace quill
