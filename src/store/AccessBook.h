#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

struct Section;

// Reading the Access books made on the old platform. Only kzrn-build links this and the
// library under it: the program converts a book by running kzrn-build --convert, so that a
// damaged file that makes the library loop or crash cannot take the program with it.

// Reads every section of the Access database's tblMain, with its note, and the division titles,
// which are the labels in capital letters. Every text is read whole, to the byte the file says
// it holds, and every row that the table counts is read; otherwise nothing is returned but the
// reason, in the reader's words.
std::optional<QString> readAccessBook(const QString &path, std::vector<Section> &sections, QStringList &titles);

// Makes a book file at outputPath from the Access database at accessPath. When outputPath
// names accessPath itself, the original is kept under keptOriginalPath(), never overwriting a
// file. The new book takes the original's permissions. Returns the reason, in the reader's
// words, when it cannot be done; then the original is as it was and no new file is left behind.
std::optional<QString> convertAccessBook(const QString &accessPath, const QString &outputPath);

} // namespace quill
