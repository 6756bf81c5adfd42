#pragma once

#include "BookFile.h"
#include "BookSearch.h"
#include "BookText.h"
#include "Criteria.h"
#include "SectionNotes.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace quill {

class RecordStore;

// What came of reading the rest of the book.
struct RestRead {
    // Why the rest could not be read, in the reader's words: the book goes on with what it has.
    std::optional<QString> problem;
    // Another program keeps the file locked: it is read again a little later.
    bool busy = false;
};

// What came of writing the notes that wait for the file.
struct NotesWritten {
    // Why some note still waits, in the reader's words; nothing once all are in the file.
    std::optional<QString> problem;
    // Notes of another program that the reader's notes went over, each kept in a file first.
    struct Replaced {
        UnsavedNote note; // the other program's
        QString keptIn;
    };
    std::vector<Replaced> replaced;
    // Sections where the reader's note was none and the file holds another program's note,
    // which stays. `erased`: the reader had emptied a note they had seen there.
    struct Kept {
        int ID = 0;
        bool erased = false;
    };
    std::vector<Kept> keptFromFile;
};

// Keeps a note that another program wrote, before the reader's note goes over it: the file it is
// kept in, or why it could not be.
struct KeptNote {
    QString path;
    std::optional<QString> problem;
};
using KeepReplacedNote = std::function<KeptNote(const UnsavedNote &note)>;

// The book as the program holds it open: the file, the text of one state of it, the notes by
// section ID, and the search over that text. Every binding on the same file shares one.
//
// Opening reads only the first sections of a book whose IDs can be checked without a scan (every
// book the book builder makes); the rest is read on a thread of its own (readRestInBackground),
// or at once at the first need of it. Other books are read whole at opening. The text read is
// handed over whole and replaces the one before; the notes are taken over by section ID, never
// dropping or moving one this program wrote or holds. Once the whole book is in memory, a
// trigram index of the bodies is built on a thread of its own and handed over on the event loop.
//
// Threads: the reading and the index threads get a path or an immutable text and hand back an
// immutable result; everything else here is the UI thread's.
class OpenBook : public std::enable_shared_from_this<OpenBook> {
public:
    // Raises StoreError, in the reader's words, for a file that is missing, in another format,
    // damaged in its first sections, or without tblMain.
    static std::shared_ptr<OpenBook> open(const QString &path);
    ~OpenBook();
    OpenBook(const OpenBook &) = delete;
    OpenBook &operator=(const OpenBook &) = delete;

    const QString &path() const { return file.path(); }
    bool wholeBookRead() const { return whole; }
    // Reads the rest of the book now. Raises StoreError, in the reader's words, when it cannot
    // be read whole: for what must not work on part of a book (an export, a backup of notes).
    void readWholeBook();
    // Reads the rest of the book on a thread of its own, and calls `done` on the event loop's
    // thread with what came of it. Nothing is called when the whole book is in memory already.
    using RestDone = std::function<void(const RestRead &)>;
    void readRestInBackground(RestDone done);

    // The rows of the text held, the rest of the book read first where it can be.
    int rowCount();
    bool hasRow(int row);
    const BookText &text() const { return *held; }
    // A copy of one section, for the code that goes through them all.
    Section section(int row) const;
    QVariant value(int row, Field field) const;
    const QStringList &sectionTitles() const { return held->titles(); }

    // The search over the whole book, read first where it can be.
    const BookSearch &search();
    // Whether finds on the body use the trigram index yet; waitForBodyIndex() takes it over at
    // once, waiting for its thread.
    bool bodyIndexReady() const { return searcher->bodyIndex() != nullptr; }
    void waitForBodyIndex();

    // The reader's note for a section, typed over `seen`, the note they were shown: it waits for
    // the file, and is written after the notes that wait already, oldest first. A note is
    // written over only the note it was typed over; where the file holds another program's
    // note, that one is kept by `keep` first, or the reader's waits.
    NotesWritten writeNote(int id, const std::optional<QString> &note, const std::optional<QString> &seen,
                           const KeepReplacedNote &keep = {});
    NotesWritten writeWaitingNotes(const KeepReplacedNote &keep = {});
    // The reader's notes that still wait, placeholders left out.
    std::vector<UnsavedNote> unsavedNotes() const { return notes.unsaved(); }
    // Whether this program has written a note to the file.
    bool notesWritten() const { return notes.ownWrites() > 0; }
    const std::optional<QString> &readOnlyReason() const { return file.readOnlyReason(); }
    // Takes in the notes another program has written since the file was last read, if any.
    void takeNotesChangedElsewhere();

    // The bindings on the book, told on the event loop's turn when its text or notes change.
    void attach(RecordStore *store);
    void detach(RecordStore *store);

private:
    explicit OpenBook(const QString &path);
    void startRestRead();
    // Takes over what the reading thread read; what came of it when it could not be read.
    // `onItsOwnTurn`: called on the event loop's own turn rather than inside a binding's call, so
    // that the bindings can select their rows in the new text at once; otherwise they do so on
    // the loop's next turn.
    std::optional<RestRead> takeRestRead(bool onItsOwnTurn);
    void takeNewText(std::shared_ptr<const BookText> text, bool sameFile, bool onItsOwnTurn);
    void startBodyIndex();
    void takeBodyIndex(int generation);
    void tellBindingsNotesChanged();

    BookFile file;
    std::shared_ptr<const BookText> held;
    bool whole = false;
    std::optional<QString> damaged; // why the rest of the book cannot be read
    SectionNotes notes;
    std::unique_ptr<BookSearch> searcher;
    std::vector<RecordStore *> bindings;

    // The reading of the whole book on a thread of its own.
    std::future<BookFile::WholeRead> restRead;
    uint64_t ownWritesBeforeRestRead = 0; // in the file when the reading began
    bool notesReadSinceRestRead = false;
    std::vector<RestDone> restDone;
    bool lockedOut = false; // another program kept the file locked: it is read again a little later

    // The trigram index, built from the whole text on a thread of its own.
    std::future<std::shared_ptr<const BodyIndex>> indexBuild;
    std::shared_ptr<std::atomic<bool>> stopIndexing;
    int textGeneration = 0; // so that a late hand-over knows whose it is
};

} // namespace quill
