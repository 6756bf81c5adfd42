#pragma once

#include "BookText.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>

struct sqlite3;

namespace quill {

// What tells a file from another that took its name: its device and inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
std::optional<FileIdentity> identityOf(const QString &path);

// What came of one note write.
struct NoteWrite {
    enum class Outcome {
        Written,
        FileHoldsAnother, // the file holds another text than the one the note may go over
        SectionGone,      // no section of the file has the ID
        SectionTwice,     // more than one has it
        Refused,          // the file took no write: reason says why
    };
    Outcome outcome = Outcome::Written;
    std::optional<QString> fileNote; // FileHoldsAnother: the text the file holds
    QString reason;                  // Refused: why, in the reader's words
};

// The book's SQLite file: opening it, reading one state of it, and writing notes.
//
// The connection it keeps serves the UI thread: the first sections at opening, the notes
// another program writes, and this program's note writes, so that SQLite's data_version tells
// another program's commits from this program's own. The whole book is read by readWhole() on a
// connection of its own, which any thread may do, in one read transaction: one state of the file.
class BookFile {
public:
    // Raises StoreError, in the reader's words, for a file that is missing, not an ordinary
    // file, an Access database, or kept locked by another program.
    explicit BookFile(const QString &path);
    ~BookFile();
    BookFile(const BookFile &) = delete;
    BookFile &operator=(const BookFile &) = delete;

    const QString &path() const { return filePath; }
    // Why notes cannot be written to the file as it was opened; nothing when they can.
    const std::optional<QString> &readOnlyReason() const { return openedReadOnly; }
    const FileIdentity &identity() const { return openedIdentity; }
    // Whether the book's IDs can be checked without reading every row, so that its first
    // sections may be read alone.
    bool idsCheckedWithoutScan();
    // The first sections (every one when count is negative) and the division titles, in one
    // read transaction. Raises StoreError, in the reader's words, for a file that is not a book.
    std::shared_ptr<const BookText> readSections(int count);

    struct WholeRead {
        std::shared_ptr<const BookText> text; // null when it could not be read
        std::optional<QString> problem;       // why not, in the reader's words
        bool busy = false;                    // another program keeps it locked: try again later
        std::optional<FileIdentity> identity; // of the file that was read
    };
    // The whole book, read on a connection of its own; touches nothing else.
    static WholeRead readWhole(const QString &path);

    // Every note of the file, when another program has committed to it since the file was
    // last read here; nothing otherwise, or when it cannot be read now.
    std::optional<std::map<int, QString>> notesChangedElsewhere();
    // Writes the section's note in a transaction of its own, but only over `writtenOver`.
    NoteWrite writeNote(int id, const std::optional<QString> &note, const std::optional<QString> &writtenOver);
    // Opens the connection again: after the file was written over in place, pages it holds
    // may be of the old book, which a note written through them would bring back.
    void reopen();

private:
    void openConnection();
    long long dataVersion();

    QString filePath;
    sqlite3 *db = nullptr;
    FileIdentity openedIdentity;
    std::optional<QString> openedReadOnly;
    long long lastDataVersion = -1;
};

} // namespace quill
