#pragma once

#include "store/BookFile.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

// The user's data folder for the program, beside where a book may live; notes the book file
// would not take are saved there as the program ends.
QString notesRecoveryFolder();

struct RecoveryFile {
    QString path;                   // the file written, or the one that could not be
    std::optional<QString> problem; // why it could not be written, in the reader's words
};

// The notes as plain UTF-8 text with CR LF line ends, each headed by its section's ID,
// division label and page.
QString recoveryText(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QDateTime &when);

// Writes the notes to a new file in the folder, never over an earlier one, and whole or not at
// all.
RecoveryFile saveUnsavedNotes(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QString &folder,
                              const QDateTime &when = QDateTime::currentDateTime());

} // namespace quill
