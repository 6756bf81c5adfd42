#include "LikePattern.h"

#include "FoldedText.h"

#include <QChar>
#include <cstring>

namespace quill {

std::optional<QString> LikePattern::compile(const QString &pattern, LikePattern &out)
{
    const std::string folded = foldedUtf8(pattern);
    const char *text = folded.c_str();
    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < folded.size()) {
        const char c = text[pos];
        if (c == '*') {
            ++pos;
            if (tokens.empty() || tokens.back().kind != Kind::Star)
                tokens.push_back({Kind::Star, {}, {}, false});
        } else if (c == '?') {
            ++pos;
            tokens.push_back({Kind::AnyChar, {}, {}, false});
        } else if (c == '#') {
            ++pos;
            tokens.push_back({Kind::Digit, {}, {}, false});
        } else if (c == '[') {
            const size_t close = folded.find(']', pos + 1);
            if (close == std::string::npos)
                return QStringLiteral("the pattern \"%1\" has a \"[\" without its \"]\"").arg(pattern);
            Token set{Kind::Set, {}, {}, false};
            size_t p = pos + 1;
            if (p < close && text[p] == '!') {
                set.negated = true;
                ++p;
            }
            while (p < close) {
                const char32_t first = nextCodePoint(text, p);
                char32_t last = first;
                if (p + 1 < close && text[p] == '-') {
                    ++p;
                    last = nextCodePoint(text, p);
                }
                set.ranges.push_back({first, last});
            }
            tokens.push_back(std::move(set));
            pos = close + 1;
        } else {
            const size_t start = pos;
            nextCodePoint(text, pos);
            if (tokens.empty() || tokens.back().kind != Kind::Literal)
                tokens.push_back({Kind::Literal, {}, {}, false});
            tokens.back().literal.append(text + start, pos - start);
        }
    }

    LikePattern compiled;
    for (const Token &token : tokens) {
        if (token.kind == Kind::Literal && token.literal.size() > compiled.longestLiteral.size())
            compiled.longestLiteral = token.literal;
    }
    compiled.plainContains = tokens.size() == 3 && tokens[0].kind == Kind::Star
                             && tokens[1].kind == Kind::Literal && tokens[2].kind == Kind::Star;
    compiled.tokens = std::move(tokens);
    out = std::move(compiled);
    return std::nullopt;
}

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
    case Kind::Digit:
        return QChar::isDigit(nextCodePoint(text, pos));
    case Kind::Set: {
        const char32_t c = nextCodePoint(text, pos);
        bool inSet = false;
        for (const Range &range : token.ranges)
            inSet = inSet || (c >= range.first && c <= range.last);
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
        if (starToken == SIZE_MAX)
            return false;
        tokenIndex = starToken + 1;
        nextCodePoint(text, starPos);
        pos = starPos;
    }
    while (tokenIndex < tokens.size() && tokens[tokenIndex].kind == Kind::Star)
        ++tokenIndex;
    return tokenIndex == tokens.size();
}

} // namespace quill
