#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quill {

// The text files the program writes, all with CR LF line ends. The exported page and the Feast
// writings are 8-bit text for any word processor, Windows-1252, one byte a character, when the
// code page holds every character of the text; a text with any character it lacks (Greek, say)
// is written whole in UTF-8 with a byte order mark instead, so that no letter becomes "?". The
// notes, whose every character must come back, are always UTF-8 with a byte order mark.
enum class TextEncoding { Windows1252WhereItFits, Utf8WithBom };

// The text's bytes in Windows-1252; nothing when the code page lacks any of its characters.
std::optional<QByteArray> windows1252(const QString &text);

// Every line break of the text, CR LF or a lone LF, as CR LF.
QString withCrLf(const QString &text);

// The bytes of the text as a file holds it: line breaks made CR LF, in the encoding (for
// Windows1252WhereItFits, in UTF-8 with a byte order mark where the code page falls short).
QByteArray textFileBytes(const QString &text, TextEncoding encoding);

// Replaces the file's whole content with the text (textFileBytes). Refuses a path that names
// the open book, any book file, a folder, a FIFO or a device (refusedWriteTarget). Writes a
// temporary file beside it and renames it at the end, so a failure leaves a file that was there
// as it was. Returns why it failed, or nothing when written; shows nothing.
std::optional<QString> writeTextFile(const QString &path, const QString &text,
                                     TextEncoding encoding = TextEncoding::Windows1252WhereItFits,
                                     const QString &openBook = {});

} // namespace quill
