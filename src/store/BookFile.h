#pragma once

#include "Criteria.h"
#include "StoreError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;

namespace quill {

// One row of tblMain, in memory.
struct Section {
    int ID = 0;
    std::optional<int> page;
    std::optional<QString> roman;
    std::optional<QString> body;
    std::optional<QString> note;
};

// A note kept in memory because the book file would not take it.
struct UnsavedNote {
    int ID = 0;
    std::optional<QString> roman;
    std::optional<int> page;
    std::optional<QString> note;
};

// Three-valued truth of a condition on one row: a comparison with Null is Null.
enum class Truth : unsigned char { False, True, Null };

// An opened book file: the SQLite connection, the sections in ID order, and the division titles
// that came with them. Every binding on the same file shares one BookFile, so a note written
// through one binding is read through all of them.
//
// Opening reads only the first sections of a book whose IDs can be checked without a scan (every
// book the book builder made); the rest is read on a thread of its own once the first page is on
// show (readRestInBackground), or at once at the first need of it. Other books are read whole at
// opening. Once the whole book is in memory, a trigram index of the bodies is built on a thread
// of its own; finds and queries use it once it is handed over, and the block filter until then.
//
// BookFile.cpp reads and writes the file; BookFileSearch.cpp searches the rows held in memory.
class BookFile : public std::enable_shared_from_this<BookFile> {
public:
    // Raises StoreError, in the reader's words, for a file that is missing, in another format,
    // corrupt, or without tblMain.
    static std::shared_ptr<BookFile> open(const QString &path);
    ~BookFile();
    BookFile(const BookFile &) = delete;
    BookFile &operator=(const BookFile &) = delete;

    const QString &path() const { return filePath; }
    // Reads the sections that opening left in the file. Raises StoreError, in the reader's
    // words, for a book that turns out to be damaged further on; nothing changes then.
    void readWholeBook() const;
    bool wholeBookRead() const { return wholeBookInMemory; }
    // Reads the whole book again on a thread of its own, which touches only what it reads, and
    // takes it over on the thread of the event loop, where `done` is then called: with the
    // reason, in the reader's words, for a book found damaged (nothing in memory changed then),
    // and whether the file had changed since it was opened, so that every section, the first
    // ones too, now comes from the file as it is. Nothing is called when the whole book is
    // in memory already.
    using RestDone = std::function<void(const std::optional<QString> &problem, bool changed)>;
    void readRestInBackground(RestDone done);
    // Whether finds on the body use the trigram index yet; waitForBodyIndex() takes it over at
    // once, waiting for its thread.
    bool bodyIndexReady() const { return bodyIndex != nullptr; }
    void waitForBodyIndex() const;
    // Bytes the trigram index takes, and how long its thread took to build it.
    size_t bodyIndexBytes() const;
    double bodyIndexBuildMs() const;
    // Of the blocks of rows the block filter keeps, how many may hold the folded literal, and
    // how many there are: what a find leads by the filter looks through.
    std::pair<size_t, size_t> bodyBlocksThatMayHold(std::string_view literal) const;
    int rowCount() const;
    // Whether the table row exists; the first sections answer without reading the rest.
    bool hasRow(int row) const;
    // A copy of one section, for the code that goes through them all.
    Section section(int row) const;
    const QStringList &sectionTitles() const { return titles; }
    QVariant value(int row, Field field) const;

    // Truth of the condition for each of the given table rows (ascending): out[i] for rows[i].
    // AND and OR look at their right side only on the rows their left side leaves open.
    void evaluate(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    // The table rows, ascending, where the condition holds, found from the trigram index of the
    // bodies: nothing unless the index is ready and the condition is made of LIKEs on the body
    // that it can narrow, joined by AND, OR and NOT.
    std::optional<std::vector<int>> rowsFromBodyIndex(const Condition &condition) const;
    // The table rows, ascending, where an equality on the ID, the page or the division title
    // holds, found without a scan; nothing for any other condition.
    std::optional<std::vector<int>> lookUp(const Condition &condition) const;
    // The nearest table row from `from` on (or back from it) where the condition holds; -1 for none.
    int nearestRow(const Condition &condition, int from, bool forward) const;

    // Takes a row's note into memory and writes it to the file in its own transaction, after
    // the notes still waiting from earlier failed writes, oldest first. A note the file would
    // not take waits for the next write; the reason, in the reader's words, is returned while
    // any note waits.
    std::optional<QString> writeNote(int row, const std::optional<QString> &note);
    std::optional<QString> writeWaitingNotes();
    std::vector<UnsavedNote> unsavedNotes() const;
    // Whether any note has reached the file since it was opened.
    bool notesWritten() const { return anyNoteWritten; }
    // Why notes cannot be written to the file as it was opened; nothing when they can.
    std::optional<QString> readOnlyReason() const { return openedReadOnly; }

private:
    explicit BookFile(const QString &path);
    void load();
    bool idsCheckedWithoutScan();

    // What tells one state of the file from another without reading it.
    struct FileState {
        quint64 device = 0, inode = 0;
        qint64 size = -1, modifiedNs = 0;
        friend bool operator==(const FileState &, const FileState &) = default;
    };
    static std::optional<FileState> stateOf(const QString &path);

    // One text field of every row, back to back with a NUL after each, so that one byte search
    // over the whole column finds the candidate rows of a LIKE. The sections' own text is held
    // so, as UTF-8, and so is the folded text that comparisons use.
    struct TextColumn {
        std::string text;
        std::vector<size_t> start; // start of each row; one extra entry for the end
        std::vector<bool> isNull;
        TextColumn() : start{0} {}
        std::string_view at(size_t row) const { return {text.data() + start[row], start[row + 1] - start[row] - 1}; }
        std::optional<QString> string(size_t row) const;
        void append(std::optional<std::string_view> value);
    };
    // The sections in ID order. The body text is held once, folded for finding: where folding
    // only made capitals small, a bit for each byte of it tells which were capitals; any other
    // body keeps its text as written beside it. Notes are few: only the rows that have one
    // hold it.
    struct Rows {
        std::vector<int> id;
        std::vector<std::optional<int>> page;
        TextColumn roman, foldedBody;
        std::vector<uint64_t> bodyCapitals; // a bit for each byte of foldedBody.text
        // For each block of rows, a bit for each hash of three bytes that a body in it holds,
        // so that a search for a word can pass over the blocks that cannot hold it.
        std::vector<uint64_t> bodyTrigrams;
        std::map<int, std::string> bodyAsWritten;
        std::map<int, QString> note;
        void appendBody(std::optional<std::string_view> body);
    };
    // Appends the rows the statement gives; raises StoreError for a row the program cannot hold.
    static void readRows(sqlite3 *db, const QString &path, const char *sql, Rows &into);
    // The whole book as one state of the file, read on its own connection; what a thread of
    // its own may do, touching nothing else.
    struct WholeRead {
        Rows rows;
        FileState state;
        std::optional<QString> problem;
    };
    static void readWholeFile(const QString &path, WholeRead &into);
    void startWholeRead() const;
    // Takes over what the thread read; raises StoreError for a damaged book.
    void takeWholeRead() const;
    void reopenConnection() const;
    void startBodyIndex() const;
    // For each three bytes of folded body text, the rows whose body holds them.
    struct BodyIndex;
    static std::shared_ptr<BodyIndex> buildBodyIndex(const TextColumn &bodies, const std::atomic<bool> &stop);
    std::optional<QString> noteOf(size_t row) const;
    std::optional<QString> bodyOf(size_t row) const;
    static std::optional<QString> bodyIn(const Rows &rows, size_t row);

    const TextColumn &folded(Field field) const;
    // Rows by the folded text of one column, for equality look-ups: open addressing over the
    // first row of each text, and the later rows with the same text chained after it.
    struct TextIndex {
        std::vector<int> firstRows; // first row of a text, or -1
        std::vector<int> nextSame; // the next row with the same text, or -1
    };
    void buildIndex(const TextColumn &column, TextIndex &index) const;
    std::vector<int> rowsWithText(Field field, std::string_view text) const;
    int nextLikeRow(const Condition &condition, int from) const;
    // The first row from `row` on, before `end`, whose text holds the literal; `end` for none.
    size_t nextRowHolding(const TextColumn &column, Field field, std::string_view literal, size_t row,
                          size_t end) const;
    bool bodyBlockMayHold(size_t block, std::string_view literal) const;
    // The rows, ascending, whose body holds every trigram of the pattern's literals; nothing
    // when the index is not ready or no literal is three bytes long.
    const std::vector<uint16_t> *bodyCandidates(const LikePattern &pattern) const;
    void takeBodyIndex() const;
    bool bodyIndexCanAnswer(const Condition &condition) const;
    // Whether the row's text matches the pattern, the row being not Null.
    static bool likeHolds(const TextColumn &column, const LikePattern &pattern, size_t row);
    TextColumn fold(Field field) const;
    void evaluateCompare(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    void evaluateLike(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    std::optional<QString> writeToFile(int row);

    QString filePath;
    mutable sqlite3 *db = nullptr; // opened again when the file is found written over in place
    // Reading the rest of the book adds to what is in memory without changing it.
    mutable Rows sections;
    mutable bool wholeBookInMemory = false;
    QStringList titles;
    // Columns other than the body are folded at the first comparison on them.
    mutable std::optional<TextColumn> foldedRoman, foldedID, foldedPage;
    mutable std::optional<TextColumn> foldedNote; // a note write makes it stale
    mutable TextIndex pageIndex, romanIndex; // made at the first look-up on them
    std::vector<int> waitingRows;      // rows whose note the file has not taken, oldest first
    bool anyNoteWritten = false;
    std::optional<QString> openedReadOnly;
    mutable FileState openedState; // as opened, and after each note this program wrote to it
    // Reading the whole book on a thread of its own, and what it read.
    mutable std::thread wholeReader;
    mutable std::unique_ptr<WholeRead> wholeRead;
    mutable int wholeReads = 0; // reads started, so that a late hand-over knows its own
    mutable std::vector<RestDone> restDone;
    // The trigram index of the bodies: built on a thread of its own from the rows in memory,
    // which no longer change once the whole book is read; taken over on the event loop's thread.
    mutable std::thread indexBuilder;
    mutable std::atomic<bool> stopIndexing = false;
    mutable std::shared_ptr<BodyIndex> builtIndex; // the thread's, until taken over
    mutable std::shared_ptr<const BodyIndex> bodyIndex;
    // The literals of the last candidates asked for, and those candidates: a find asks again
    // and again for the same.
    mutable std::optional<std::vector<std::string>> candidateLiterals;
    mutable std::vector<uint16_t> lastCandidates;
};

} // namespace quill
