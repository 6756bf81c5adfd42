#pragma once

#include "ProgramState.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace quill {

class SettingsFile;

// Reads every key of the settings group into the state. An absent key gives its default; so
// does a stored value that cannot be read as its field's type or lies outside the field's
// range (a ParagraphsPerPage outside 1 to 10 among them).
void readSettings(const SettingsFile &file, ProgramState &state);
// Writes every key, the ten bookmark slots included, in their stored forms.
void writeSettings(const ProgramState &state, SettingsFile &file);

// kzrn/kzrn.conf in the user's configuration folder.
QString settingsFilePath();

void LoadSettings(ProgramState &state);
// Returns why the settings could not be written, in the reader's words; nothing when they were.
std::optional<QString> SaveSettings(const ProgramState &state);
// Writes the community name alone, at once, leaving every other key as it is.
void SaveCommunityName(const QString &name);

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

// What the reader is told when the book is not there: the searched-for name, or the file named
// on the command line.
QString bookNotFoundMessage(const QString &givenBook = {});

} // namespace quill
