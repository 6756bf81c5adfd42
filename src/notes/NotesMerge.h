#pragma once

#include "store/OpenBook.h"

#include <QString>
#include <optional>
#include <vector>

namespace quill {

// Whether two notes say the same: neither is a note, or both are the same text once their line
// breaks are CR LF, as the book and its exports hold them.
bool sameNote(const std::optional<QString> &one, const std::optional<QString> &other);

// A note that a restore or an import writes: the section by ID, the text, and the note the book
// held there as the reader was shown it, which is all it may be written over.
struct NoteChange {
    int ID = 0;
    QString note;
    std::optional<QString> seen;
};

struct ChangesWritten {
    // The copy of the book as it was, made before any write; empty when nothing was written.
    QString backupPath;
    int toWrite = 0;               // changes given
    int written = 0;               // changes that are in the book file now
    std::vector<NotesWritten::Replaced> replaced; // another program's notes kept in files first
    std::optional<QString> problem; // why some, or all, could not be written, in the reader's words
};

// Makes a backup copy of the book file into the folder, then writes each change through the
// book's ordinary note write. Nothing is written where the book takes no notes or the copy
// cannot be made. A change the file will not take waits with the book's other unsaved notes.
ChangesWritten writeAfterBackup(OpenBook &book, const std::vector<NoteChange> &changes, const QString &backupFolder);

// What became of the writes beyond the counts, in the reader's words: how many could not be
// written and why, the backup copy, and notes of another program kept in files, a line each.
// Empty when there is nothing more to say.
QString changesWrittenDetail(const ChangesWritten &written);

// What becomes of the notes that a window could not write, in the reader's words: they wait
// with the note pane's, and what still waits at the end is saved to a text file.
QString notesKeptInMemory();

} // namespace quill
