#pragma once

#include "store/BookFile.h"

#include <QString>
#include <optional>
#include <vector>

namespace quill {

// Every section's note of more than one character, in book order, each under a heading of the
// section's division label and page ("1:2  p.3") and followed by an empty line.
QString notesExportText(const BookFile &book);

// The notes of the given book file, or of the book the search finds when none is given,
// written to the output file as 8-bit text, replacing what it held. Returns what went wrong,
// in the reader's words, or nothing when written. Needs no window.
std::optional<QString> exportNotes(const QString &outputPath, const QString &bookFile = {});

} // namespace quill
