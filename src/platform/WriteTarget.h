#pragma once

#include <QString>
#include <optional>

namespace quill {

// Why a file the program writes (a text export, the Feast writings, a PDF) must not go to the
// path, as a sentence in the reader's words, or nothing when it may. Refused: the open book
// under whatever name (the same device and inode); any book file (SQLite, or an Access database
// of the old platform) or a book's SQLite journal, known by their first bytes; a folder, a
// FIFO, a device or a socket; a file that cannot be read to make sure it is no book. A missing
// file may be written. Never opens anything that could make it wait.
std::optional<QString> refusedWriteTarget(const QString &path, const QString &openBook = {});

// Whether the bytes begin an Access database (Jet or ACE).
bool isAccessDatabaseHead(const QByteArray &head);

} // namespace quill
