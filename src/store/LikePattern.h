#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A LIKE pattern of the store's grammar: `*` any run, `?` one character, `#` one digit 0 to 9,
// `[abc]`, `[a-z]`, `[!abc]`. Compiled once; matched against folded UTF-8 text, ignoring
// letter case.
class LikePattern {
public:
    // Returns the reason when the pattern cannot be compiled (a `[` without its `]`).
    static std::optional<QString> compile(const QString &pattern, LikePattern &out);

    bool matches(const char *text, size_t length) const;

    // The longest run of plain characters every match must contain; empty when there is none.
    const std::string &requiredLiteral() const { return longestLiteral; }
    // True when matching is the same as containing requiredLiteral(), as for `*word*`.
    bool isPlainContains() const { return plainContains; }
    // Every run of plain characters, folded, in the order of the pattern: a match holds each.
    std::vector<std::string_view> literals() const;

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    enum class Kind { Star, AnyChar, Digit, Set, Literal };
    struct Token {
        Kind kind;
        std::string literal;       // Literal: folded UTF-8 run
        std::vector<Range> ranges; // Set
        bool negated = false;      // Set
    };

    bool matchOne(const Token &token, const char *text, size_t length, size_t &pos) const;

    std::vector<Token> tokens;
    std::string longestLiteral;
    bool plainContains = false;
};

} // namespace quill
