// Searching the rows held in memory: the folded text the comparisons use, the look-ups by
// equality, and the finds that a byte search over a whole column leads.
#include "BookFile.h"

#include "FoldedText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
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
    const size_t length = body->size();
    // Eight bytes at a time: whether any has its top bit set, and which are capitals.
    constexpr uint64_t EachByte = 0x0101010101010101;
    constexpr uint64_t TopBits = 0x80 * EachByte;
    const auto eight = [](const char *bytes) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    };
    uint64_t topBits = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        topBits |= eight(body->data() + i);
    for (; i < length; ++i)
        topBits |= static_cast<unsigned char>((*body)[i]);
    if (!(topBits & TopBits)) {
        // ASCII: folded in place, and each capital, which is rare, noted by a bit.
        folded.append(*body);
        bodyCapitals.resize((at + length) / 64 + 1);
        char *text = folded.data() + at;
        const auto noteCapital = [&](size_t offset) {
            text[offset] = char(text[offset] + ('a' - 'A'));
            bodyCapitals[(at + offset) / 64] |= uint64_t(1) << ((at + offset) % 64);
        };
        for (i = 0; i + 8 <= length; i += 8) {
            // No byte has its top bit set, so no sum carries into the next byte: the top bit of
            // each byte of `fromA` says it is 'A' or more, of `pastZ` that it is past 'Z'.
            const uint64_t word = eight(text + i);
            const uint64_t fromA = word + (0x80 - 'A') * EachByte;
            const uint64_t pastZ = word + (0x80 - 'Z' - 1) * EachByte;
            for (uint64_t capitals = fromA & ~pastZ & TopBits; capitals; capitals &= capitals - 1)
                noteCapital(i + size_t(std::countr_zero(capitals)) / 8);
        }
        for (; i < length; ++i) {
            if (static_cast<unsigned char>(text[i] - 'A') < 26)
                noteCapital(i);
        }
    } else {
        appendFoldedFromUtf8(*body, folded);
        bodyAsWritten.emplace(int(id.size()) - 1, *body);
    }
    const size_t block = (id.size() - 1) / RowsPerBlock;
    bodyTrigrams.resize((block + 1) * TrigramWords);
    uint64_t *bits = bodyTrigrams.data() + block * TrigramWords;
    // The three bytes ending at each byte, rolled on a byte at a time: trigramHash() of each.
    // Ends taken beforehand: the bits are written as words of the string's own size type.
    const auto *end = reinterpret_cast<const unsigned char *>(folded.data()) + folded.size();
    const auto *next = reinterpret_cast<const unsigned char *>(folded.data()) + at;
    if (end - next >= 3) {
        uint32_t three = (uint32_t(next[0]) << 8) | next[1];
        for (next += 2; next < end; ++next) {
            three = (three << 8) | *next;
            const size_t hash = size_t((three & 0xFFFFFF) * 2654435761u >> 19) % TrigramBits;
            bits[hash / 64] |= uint64_t(1) << (hash % 64);
        }
    }
    folded += '\0';
    foldedBody.start.push_back(folded.size());
    foldedBody.isNull.push_back(false);
}

// For each three bytes of folded body text, the rows whose body holds them. Rare trigrams keep
// their rows as a list of the steps from one to the next, a byte for each seven bits of a step;
// common ones as a bitmap over all rows; each whichever is the smaller. Rows fit in 16 bits:
// IDs do, and each row has its own.
struct BookFile::BodyIndex {
    std::vector<uint32_t> trigrams; // ascending
    std::vector<uint32_t> rowsHolding; // of each trigram
    std::vector<uint32_t> at; // of each trigram: where its list or bitmap begins
    std::vector<bool> asBitmap; // of each trigram
    std::vector<uint8_t> lists;
    std::vector<uint64_t> bitmaps;
    size_t bitmapWords = 0;
    double buildMs = 0;

    bool holds(size_t trigram, size_t row) const { return bitmaps[at[trigram] + row / 64] >> (row % 64) & 1; }
    // The index of the trigram, or -1 when no body holds it.
    ptrdiff_t find(uint32_t trigram) const
    {
        const auto found = std::lower_bound(trigrams.begin(), trigrams.end(), trigram);
        return found != trigrams.end() && *found == trigram ? found - trigrams.begin() : -1;
    }
    void rowsOf(size_t trigram, std::vector<uint16_t> &out) const
    {
        out.clear();
        out.reserve(rowsHolding[trigram]);
        if (asBitmap[trigram]) {
            for (size_t word = 0; word < bitmapWords; ++word) {
                for (uint64_t bits = bitmaps[at[trigram] + word]; bits; bits &= bits - 1)
                    out.push_back(uint16_t(word * 64 + size_t(std::countr_zero(bits))));
            }
            return;
        }
        const uint8_t *step = lists.data() + at[trigram];
        int row = -1;
        for (uint32_t i = 0; i < rowsHolding[trigram]; ++i) {
            int length = 0;
            for (int shift = 0;; shift += 7) {
                length |= (*step & 0x7F) << shift;
                if (!(*step++ & 0x80))
                    break;
            }
            row += length;
            out.push_back(uint16_t(row));
        }
    }
    size_t bytes() const
    {
        return (trigrams.size() + rowsHolding.size() + at.size()) * sizeof(uint32_t) + asBitmap.size() / 8
               + lists.size() + bitmaps.size() * sizeof(uint64_t);
    }
};

namespace {

size_t stepBytes(uint32_t step)
{
    return step < (1 << 7) ? 1 : step < (1 << 14) ? 2 : 3;
}

uint32_t trigramAt(const char *bytes)
{
    const auto byte = [bytes](int i) { return uint32_t(static_cast<unsigned char>(bytes[i])); };
    return (byte(0) << 16) | (byte(1) << 8) | byte(2);
}

// Numbers the trigrams in the order first met: open addressing, never more than half full.
class TrigramNumbers {
public:
    uint32_t numberOf(uint32_t trigram)
    {
        size_t slot = slotOf(trigram);
        if (table[slot] == Empty) {
            table[slot] = uint32_t(met.size());
            met.push_back(trigram);
            if (met.size() * 2 > table.size())
                grow();
            return uint32_t(met.size() - 1);
        }
        return table[slot];
    }
    const std::vector<uint32_t> &trigrams() const { return met; }

private:
    static constexpr uint32_t Empty = ~uint32_t(0);
    size_t slotOf(uint32_t trigram) const
    {
        const size_t mask = table.size() - 1;
        size_t slot = size_t(trigram * 2654435761u) & mask;
        while (table[slot] != Empty && met[table[slot]] != trigram)
            slot = (slot + 1) & mask;
        return slot;
    }
    void grow()
    {
        table.assign(table.size() * 2, Empty);
        for (uint32_t number = 0; number < met.size(); ++number)
            table[slotOf(met[number])] = number;
    }
    std::vector<uint32_t> table = std::vector<uint32_t>(1 << 14, Empty);
    std::vector<uint32_t> met;
};

} // namespace

std::shared_ptr<BookFile::BodyIndex> BookFile::buildBodyIndex(const TextColumn &bodies, const std::atomic<bool> &stop)
{
    QElapsedTimer timer;
    timer.start();
    const size_t rowCount = bodies.isNull.size();
    auto index = std::make_shared<BodyIndex>();
    index->bitmapWords = (rowCount + 63) / 64;
    // Numbered in the order met, with the rows holding each and the bytes of its list; then put
    // in order and laid out.
    TrigramNumbers numbers;
    std::vector<uint32_t> rowsHolding, listBytes;
    std::vector<int> lastRow;
    const auto eachNewTrigramOfEachRow = [&](const auto &take) {
        std::fill(lastRow.begin(), lastRow.end(), -1);
        for (size_t row = 0; row < rowCount; ++row) {
            if (row % 256 == 0 && stop)
                return false;
            const std::string_view text = bodies.at(row);
            for (size_t i = 0; i + 3 <= text.size(); ++i) {
                const uint32_t number = numbers.numberOf(trigramAt(text.data() + i));
                if (number == lastRow.size()) {
                    lastRow.push_back(-1);
                    rowsHolding.push_back(0);
                    listBytes.push_back(0);
                }
                if (lastRow[number] != int(row)) {
                    take(number, int(row), lastRow[number]);
                    lastRow[number] = int(row);
                }
            }
        }
        return true;
    };
    if (!eachNewTrigramOfEachRow([&](uint32_t number, int row, int previous) {
            ++rowsHolding[number];
            listBytes[number] += uint32_t(stepBytes(uint32_t(row - previous)));
        }))
        return nullptr;
    const std::vector<uint32_t> &met = numbers.trigrams();
    std::vector<uint32_t> byTrigram(met.size());
    std::iota(byTrigram.begin(), byTrigram.end(), 0);
    std::sort(byTrigram.begin(), byTrigram.end(), [&met](uint32_t a, uint32_t b) { return met[a] < met[b]; });
    std::vector<uint32_t> place(met.size()); // of each number, in the index
    index->trigrams.resize(met.size());
    index->rowsHolding.resize(met.size());
    index->at.resize(met.size());
    index->asBitmap.resize(met.size());
    size_t listLength = 0, bitmapLength = 0;
    for (size_t i = 0; i < byTrigram.size(); ++i) {
        const uint32_t number = byTrigram[i];
        place[number] = uint32_t(i);
        index->trigrams[i] = met[number];
        index->rowsHolding[i] = rowsHolding[number];
        index->asBitmap[i] = listBytes[number] > index->bitmapWords * sizeof(uint64_t);
        if (index->asBitmap[i]) {
            index->at[i] = uint32_t(bitmapLength);
            bitmapLength += index->bitmapWords;
        } else {
            index->at[i] = uint32_t(listLength);
            listLength += listBytes[number];
        }
    }
    index->lists.resize(listLength);
    index->bitmaps.assign(bitmapLength, 0);
    std::vector<uint32_t> filled(met.size(), 0); // bytes of each list so far
    if (!eachNewTrigramOfEachRow([&](uint32_t number, int row, int previous) {
            const size_t trigram = place[number];
            if (index->asBitmap[trigram]) {
                index->bitmaps[index->at[trigram] + size_t(row) / 64] |= uint64_t(1) << (row % 64);
                return;
            }
            uint8_t *out = index->lists.data() + index->at[trigram] + filled[trigram];
            auto step = uint32_t(row - previous);
            const size_t length = stepBytes(step);
            for (size_t i = 0; i < length; ++i, step >>= 7)
                out[i] = uint8_t((step & 0x7F) | (i + 1 < length ? 0x80 : 0));
            filled[trigram] += uint32_t(length);
        }))
        return nullptr;
    index->buildMs = double(timer.nsecsElapsed()) / 1e6;
    return index;
}

void BookFile::startBodyIndex() const
{
    // Without an event loop nothing would take it over.
    if (!QCoreApplication::instance() || bodyIndex || indexBuilder.joinable())
        return;
    indexBuilder = std::thread([this, file = weak_from_this()] {
        builtIndex = buildBodyIndex(sections.foldedBody, stopIndexing);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [file] {
                if (const auto self = file.lock())
                    self->takeBodyIndex();
            },
            Qt::QueuedConnection);
    });
}

void BookFile::takeBodyIndex() const
{
    if (!indexBuilder.joinable())
        return;
    indexBuilder.join();
    bodyIndex = std::move(builtIndex);
    candidateLiterals.reset();
}

void BookFile::waitForBodyIndex() const
{
    readWholeBook();
    takeBodyIndex();
}

size_t BookFile::bodyIndexBytes() const
{
    return bodyIndex ? bodyIndex->bytes() : 0;
}

double BookFile::bodyIndexBuildMs() const
{
    return bodyIndex ? bodyIndex->buildMs : 0;
}

const std::vector<uint16_t> *BookFile::bodyCandidates(const LikePattern &pattern) const
{
    if (!bodyIndex)
        return nullptr;
    std::vector<std::string> literals;
    for (const std::string_view literal : pattern.literals()) {
        if (literal.size() >= 3)
            literals.emplace_back(literal);
    }
    if (literals.empty())
        return nullptr;
    if (candidateLiterals == literals)
        return &lastCandidates;
    const BodyIndex &index = *bodyIndex;
    lastCandidates.clear();
    candidateLiterals = literals;
    std::vector<size_t> needed;
    for (const std::string &literal : literals) {
        for (size_t i = 0; i + 3 <= literal.size(); ++i) {
            const ptrdiff_t found = index.find(trigramAt(literal.data() + i));
            if (found < 0)
                return &lastCandidates; // no body holds it
            needed.push_back(size_t(found));
        }
    }
    // From the rarest on, each narrowing what is left.
    std::sort(needed.begin(), needed.end(),
              [&index](size_t a, size_t b) { return index.rowsHolding[a] < index.rowsHolding[b]; });
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    index.rowsOf(needed.front(), lastCandidates);
    std::vector<uint16_t> rows, narrowed;
    for (size_t n = 1; n < needed.size() && !lastCandidates.empty(); ++n) {
        const size_t trigram = needed[n];
        if (index.asBitmap[trigram]) {
            std::erase_if(lastCandidates, [&](uint16_t row) { return !index.holds(trigram, row); });
        } else {
            index.rowsOf(trigram, rows);
            narrowed.clear();
            std::set_intersection(lastCandidates.begin(), lastCandidates.end(), rows.begin(), rows.end(),
                                  std::back_inserter(narrowed));
            lastCandidates.swap(narrowed);
        }
    }
    return &lastCandidates;
}

bool BookFile::likeHolds(const TextColumn &column, const LikePattern &pattern, size_t row)
{
    const std::string &literal = pattern.requiredLiteral();
    const std::string_view text = column.at(row);
    // A row is short: a search that starts at once beats one that prepares first.
    if (!literal.empty() && text.find(literal) == std::string_view::npos)
        return false;
    return pattern.isPlainContains() || pattern.matches(text.data(), text.size());
}

bool BookFile::bodyIndexCanAnswer(const Condition &condition) const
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

std::optional<std::vector<int>> BookFile::rowsFromBodyIndex(const Condition &condition) const
{
    if (!bodyIndex || !bodyIndexCanAnswer(condition))
        return std::nullopt;
    // The rows that may hold follow from the candidates by set operations; each is then checked
    // against the whole condition, its text read once. Every leaf is a LIKE on the body, so a
    // row with a Null body is never True and every other row is True or False.
    LeafRows leafRows;
    const size_t words = bodyIndex->bitmapWords;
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
            for (size_t row = 0; row < sections.id.size(); ++row) {
                if (!sections.foldedBody.isNull[row])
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
    const TextColumn &column = sections.foldedBody;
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

std::pair<size_t, size_t> BookFile::bodyBlocksThatMayHold(std::string_view literal) const
{
    readWholeBook();
    const size_t blocks = sections.bodyTrigrams.size() / TrigramWords;
    size_t mayHold = 0;
    for (size_t block = 0; block < blocks; ++block)
        mayHold += bodyBlockMayHold(block, literal) ? 1 : 0;
    return {mayHold, blocks};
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
