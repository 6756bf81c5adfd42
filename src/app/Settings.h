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

void LoadSettings();
// Returns why the settings could not be written, in the reader's words; nothing when they were.
std::optional<QString> SaveSettings();

// The ten places, in order, where the book file is looked for.
QStringList databaseCandidates(const QString &homeFolder, const QString &dataFolder, const QString &currentFolder);

} // namespace quill
