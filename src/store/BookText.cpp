#include "BookText.h"

#include "FoldedText.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace quill {

namespace {

size_t trigramHash(uint32_t threeBytes)
{
    return size_t((threeBytes & 0xFFFFFF) * 2654435761u >> 19) % 8192;
}

} // namespace

std::optional<QString> TextColumn::string(size_t row) const
{
    if (isNull[row])
        return std::nullopt;
    const std::string_view utf8 = at(row);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

void TextColumn::append(std::optional<std::string_view> value)
{
    if (value)
        text.append(*value);
    text += '\0';
    start.push_back(text.size());
    isNull.push_back(!value);
}

std::optional<QString> BookText::body(size_t row, size_t mostUnits) const
{
    if (bodies.isNull[row])
        return std::nullopt;
    if (const auto found = bodyAsWritten.find(int(row)); found != bodyAsWritten.end()) {
        const std::string &written = found->second;
        // No UTF-16 unit takes more than three bytes of UTF-8.
        const size_t bytes = mostUnits < written.size() / 3 ? mostUnits * 3 : written.size();
        return QString::fromUtf8(written.data(), qsizetype(bytes)).left(qsizetype(std::min(mostUnits, bytes)));
    }
    // The text is ASCII; its capitals are few, and found a word of bits at a time.
    const size_t at = bodies.start[row];
    const std::string_view text = bodies.at(row).substr(0, mostUnits);
    QString body = QString::fromLatin1(text.data(), qsizetype(text.size()));
    QChar *out = body.data();
    for (size_t i = 0; i < text.size();) {
        const size_t bit = at + i;
        const uint64_t word = bodyCapitals[bit / 64] >> (bit % 64);
        if (word == 0) {
            i += 64 - bit % 64;
            continue;
        }
        i += size_t(std::countr_zero(word));
        if (i < text.size())
            out[i] = QChar(char16_t(text[i] - ('a' - 'A')));
        ++i;
    }
    return body;
}

int BookText::rowOf(int id) const
{
    const auto at = std::lower_bound(ids.begin(), ids.end(), id);
    return at != ids.end() && *at == id ? int(at - ids.begin()) : -1;
}

bool BookText::sameSectionsAs(const BookText &other, size_t rows) const
{
    rows = std::min({rows, rowCount(), other.rowCount()});
    for (size_t row = 0; row < rows; ++row) {
        if (ids[row] != other.ids[row] || pages[row] != other.pages[row]
            || romans.isNull[row] != other.romans.isNull[row] || romans.at(row) != other.romans.at(row)
            || !sameBodyAs(other, row))
            return false;
    }
    return true;
}

bool BookText::sameBodyAs(const BookText &other, size_t row) const
{
    // Compared as held, so that a long body is never decoded for it.
    if (bodies.isNull[row] != other.bodies.isNull[row] || bodies.at(row) != other.bodies.at(row))
        return false;
    const auto written = bodyAsWritten.find(int(row));
    const auto otherWritten = other.bodyAsWritten.find(int(row));
    if ((written == bodyAsWritten.end()) != (otherWritten == other.bodyAsWritten.end()))
        return false;
    if (written != bodyAsWritten.end())
        return written->second == otherWritten->second;
    // The same folded bytes: the same capitals make the same text.
    const auto capitals = [](const BookText &text, size_t from, size_t count) {
        const size_t shift = from % 64;
        const uint64_t *words = text.bodyCapitals.data() + from / 64;
        uint64_t bits = words[0] >> shift;
        if (shift != 0 && shift + count > 64)
            bits |= words[1] << (64 - shift);
        return count < 64 ? bits & ((uint64_t(1) << count) - 1) : bits;
    };
    const size_t length = bodies.at(row).size();
    for (size_t done = 0; done < length; done += 64) {
        const size_t count = std::min<size_t>(64, length - done);
        if (capitals(*this, bodies.start[row] + done, count) != capitals(other, other.bodies.start[row] + done, count))
            return false;
    }
    return true;
}

bool BookText::bodyBlockMayHold(size_t block, std::string_view literal) const
{
    const uint64_t *bits = bodyTrigrams.data() + block * TrigramWords;
    for (size_t i = 0; i + 3 <= literal.size(); ++i) {
        const auto byte = [&](size_t at) { return uint32_t(static_cast<unsigned char>(literal[at])); };
        const size_t hash = trigramHash((byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2));
        if (!(bits[hash / 64] >> (hash % 64) & 1))
            return false;
    }
    return true;
}

void BookText::appendBody(std::optional<std::string_view> body)
{
    if (!body) {
        bodies.append(std::nullopt);
        return;
    }
    std::string &folded = bodies.text;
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
        bodyAsWritten.emplace(int(ids.size()) - 1, *body);
    }
    const size_t block = (ids.size() - 1) / RowsPerBlock;
    bodyTrigrams.resize((block + 1) * TrigramWords);
    uint64_t *bits = bodyTrigrams.data() + block * TrigramWords;
    // The three bytes ending at each byte, rolled on a byte at a time. Ends taken beforehand:
    // the bits are written as words of the string's own size type.
    const auto *end = reinterpret_cast<const unsigned char *>(folded.data()) + folded.size();
    const auto *next = reinterpret_cast<const unsigned char *>(folded.data()) + at;
    if (end - next >= 3) {
        uint32_t three = (uint32_t(next[0]) << 8) | next[1];
        for (next += 2; next < end; ++next) {
            three = (three << 8) | *next;
            const size_t hash = trigramHash(three);
            bits[hash / 64] |= uint64_t(1) << (hash % 64);
        }
    }
    folded += '\0';
    bodies.start.push_back(folded.size());
    bodies.isNull.push_back(false);
}

BookTextBuilder::BookTextBuilder(size_t expectedBytes) : text(std::make_shared<BookText>())
{
    // Room that is never written to takes no memory.
    text->bodies.text.reserve(expectedBytes);
}

void BookTextBuilder::append(int id, std::optional<int> page, std::optional<std::string_view> roman,
                             std::optional<std::string_view> body, std::optional<QString> note)
{
    text->ids.push_back(id);
    text->pages.push_back(page);
    text->romans.append(roman);
    text->appendBody(body);
    if (note)
        text->fileNotes.emplace(id, std::move(*note));
}

void BookTextBuilder::setTitles(QStringList titles)
{
    text->divisionTitles = std::move(titles);
}

std::shared_ptr<const BookText> BookTextBuilder::finish()
{
    return std::exchange(text, std::make_shared<BookText>());
}

} // namespace quill
