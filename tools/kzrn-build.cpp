// Makes the book file kzrn.mdb from the book's source, or from a book made on the old platform:
//   kzrn-build [--force] SECTIONS.tsv DIVISIONS.txt OUTPUT [--notes-from BOOK]
//   kzrn-build [--force] --convert ACCESS.mdb OUTPUT
// Converting a file onto itself keeps the original beside it under a name ending in ".jet". A
// conversion runs in a process of its own, stopped at the time and memory limits that the
// program's own conversions have; the library's warnings are counted and only the last shown.
// --notes-from carries the notes of an earlier edition into the new book by section ID; those
// whose section the new book lacks go to a text file beside it. A file that holds the reader's
// notes, or may, is replaced only with --force, or when its notes are the ones carried.
#include "platform/FileExists.h"
#include "store/AccessBook.h"
#include "store/AccessConversion.h"
#include "store/BookBuilder.h"
#include "store/BookLocation.h"
#include "store/BookText.h"
#include "store/BoundedConversion.h"
#include "store/NoteText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>
#include <algorithm>

namespace {

// Why the output may not be replaced without --force, in the words of a refusal; nothing when
// replacing it loses no note.
std::optional<QString> notesAtStake(const QString &output, bool converting)
{
    const QFileInfo target(output);
    if (!target.exists())
        return std::nullopt;
    const QString carry = converting ? QString()
                                     : QStringLiteral(" Use --notes-from %1 to carry them into the new book, or --force "
                                                      "to replace it anyway.")
                                           .arg(output);
    const QString force = QStringLiteral(" Use --force to replace it anyway.");
    if (!target.isFile())
        return QStringLiteral("%1 is not a file; it is left as it is.").arg(output);
    // The notes of an Access book are not counted here: it is taken to hold some.
    if (quill::isOldAccessFile(output))
        return QStringLiteral("%1 is an Access database, whose notes replacing it would drop; it is left as it is.")
                   .arg(output)
               + (converting ? force : carry);
    std::vector<quill::Section> noted;
    if (quill::readNotes(output, noted))
        return QStringLiteral("%1 cannot be read as a book, so the notes it may hold cannot be counted; it is left as "
                              "it is.")
                   .arg(output)
               + force;
    if (noted.empty())
        return std::nullopt;
    return QStringLiteral("%1 holds %2 that replacing it would drop; it is left as it is.")
               .arg(output, quill::noteCount(noted.size()))
           + (converting ? force : carry);
}

// The notes of an earlier edition, a book file or an Access book.
std::optional<QString> readEarlierNotes(const QString &path, std::vector<quill::Section> &noted)
{
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1: there is no book there").arg(path);
    if (!quill::isOldAccessFile(path))
        return quill::readNotes(path, noted);
    std::vector<quill::Section> sections;
    QStringList titles;
    if (auto problem = quill::readAccessBook(path, sections, titles))
        return problem;
    std::copy_if(sections.begin(), sections.end(), std::back_inserter(noted),
                 [](const quill::Section &section) { return section.note && quill::isNote(*section.note); });
    return std::nullopt;
}

// Makes the book from its source with the notes of the earlier edition, and says where they went.
std::optional<QString> buildNewEdition(const QString &sectionsPath, const QString &titlesPath, const QString &output,
                                       const QString &notesFrom, QTextStream &out)
{
    std::vector<quill::Section> noted;
    if (auto problem = readEarlierNotes(notesFrom, noted))
        return problem;
    std::vector<quill::Section> sections;
    QStringList titles;
    if (auto problem = quill::readBookSource(sectionsPath, titlesPath, sections, titles))
        return problem;
    const std::vector<quill::Section> leftOver = quill::carryNotes(sections, noted);
    QString leftOverPath;
    if (!leftOver.empty()) {
        if (auto problem = quill::writeLeftOverNotes(leftOver, notesFrom, output, leftOverPath))
            return problem;
    }
    if (auto problem = quill::writeBook(sections, titles, output)) {
        if (!leftOverPath.isEmpty())
            QFile::remove(leftOverPath);
        return problem;
    }
    out << "kzrn-build: " << quill::noteCount(noted.size() - leftOver.size()) << " of " << notesFrom
        << " carried into " << output << ".\n";
    if (!leftOver.empty())
        out << "kzrn-build: " << quill::noteCount(leftOver.size()) << " whose sections are not in the new book kept in "
            << leftOverPath << ".\n";
    return std::nullopt;
}

// Tells when the program, looking for its book, will now find the one just written before
// books that hold notes it lacks, so that none seems lost.
void tellOfHiddenNotes(const QStringList &arguments, const QString &output, QTextStream &err)
{
    const QStringList candidates =
        quill::databaseCandidates(QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                  QDir::currentPath());
    for (const quill::HiddenNotes &hidden : quill::notesHiddenBehind(output, candidates)) {
        const QString book = quill::shownPath(hidden.book);
        err << "kzrn-build: Quillmere will now open " << quill::shownPath(output) << "; your notes are in " << book
            << " (" << quill::noteCount(hidden.count) << "), which it no longer opens by itself. Open it with: quillmere "
            << book << "\n";
        if (arguments[0] != QLatin1String("--convert"))
            err << "kzrn-build: or carry its notes into the new book: kzrn-build " << arguments[0] << ' ' << arguments[1]
                << ' ' << output << " --notes-from " << book << "\n";
    }
}

// Converts the Access book within the limits, telling the end of what the library said.
std::optional<QString> convertTellingWarnings(const QString &accessPath, const QString &output, QTextStream &err)
{
    const quill::BoundedConversion conversion =
        quill::convertWithinLimits(accessPath, output, [&] { return quill::convertAccessBook(accessPath, output); },
                                   quill::conversionLimits(QFileInfo(accessPath).size()));
    if (conversion.warningLines > 0) {
        err << "kzrn-build: the Access library wrote " << conversion.warningLines
            << (conversion.warningLines == 1 ? " line" : " lines") << " of warnings";
        if (conversion.warningLines > conversion.lastWarnings.size())
            err << "; the last " << conversion.lastWarnings.size();
        err << ":\n";
        for (const QString &line : conversion.lastWarnings)
            err << "  " << line << "\n";
    }
    return conversion.problem;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QStringList arguments = application.arguments().mid(1);
    const bool force = arguments.removeAll(QStringLiteral("--force")) > 0;
    QString notesFrom;
    const qsizetype notesOption = arguments.indexOf(QStringLiteral("--notes-from"));
    if (notesOption >= 0 && notesOption + 1 < arguments.size()) {
        notesFrom = arguments.takeAt(notesOption + 1);
        arguments.removeAt(notesOption);
    }
    const bool converting = !arguments.isEmpty() && arguments[0] == QLatin1String("--convert");
    if (arguments.size() != 3 || arguments.contains(QStringLiteral("--notes-from")) || (converting && !notesFrom.isEmpty())) {
        err << "usage: kzrn-build [--force] SECTIONS.tsv DIVISIONS.txt OUTPUT [--notes-from BOOK]\n"
               "       kzrn-build [--force] --convert ACCESS.mdb OUTPUT\n";
        return 2;
    }
    const QString &output = arguments[2];
    // Converting in place keeps the original beside the new book; carrying the notes of the
    // book that is replaced drops none.
    const bool notesKept = converting ? quill::isSameFile(arguments[1], output) : quill::isSameFile(notesFrom, output);
    if (!notesKept && !(force && QFileInfo(output).isFile())) {
        if (const auto refusal = notesAtStake(output, converting)) {
            err << "kzrn-build: " << *refusal << "\n";
            return 1;
        }
    }
    std::optional<QString> problem;
    if (converting)
        problem = convertTellingWarnings(arguments[1], output, err);
    else if (!notesFrom.isEmpty())
        problem = buildNewEdition(arguments[0], arguments[1], output, notesFrom, out);
    else
        problem = quill::buildBook(arguments[0], arguments[1], output);
    if (problem) {
        err << "kzrn-build: " << *problem << "\n";
        return 1;
    }
    tellOfHiddenNotes(arguments, output, err);
    return 0;
}
