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

// What a notes export names a section by: its division label and page, "1:2  p.3", either left
// out where the section has none. Reading the file back matches notes to sections by it.
QString notePlace(const std::optional<QString> &roman, const std::optional<int> &page);

// The place of the section at that row of the book.
QString notePlaceOf(const OpenBook &book, int row);

// One note as the export holds it: the heading of its place and length ("1:2  p.3  (27
// characters)", or only the length for a section without label and page), the note, and an
// empty line; CR LF line breaks.
QString exportedNote(const QString &place, const QString &crlfText);

// Every section's note that is not empty, in book order, each as exportedNote gives it. A note
// of one space, what an emptied note leaves, is none.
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
