#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace quill {

// The ten places, in order, where the book file is looked for.
QStringList databaseCandidates(const QString &homeFolder, const QString &dataFolder, const QString &currentFolder);

// Where an installed program keeps the sample book's read-only template, beside its own folder.
QString installedBookTemplate(const QString &programFolder);

// When no candidate holds a book and the template exists, copies the template to the second
// candidate, the reader's data folder, so that notes are written to the reader's own copy.
// True when a copy was made.
bool copyBookTemplate(const QStringList &candidates, const QString &templatePath);

// The places to look for the book on this machine, in order; on a first run the installed
// template has been copied to the reader's data folder before.
QStringList readerBookCandidates();

// The book file named on the command line, or else the first of the places to look that holds
// one; empty when none does.
QString bookToOpen(const QString &givenBook);

// What the reader is told when the book is not there: the searched-for name, or the file named
// on the command line.
QString bookNotFoundMessage(const QString &givenBook = {});

// A book further down the search than the one the program opens, and how many of its notes
// that one does not hold: notes the reader no longer sees.
struct HiddenNotes {
    QString book;
    int count = 0;
};

// The books among the candidates that hold notes the opened book lacks (the same text on the
// same section ID is the same note), when the opened book is the one the search finds first;
// nothing otherwise. Each file is looked at once, whatever names lead to it; an Access book and
// a file that cannot be read as a book are passed over.
std::vector<HiddenNotes> notesHiddenBehind(const QString &opened, const QStringList &candidates);

// A path as the reader is told it: whole, with the home folder as "~".
QString shownPath(const QString &path);

} // namespace quill
