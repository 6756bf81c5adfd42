/*
 * Lists a book's backup copies with how each one's notes stand against the book now, and writes
 * chosen notes of a copy back into the book. backupCopiesOf first reads the whole book and takes
 * in notes changed elsewhere. It then compares each copy named by bookBackups, in reversed order,
 * through compareWithBook. restoreNotes turns the chosen DifferingNotes into NoteChanges and hands
 * them to writeAfterBackup.
 */
#include "NotesRestore.h"

#include "NotesExport.h"
#include "store/BookBackup.h"
#include "store/BookFile.h"

#include <QFileInfo>
#include <algorithm>

namespace quill {

namespace {

// Counts each entry of the copy that isNote accepts. An ID with no row in the book adds to
// sectionsGone, and a note that sameNote finds equal to the book's is dropped. The rest are kept
// in the order the copy's notes() yields them.
BackupCopyNotes compareWithBook(OpenBook &book, const QString &copyPath)
{
    BackupCopyNotes copy;
    copy.path = copyPath;
    // The copy's own time: the names of the copies are the backup's business.
    copy.made = QFileInfo(copyPath).lastModified();
    const BookFile::WholeRead read = BookFile::readWhole(copyPath);
    // An unreadable copy is still returned, with problem set and its counts at zero, so it still
    // has a place in the list.
    if (!read.text) {
        copy.problem = read.problem.value_or(QStringLiteral("it could not be read"));
        return copy;
    }
    for (const auto &[id, note] : read.text->notes()) {
        if (!isNote(note))
            continue;
        ++copy.notes;
        const int row = book.text().rowOf(id);
        if (row < 0) {
            ++copy.sectionsGone;
            continue;
        }
        const QVariant held = book.value(row, Field::Note);
        // A null field means the book holds no note there; it is kept as nullopt, not as an empty
        // string, so sameNote and takenByDefault can tell the two apart.
        const std::optional<QString> inBook = held.isNull() ? std::nullopt : std::optional(held.toString());
        if (sameNote(inBook, note))
            continue;
        copy.differing.push_back({id, notePlaceOf(book, row), inBook, note});
    }
    return copy;
}

} // namespace

std::vector<BackupCopyNotes> backupCopiesOf(OpenBook &book, const QString &folder)
{
    book.readWholeBook();
    // Compared with the notes as the file holds them now.
    book.takeNotesChangedElsewhere();
    QStringList names = bookBackups(book.path(), folder);
    std::reverse(names.begin(), names.end());
    std::vector<BackupCopyNotes> copies;
    for (const QString &name : names)
        copies.push_back(compareWithBook(book, folder + u'/' + name));
    return copies;
}

ChangesWritten restoreNotes(OpenBook &book, const std::vector<DifferingNote> &chosen, const QString &backupFolder)
{
    std::vector<NoteChange> changes;
    for (const DifferingNote &note : chosen)
        changes.push_back({note.ID, note.inCopy, note.inBook});
    return writeAfterBackup(book, changes, backupFolder);
}

} // namespace quill
