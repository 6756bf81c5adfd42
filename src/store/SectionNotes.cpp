/*
 * Notes live in two layers: fileNotes, what the file is known to hold, and an oldest-first queue
 * of the reader's edits, which note() prefers. edit() queues a note or updates one already queued.
 * written(), keepFileNote() and writeOver() settle a queued note, and takeFileNotes() merges a
 * fresh read of the file. Each step that can change note() bumps the change counter.
 */
#include "SectionNotes.h"

#include <algorithm>

namespace quill {

std::vector<SectionNotes::Waiting>::iterator SectionNotes::waitingFor(int id)
{
    return std::find_if(queue.begin(), queue.end(), [id](const Waiting &waiting) { return waiting.note.ID == id; });
}

std::optional<QString> SectionNotes::note(int id) const
{
    const auto waiting =
        std::find_if(queue.begin(), queue.end(), [id](const Waiting &entry) { return entry.note.ID == id; });
    if (waiting != queue.end())
        return waiting->note.note;
    const auto found = fileNotes.find(id);
    return found == fileNotes.end() ? std::nullopt : std::optional(found->second);
}

void SectionNotes::edit(UnsavedNote note, const std::optional<QString> &seen)
{
    ++changes;
    // A second edit of a waiting note replaces only its text; writtenOver stays what the first
    // edit saw.
    if (const auto waiting = waitingFor(note.ID); waiting != queue.end()) {
        waiting->note.note = std::move(note.note);
        return;
    }
    queue.push_back({std::move(note), seen});
}

void SectionNotes::written(int id)
{
    const auto waiting = waitingFor(id);
    if (waiting == queue.end())
        return;
    if (waiting->note.note)
        fileNotes.insert_or_assign(id, *waiting->note.note);
    else
        fileNotes.erase(id);
    // Writes are numbered from 1; takeFileNotes compares these numbers with how many writes a read
    // had already seen.
    lastOwnWrite[id] = ++writes;
    queue.erase(waiting);
    ++changes;
}

void SectionNotes::keepFileNote(int id, const std::optional<QString> &fileNote)
{
    if (const auto waiting = waitingFor(id); waiting != queue.end())
        queue.erase(waiting);
    if (fileNote)
        fileNotes.insert_or_assign(id, *fileNote);
    else
        fileNotes.erase(id);
    ++changes;
}

void SectionNotes::writeOver(int id, const std::optional<QString> &fileNote)
{
    // No version bump: what note() gives is unchanged.
    if (const auto waiting = waitingFor(id); waiting != queue.end())
        waiting->writtenOver = fileNote;
}

void SectionNotes::takeFileNotes(const std::map<int, QString> &file, uint64_t ownWritesSeen)
{
    std::map<int, QString> taken = file;
    // With writes at 5 and ownWritesSeen 3, a section last written as write 4 keeps this program's
    // value, or stays absent, in place of the file's.
    for (const auto &[id, write] : lastOwnWrite) {
        if (write <= ownWritesSeen)
            continue;
        // Written after that read began: what this program wrote is newer than what it read.
        if (const auto known = fileNotes.find(id); known != fileNotes.end())
            taken.insert_or_assign(id, known->second);
        else
            taken.erase(id);
    }
    // Only a real difference bumps the version, so a reread that matches leaves version() as it
    // was.
    if (taken != fileNotes) {
        fileNotes = std::move(taken);
        ++changes;
    }
}

std::vector<UnsavedNote> SectionNotes::unsaved() const
{
    std::vector<UnsavedNote> notes;
    for (const Waiting &waiting : queue) {
        if (isNote(waiting.note.note))
            notes.push_back(waiting.note);
    }
    return notes;
}

} // namespace quill
