#include "CommandLine.h"

namespace quill {

namespace {

CommandLine refused(const QString &problem)
{
    CommandLine command;
    command.action = CommandLine::Action::Refuse;
    command.problem = problem;
    return command;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine command;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == QLatin1String("-h") || argument == QLatin1String("--help"))) {
            command.action = CommandLine::Action::Help;
            return command;
        } else if (!optionsEnded && (argument == QLatin1String("-v") || argument == QLatin1String("--version"))) {
            command.action = CommandLine::Action::Version;
            return command;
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

QString commandLineHelp()
{
    return QStringLiteral(
        "Usage: quillmere [BOOK]\n"
        "Reads the book, a page at a time, and keeps a note on every section.\n"
        "\n"
        "  BOOK               the book file to open; without it, kzrn.mdb is looked for in\n"
        "                     ~/kzrn, then ~/.local/share/kzrn, then the current folder\n"
        "  -h, --help         show this help and end\n"
        "  -v, --version      show the version and end\n");
}

QString versionText()
{
    return QStringLiteral("Quillmere " QUILLMERE_VERSION "\n");
}

} // namespace quill
