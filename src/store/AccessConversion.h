#pragma once

#include <QString>
#include <optional>

namespace quill {

// Whether the file is an Access database (Jet or ACE), the format of books made on the old
// platform. Reading one is left to kzrn-build (store/AccessBook.h), so that the program itself
// never loads the library that reads them.
bool isOldAccessFile(const QString &path);

// The name under which a book's Access original is kept when the book is converted in place:
// the book's name with ".jet" added, or, when a file of that name exists, with a number before
// ".jet" (kzrn.mdb.2.jet, ...).
QString keptOriginalPath(const QString &bookPath);
// The number-th of those names: 1 for kzrn.mdb.jet, 2 for kzrn.mdb.2.jet, ...
QString keptOriginalName(const QString &bookPath, int number);

// Gives the book file a second name, the first of those names that no file has, so that a new
// book can take its first one; a hard link never replaces a file that is already there. Returns
// why it could not be done.
std::optional<QString> keepOriginal(const QString &bookPath, QString &keptPath);

} // namespace quill
