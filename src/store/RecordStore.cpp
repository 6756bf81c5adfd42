/*
 * Keeps a current position over the rows of a shared OpenBook. The position runs over either every
 * row of the book's text or a selection made by the record source's where clause, and the store
 * moves, finds and writes notes through it. refresh() attaches to the book and places the position
 * on the first member. members lists the selected rows, and memberIndex maps each row of the text
 * back to its position. Bound controls are told as the position leaves and enters a row, and are
 * held back while any ReadingWalk lives.
 */
#include "RecordStore.h"

#include "StoreError.h"

#include <algorithm>
#include <numeric>

namespace quill {

namespace {

StoreError noCurrentRow()
{
    return StoreError(QStringLiteral("There is no current section."));
}

} // namespace

RecordStore::RecordStore(QObject *parent) : QObject(parent) {}

RecordStore::~RecordStore()
{
    if (file)
        file->detach(this);
}

void RecordStore::setDatabaseName(const QString &path)
{
    fileName = path;
}

void RecordStore::setRecordSource(const QString &newSource)
{
    source = newSource;
}

void RecordStore::openDatabase()
{
    if (file && file->path() == fileName)
        return;
    // The book is opened before the old one is let go, so that when open() raises StoreError the
    // store keeps the book it had.
    std::shared_ptr<OpenBook> opened = OpenBook::open(fileName);
    if (file)
        file->detach(this);
    file = std::move(opened);
    file->attach(this);
    // Until select() runs, no row is a member and there is no current row.
    wholeTable = false;
    members.clear();
    memberIndex.clear();
    position = -1;
}

void RecordStore::refresh()
{
    // The source is parsed first, so that one that does not parse raises before the book or the
    // position changes.
    const RecordSource parsed = parseRecordSource(source);
    openDatabase();

    leaveRow();
    select(selectedRows(parsed));
    position = isMember(0) ? 0 : -1;
    enterRow();
    emit repositioned(false);
}

// Returns nullopt, meaning the whole table, when there is no where clause. Otherwise the body
// index answers if it can, or every row of the text is evaluated.
std::optional<std::vector<int>> RecordStore::selectedRows(const RecordSource &parsed)
{
    if (!parsed.where)
        return std::nullopt;
    const BookSearch &search = file->search();
    if (auto indexed = search.rowsFromBodyIndex(*parsed.where))
        return indexed;
    std::vector<int> selected(search.text().rowCount());
    std::iota(selected.begin(), selected.end(), 0);
    std::vector<Truth> truth;
    search.evaluate(*parsed.where, selected, truth);
    // The rows are compacted in place, and only rows whose truth is True are kept. For truths
    // True, False, True over rows 0, 1 and 2, the selection is rows 0 and 2.
    size_t kept = 0;
    for (size_t i = 0; i < selected.size(); ++i) {
        if (truth[i] == Truth::True)
            selected[kept++] = selected[i];
    }
    selected.resize(kept);
    return selected;
}

void RecordStore::select(std::optional<std::vector<int>> rows)
{
    wholeTable = !rows;
    members = rows ? std::move(*rows) : std::vector<int>();
    memberIndex.clear();
    if (wholeTable)
        return;
    // Every row of the text gets a slot, which is -1 unless the row is selected. Members 2 and 5
    // give memberIndex[2] = 0 and memberIndex[5] = 1.
    memberIndex.assign(file->text().rowCount(), -1);
    for (size_t i = 0; i < members.size(); ++i)
        memberIndex[size_t(members[i])] = int(i);
}

void RecordStore::bookTextReplaced(const BookText &before)
{
    // The controls write what they hold first: their notes go by section ID, not by row.
    if (!controlsBehind) {
        for (BoundControl *control : controls)
            control->leavingRow();
    }
    // The current section is followed by its ID, since rows may differ in the new text. Its old
    // row gives the ID, the ID gives its new row, and that row gives its position. If the section
    // is gone or no longer selected, the position goes to the first member, or to none.
    const int row = position >= 0 && (wholeTable || size_t(position) < members.size()) ? rowAt(position) : -1;
    const int sectionID = row >= 0 && size_t(row) < before.rowCount() ? before.id(size_t(row)) : -1;
    RecordSource parsed;
    try {
        parsed = parseRecordSource(source);
    } catch (const StoreError &) {
        // Parsed once already; kept as it was parsed then.
    }
    select(selectedRows(parsed));
    const int place = sectionID >= 0 ? positionOf(file->text().rowOf(sectionID)) : -1;
    position = place >= 0 ? place : isMember(0) ? 0 : -1;
    enterRow();
    emit repositioned(false);
}

void RecordStore::notesChangedElsewhere()
{
    // Skipped while the controls are held back, or when there is no current row.
    if (controlsBehind || !hasCurrentRow())
        return;
    for (BoundControl *control : controls)
        control->changedElsewhere();
}

bool RecordStore::isMember(int at) const
{
    if (at < 0)
        return false;
    // Over the whole table this asks the book, which reads the rest of itself when the place lies
    // past the rows held.
    return wholeTable ? file->hasRow(at) : at < int(members.size());
}

int RecordStore::positionOf(int row) const
{
    if (wholeTable)
        return row;
    return row >= 0 && size_t(row) < memberIndex.size() ? memberIndex[size_t(row)] : -1;
}

int RecordStore::recordCount() const
{
    if (!file)
        return 0;
    return wholeTable ? file->rowCount() : int(members.size());
}

void RecordStore::readWholeBook()
{
    if (file)
        file->readWholeBook();
}

void RecordStore::readRestInBackground(OpenBook::RestDone done)
{
    if (file)
        file->readRestInBackground(std::move(done));
}

// There is no bounds check here. The position may be set to -1, as moveFirst() does on an empty
// selection.
void RecordStore::moveTo(int newPosition)
{
    leaveRow();
    position = newPosition;
    enterRow();
    emit repositioned(false);
}

void RecordStore::leaveRow()
{
    if (controlsBehind)
        return;
    if (hasCurrentRow()) {
        for (BoundControl *control : controls)
            control->leavingRow();
    }
    // While a ReadingWalk lives, the controls are told once that this row is left, and are then
    // held back. They are told of entering only when the last walk ends.
    controlsBehind = readingWalks > 0;
}

void RecordStore::enterRow()
{
    if (controlsBehind)
        return;
    for (BoundControl *control : controls)
        control->rowEntered();
}

RecordStore::ReadingWalk::~ReadingWalk()
{
    // Only the last walk to end enters the row again, and only when the controls were held back.
    if (--store.readingWalks > 0 || !store.controlsBehind)
        return;
    store.controlsBehind = false;
    store.enterRow();
}

void RecordStore::moveFirst()
{
    if (!file)
        throw noCurrentRow();
    moveTo(isMember(0) ? 0 : -1);
}

void RecordStore::moveLast()
{
    if (!file)
        throw noCurrentRow();
    moveTo(recordCount() - 1);
}

void RecordStore::moveNext()
{
    if (eof())
        throw noCurrentRow();
    moveTo(position + 1);
}

void RecordStore::movePrevious()
{
    if (bof())
        throw noCurrentRow();
    moveTo(position - 1);
}

void RecordStore::findFirst(const QString &criterion)
{
    find(criterion, 0, Direction::Forward);
}

void RecordStore::findNext(const QString &criterion)
{
    find(criterion, std::max(position + 1, 0), Direction::Forward);
}

void RecordStore::findPrevious(const QString &criterion)
{
    // A position past the last member starts the search at the last one. With no current row, from
    // is -2 and nothing is found.
    find(criterion, std::min(position, recordCount()) - 1, Direction::Backward);
}

void RecordStore::findLast(const QString &criterion)
{
    find(criterion, recordCount() - 1, Direction::Backward);
}

const Condition &RecordStore::parsedCriterion(const QString &criterion)
{
    // The last criterion is parsed once and kept for repeated finds with the same text. A
    // criterion that does not parse raises and leaves the kept one as it was.
    if (!lastCriterion || criterion != lastCriterionText) {
        lastCriterion = parseCriterion(criterion);
        lastCriterionText = criterion;
    }
    return *lastCriterion;
}

void RecordStore::find(const QString &criterion, int from, Direction direction)
{
    const Condition &condition = parsedCriterion(criterion);
    if (!file)
        throw noCurrentRow();
    const int found = findPosition(condition, from, direction);
    // When nothing matches, the position stays where it was, and repositioned(true) reports it.
    lastFindMatchedNothing = found < 0;
    if (found < 0)
        emit repositioned(true);
    else
        moveTo(found);
}

// The nearest position of the record source from `from` on (or back from it) whose row
// satisfies the condition; -1 for none.
int RecordStore::findPosition(const Condition &condition, int from, Direction direction) const
{
    const bool forward = direction == Direction::Forward;
    const int count = recordCount();
    if (from < 0 || from >= count)
        return -1;
    const BookSearch &search = file->search();
    // The rows from lookUp() are walked as an ascending list. Going forward, the first selected
    // row at or after the start row is the nearest; going back, it is the last one at or before
    // it.
    if (const auto rows = search.lookUp(condition)) {
        const auto inReach = [&](int row) {
            return positionOf(row) >= 0 && (forward ? row >= rowAt(from) : row <= rowAt(from));
        };
        if (forward) {
            const auto at = std::find_if(rows->begin(), rows->end(), inReach);
            return at == rows->end() ? -1 : positionOf(*at);
        }
        const auto at = std::find_if(rows->rbegin(), rows->rend(), inReach);
        return at == rows->rend() ? -1 : positionOf(*at);
    }
    for (int position = from; position >= 0 && position < count;) {
        const int row = search.nearestRow(condition, rowAt(position), forward);
        if (row < 0)
            return -1;
        // Take members 2, 5 and 9. A forward search from row 2 that meets row 4 goes on from
        // position 1 (row 5). The binary search needs members in ascending order.
        if (positionOf(row) >= 0)
            return positionOf(row);
        // A row outside the record source: go on from the nearest one inside it past that row.
        position = forward ? int(std::upper_bound(members.begin(), members.end(), row) - members.begin())
                           : int(std::lower_bound(members.begin(), members.end(), row) - members.begin()) - 1;
    }
    return -1;
}

int RecordStore::currentRow() const
{
    if (!hasCurrentRow())
        throw noCurrentRow();
    return rowAt(position);
}

Bookmark RecordStore::bookmark() const
{
    // A bookmark holds the row rather than the position. setBookmark() can therefore find it after
    // the selection changes, or raise when the row is no longer selected.
    return {currentRow()};
}

void RecordStore::setBookmark(Bookmark mark)
{
    const int at = positionOf(mark.row);
    if (at < 0 || !isMember(at))
        throw StoreError(QStringLiteral("That bookmark does not belong to the sections on show."));
    moveTo(at);
}

QVariant RecordStore::value(QStringView fieldName) const
{
    const auto field = fieldNamed(fieldName);
    if (!field)
        throw StoreError(QStringLiteral("There is no field called %1.").arg(fieldName));
    return value(*field);
}

QVariant RecordStore::value(Field field) const
{
    return file->value(currentRow(), field);
}

QString RecordStore::bodyStart(qsizetype mostUnits) const
{
    // A negative length is taken as 0, and a section without a body gives an empty string.
    return file->text().body(size_t(currentRow()), size_t(std::max<qsizetype>(mostUnits, 0))).value_or(QString());
}

QVariant RecordStore::valueAt(int place, Field field) const
{
    if (!isMember(place))
        throw noCurrentRow();
    return file->value(rowAt(place), field);
}

NotesWritten RecordStore::writeNote(int sectionID, const std::optional<QString> &note,
                                    const std::optional<QString> &seen, const KeepReplacedNote &keep)
{
    if (!file)
        throw noCurrentRow();
    return file->writeNote(sectionID, note, seen, keep);
}

NotesWritten RecordStore::writeNote(const std::optional<QString> &note)
{
    // The note shown for the current section is the one the new note was typed over; a null value
    // means there was no note.
    const QVariant seen = value(Field::Note);
    return writeNote(value(Field::ID).toInt(), note, seen.isNull() ? std::nullopt : std::optional(seen.toString()));
}

NotesWritten RecordStore::writeWaitingNotes(const KeepReplacedNote &keep)
{
    return file ? file->writeWaitingNotes(keep) : NotesWritten();
}

void RecordStore::takeNotesChangedElsewhere()
{
    if (file)
        file->takeNotesChangedElsewhere();
}

std::vector<UnsavedNote> RecordStore::unsavedNotes() const
{
    return file ? file->unsavedNotes() : std::vector<UnsavedNote>();
}

std::optional<QString> RecordStore::readOnlyReason() const
{
    return file ? file->readOnlyReason() : std::nullopt;
}

const QStringList &RecordStore::sectionTitles() const
{
    static const QStringList none;
    return file ? file->sectionTitles() : none;
}

} // namespace quill
