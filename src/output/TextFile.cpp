#include "TextFile.h"

#include "platform/WriteTarget.h"

#include <QSaveFile>
#include <QStringView>

namespace quill {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; 0 where the code page leaves the byte undefined. Every
// other byte stands for the code point of its own value.
constexpr char16_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<char> byteFor(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return char(character);
    for (int i = 0; i < 32; ++i) {
        if (HighControls[i] != 0 && HighControls[i] == character)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

// Written by hand rather than with QStringEncoder, which would not say that a character is
// missing from the code page, only put the control byte 0x1A in its place.
std::optional<QByteArray> windows1252(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (char32_t character : QStringView(text).toUcs4()) {
        const std::optional<char> byte = byteFor(character);
        if (!byte)
            return std::nullopt;
        bytes.append(*byte);
    }
    return bytes;
}

QString withCrLf(const QString &text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(u'\n', QLatin1String("\r\n"));
    return lines;
}

QByteArray textFileBytes(const QString &text, TextEncoding encoding)
{
    const QString lines = withCrLf(text);
    if (encoding == TextEncoding::Windows1252WhereItFits) {
        if (auto bytes = windows1252(lines))
            return *std::move(bytes);
    }
    return QByteArray("\xEF\xBB\xBF") + lines.toUtf8();
}

std::optional<QString> writeTextFile(const QString &path, const QString &text, TextEncoding encoding,
                                     const QString &openBook)
{
    if (auto refusal = refusedWriteTarget(path, openBook))
        return refusal;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = textFileBytes(text, encoding);
    // commit() takes a short write on a full disk for a success; flush() does not.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace quill
