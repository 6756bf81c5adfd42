#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quill {

struct Section;

// What a book's sections carry: an ID within 16 bits, and a page of the printed book.
constexpr int LargestSectionID = 32767;
constexpr int LastBookPage = 65;

// Reads a book's source: a UTF-8 TSV of sections (a header line, then ID, page, roman, body)
// and a file of the twelve division titles, one a line. Returns what is wrong with the source,
// naming the file and line.
std::optional<QString> readBookSource(const QString &sectionsPath, const QString &titlesPath,
                                      std::vector<Section> &sections, QStringList &titles);

// Makes a book file from its source (see readBookSource). Returns what is wrong with the
// source, naming the file and line; then no output file is left behind, and an existing one is
// left as it was.
std::optional<QString> buildBook(const QString &sectionsPath, const QString &titlesPath,
                                 const QString &outputPath);

// The sections of the book file at the path that carry a note (isNote), with their ID, page,
// label and note; or the reason the file cannot be read as a book. A missing file has none.
std::optional<QString> readNotes(const QString &path, std::vector<Section> &noted);

// Sets each note on the section of the same ID, and returns the notes whose section is not
// among the sections.
std::vector<Section> carryNotes(std::vector<Section> &sections, const std::vector<Section> &noted);

// Writes notes that have no section in the new book at bookPath to a UTF-8 text file beside
// it, each under its section's ID, label and page and its length in characters. The file takes
// a name that no file has (BOOK.left-over-notes.txt, BOOK.left-over-notes.2.txt, ...), so it
// never replaces one. Returns the reason it could not be written; then nothing is left behind.
std::optional<QString> writeLeftOverNotes(const std::vector<Section> &notes, const QString &fromPath,
                                          const QString &bookPath, QString &writtenPath);

// How a book file is written in place of what its name held.
struct BookWriting {
    // The file whose permissions the new book takes; by default the file it replaces, and for
    // a new name those that a new file gets.
    QString permissionsFrom;
    // The file it replaces is first kept beside it (keepOriginal in AccessConversion.h).
    bool keepReplaced = false;
};

// Writes a book file of the given sections (in any order: the book keeps them in ID order) and
// division titles. It is written beside outputPath, in a folder made when there is none, and
// renamed onto it at the end, so a failure leaves no output file behind and an existing one as
// it was; the temporary files that a run stopped part way left in that folder are removed first.
// Returns the reason, naming outputPath, when it could not be written.
std::optional<QString> writeBook(const std::vector<Section> &sections, const QStringList &titles,
                                 const QString &outputPath, const BookWriting &writing = {});

// Removes the temporary files in the folder that a book writing left when it was stopped
// part way: those of a process that is no longer running.
void removeStaleBuildFiles(const QString &folder);

} // namespace quill
