#pragma once

#include "NotesMerge.h"
#include "store/OpenBook.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

// One note of a notes export: the place its heading names (notePlace) and the note, with CR LF
// line breaks.
struct ImportedNote {
    QString place;
    QString text;
    friend bool operator==(const ImportedNote &, const ImportedNote &) = default;
};

struct NotesFileRead {
    std::vector<ImportedNote> notes;
    // Why the bytes are no notes export, or a damaged one, in the reader's words, to follow the
    // file's name ("is not a notes export of Quillmere: ..."); nothing when they were read.
    std::optional<QString> problem;
};

// Reads what Export All Notes writes: UTF-8 after a byte order mark, each note as exportedNote
// lays it out. The length in a heading tells where its note ends, whatever lines the note holds.
// A byte order mark an editor dropped is not missed, and lone LF line breaks are taken for the
// CR LF they were. Bytes that are not wholly of that form are refused whole.
NotesFileRead readNotesExport(const QByteArray &bytes);

// The bytes of a notes export of these notes, as Export All Notes writes them.
QByteArray notesExportBytes(const std::vector<ImportedNote> &notes);

// The line between the book's note and an imported one kept after it:
// "--- imported from notes.txt on 2025-03-14 ---".
QString importedFromLine(const QString &fileName, const QDate &date);

// How the notes of an export go into the book. A note goes to the section of its place; where
// one place stands for several sections, the notes under it go to them in book order. Where the
// book has no note there, the note is taken in; where it has the same note, or has taken in that
// note before, nothing changes; where it has another, both are kept: the book's, then
// `fromLine`, then the imported note. A note of one space is none and is passed over.
struct ImportPlan {
    std::vector<NoteChange> changes;
    int taken = 0;       // notes for sections without one
    int keptBeside = 0;  // kept after the book's different note
    int same = 0;        // in the book already
    QStringList missing; // the places of notes whose section the book does not have, in file order
};
ImportPlan planImport(OpenBook &book, const std::vector<ImportedNote> &notes, const QString &fromLine);

// What an import did.
struct NotesImported {
    // Why the file could not be read as a notes export, in the reader's words: nothing was written.
    std::optional<QString> refusal;
    ImportPlan plan;
    ChangesWritten written;
    // Whether the file was read and each of its notes is in the book or named as not taken in.
    bool complete() const { return !refusal && written.written == written.toWrite; }
};

// Reads the notes export at the path and merges it into the book (planImport), after a backup
// copy of the book into the folder (writeAfterBackup). Raises StoreError, in the reader's
// words, when the book cannot be read whole.
NotesImported importNotesFile(OpenBook &book, const QString &path, const QString &backupFolder,
                              const QDate &date = QDate::currentDate());

// What the import did, in the reader's words: "12 notes taken in, 3 kept beside a different note,
// 1 whose section the book does not have, written to BOOK", then the places of the notes not
// taken in and changesWrittenDetail, a line each; or why the file was refused.
QString importReport(const NotesImported &imported, const QString &bookPath);

// The import from the command line: the notes export at notesFile merged into the given book
// file, or the book the search finds. Needs no window. Notes the book file would not take are
// saved to a text file, as the program saves them at its end.
struct NotesImportReport {
    bool complete = false;
    QString message;
};
NotesImportReport importNotes(const QString &notesFile, const QString &bookFile = {});

} // namespace quill
