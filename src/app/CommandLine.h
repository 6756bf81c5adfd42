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

// Whether a display to show the windows on is named: DISPLAY or WAYLAND_DISPLAY, or a platform
// chosen by QT_QPA_PLATFORM (offscreen, say).
bool displayNamed();
// What the reader is told, in the terminal, when there is no display; the program then ends with
// exit status 1.
QString noDisplayMessage();

// For as long as it lives, a named display that cannot be reached ends the program with
// noDisplayMessage and exit status 1, where the toolkit would abort it. Make the application
// object under it.
class EndWithoutDisplay {
public:
    EndWithoutDisplay();
    ~EndWithoutDisplay();
    EndWithoutDisplay(const EndWithoutDisplay &) = delete;
    EndWithoutDisplay &operator=(const EndWithoutDisplay &) = delete;
};

} // namespace quill
