#pragma once

#include <QString>
#include <optional>

namespace quill {

// Whether the file is an Access database (Jet or ACE), the format of books made on the old
// platform.
bool isOldAccessFile(const QString &path);

// The name under which a book's Access original is kept when the book is converted in place:
// the book's name with ".jet" added, or, when a file of that name exists, with a number before
// ".jet" (kzrn.mdb.2.jet, ...).
QString keptOriginalPath(const QString &bookPath);

// Makes a book file at outputPath from the Access database at accessPath: every section of its
// tblMain, with its note, and the division titles, which are the labels in capital letters.
// When outputPath names accessPath itself, the original is first kept under
// keptOriginalPath(), never overwriting a file. Returns the reason, in the reader's words, when
// it cannot be done; then the original is as it was and no new file is left behind.
std::optional<QString> convertAccessBook(const QString &accessPath, const QString &outputPath);

} // namespace quill
