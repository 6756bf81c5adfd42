// A LIKE pattern and a text, separated by the first line break, matched by the store's matcher
// and by a plain reference: a table over (pattern element, text position), no backtracking,
// no literal shortcuts, working on code points.
#include "FuzzCheck.h"
#include "store/FoldedText.h"
#include "store/LikePattern.h"

#include <QString>
#include <cstdint>
#include <vector>

using namespace quill;

namespace {

struct Element {
    enum Kind { Any, One, Digit, Set, Char } kind;
    std::vector<char32_t> ranges; // Set: pairs of first, last as written
    bool negated = false;
    char32_t c = 0; // Char: folded
};

bool inSet(const Element &set, char32_t c)
{
    // Ignoring letter case: the character or any of its case forms lies in a range.
    for (char32_t form : {c, char32_t(QChar::toUpper(c)), char32_t(QChar::toLower(c)), char32_t(QChar::toTitleCase(c))}) {
        for (size_t i = 0; i < set.ranges.size(); i += 2) {
            if (form >= set.ranges[i] && form <= set.ranges[i + 1])
                return !set.negated;
        }
    }
    return set.negated;
}

// False when the pattern has a `[` without a `]`.
bool parse(const std::u32string &pattern, std::vector<Element> &elements)
{
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == U'*') {
            elements.push_back({Element::Any, {}, false, 0});
        } else if (c == U'?') {
            elements.push_back({Element::One, {}, false, 0});
        } else if (c == U'#') {
            elements.push_back({Element::Digit, {}, false, 0});
        } else if (c == U'[') {
            const size_t close = pattern.find(U']', i + 1);
            if (close == std::u32string::npos)
                return false;
            Element set{Element::Set, {}, false, 0};
            size_t j = i + 1;
            if (j < close && pattern[j] == U'!') {
                set.negated = true;
                ++j;
            }
            for (; j < close; ++j) {
                if (j + 2 < close && pattern[j + 1] == U'-') {
                    set.ranges.insert(set.ranges.end(), {pattern[j], pattern[j + 2]});
                    j += 2;
                } else {
                    set.ranges.insert(set.ranges.end(), {pattern[j], pattern[j]});
                }
            }
            elements.push_back(set);
            i = close;
        } else {
            // Not QString::fromUcs4, which takes a leading U+FEFF for a byte order mark.
            for (char32_t f : QStringView(QChar::fromUcs4(c)).toString().toCaseFolded().toStdU32String())
                elements.push_back({Element::Char, {}, false, f});
        }
    }
    return true;
}

bool referenceMatches(const std::vector<Element> &elements, const std::u32string &text)
{
    // can[j]: the first i elements can match the first j characters.
    std::vector<char> can(text.size() + 1, 0);
    can[0] = 1;
    for (const Element &element : elements) {
        std::vector<char> next(text.size() + 1, 0);
        for (size_t j = 0; j <= text.size(); ++j) {
            if (element.kind == Element::Any) {
                next[j] = can[j] || (j > 0 && next[j - 1]);
                continue;
            }
            if (j == 0 || !can[j - 1])
                continue;
            const char32_t c = text[j - 1];
            switch (element.kind) {
            case Element::One: next[j] = 1; break;
            case Element::Digit: next[j] = c >= U'0' && c <= U'9'; break;
            case Element::Set: next[j] = inSet(element, c); break;
            case Element::Char: next[j] = c == element.c; break;
            case Element::Any: break;
            }
        }
        can.swap(next);
    }
    return can[text.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2048)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString pattern = QString::fromUtf8(lineEnd < 0 ? input : input.left(lineEnd));
    const QString text = lineEnd < 0 ? QString() : QString::fromUtf8(input.mid(lineEnd + 1));

    LikePattern compiled;
    const bool refused = LikePattern::compile(pattern, compiled).has_value();
    std::vector<Element> elements;
    const bool wellFormed = parse(pattern.toStdU32String(), elements);
    check(refused != wellFormed, "the matcher and the reference differ on whether the pattern is well formed",
          pattern.toStdString());
    if (refused)
        return 0;
    const std::string folded = foldedUtf8(text);
    const bool matches = compiled.matches(folded.data(), folded.size());
    // Decoded here rather than by QString, which would drop a leading U+FEFF.
    std::u32string foldedText;
    for (size_t pos = 0; pos < folded.size();)
        foldedText += nextCodePoint(folded.data(), pos);
    const bool expected = referenceMatches(elements, foldedText);
    check(matches == expected, matches ? "the matcher matches, the reference does not" : "the reference matches, the matcher does not",
          "pattern: " + pattern.toStdString() + "\ntext: " + text.toStdString());
    return 0;
}
