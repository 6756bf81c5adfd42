/*
 * Builds and queries the trigram index of folded bodies. build walks all rows twice with one
 * walker: first it counts each trigram's rows and encoded list bytes, then, after sorting the
 * trigrams and choosing list or bitmap for each, it fills the chosen storage. candidates looks up
 * every trigram of the literals and narrows their rows from the rarest trigram up.
 */
#include "BodyIndex.h"

#include <QElapsedTimer>
#include <algorithm>
#include <bit>
#include <iterator>
#include <numeric>

namespace quill {

namespace {

size_t stepBytes(uint32_t step)
{
    // Seven bits per byte: step 100 takes 1 byte, 200 takes 2, and 20000 takes 3. Rows fit in 16
    // bits, so no step needs more than 3 bytes (21 bits).
    return step < (1 << 7) ? 1 : step < (1 << 14) ? 2 : 3;
}

uint32_t trigramAt(const char *bytes)
{
    const auto byte = [bytes](int i) { return uint32_t(static_cast<unsigned char>(bytes[i])); };
    // The first byte is placed highest, so numeric order of trigrams matches the order of their
    // bytes.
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
            // Growing once more than half full keeps an empty slot, so the probe loop in slotOf
            // always ends.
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
        // The table size starts at a power of two and only doubles, so the mask maps the
        // multiplicative hash onto a slot.
        size_t slot = size_t(trigram * 2654435761u) & mask;
        while (table[slot] != Empty && met[table[slot]] != trigram)
            slot = (slot + 1) & mask;
        return slot;
    }
    void grow()
    {
        // Slots depend on the mask, so every number met is placed again in the doubled table.
        table.assign(table.size() * 2, Empty);
        for (uint32_t number = 0; number < met.size(); ++number)
            table[slotOf(met[number])] = number;
    }
    std::vector<uint32_t> table = std::vector<uint32_t>(1 << 14, Empty);
    std::vector<uint32_t> met;
};

} // namespace

ptrdiff_t BodyIndex::find(uint32_t trigram) const
{
    // Binary search works because trigrams are kept ascending.
    const auto found = std::lower_bound(trigrams.begin(), trigrams.end(), trigram);
    return found != trigrams.end() && *found == trigram ? found - trigrams.begin() : -1;
}

void BodyIndex::rowsOf(size_t trigram, std::vector<uint16_t> &out) const
{
    out.clear();
    out.reserve(rowsHolding[trigram]);
    if (asBitmap[trigram]) {
        for (size_t word = 0; word < bitmapWords; ++word) {
            // bits &= bits - 1 clears the lowest set bit, so each row is pushed once: bit 3 of
            // word 1 gives row 67.
            for (uint64_t bits = bitmaps[at[trigram] + word]; bits; bits &= bits - 1)
                out.push_back(uint16_t(word * 64 + size_t(std::countr_zero(bits))));
        }
        return;
    }
    const uint8_t *step = lists.data() + at[trigram];
    // Starting at -1 matches build, where a trigram's first row steps from -1, so row 0 is stored
    // as step 1.
    int row = -1;
    for (uint32_t i = 0; i < rowsHolding[trigram]; ++i) {
        int length = 0;
        // Steps are stored low seven bits first; a set high bit means another byte follows.
        for (int shift = 0;; shift += 7) {
            length |= (*step & 0x7F) << shift;
            if (!(*step++ & 0x80))
                break;
        }
        row += length;
        out.push_back(uint16_t(row));
    }
}

size_t BodyIndex::bytes() const
{
    return (trigrams.size() + rowsHolding.size() + at.size()) * sizeof(uint32_t) + asBitmap.size() / 8 + lists.size()
           + bitmaps.size() * sizeof(uint64_t);
}

std::shared_ptr<const BodyIndex> BodyIndex::build(const BookText &text, const std::atomic<bool> &stop)
{
    const TextColumn &bodies = text.foldedBody();
    QElapsedTimer timer;
    timer.start();
    const size_t rowCount = bodies.isNull.size();
    auto index = std::shared_ptr<BodyIndex>(new BodyIndex);
    // Rounds up: 130 rows need 3 words.
    index->bitmapWords = (rowCount + 63) / 64;
    // Numbered in the order met, with the rows holding each and the bytes of its list; then put
    // in order and laid out.
    TrigramNumbers numbers;
    std::vector<uint32_t> rowsHolding, listBytes;
    std::vector<int> lastRow;
    // Calls take once for each distinct trigram in each row, with the trigram's previous row, or
    // -1 for its first. lastRow is reset so the second pass sees the same previous rows as the
    // first. It checks stop every 256 rows.
    const auto eachNewTrigramOfEachRow = [&](const auto &take) {
        std::fill(lastRow.begin(), lastRow.end(), -1);
        for (size_t row = 0; row < rowCount; ++row) {
            if (row % 256 == 0 && stop)
                return false;
            const std::string_view text = bodies.at(row);
            for (size_t i = 0; i + 3 <= text.size(); ++i) {
                const uint32_t number = numbers.numberOf(trigramAt(text.data() + i));
                // Numbers are handed out densely in the order met, so a new trigram's number
                // equals the current size.
                if (number == lastRow.size()) {
                    lastRow.push_back(-1);
                    rowsHolding.push_back(0);
                    listBytes.push_back(0);
                }
                // A trigram repeated within one row is counted once.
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
    // Orders the first-met numbers by trigram value, giving the ascending order that find
    // searches.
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
        // Bitmap when the list would be larger: 1000 rows need 16 words, or 128 bytes, so a
        // trigram whose steps take 200 bytes is stored as a bitmap.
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
    // Indexed by place in the sorted index, like at.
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
    // Set only once both passes finish.
    index->msToBuild = double(timer.nsecsElapsed()) / 1e6;
    return index;
}

std::vector<uint16_t> BodyIndex::candidates(const std::vector<std::string> &literals) const
{
    std::vector<uint16_t> found;
    std::vector<size_t> needed;
    for (const std::string &literal : literals) {
        for (size_t i = 0; i + 3 <= literal.size(); ++i) {
            const ptrdiff_t trigram = find(trigramAt(literal.data() + i));
            // A trigram no body holds means no row can hold every literal.
            if (trigram < 0)
                return found; // no body holds it
            needed.push_back(size_t(trigram));
        }
    }
    // Literals shorter than three bytes give no trigrams, and then the result is empty.
    if (needed.empty())
        return found;
    // From the rarest on, each narrowing what is left.
    std::sort(needed.begin(), needed.end(), [this](size_t a, size_t b) { return rowsHolding[a] < rowsHolding[b]; });
    needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
    rowsOf(needed.front(), found);
    std::vector<uint16_t> rows, narrowed;
    for (size_t n = 1; n < needed.size() && !found.empty(); ++n) {
        const size_t trigram = needed[n];
        if (asBitmap[trigram]) {
            // For a bitmap trigram each remaining row is tested directly rather than decoding
            // every row.
            std::erase_if(found, [&](uint16_t row) { return !holds(trigram, row); });
        } else {
            rowsOf(trigram, rows);
            narrowed.clear();
            // Both lists are ascending, as set_intersection needs, and the loop stops once nothing
            // is left.
            std::set_intersection(found.begin(), found.end(), rows.begin(), rows.end(), std::back_inserter(narrowed));
            found.swap(narrowed);
        }
    }
    return found;
}

} // namespace quill
