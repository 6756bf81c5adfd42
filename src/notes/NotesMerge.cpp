/*
 * Compares notes and writes a batch of note changes into a book after backing it up, then words
 * what became of them. writeAfterBackup counts the changes, stops on a read-only book or a failed
 * backup, and writes each change through the book's note write, passing keepReplacedNote to save
 * another program's note first. It counts as written each change whose section has no note left
 * waiting unsaved, and changesWrittenDetail turns that outcome into lines.
 */
#include "NotesMerge.h"

#include "NotesExport.h"
#include "NotesRecovery.h"
#include "output/TextFile.h"
#include "store/BookBackup.h"

#include <QDir>
#include <algorithm>

namespace quill {

namespace {

QString sectionName(const UnsavedNote &note)
{
    const QString place = notePlace(note.roman, note.page);
    // A section without label and page is named by its ID, as in "ID 5".
    return place.isEmpty() ? QStringLiteral("ID %1").arg(note.ID) : place;
}

} // namespace

bool sameNote(const std::optional<QString> &one, const std::optional<QString> &other)
{
    // When either side is no note, they match only if neither is one.
    if (!isNote(one) || !isNote(other))
        return isNote(one) == isNote(other);
    return withCrLf(*one) == withCrLf(*other);
}

ChangesWritten writeAfterBackup(OpenBook &book, const std::vector<NoteChange> &changes, const QString &backupFolder)
{
    ChangesWritten outcome;
    // The count is set before any early return, so a refused batch still reports how many were
    // due.
    outcome.toWrite = int(changes.size());
    if (changes.empty())
        return outcome;
    if (const auto reason = book.readOnlyReason()) {
        outcome.problem = *reason;
        return outcome;
    }
    const BookBackup backup = backUpBook(book.path(), backupFolder);
    if (backup.problem) {
        outcome.problem = QStringLiteral("no backup copy of the book could be made first: %1").arg(*backup.problem);
        return outcome;
    }
    outcome.backupPath = backup.path;
    const auto keep = [path = book.path()](const UnsavedNote &other) { return keepReplacedNote(path, other); };
    for (const NoteChange &change : changes) {
        NotesWritten written = book.writeNote(change.ID, change.note, change.seen, keep);
        std::move(written.replaced.begin(), written.replaced.end(), std::back_inserter(outcome.replaced));
        // Only the last problem reported is kept.
        if (written.problem)
            outcome.problem = written.problem;
    }
    const std::vector<UnsavedNote> waiting = book.unsavedNotes();
    // A change counts as written when no unsaved note of its section ID waits. A change the file
    // would not take waits under that ID.
    outcome.written = int(std::count_if(changes.begin(), changes.end(), [&waiting](const NoteChange &change) {
        return std::none_of(waiting.begin(), waiting.end(),
                            [&change](const UnsavedNote &note) { return note.ID == change.ID; });
    }));
    if (outcome.written == int(changes.size()))
        outcome.problem.reset(); // a note of the reader's own that waited is no concern of these
    return outcome;
}

QString changesWrittenDetail(const ChangesWritten &written)
{
    QStringList told;
    // Example: 5 to write and 3 written gives "2 of the 5 notes to write could not be written",
    // followed by the reason.
    if (written.written < written.toWrite) {
        told << QStringLiteral("%1 of the %2 notes to write could not be written to the book file, because %3.")
                    .arg(written.toWrite - written.written)
                    .arg(written.toWrite)
                    .arg(written.problem.value_or(QStringLiteral("the file would not take them")));
    }
    if (!written.backupPath.isEmpty())
        told << QStringLiteral("The book as it was before is kept in the backup copy %1.")
                    .arg(QDir::toNativeSeparators(written.backupPath));
    for (const NotesWritten::Replaced &replaced : written.replaced) {
        told << QStringLiteral("Another program had changed the note of section %1 in the book file meanwhile; "
                               "that note is kept in the file %2.")
                    .arg(sectionName(replaced.note), QDir::toNativeSeparators(replaced.keptIn));
    }
    return told.join(QStringLiteral("\r\n"));
}

QString notesKeptInMemory()
{
    return QStringLiteral("Quillmere keeps them, and tries again to save them with each note you write. Any that it "
                          "still cannot save when you close it are put in a text file in %1, and you will be told "
                          "its name.")
        .arg(QDir::toNativeSeparators(notesRecoveryFolder()));
}

} // namespace quill
