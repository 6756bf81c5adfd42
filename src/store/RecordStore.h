#pragma once

#include "OpenBook.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace quill {

// A text box bound to a field of the current row. The store tells it before it leaves the
// current row, so that a changed value is written first, and after a row has become current,
// so that it shows that row's value. A control cannot hold the store back: what it could not
// write it keeps and reports itself.
class BoundControl {
public:
    virtual ~BoundControl() = default;
    virtual void leavingRow() = 0;
    virtual void rowEntered() = 0;
    // Another program changed what the book file holds for the current row, as it was read
    // again; a control that has no change of its own shows it.
    virtual void changedElsewhere() {}
};

// Identifies a row of the record store for as long as the record source is not refreshed.
struct Bookmark {
    int row = -1;
    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

// A binding on tblMain of one book file: a record source, a current row, moves and finds, and
// a reposition signal raised synchronously after every change of the current row.
//
// Moves and finds always complete. Malformed criteria and statements, and calls that need a
// current row when there is none, raise StoreError and change nothing.
class RecordStore : public QObject {
    Q_OBJECT

public:
    explicit RecordStore(QObject *parent = nullptr);
    ~RecordStore() override;

    void setDatabaseName(const QString &path);
    QString databaseName() const { return fileName; }
    void setRecordSource(const QString &source);
    QString recordSource() const { return source; }

    // Opens the named file, unless it is open already. Raises StoreError, in the reader's words,
    // for a file that is not a book.
    void openDatabase();
    // Opens the file if needed, selects the rows of the record source, makes the first current.
    void refresh();

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    void findFirst(const QString &criterion);
    void findNext(const QString &criterion);
    void findPrevious(const QString &criterion);
    void findLast(const QString &criterion);
    bool noMatch() const { return lastFindMatchedNothing; }

    bool eof() const { return !isMember(0) || (position >= 0 && !isMember(position)); }
    bool bof() const { return position < 0 || !isMember(0); }
    bool hasCurrentRow() const { return position >= 0 && isMember(position); }
    // 0-based place of the current row in the record source; -1 when there is none.
    int absolutePosition() const { return hasCurrentRow() ? position : -1; }

    Bookmark bookmark() const;
    void setBookmark(Bookmark mark);
    int recordCount() const;
    // Reads the rest of the book that opening left in the file; see OpenBook::readWholeBook.
    void readWholeBook();
    bool wholeBookRead() const { return !file || file->wholeBookRead(); }
    // See OpenBook::readRestInBackground.
    void readRestInBackground(OpenBook::RestDone done);

    // The current row's value of a field named in any letter case; Null stays distinct from
    // empty text.
    QVariant value(QStringView fieldName) const;
    QVariant value(Field field) const;
    // The start of the current row's body, no more than `mostUnits` long (empty for Null), so
    // that a page of a long body decodes only what it shows.
    QString bodyStart(qsizetype mostUnits) const;
    // A field of the row at a place of the record source, read without moving there, for a
    // walk that only reads; whether there is a row at that place.
    bool hasRowAt(int place) const { return isMember(place); }
    QVariant valueAt(int place, Field field) const;
    // Writes a section's note, typed over `seen`, after any notes still waiting from earlier
    // writes; see OpenBook::writeNote. A note that cannot be written is kept in memory and
    // waits; the reason, in the reader's words, is returned while any note waits.
    NotesWritten writeNote(int sectionID, const std::optional<QString> &note, const std::optional<QString> &seen,
                           const KeepReplacedNote &keep = {});
    // The current section's note, typed over the note it has now.
    NotesWritten writeNote(const std::optional<QString> &note);
    // Tries the waiting notes again, oldest first.
    NotesWritten writeWaitingNotes(const KeepReplacedNote &keep = {});
    std::vector<UnsavedNote> unsavedNotes() const;
    // Whether any note has reached the book file in this run, through this binding or another.
    bool notesWritten() const { return file && file->notesWritten(); }
    // Why notes cannot be written to the file as it was opened; nothing when they can.
    std::optional<QString> readOnlyReason() const;
    // Takes in the notes that another program wrote to the file since it was last read.
    void takeNotesChangedElsewhere();
    // The book's text was read again and differs from `before`, which this binding's rows
    // were of: the record source is selected again, on the same section where it still is.
    void bookTextReplaced(const BookText &before);
    // The notes were read again, and another program had changed some.
    void notesChangedElsewhere();

    const QStringList &sectionTitles() const;

    void bind(BoundControl *control) { controls.push_back(control); }
    void unbind(BoundControl *control) { std::erase(controls, control); }

    // For a walk over the rows that only reads them: while one lives, the bound controls are
    // not refilled at every move. They still write what they hold before the first move, and
    // show the row the walk ends on once it is over.
    class ReadingWalk {
    public:
        explicit ReadingWalk(RecordStore &store) : store(store) { ++store.readingWalks; }
        ~ReadingWalk();
        ReadingWalk(const ReadingWalk &) = delete;
        ReadingWalk &operator=(const ReadingWalk &) = delete;

    private:
        RecordStore &store;
    };

signals:
    // unmatchedFind: raised by a find that matched nothing, which left the current row as it was.
    void repositioned(bool unmatchedFind);

private:
    enum class Direction { Forward, Backward };
    void find(const QString &criterion, int from, Direction direction);
    int findPosition(const Condition &condition, int from, Direction direction) const;
    const Condition &parsedCriterion(const QString &criterion);
    // The rows of the record source, in ID order, or nothing for the whole table.
    std::optional<std::vector<int>> selectedRows(const RecordSource &source);
    void select(std::optional<std::vector<int>> rows);
    void moveTo(int newPosition);
    void leaveRow();
    void enterRow();
    int currentRow() const;
    // Whether the record source has a row at that position; the first rows of the whole
    // table answer without reading the rest of the book.
    bool isMember(int position) const;
    int rowAt(int position) const { return wholeTable ? position : members[size_t(position)]; }
    // Position of a table row in the record source, or -1.
    int positionOf(int row) const;

    QString fileName;
    QString source;
    std::shared_ptr<OpenBook> file;
    // The record source is the whole table: position and table row are one, and nothing needs
    // the number of rows before the first page is on show.
    bool wholeTable = false;
    std::vector<int> members;      // otherwise, table rows of the record source, in ID order
    std::vector<int> memberIndex;  // and position of each table row in members, or -1
    int position = -1;
    bool lastFindMatchedNothing = false;
    // The last criterion a find was given, parsed: Next asks for the same one again and again.
    QString lastCriterionText;
    std::shared_ptr<const Condition> lastCriterion;
    std::vector<BoundControl *> controls;
    int readingWalks = 0;
    bool controlsBehind = false; // a reading walk has moved on without the controls
};

} // namespace quill
