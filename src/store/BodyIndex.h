#pragma once

#include "BookText.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quill {

// For each three bytes of folded body text, the rows whose body holds them. Rare trigrams keep
// their rows as a list of the steps from one to the next, a byte for each seven bits of a step;
// common ones as a bitmap over all rows; each whichever is the smaller. Rows fit in 16 bits.
// Built once from a book's text on a thread of its own, and never changed after.
class BodyIndex {
public:
    // The index of the text's bodies; null when `stop` was set before it was done.
    static std::shared_ptr<const BodyIndex> build(const BookText &text, const std::atomic<bool> &stop);

    // The rows, ascending, whose body holds every trigram of the literals, each of three bytes
    // or more.
    std::vector<uint16_t> candidates(const std::vector<std::string> &literals) const;
    // Words of a bitmap over all rows.
    size_t rowWords() const { return bitmapWords; }
    size_t bytes() const;
    double buildMs() const { return msToBuild; }

private:
    bool holds(size_t trigram, size_t row) const { return bitmaps[at[trigram] + row / 64] >> (row % 64) & 1; }
    // The index of the trigram, or -1 when no body holds it.
    ptrdiff_t find(uint32_t trigram) const;
    void rowsOf(size_t trigram, std::vector<uint16_t> &out) const;

    std::vector<uint32_t> trigrams;    // ascending
    std::vector<uint32_t> rowsHolding; // of each trigram
    std::vector<uint32_t> at;          // of each trigram: where its list or bitmap begins
    std::vector<bool> asBitmap;        // of each trigram
    std::vector<uint8_t> lists;
    std::vector<uint64_t> bitmaps;
    size_t bitmapWords = 0;
    double msToBuild = 0;
};

} // namespace quill
