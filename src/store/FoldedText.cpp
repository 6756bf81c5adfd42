/*
 * Folds text into a UTF-8 std::string for finding, and reads code points back out of UTF-8. Pure
 * ASCII only has A–Z lowered, skipping any conversion, while any other text goes through
 * QString::toCaseFolded.
 */
#include "FoldedText.h"

#include <algorithm>

namespace quill {

std::string foldedUtf8(QStringView text)
{
    std::string out;
    appendFoldedUtf8(text, out);
    return out;
}

void appendFoldedUtf8(QStringView text, std::string &out)
{
    bool ascii = true;
    for (QChar c : text) {
        // One unit at or above 0x80 sends the whole text through case folding; "ABC" stays on the
        // byte path and gives "abc".
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // Most of the book is ASCII: fold it without a round trip through QString.
        for (QChar qc : text) {
            const char c = char(qc.unicode());
            out += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
        }
        return;
    }
    out += text.toString().toCaseFolded().toStdString();
}

void appendFoldedFromUtf8(std::string_view utf8, std::string &out)
{
    // One byte at or above 0x80 sends the whole string through decoding into a QString.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        appendFoldedUtf8(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), out);
        return;
    }
    for (const char c : utf8)
        out += (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

// Expects well-formed UTF-8 at pos and leaves pos on the next character. The lead byte decides the
// continuation bytes, and 0x3F >> extra keeps its payload bits: C3 A9 gives 3 from C3, then (3 <<
// 6) | 0x29 = 0xE9.
char32_t nextCodePoint(const char *text, size_t &pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = lead & (0x3F >> extra);
    ++pos;
    while (extra-- > 0)
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    return cp;
}

} // namespace quill
