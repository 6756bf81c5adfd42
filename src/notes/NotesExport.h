#pragma once

#include "store/BookFile.h"

#include <QString>
#include <vector>

namespace quill {

// The notes of a book as they are exported, and how many they are.
struct ExportedNotes {
    QString text;
    int count = 0;
};

// Every section's note of more than one character, in book order, each under a heading of the
// section's division label and page ("1:2  p.3") and followed by an empty line.
ExportedNotes exportedNotes(const BookFile &book);
QString notesExportText(const BookFile &book);

// What the export from the command line did, in the reader's words: how many notes it wrote
// ("12 notes written to FILE", "0 notes: the book has none"), or what went wrong.
struct NotesExportReport {
    bool written = false;
    QString message;
};

// The notes of the given book file, or of the book the search finds when none is given,
// written to the output file as 8-bit text, replacing what it held. Needs no window.
NotesExportReport exportNotes(const QString &outputPath, const QString &bookFile = {});

} // namespace quill
