#include "RecordStore.h"

#include "StoreError.h"

#include <numeric>

namespace quill {

namespace {

// Finds look at this many rows at a time, so that a match near the start of the search is found
// without evaluating the criterion on the whole book.
constexpr int FindBlockRows = 1024;

StoreError noCurrentRow()
{
    return StoreError(QStringLiteral("There is no current section."));
}

} // namespace

RecordStore::RecordStore(QObject *parent) : QObject(parent) {}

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
    file = BookFile::open(fileName);
    members.clear();
    memberIndex.clear();
    position = -1;
}

void RecordStore::refresh()
{
    const RecordSource parsed = parseRecordSource(source);
    openDatabase();

    if (hasCurrentRow()) {
        for (BoundControl *control : controls)
            control->leavingRow();
    }
    const int rowCount = int(file->sections().size());
    std::vector<int> selected(static_cast<size_t>(rowCount));
    std::iota(selected.begin(), selected.end(), 0);
    if (parsed.where) {
        std::vector<Truth> truth;
        file->evaluate(*parsed.where, selected, truth);
        size_t kept = 0;
        for (size_t i = 0; i < selected.size(); ++i) {
            if (truth[i] == Truth::True)
                selected[kept++] = selected[i];
        }
        selected.resize(kept);
    }
    members = std::move(selected);
    memberIndex.assign(size_t(rowCount), -1);
    for (size_t i = 0; i < members.size(); ++i)
        memberIndex[size_t(members[i])] = int(i);
    position = members.empty() ? -1 : 0;

    for (BoundControl *control : controls)
        control->rowEntered();
    emit repositioned(false);
}

void RecordStore::moveTo(int newPosition)
{
    if (hasCurrentRow()) {
        for (BoundControl *control : controls)
            control->leavingRow();
    }
    position = newPosition;
    for (BoundControl *control : controls)
        control->rowEntered();
    emit repositioned(false);
}

void RecordStore::moveFirst()
{
    if (!file)
        throw noCurrentRow();
    moveTo(members.empty() ? -1 : 0);
}

void RecordStore::moveLast()
{
    if (!file)
        throw noCurrentRow();
    moveTo(int(members.size()) - 1);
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
    find(criterion, std::min(position, int(members.size())) - 1, Direction::Backward);
}

void RecordStore::findLast(const QString &criterion)
{
    find(criterion, int(members.size()) - 1, Direction::Backward);
}

void RecordStore::find(const QString &criterion, int from, Direction direction)
{
    const auto condition = parseCriterion(criterion);
    if (!file)
        throw noCurrentRow();

    // Look through the record source from `from` in blocks of positions.
    const int count = int(members.size());
    int found = -1;
    std::vector<int> block;
    std::vector<Truth> truth;
    for (int blockStart = from; found < 0 && blockStart >= 0 && blockStart < count;) {
        const int first = direction == Direction::Forward ? blockStart : std::max(0, blockStart - FindBlockRows + 1);
        const int last = direction == Direction::Forward ? std::min(count - 1, blockStart + FindBlockRows - 1) : blockStart;
        block.assign(members.begin() + first, members.begin() + last + 1);
        file->evaluate(*condition, block, truth);
        for (int i = 0; i <= last - first; ++i) {
            const int candidate = direction == Direction::Forward ? first + i : last - i;
            if (truth[size_t(candidate - first)] == Truth::True) {
                found = candidate;
                break;
            }
        }
        blockStart = direction == Direction::Forward ? last + 1 : first - 1;
    }

    lastFindMatchedNothing = found < 0;
    if (found < 0)
        emit repositioned(true);
    else
        moveTo(found);
}

int RecordStore::currentRow() const
{
    if (!hasCurrentRow())
        throw noCurrentRow();
    return members[size_t(position)];
}

Bookmark RecordStore::bookmark() const
{
    return {currentRow()};
}

void RecordStore::setBookmark(Bookmark mark)
{
    if (mark.row < 0 || size_t(mark.row) >= memberIndex.size() || memberIndex[size_t(mark.row)] < 0)
        throw StoreError(QStringLiteral("That bookmark does not belong to the sections on show."));
    moveTo(memberIndex[size_t(mark.row)]);
}

QVariant RecordStore::value(QStringView fieldName) const
{
    const auto field = fieldNamed(fieldName);
    if (!field)
        throw StoreError(QStringLiteral("There is no field called %1.").arg(fieldName));
    return file->value(currentRow(), *field);
}

std::optional<QString> RecordStore::writeNote(const std::optional<QString> &note)
{
    return file->writeNote(currentRow(), note);
}

std::optional<QString> RecordStore::writeWaitingNotes()
{
    return file ? file->writeWaitingNotes() : std::nullopt;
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
