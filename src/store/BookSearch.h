#pragma once

#include "BodyIndex.h"
#include "BookText.h"
#include "Criteria.h"
#include "SectionNotes.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quill {

// Three-valued truth of a condition on one row: a comparison with Null is Null.
enum class Truth : unsigned char { False, True, Null };

// Finding in one book text: criteria evaluated over its rows, equality look-ups, and finds led
// by a byte search over a whole column, by the block filter, or, once it is given, by the trigram
// index of the bodies. Notes are taken as the reader's notes stand at each call. Made for one
// text and dropped with it.
class BookSearch {
public:
    BookSearch(std::shared_ptr<const BookText> text, const SectionNotes &notes);

    const BookText &text() const { return *book; }
    // Finds on the body use the index from now on.
    void useBodyIndex(std::shared_ptr<const BodyIndex> index);
    const BodyIndex *bodyIndex() const { return trigrams.get(); }

    // Truth of the condition for each of the given rows (ascending): out[i] for rows[i]. AND
    // and OR look at their right side only on the rows their left side leaves open.
    void evaluate(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    // The rows, ascending, where the condition holds, found from the trigram index: nothing
    // unless the index is given and the condition is made of LIKEs on the body that it can
    // narrow, joined by AND, OR and NOT.
    std::optional<std::vector<int>> rowsFromBodyIndex(const Condition &condition) const;
    // The rows, ascending, where an equality on the ID, the page or the division title holds,
    // found without a scan; nothing for any other condition.
    std::optional<std::vector<int>> lookUp(const Condition &condition) const;
    // The nearest row from `from` on (or back from it) where the condition holds; -1 for none.
    int nearestRow(const Condition &condition, int from, bool forward) const;
    // Of the blocks of rows the block filter keeps, how many may hold the folded literal, and
    // how many there are: what a find led by the filter looks through.
    std::pair<size_t, size_t> bodyBlocksThatMayHold(std::string_view literal) const;

private:
    // Rows by the folded text of one column, for equality look-ups: open addressing over the
    // first row of each text, and the later rows with the same text chained after it.
    struct TextIndex {
        std::vector<int> firstRows; // first row of a text, or -1
        std::vector<int> nextSame;  // the next row with the same text, or -1
    };
    // What is made from the text at the first need of it and kept: the columns other than the
    // body folded for comparing (the notes' as of a version of them), their look-ups, and the
    // index's candidates for the last literals asked for, which a find asks for again and again.
    struct Cache {
        std::optional<TextColumn> roman, id, page, note;
        uint64_t noteVersion = 0;
        TextIndex pageIndex, romanIndex;
        std::optional<std::vector<std::string>> candidateLiterals;
        std::vector<uint16_t> candidates;
    };

    const TextColumn &folded(Field field) const;
    TextColumn fold(Field field) const;
    static void buildIndex(const TextColumn &column, TextIndex &index);
    std::vector<int> rowsWithText(Field field, std::string_view text) const;
    int nextLikeRow(const Condition &condition, int from) const;
    // The first row from `row` on, before `end`, whose text holds the literal; `end` for none.
    size_t nextRowHolding(const TextColumn &column, Field field, std::string_view literal, size_t row,
                          size_t end) const;
    // The rows, ascending, whose body holds every trigram of the pattern's literals; nothing
    // when there is no index or no literal is three bytes long.
    const std::vector<uint16_t> *bodyCandidates(const LikePattern &pattern) const;
    bool bodyIndexCanAnswer(const Condition &condition) const;
    // Whether the row's text matches the pattern, the row being not Null.
    static bool likeHolds(const TextColumn &column, const LikePattern &pattern, size_t row);
    void evaluateCompare(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;
    void evaluateLike(const Condition &condition, const std::vector<int> &rows, std::vector<Truth> &out) const;

    std::shared_ptr<const BookText> book;
    const SectionNotes &notes;
    std::shared_ptr<const BodyIndex> trigrams;
    mutable Cache cache;
};

} // namespace quill
