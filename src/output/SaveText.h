#pragma once

#include "TextFile.h"

#include <QString>
#include <optional>

namespace quill {

class CommonDialog;

// True when no file is at the path, or when the reader answers Yes to "File Exists. Overwrite
// it?" (Yes and No, question icon, captioned "Quillmere").
bool overwriteConfirmed(const QString &path);

// The saving that the File menu's Export to Text File and Export All Notes and the Feast
// wizard's Save to Disk share: sets cdlPrint's filter "Text File (*.txt)|*.txt", initial folder
// "c:\", CancelError and the title; shows the save dialog; refuses, with a message, a file that
// must not be written (the open book, any book file, a folder, a FIFO or a device:
// refusedWriteTarget); asks before replacing a file; writes the text (writeTextFile). CancelError
// is false again at the end. Returns the path written, or nothing when the reader cancelled or
// declined or the file was refused or could not be written; a file that could not be written is
// told, with the reason.
std::optional<QString> saveTextFile(CommonDialog &cdlPrint, const QString &title, const QString &text,
                                    const QString &openBook,
                                    TextEncoding encoding = TextEncoding::Windows1252WhereItFits);

} // namespace quill
