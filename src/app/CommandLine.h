#pragma once

#include <QString>
#include <QStringList>

namespace quill {

// What the reader asked for on the command line.
struct CommandLine {
    enum class Action { Read, Help, Version, ExportNotes, ImportNotes, Refuse };
    Action action = Action::Read;
    QString bookFile;  // the book to open instead of searching for one; empty for the search
    QString notesFile; // where ExportNotes writes the notes, or what ImportNotes reads
    QString problem;  // why the command line was refused
};

// Reads the arguments that follow the program's name.
CommandLine parseCommandLine(const QStringList &arguments);

QString commandLineHelp();
QString versionText();

} // namespace quill
