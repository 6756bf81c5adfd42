/*
 * Starts the program. The command line is parsed first, and help, version, notes export and notes
 * import are answered on the console with an exit code, with no display and no windows. Only the
 * Read action goes on: it checks that a display is named, builds the Application, asks
 * startQuillmere to open the book, and then runs the event loop until the program quits. A refused
 * command line gets exit code 2.
 */
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/frmMain.h"
#include "notes/NotesExport.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <optional>

namespace {

// Skips argv[0], the program itself, and decodes each argument from the local 8-bit encoding.
QStringList argumentsAfterProgram(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Text goes out in the local 8-bit encoding, the same encoding the arguments were read in.
void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // A limit on the size of files makes a write fail, which is told, rather than end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    using Action = quill::CommandLine::Action;
    // Help, version and the notes export and import need no display, so they run before the windows start.
    const quill::CommandLine command = quill::parseCommandLine(argumentsAfterProgram(argc, argv));
    switch (command.action) {
    case Action::Help:
        print(stdout, quill::commandLineHelp());
        return 0;
    case Action::Version:
        print(stdout, quill::versionText());
        return 0;
    case Action::ExportNotes: {
        // The export and import need only a QCoreApplication, so they run without a display.
        const QCoreApplication core(argc, argv);
        const quill::NotesExportReport report = quill::exportNotes(command.notesFile, command.bookFile);
        // Reports use CR LF line breaks; these become plain newlines for the console. A failed
        // export is printed to stderr and ends with exit code 1.
        print(report.written ? stdout : stderr,
              QString(report.message).replace(QLatin1String("\r\n"), QLatin1String("\n")) + u'\n');
        return report.written ? 0 : 1;
    }
    case Action::ImportNotes: {
        const QCoreApplication core(argc, argv);
        const quill::CommandOutcome outcome = quill::importNotesCommand(command.notesFile, command.bookFile);
        print(outcome.exitCode == 0 ? stdout : stderr,
              QString(outcome.message).replace(QLatin1String("\r\n"), QLatin1String("\n")) + u'\n');
        return outcome.exitCode;
    }
    case Action::Refuse:
        print(stderr, command.problem + QStringLiteral("\nTry: quillmere --help\n"));
        // Exit code 2 sets a refused command line apart from a run that failed, which ends with 1.
        return 2;
    case Action::Read:
        break;
    }
    if (!quill::displayNamed()) {
        print(stderr, quill::noDisplayMessage());
        return 1;
    }
    std::optional<quill::EndWithoutDisplay> unreachable(std::in_place);
    quill::Application application(argc, argv);
    // The EndWithoutDisplay lives only while the Application is being constructed.
    unreachable.reset();
    const quill::Started started = quill::startQuillmere(command.bookFile);
    // When no window was started, startQuillmere's exit code ends the program without entering the
    // event loop.
    if (!started.window)
        return started.exitCode;
    return application.exec();
}
