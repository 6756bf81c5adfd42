#pragma once

#include <QString>
#include <optional>

namespace quill {

class CommonDialog;

// True when no file is at the path, or when the reader answers Yes to "File Exists. Overwrite
// it?" (Yes and No, question icon, captioned "Quillmere").
bool overwriteConfirmed(const QString &path);

// The saving that File, Export and the Feast wizard's Save to Disk share: sets cdlPrint's
// filter "Text File (*.txt)|*.txt", initial folder "c:\", CancelError and the title; shows the
// save dialog; asks before replacing a file; writes the text as an 8-bit file (writeTextFile).
// CancelError is false again at the end. Returns the path written, or nothing when the reader
// cancelled or declined or the file could not be written; a file that could not be written is
// told, with the reason.
std::optional<QString> saveTextFile(CommonDialog &cdlPrint, const QString &title, const QString &text);

} // namespace quill
