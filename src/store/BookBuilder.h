#pragma once

#include <QString>
#include <optional>

namespace quill {

// Makes a book file from its source: a UTF-8 TSV of sections (a header line, then ID, page,
// roman, body) and a file of the twelve division titles, one a line. Returns what is wrong
// with the source, naming the file and line; then no output file is left behind, and an
// existing one is left as it was.
std::optional<QString> buildBook(const QString &sectionsPath, const QString &titlesPath,
                                 const QString &outputPath);

} // namespace quill
