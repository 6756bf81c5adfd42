#pragma once

#include "store/OpenBook.h"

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

// The notes with CR LF line ends, each headed by its section's ID, division label, page and
// length ("Section ID 5, HOSEA, page 3, 27 characters:").
QString recoveryText(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QDateTime &when);

// Writes the notes as UTF-8 with a byte order mark to a new file in the folder, whole or not at
// all. The file is created exclusively, so it never replaces one that is there, whatever another
// program does meanwhile; the path is the file that holds the notes.
RecoveryFile saveUnsavedNotes(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QString &folder,
                              const QDateTime &when = QDateTime::currentDateTime());

// Keeps a note that another program wrote in the book file, before the reader's note goes over
// it: in a new file beside the book, laid out as a recovery file, whole or not at all.
KeptNote keepReplacedNote(const QString &bookPath, const UnsavedNote &note,
                          const QDateTime &when = QDateTime::currentDateTime());

} // namespace quill
