/*
 * Compiles a LIKE pattern once into a flat list of tokens, then matches folded UTF-8 text against
 * it. compile() folds runs of plain characters into literal tokens, merges runs of stars and reads
 * bracket sets as code-point ranges. It also records the longest literal, and whether the pattern
 * is one literal between two stars. matches() either searches for that literal or walks the tokens
 * greedily, using matchOne() for each token but the star and going back to the last star seen.
 */
#include "LikePattern.h"

#include "FoldedText.h"

#include <QChar>
#include <cstring>

namespace quill {

namespace {

// Reads the code point at pos and moves pos past it. A high surrogate followed by a low one gives
// one code point and moves pos by two units; any other unit, a lone surrogate included, is taken
// as it stands.
char32_t codePointAt(const QString &text, qsizetype &pos)
{
    const QChar c = text[pos++];
    if (c.isHighSurrogate() && pos < text.size() && text[pos].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[pos++]);
    return c.unicode();
}

} // namespace

// Returns nullopt and fills out on success. On a missing `]` it returns the reason and leaves out
// as it was, since out is assigned only at the end. An empty pattern gives no tokens and matches
// only empty text.
std::optional<QString> LikePattern::compile(const QString &pattern, LikePattern &out)
{
    std::vector<Token> tokens;
    // Plain characters are folded run by run; sets keep the pattern as written, so that a range
    // such as [Z-b] spans what it spans in the written characters.
    QString literal;
    const auto endLiteral = [&] {
        if (!literal.isEmpty())
            tokens.push_back({Kind::Literal, foldedUtf8(literal), {}, false});
        literal.clear();
    };
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const QChar c = pattern[pos];
        if (c == u'*') {
            ++pos;
            endLiteral();
            // A run of stars becomes one Star token, so `a**b` compiles as `a*b` does.
            if (tokens.empty() || tokens.back().kind != Kind::Star)
                tokens.push_back({Kind::Star, {}, {}, false});
        } else if (c == u'?') {
            ++pos;
            endLiteral();
            tokens.push_back({Kind::AnyChar, {}, {}, false});
        } else if (c == u'#') {
            ++pos;
            endLiteral();
            tokens.push_back({Kind::Digit, {}, {}, false});
        } else if (c == u'[') {
            // The first `]` after the `[` closes the set. So `[]` is an empty set that matches no
            // character, and `[!]` matches any one.
            const qsizetype close = pattern.indexOf(u']', pos + 1);
            if (close < 0)
                return QStringLiteral("the pattern \"%1\" has a \"[\" without its \"]\"").arg(pattern);
            endLiteral();
            Token set{Kind::Set, {}, {}, false};
            qsizetype p = pos + 1;
            if (p < close && pattern[p] == u'!') {
                set.negated = true;
                ++p;
            }
            while (p < close) {
                const char32_t first = codePointAt(pattern, p);
                char32_t last = first;
                // A `-` makes a range only when a character follows it before the `]`: `[a-]`
                // holds `a` and `-` as two single members.
                if (p + 1 < close && pattern[p] == u'-') {
                    ++p;
                    last = codePointAt(pattern, p);
                }
                set.ranges.push_back({first, last});
            }
            tokens.push_back(std::move(set));
            pos = close + 1;
        } else {
            literal += c;
            ++pos;
        }
    }
    endLiteral();

    LikePattern compiled;
    for (const Token &token : tokens) {
        // The comparison is strict, so of two runs of equal byte length the first in the pattern
        // is kept.
        if (token.kind == Kind::Literal && token.literal.size() > compiled.longestLiteral.size())
            compiled.longestLiteral = token.literal;
    }
    compiled.plainContains = tokens.size() == 3 && tokens[0].kind == Kind::Star
                             && tokens[1].kind == Kind::Literal && tokens[2].kind == Kind::Star;
    compiled.tokens = std::move(tokens);
    out = std::move(compiled);
    return std::nullopt;
}

std::vector<std::string_view> LikePattern::literals() const
{
    std::vector<std::string_view> runs;
    for (const Token &token : tokens) {
        if (token.kind == Kind::Literal)
            runs.push_back(token.literal);
    }
    return runs;
}

// Matches one token at pos and moves pos past what it took; pos must not exceed length. A Star is
// never matched here.
bool LikePattern::matchOne(const Token &token, const char *text, size_t length, size_t &pos) const
{
    switch (token.kind) {
    case Kind::Literal:
        if (length - pos < token.literal.size()
            || std::memcmp(text + pos, token.literal.data(), token.literal.size()) != 0)
            return false;
        pos += token.literal.size();
        return true;
    case Kind::AnyChar:
        nextCodePoint(text, pos);
        return true;
    case Kind::Digit: {
        const char32_t c = nextCodePoint(text, pos);
        return c >= U'0' && c <= U'9';
    }
    case Kind::Set: {
        // The text is folded and the set is as written. Ignoring letter case, a character is in
        // the set when any of its case forms is.
        const char32_t c = nextCodePoint(text, pos);
        const auto inRanges = [&token](char32_t form) {
            for (const Range &range : token.ranges) {
                if (form >= range.first && form <= range.last)
                    return true;
            }
            return false;
        };
        // For example, with the set `[A-Z]` and the folded text `q`, toUpper gives `Q`, which lies
        // in the range.
        const bool inSet = inRanges(c) || inRanges(QChar::toUpper(c)) || inRanges(QChar::toLower(c))
                           || inRanges(QChar::toTitleCase(c));
        return inSet != token.negated;
    }
    case Kind::Star:
        break;
    }
    return false;
}

bool LikePattern::matches(const char *text, size_t length) const
{
    if (plainContains)
        return memmem(text, length, longestLiteral.data(), longestLiteral.size()) != nullptr;

    // Greedy match with backtracking to the last star: every token but the star matches in
    // exactly one way, so this finds a match whenever there is one.
    size_t pos = 0;
    size_t tokenIndex = 0;
    size_t starToken = SIZE_MAX;
    size_t starPos = 0;
    while (pos < length) {
        if (tokenIndex < tokens.size() && tokens[tokenIndex].kind == Kind::Star) {
            starToken = tokenIndex++;
            starPos = pos;
            continue;
        }
        size_t next = pos;
        if (tokenIndex < tokens.size() && matchOne(tokens[tokenIndex], text, length, next)) {
            pos = next;
            ++tokenIndex;
            continue;
        }
        // With no star seen yet, the tokens before the first star must match from the start of the
        // text.
        if (starToken == SIZE_MAX)
            return false;
        // The last star takes one more code point, and the tokens after it are tried again from
        // there. For `*ab` against `aab`, the literal fails at 0; the star takes `a`, and the
        // literal matches at 1.
        tokenIndex = starToken + 1;
        nextCodePoint(text, starPos);
        pos = starPos;
    }
    // The text is used up, so it matches only when every token left is a star, which matches the
    // empty run.
    while (tokenIndex < tokens.size() && tokens[tokenIndex].kind == Kind::Star)
        ++tokenIndex;
    return tokenIndex == tokens.size();
}

} // namespace quill
