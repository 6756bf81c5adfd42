#pragma once

#include "NotesMerge.h"
#include "store/OpenBook.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace quill {

// A note of a backup copy that the book does not hold as it is there.
struct DifferingNote {
    int ID = 0;
    QString place;                 // of the section in the book (notePlace)
    std::optional<QString> inBook; // the note the book holds now, if any
    QString inCopy;
    // Taken unless the reader says otherwise where the book no longer has a note there; where it
    // has another, the reader must choose it.
    bool takenByDefault() const { return !isNote(inBook); }
};

// One backup copy of the book, and how its notes stand to the book's now.
struct BackupCopyNotes {
    QString path;
    QDateTime made;
    std::optional<QString> problem; // why the copy could not be read, in the reader's words
    int notes = 0;                  // the notes it holds
    std::vector<DifferingNote> differing; // in book order
    int sectionsGone = 0;           // its notes on sections the book no longer has
};

// The book's backup copies in the folder, newest first, each read and compared with the book
// as it is now. Raises StoreError, in the reader's words, when the book cannot be read whole.
std::vector<BackupCopyNotes> backupCopiesOf(OpenBook &book, const QString &folder);

// Writes the chosen notes of a copy into the book, each only over the note the reader was
// shown there, after a backup copy of the book as it is into the folder (writeAfterBackup).
ChangesWritten restoreNotes(OpenBook &book, const std::vector<DifferingNote> &chosen, const QString &backupFolder);

} // namespace quill
