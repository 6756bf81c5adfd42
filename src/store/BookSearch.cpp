// Finding in one book text: the folded columns the comparisons use, the look-ups by equality,
// the finds that a byte search over a whole column leads, and queries answered from the index.
#include "BookSearch.h"

#include "FoldedText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>

namespace quill {

namespace {

// Blocks of rows a find evaluates at a time when no byte search leads it: small at first, so
// that a near match costs little, and growing, so that a far one costs little more per row.
constexpr int FirstBlockRows = 16;
constexpr int LargestBlockRows = 4096;

} // namespace

BookSearch::BookSearch(std::shared_ptr<const BookText> text, const SectionNotes &notes)
    : book(std::move(text)), notes(notes)
{
}

void BookSearch::useBodyIndex(std::shared_ptr<const BodyIndex> index)
{
    trigrams = std::move(index);
    cache.candidateLiterals.reset();
}

const std::vector<uint16_t> *BookSearch::bodyCandidates(const LikePattern &pattern) const
{
    if (!trigrams)
        return nullptr;
    std::vector<std::string> literals;
    for (const std::string_view literal : pattern.literals()) {
        if (literal.size() >= 3)
            literals.emplace_back(literal);
    }
    if (literals.empty())
        return nullptr;
    if (cache.candidateLiterals != literals) {
        cache.candidates = trigrams->candidates(literals);
        cache.candidateLiterals = std::move(literals);
    }
    return &cache.candidates;
}

bool BookSearch::likeHolds(const TextColumn &column, const LikePattern &pattern, size_t row)
{
    const std::string &literal = pattern.requiredLiteral();
    const std::string_view text = column.at(row);
    // A row is short: a search that starts at once beats one that prepares first.
    if (!literal.empty() && text.find(literal) == std::string_view::npos)
        return false;
    return pattern.isPlainContains() || pattern.matches(text.data(), text.size());
}

bool BookSearch::bodyIndexCanAnswer(const Condition &condition) const
{
    switch (condition.kind) {
    case Condition::Kind::Like: {
        // Asked without gathering the candidates, which are kept only for the last pattern.
        const std::vector<std::string_view> literals = condition.pattern.literals();
        return condition.field == Field::Body
               && std::any_of(literals.begin(), literals.end(), [](std::string_view literal) { return literal.size() >= 3; });
    }
    case Condition::Kind::Not:
        return bodyIndexCanAnswer(*condition.left);
    case Condition::Kind::And:
    case Condition::Kind::Or:
        return bodyIndexCanAnswer(*condition.left) && bodyIndexCanAnswer(*condition.right);
    case Condition::Kind::Compare:
        break;
    }
    return false;
}

namespace {

// The rows each LIKE of a condition may hold on, as bits over all rows; a condition has few.
struct LeafRows {
    std::vector<const Condition *> leaves;
    std::vector<std::vector<uint64_t>> bits;
    std::vector<uint64_t> &operator[](const Condition *leaf)
    {
        const auto found = std::find(leaves.begin(), leaves.end(), leaf);
        if (found != leaves.end())
            return bits[size_t(found - leaves.begin())];
        leaves.push_back(leaf);
        return bits.emplace_back();
    }
};

} // namespace

std::optional<std::vector<int>> BookSearch::rowsFromBodyIndex(const Condition &condition) const
{
    if (!trigrams || !bodyIndexCanAnswer(condition))
        return std::nullopt;
    // The rows that may hold follow from the candidates by set operations; each is then checked
    // against the whole condition, its text read once. Every leaf is a LIKE on the body, so a
    // row with a Null body is never True and every other row is True or False.
    LeafRows leafRows;
    const size_t words = trigrams->rowWords();
    const std::function<std::vector<uint16_t>(const Condition &)> mayHold = [&](const Condition &node) {
        std::vector<uint16_t> rows;
        switch (node.kind) {
        case Condition::Kind::Like: {
            rows = *bodyCandidates(node.pattern);
            std::vector<uint64_t> &bits = leafRows[&node];
            bits.assign(words, 0);
            for (const uint16_t row : rows)
                bits[row / 64] |= uint64_t(1) << (row % 64);
            break;
        }
        case Condition::Kind::Not:
            mayHold(*node.left); // for its leaves
            for (size_t row = 0; row < book->rowCount(); ++row) {
                if (!book->foldedBody().isNull[row])
                    rows.push_back(uint16_t(row));
            }
            break;
        case Condition::Kind::And:
        case Condition::Kind::Or: {
            const std::vector<uint16_t> left = mayHold(*node.left), right = mayHold(*node.right);
            if (node.kind == Condition::Kind::And)
                std::set_intersection(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(rows));
            else
                std::set_union(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(rows));
            break;
        }
        case Condition::Kind::Compare:
            break;
        }
        return rows;
    };
    const TextColumn &column = book->foldedBody();
    const std::function<bool(const Condition &, size_t)> holds = [&](const Condition &node, size_t row) {
        switch (node.kind) {
        case Condition::Kind::Like: {
            if (!(leafRows[&node][row / 64] >> (row % 64) & 1))
                return false;
            // One trigram of a plain `*abc*` is the whole pattern: its candidates all match.
            const bool exact = node.pattern.isPlainContains() && node.pattern.requiredLiteral().size() == 3;
            return exact || likeHolds(column, node.pattern, row);
        }
        case Condition::Kind::Not:
            return !holds(*node.left, row);
        case Condition::Kind::And:
            return holds(*node.left, row) && holds(*node.right, row);
        case Condition::Kind::Or:
            return holds(*node.left, row) || holds(*node.right, row);
        case Condition::Kind::Compare:
            break;
        }
        return false;
    };
    // The candidates' texts lie far apart in memory: fetching those a few rows ahead lets their
    // reads overlap with the check of the current one, instead of waiting for each in turn.
    constexpr size_t TextsAhead = 8;
    const std::vector<uint16_t> candidates = mayHold(condition);
    std::vector<int> rows;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i + 2 * TextsAhead < candidates.size())
            __builtin_prefetch(&column.start[candidates[i + 2 * TextsAhead]]);
        if (i + TextsAhead < candidates.size()) {
            const char *text = column.text.data() + column.start[candidates[i + TextsAhead]];
            __builtin_prefetch(text);
            __builtin_prefetch(text + 64);
        }
        if (holds(condition, candidates[i]))
            rows.push_back(candidates[i]);
    }
    return rows;
}

// Any column but the body, which is held folded.
TextColumn BookSearch::fold(Field field) const
{
    const size_t count = book->rowCount();
    TextColumn column;
    column.start.reserve(count + 1);
    column.isNull.reserve(count);
    for (size_t row = 0; row < count; ++row) {
        const bool isNull = field == Field::Roman ? bool(book->roman().isNull[row])
                            : field == Field::Page ? !book->page(row)
                            : field == Field::Note ? !notes.note(book->id(row))
                                                   : false;
        if (isNull) {
            column.append(std::nullopt);
            continue;
        }
        // A number field is matched by its number's text.
        if (field == Field::Roman)
            appendFoldedFromUtf8(book->roman().at(row), column.text);
        else if (field == Field::Note)
            appendFoldedUtf8(*notes.note(book->id(row)), column.text);
        else
            column.text += std::to_string(field == Field::ID ? book->id(row) : *book->page(row));
        column.text += '\0';
        column.start.push_back(column.text.size());
        column.isNull.push_back(false);
    }
    return column;
}

const TextColumn &BookSearch::folded(Field field) const
{
    if (field == Field::Body)
        return book->foldedBody(); // held so from the start
    if (field == Field::Note && cache.noteVersion != notes.version()) {
        cache.note.reset();
        cache.noteVersion = notes.version();
    }
    std::optional<TextColumn> &column = field == Field::ID     ? cache.id
                                        : field == Field::Page  ? cache.page
                                        : field == Field::Roman ? cache.roman
                                                                : cache.note;
    if (!column)
        column = fold(field);
    return *column;
}

void BookSearch::evaluate(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const
{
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

void BookSearch::buildIndex(const TextColumn &column, TextIndex &index)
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

std::vector<int> BookSearch::rowsWithText(Field field, std::string_view text) const
{
    const TextColumn &column = folded(field);
    TextIndex &index = field == Field::Page ? cache.pageIndex : cache.romanIndex;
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

std::optional<std::vector<int>> BookSearch::lookUp(const Condition &condition) const
{
    if (condition.kind != Condition::Kind::Compare || condition.op != Condition::Op::Equal)
        return std::nullopt;
    switch (condition.field) {
    case Field::ID: {
        // The sections are in ID order.
        const bool whole = condition.number == std::floor(condition.number) && std::abs(condition.number) < 1e9;
        const int row = whole ? book->rowOf(int(condition.number)) : -1;
        return row >= 0 ? std::vector<int>{row} : std::vector<int>();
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

int BookSearch::nearestRow(const Condition &condition, int from, bool forward) const
{
    if (forward && condition.kind == Condition::Kind::Like && !condition.pattern.requiredLiteral().empty())
        return nextLikeRow(condition, from);
    const int count = int(book->rowCount());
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
int BookSearch::nextLikeRow(const Condition &condition, int from) const
{
    const TextColumn &column = folded(condition.field);
    const LikePattern &pattern = condition.pattern;
    if (condition.field == Field::Body) {
        if (const std::vector<uint16_t> *candidates = bodyCandidates(pattern)) {
            for (auto row = std::lower_bound(candidates->begin(), candidates->end(), from); row != candidates->end(); ++row) {
                if (likeHolds(column, pattern, *row))
                    return *row;
            }
            return -1;
        }
    }
    const size_t count = column.isNull.size();
    for (size_t row = size_t(from); (row = nextRowHolding(column, condition.field, pattern.requiredLiteral(), row, count)) < count;
         ++row) {
        const std::string_view text = column.at(row);
        if (pattern.isPlainContains() || pattern.matches(text.data(), text.size()))
            return int(row);
    }
    return -1;
}

size_t BookSearch::nextRowHolding(const TextColumn &column, Field field, std::string_view literal, size_t row,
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
            const size_t block = row / BookText::RowsPerBlock;
            stretchEnd = std::min(end, (block + 1) * BookText::RowsPerBlock);
            if (!book->bodyBlockMayHold(block, literal)) {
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

std::pair<size_t, size_t> BookSearch::bodyBlocksThatMayHold(std::string_view literal) const
{
    const size_t blocks = book->bodyBlockCount();
    size_t mayHold = 0;
    for (size_t block = 0; block < blocks; ++block)
        mayHold += book->bodyBlockMayHold(block, literal) ? 1 : 0;
    return {mayHold, blocks};
}

void BookSearch::evaluateCompare(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const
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
            const std::optional<int> &page = book->page(row);
            if (condition.field == Field::Page && !page) {
                out[i] = Truth::Null;
                continue;
            }
            const double number = condition.field == Field::ID ? book->id(row) : *page;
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

void BookSearch::evaluateLike(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const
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
    // Only the candidates of the trigram index can match; they are checked whole.
    if (condition.field == Field::Body) {
        if (const std::vector<uint16_t> *candidates = bodyCandidates(pattern)) {
            const bool fewRows = rows.size() * 16 < candidates->size();
            auto candidate = candidates->begin();
            for (size_t i = 0; i < rows.size() && candidate != candidates->end(); ++i) {
                const int row = rows[i];
                if (fewRows)
                    candidate = std::lower_bound(candidate, candidates->end(), row);
                else
                    while (candidate != candidates->end() && *candidate < row)
                        ++candidate;
                if (candidate != candidates->end() && *candidate == row && likeHolds(column, pattern, size_t(row)))
                    out[i] = Truth::True;
            }
            return;
        }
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
