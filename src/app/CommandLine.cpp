/*
 * Turns the program's arguments into one CommandLine, and supplies the texts for help, the version
 * and a missing display. parseCommandLine walks the arguments once, from left to right, and stops
 * at the first help, version or refusal, so any argument after that is never looked at.
 * EndWithoutDisplay installs endAtFatalMessage over whatever message handler was in place, keeping
 * that one in handlerBefore so that other messages still reach it and the destructor can put it
 * back.
 */
#include "CommandLine.h"

#include "store/BookBackup.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>

namespace quill {

namespace {

// Builds a command whose action is Refuse and carries the reason; every other field keeps its
// default.
CommandLine refused(const QString &problem)
{
    CommandLine command;
    command.action = CommandLine::Action::Refuse;
    command.problem = problem;
    return command;
}

// The handler that was in place before EndWithoutDisplay's, called here for every message that is
// not fatal.
QtMessageHandler handlerBefore = nullptr;

// The toolkit's fatal message while the application object is made says that no display could
// be reached; the reader gets this program's word for it instead.
void endAtFatalMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // std::_Exit ends the program at once with status 1 and runs no destructors or exit handlers,
    // so the toolkit never gets to abort.
    if (type == QtFatalMsg) {
        std::fputs(qPrintable(noDisplayMessage()), stderr);
        std::_Exit(1);
    }
    if (handlerBefore)
        handlerBefore(type, context, text);
}

} // namespace

// Example: --import-notes n.txt book gives ImportNotes, with notesFile n.txt and bookFile book.
// After --, every argument is taken as the book, even one that starts with a dash.
CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine command;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A second -- after the first is no longer an option and is taken as the book's name.
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            command.action = CommandLine::Action::Help;
            return command;
        } else if (!optionsEnded && (argument == QLatin1String("-v") || argument == QLatin1String("--version"))) {
            command.action = CommandLine::Action::Version;
            return command;
        } else if (!optionsEnded
                   && (argument == QLatin1String("--export-notes") || argument == QLatin1String("--import-notes"))) {
            const bool exporting = argument == QLatin1String("--export-notes");
            // The next argument is consumed as the file even when it looks like an option, so
            // --export-notes -- gives the file --. When no argument is left, or the next one is
            // empty, the command is refused.
            if (++i == arguments.size() || arguments[i].isEmpty())
                return refused(exporting ? QStringLiteral("--export-notes needs the name of the file to write.")
                                         : QStringLiteral("--import-notes needs the name of the file to read."));
            // The action leaves Read only here, because help and version return at once, so a
            // second --export-notes or --import-notes is refused.
            if (command.action != CommandLine::Action::Read)
                return refused(QStringLiteral("Only one of --export-notes and --import-notes can be given."));
            command.action = exporting ? CommandLine::Action::ExportNotes : CommandLine::Action::ImportNotes;
            command.notesFile = arguments[i];
        } else if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            return refused(QStringLiteral("Unknown option: %1").arg(argument));
        } else if (!command.bookFile.isEmpty()) {
            return refused(QStringLiteral("Only one book can be opened: %1").arg(argument));
        } else if (argument.isEmpty()) {
            return refused(QStringLiteral("The book's file name is empty."));
        } else {
            command.bookFile = argument;
        }
    }
    return command;
}

// %1 is the backup folder written with the platform's separators, and %2 is the number of copies
// kept.
QString commandLineHelp()
{
    return QStringLiteral(
        "Usage: quillmere [BOOK]\n"
        "       quillmere --export-notes FILE [BOOK]\n"
        "       quillmere --import-notes FILE [BOOK]\n"
        "Reads the book, a page at a time, and keeps a note on every section.\n"
        "\n"
        "  BOOK                 the book file to open; without it, kzrn.mdb is looked for in\n"
        "                       ~/kzrn, then ~/.local/share/kzrn, then the current folder\n"
        "  --export-notes FILE  write every note of the book to FILE as UTF-8 text, each\n"
        "                       under its section's label, page and length, replacing\n"
        "                       FILE (never a book file), and end; needs no display\n"
        "  --import-notes FILE  take in the notes of FILE, a notes export, and end: each\n"
        "                       goes to the section of its label and page; where the\n"
        "                       book holds another note there, both are kept. When the\n"
        "                       book is open in Quillmere, its window takes them in\n"
        "  -h, --help           show this help and end\n"
        "  -v, --version        show the version and end\n"
        "\n"
        "Each time it closes after a note was written, Quillmere keeps a copy of the book,\n"
        "notes and all, in %1\n"
        "(the newest %2 of each book). File, Restore Notes takes notes back from one, each\n"
        "of your choosing, after a copy of the book as it is; the book file stays.\n"
        "To move your notes to another machine or a new copy of the book, export them\n"
        "(File, Export All Notes, or --export-notes) and import that file there (File,\n"
        "Import Notes, or --import-notes); no note the book holds is lost by it.\n")
        .arg(QDir::toNativeSeparators(bookBackupFolder()))
        .arg(KeptBookBackups);
}

// This only tells whether one of the three variables is set and not empty; whether the display
// answers is learnt only when the application object is made.
bool displayNamed()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

QString noDisplayMessage()
{
    return QStringLiteral(
        "Quillmere shows its book in a window, and no display was found to show it on.\n"
        "Start it from a desktop session; over ssh, with X forwarding (ssh -X) and xauth installed\n"
        "on this computer. Without a display, quillmere --export-notes FILE still writes the notes\n"
        "to a file; quillmere --help lists the command line.\n");
}

// Installs the handler and keeps the one it replaces.
EndWithoutDisplay::EndWithoutDisplay()
{
    handlerBefore = qInstallMessageHandler(endAtFatalMessage);
}

// Puts back the handler that was in place before the constructor ran.
EndWithoutDisplay::~EndWithoutDisplay()
{
    qInstallMessageHandler(handlerBefore);
}

// QUILLMERE_VERSION is a macro holding a string literal, joined to the text around it at compile
// time.
QString versionText()
{
    return QStringLiteral("Quillmere " QUILLMERE_VERSION "\n");
}

} // namespace quill
