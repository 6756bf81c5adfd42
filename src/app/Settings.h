#pragma once

#include "ProgramState.h"

#include <QString>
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
// The books with notes that the reader was last told the opened book hides (HiddenNotesTold),
// and writing it at once, likewise alone, so that the same is said only once.
QString hiddenNotesTold();
void SaveHiddenNotesTold(const QString &told);

} // namespace quill
