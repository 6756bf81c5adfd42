#pragma once

#include "NoteText.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quill {

// A note with what the reader knows its section by.
struct UnsavedNote {
    int ID = 0;
    std::optional<QString> roman;
    std::optional<int> page;
    std::optional<QString> note;
};

// The notes of an open book, by section ID, never by a row: what the file holds as far as this
// program knows, and the reader's notes that wait for the file, oldest first. A row of the book
// may move or go when the book is read again; a note stays with its section's ID.
class SectionNotes {
public:
    struct Waiting {
        UnsavedNote note;
        // What the file held when the reader began this note, which is all it may be written over.
        std::optional<QString> writtenOver;
    };

    // The note as the reader sees it: their own while it waits, otherwise the file's.
    std::optional<QString> note(int id) const;
    // Changes whenever what note() gives may have changed.
    uint64_t version() const { return changes; }
    // How many notes this program has written to the file.
    uint64_t ownWrites() const { return writes; }

    // The reader's note for a section, typed over `seen`, what they were shown; it waits for
    // the file. A note that waits already keeps what it may be written over.
    void edit(UnsavedNote note, const std::optional<QString> &seen);
    const std::vector<Waiting> &waiting() const { return queue; }
    // The file took the section's waiting note.
    void written(int id);
    // The file keeps its own note for the section, which the reader sees from now on; the
    // waiting note, which was none, goes.
    void keepFileNote(int id, const std::optional<QString> &fileNote);
    // The waiting note may now go over this text of another program's, which has been kept.
    void writeOver(int id, const std::optional<QString> &fileNote);
    // The notes the file held as read once this program's first `ownWritesSeen` writes were in
    // it: they replace what was known of the file, but for sections this program wrote since.
    void takeFileNotes(const std::map<int, QString> &file, uint64_t ownWritesSeen);
    // The waiting notes that are notes, oldest first.
    std::vector<UnsavedNote> unsaved() const;

private:
    std::vector<Waiting>::iterator waitingFor(int id);

    std::map<int, QString> fileNotes;
    std::map<int, uint64_t> lastOwnWrite; // for each section written, the number of its last write
    std::vector<Waiting> queue;
    uint64_t writes = 0;
    uint64_t changes = 0;
};

} // namespace quill
