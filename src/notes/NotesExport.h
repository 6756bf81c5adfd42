#pragma once

#include "store/OpenBook.h"

#include <QString>
#include <vector>

namespace quill {

// The notes of a book as they are exported, and how many they are.
struct ExportedNotes {
    QString text;
    int count = 0;
};

// "27 characters", "1 character": how long a text is as a file holds it (characters of
// Unicode, a line break as CR LF), so that a reader of the file can tell where a note ends even
// when it holds a line like a heading.
QString characterCount(const QString &crlfText);

// Every section's note that is not empty, in book order, each under a heading of the section's
// division label, page and length ("1:2  p.3  (27 characters)") and followed by an empty line;
// CR LF line breaks. A note of one space, what an emptied note leaves, is none.
ExportedNotes exportedNotes(OpenBook &book);
QString notesExportText(OpenBook &book);

// What the export from the command line did, in the reader's words: how many notes it wrote
// ("12 notes written to FILE", "0 notes: the book has none"), or what went wrong.
struct NotesExportReport {
    bool written = false;
    QString message;
};

// The notes of the given book file, or of the book the search finds when none is given,
// written to the output file as UTF-8 text, replacing what it held; never over a book file, a
// folder, a FIFO or a device (refusedWriteTarget). Needs no window.
NotesExportReport exportNotes(const QString &outputPath, const QString &bookFile = {});

} // namespace quill
