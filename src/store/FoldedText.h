#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace quill {

// Text comparisons in the store ignore letter case, accented letters included. Both sides are
// folded the same way and kept as UTF-8, so that plain byte search finds folded substrings.
std::string foldedUtf8(QStringView text);
// The same, appended to out without a string of its own.
void appendFoldedUtf8(QStringView text, std::string &out);
// The same for text that is UTF-8 already.
void appendFoldedFromUtf8(std::string_view utf8, std::string &out);

// Decodes one code point of valid UTF-8 at text[pos] and advances pos past it.
char32_t nextCodePoint(const char *text, size_t &pos);

} // namespace quill
