#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

struct Section;

// Makes a book file from its source: a UTF-8 TSV of sections (a header line, then ID, page,
// roman, body) and a file of the twelve division titles, one a line. Returns what is wrong
// with the source, naming the file and line; then no output file is left behind, and an
// existing one is left as it was.
std::optional<QString> buildBook(const QString &sectionsPath, const QString &titlesPath,
                                 const QString &outputPath);

// How many sections of the book file at the path carry a note; 0 for a file that is missing or
// is no book.
int notesInBook(const QString &path);

// Writes a book file of the given sections (in any order: the book keeps them in ID order) and
// division titles. It is written beside outputPath, in a folder made when there is none, and
// renamed onto it at the end, so a failure leaves no output file behind and an existing one as
// it was. Returns the reason, naming outputPath, when it could not be written.
std::optional<QString> writeBook(const std::vector<Section> &sections, const QStringList &titles,
                                 const QString &outputPath);

} // namespace quill
