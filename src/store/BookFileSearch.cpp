// Searching the rows held in memory: the folded text the comparisons use, the look-ups by
// equality, and the finds that a byte search over a whole column leads.
#include "BookFile.h"

#include "FoldedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

namespace quill {

namespace {

// Blocks of rows a find evaluates at a time when no byte search leads it: small at first, so
// that a near match costs little, and growing, so that a far one costs little more per row.
constexpr int FirstBlockRows = 16;
constexpr int LargestBlockRows = 4096;

// The blocks of rows that the body's three-byte hashes are kept for, and the bits of each.
constexpr size_t RowsPerBlock = 64;
constexpr size_t TrigramBits = 8192;
constexpr size_t TrigramWords = TrigramBits / 64;

size_t trigramHash(const char *bytes)
{
    const auto byte = [bytes](int i) { return uint32_t(static_cast<unsigned char>(bytes[i])); };
    return size_t(((byte(0) << 16) | (byte(1) << 8) | byte(2)) * 2654435761u >> 19) % TrigramBits;
}

} // namespace

void BookFile::Rows::appendBody(std::optional<std::string_view> body)
{
    if (!body) {
        foldedBody.append(std::nullopt);
        return;
    }
    std::string &folded = foldedBody.text;
    const size_t at = folded.size();
    if (std::all_of(body->begin(), body->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        bodyCapitals.resize((at + body->size()) / 64 + 1);
        for (size_t i = 0; i < body->size(); ++i) {
            const char c = (*body)[i];
            const bool capital = c >= 'A' && c <= 'Z';
            if (capital)
                bodyCapitals[(at + i) / 64] |= uint64_t(1) << ((at + i) % 64);
            folded += capital ? char(c + ('a' - 'A')) : c;
        }
    } else {
        appendFoldedFromUtf8(*body, folded);
        bodyAsWritten.emplace(int(id.size()) - 1, *body);
    }
    const size_t block = (id.size() - 1) / RowsPerBlock;
    bodyTrigrams.resize((block + 1) * TrigramWords);
    uint64_t *bits = bodyTrigrams.data() + block * TrigramWords;
    for (size_t i = at; i + 3 <= folded.size(); ++i) {
        const size_t hash = trigramHash(folded.data() + i);
        bits[hash / 64] |= uint64_t(1) << (hash % 64);
    }
    folded += '\0';
    foldedBody.start.push_back(folded.size());
    foldedBody.isNull.push_back(false);
}

// Any column but the body, which is held folded.
BookFile::TextColumn BookFile::fold(Field field) const
{
    const size_t count = sections.id.size();
    TextColumn column;
    column.start.reserve(count + 1);
    column.isNull.reserve(count);
    for (size_t row = 0; row < count; ++row) {
        const bool isNull = field == Field::Roman ? bool(sections.roman.isNull[row])
                            : field == Field::Page ? !sections.page[row]
                            : field == Field::Note ? !sections.note.count(int(row))
                                                   : false;
        if (isNull) {
            column.append(std::nullopt);
            continue;
        }
        // A number field is matched by its number's text.
        if (field == Field::Roman)
            appendFoldedFromUtf8(sections.roman.at(row), column.text);
        else if (field == Field::Note)
            appendFoldedUtf8(sections.note.at(int(row)), column.text);
        else
            column.text += std::to_string(field == Field::ID ? sections.id[row] : *sections.page[row]);
        column.text += '\0';
        column.start.push_back(column.text.size());
        column.isNull.push_back(false);
    }
    return column;
}

const BookFile::TextColumn &BookFile::folded(Field field) const
{
    readWholeBook();
    if (field == Field::Body)
        return sections.foldedBody; // held so from the start
    std::optional<TextColumn> &column = field == Field::ID     ? foldedID
                                        : field == Field::Page  ? foldedPage
                                        : field == Field::Roman ? foldedRoman
                                                                : foldedNote;
    if (!column)
        column = fold(field);
    return *column;
}

void BookFile::evaluate(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const
{
    readWholeBook();
    switch (condition.kind) {
    case Condition::Kind::Compare:
        evaluateCompare(condition, rows, out);
        return;
    case Condition::Kind::Like:
        evaluateLike(condition, rows, out);
        return;
    case Condition::Kind::Not:
        evaluate(*condition.left, rows, out);
        for (Truth &truth : out) {
            if (truth != Truth::Null)
                truth = truth == Truth::True ? Truth::False : Truth::True;
        }
        return;
    case Condition::Kind::And:
    case Condition::Kind::Or: {
        // False decides an AND and True an OR, whatever the right side says.
        const Truth decisive = condition.kind == Condition::Kind::And ? Truth::False : Truth::True;
        evaluate(*condition.left, rows, out);
        std::vector<int> open;
        std::vector<size_t> openIndex;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (out[i] != decisive) {
                open.push_back(rows[i]);
                openIndex.push_back(i);
            }
        }
        if (open.empty())
            return;
        std::vector<Truth> right;
        evaluate(*condition.right, open, right);
        for (size_t j = 0; j < open.size(); ++j) {
            Truth &truth = out[openIndex[j]];
            if (right[j] == decisive)
                truth = decisive;
            else if (truth == Truth::Null || right[j] == Truth::Null)
                truth = Truth::Null;
        }
        return;
    }
    }
}

void BookFile::buildIndex(const TextColumn &column, TextIndex &index) const
{
    const size_t count = column.isNull.size();
    index.firstRows.assign(2 * count + 1, -1); // at most half full: probes stay short
    index.nextSame.assign(count, -1);
    std::vector<int> lastSame(index.firstRows.size(), -1); // last row so far of each slot's text
    for (size_t row = 0; row < count; ++row) {
        if (column.isNull[row])
            continue;
        const std::string_view text = column.at(row);
        size_t slot = std::hash<std::string_view>()(text) % index.firstRows.size();
        while (index.firstRows[slot] >= 0 && column.at(size_t(index.firstRows[slot])) != text)
            slot = (slot + 1) % index.firstRows.size();
        if (index.firstRows[slot] < 0)
            index.firstRows[slot] = int(row);
        else
            index.nextSame[size_t(lastSame[slot])] = int(row);
        lastSame[slot] = int(row);
    }
}

std::vector<int> BookFile::rowsWithText(Field field, std::string_view text) const
{
    const TextColumn &column = folded(field);
    TextIndex &index = field == Field::Page ? pageIndex : romanIndex;
    if (index.firstRows.empty())
        buildIndex(column, index);
    std::vector<int> found;
    size_t slot = std::hash<std::string_view>()(text) % index.firstRows.size();
    while (index.firstRows[slot] >= 0) {
        if (column.at(size_t(index.firstRows[slot])) == text) {
            for (int row = index.firstRows[slot]; row >= 0; row = index.nextSame[size_t(row)])
                found.push_back(row);
            break;
        }
        slot = (slot + 1) % index.firstRows.size();
    }
    return found;
}

std::optional<std::vector<int>> BookFile::lookUp(const Condition &condition) const
{
    if (condition.kind != Condition::Kind::Compare || condition.op != Condition::Op::Equal)
        return std::nullopt;
    switch (condition.field) {
    case Field::ID: {
        // The sections are in ID order.
        readWholeBook();
        const std::vector<int> &ids = sections.id;
        const auto at = std::lower_bound(ids.begin(), ids.end(), condition.number,
                                         [](int id, double number) { return id < number; });
        if (at != ids.end() && *at == condition.number)
            return std::vector<int>{int(at - ids.begin())};
        return std::vector<int>();
    }
    case Field::Page: {
        // A page is matched by its number's text, which only a whole number has.
        if (condition.number != std::floor(condition.number) || std::abs(condition.number) > 1e9)
            return std::vector<int>();
        return rowsWithText(Field::Page, std::to_string(int(condition.number)));
    }
    case Field::Roman:
        return rowsWithText(Field::Roman, condition.foldedText);
    case Field::Body:
    case Field::Note:
        break;
    }
    return std::nullopt;
}

int BookFile::nearestRow(const Condition &condition, int from, bool forward) const
{
    if (forward && condition.kind == Condition::Kind::Like && !condition.pattern.requiredLiteral().empty())
        return nextLikeRow(condition, from);
    const int count = rowCount();
    std::vector<int> block;
    std::vector<Truth> truth;
    for (int size = FirstBlockRows; from >= 0 && from < count; size = std::min(2 * size, LargestBlockRows)) {
        const int first = forward ? from : std::max(0, from - size + 1);
        const int last = forward ? std::min(count - 1, from + size - 1) : from;
        block.resize(size_t(last - first + 1));
        std::iota(block.begin(), block.end(), first);
        evaluate(condition, block, truth);
        for (int i = 0; i <= last - first; ++i) {
            const int candidate = forward ? first + i : last - i;
            if (truth[size_t(candidate - first)] == Truth::True)
                return candidate;
        }
        from = forward ? last + 1 : first - 1;
    }
    return -1;
}

// One byte search from the row on, going on from each hit that the whole pattern turns down.
int BookFile::nextLikeRow(const Condition &condition, int from) const
{
    const TextColumn &column = folded(condition.field);
    const LikePattern &pattern = condition.pattern;
    const size_t count = column.isNull.size();
    for (size_t row = size_t(from); (row = nextRowHolding(column, condition.field, pattern.requiredLiteral(), row, count)) < count;
         ++row) {
        const std::string_view text = column.at(row);
        if (pattern.isPlainContains() || pattern.matches(text.data(), text.size()))
            return int(row);
    }
    return -1;
}

size_t BookFile::nextRowHolding(const TextColumn &column, Field field, std::string_view literal, size_t row,
                                size_t end) const
{
    // Only the body has its blocks' hashes, and only a literal of three bytes or more that lies
    // within one row can be looked for in them.
    const bool byBlocks = field == Field::Body && literal.size() >= 3 && literal.find('\0') == std::string_view::npos;
    const char *base = column.text.data();
    size_t offset = column.start[row];
    while (row < end) {
        size_t stretchEnd = end;
        if (byBlocks) {
            const size_t block = row / RowsPerBlock;
            stretchEnd = std::min(end, (block + 1) * RowsPerBlock);
            if (!bodyBlockMayHold(block, literal)) {
                row = stretchEnd;
                offset = column.start[row];
                continue;
            }
        }
        const size_t to = column.start[stretchEnd];
        const void *hit = offset < to ? memmem(base + offset, to - offset, literal.data(), literal.size()) : nullptr;
        if (!hit) {
            row = stretchEnd;
            offset = column.start[row];
            continue;
        }
        const auto at = size_t(static_cast<const char *>(hit) - base);
        row = size_t(std::upper_bound(column.start.begin() + ptrdiff_t(row), column.start.begin() + ptrdiff_t(stretchEnd) + 1, at)
                     - column.start.begin()) - 1;
        if (at + literal.size() < column.start[row + 1])
            return row;
        offset = at + 1; // a literal holding a NUL ran over the row's end into the separator
    }
    return end;
}

bool BookFile::bodyBlockMayHold(size_t block, std::string_view literal) const
{
    const uint64_t *bits = sections.bodyTrigrams.data() + block * TrigramWords;
    for (size_t i = 0; i + 3 <= literal.size(); ++i) {
        const size_t hash = trigramHash(literal.data() + i);
        if (!(bits[hash / 64] >> (hash % 64) & 1))
            return false;
    }
    return true;
}

void BookFile::evaluateCompare(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const
{
    out.assign(rows.size(), Truth::False);
    for (size_t i = 0; i < rows.size(); ++i) {
        const size_t row = size_t(rows[i]);
        int order = 0;
        if (isTextField(condition.field)) {
            const TextColumn &column = folded(condition.field);
            if (column.isNull[row]) {
                out[i] = Truth::Null;
                continue;
            }
            const std::string_view text(column.text.data() + column.start[row],
                                        column.start[row + 1] - column.start[row] - 1);
            const int compared = text.compare(condition.foldedText);
            order = compared < 0 ? -1 : compared > 0 ? 1 : 0;
        } else {
            const std::optional<int> &page = sections.page[row];
            if (condition.field == Field::Page && !page) {
                out[i] = Truth::Null;
                continue;
            }
            const double number = condition.field == Field::ID ? sections.id[row] : *page;
            order = number < condition.number ? -1 : number > condition.number ? 1 : 0;
        }
        bool holds = false;
        switch (condition.op) {
        case Condition::Op::Equal: holds = order == 0; break;
        case Condition::Op::NotEqual: holds = order != 0; break;
        case Condition::Op::Less: holds = order < 0; break;
        case Condition::Op::Greater: holds = order > 0; break;
        case Condition::Op::LessOrEqual: holds = order <= 0; break;
        case Condition::Op::GreaterOrEqual: holds = order >= 0; break;
        }
        out[i] = holds ? Truth::True : Truth::False;
    }
}

void BookFile::evaluateLike(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const
{
    out.assign(rows.size(), Truth::False);
    if (rows.empty())
        return;
    const TextColumn &column = folded(condition.field);
    const LikePattern &pattern = condition.pattern;
    const std::string &literal = pattern.requiredLiteral();
    const char *base = column.text.data();
    // Only a row holding the pattern's longest literal can match; `*word*` needs nothing more.
    const auto holdsMatch = [&](size_t row) {
        const size_t start = column.start[row];
        return pattern.isPlainContains() || pattern.matches(base + start, column.start[row + 1] - start - 1);
    };
    const auto rowMatches = [&](size_t row) {
        const size_t start = column.start[row];
        const size_t length = column.start[row + 1] - start - 1;
        return (literal.empty() || memmem(base + start, length, literal.data(), literal.size())) && holdsMatch(row);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        if (column.isNull[size_t(rows[i])])
            out[i] = Truth::Null;
    }

    const size_t first = size_t(rows.front());
    const size_t last = size_t(rows.back());
    // Rows that stand close together are searched in one sweep over their stretch of the
    // column; scattered rows one by one.
    const bool sweep = !literal.empty() && rows.size() * 4 >= last - first + 1;
    if (!sweep) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (out[i] != Truth::Null && rowMatches(size_t(rows[i])))
                out[i] = Truth::True;
        }
        return;
    }
    size_t next = 0; // the first of the given rows not yet passed
    while (next < rows.size()) {
        const size_t row = nextRowHolding(column, condition.field, literal, size_t(rows[next]), last + 1);
        if (row > last)
            break;
        while (next < rows.size() && size_t(rows[next]) < row)
            ++next;
        if (next < rows.size() && size_t(rows[next]) == row) {
            if (holdsMatch(row))
                out[next] = Truth::True;
            ++next;
        }
    }
}

} // namespace quill
