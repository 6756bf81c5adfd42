/*
 * Locates the book database file on this machine. It builds an ordered list of candidate paths,
 * and on a first run it copies the installed read-only template into the reader's data folder. It
 * then picks either the book named on the command line or the first candidate that exists.
 * notesHiddenBehind compares the opened book's notes with those of later existing candidates, so
 * the reader can learn of notes an earlier file shadows. shownPath shortens paths under the home
 * folder for messages.
 */
#include "BookLocation.h"

#include "AccessConversion.h"
#include "BookBuilder.h"
#include "BookText.h"
#include "platform/FileExists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace quill {

QStringList databaseCandidates(const QString &homeFolder, const QString &dataFolder, const QString &currentFolder)
{
    const QString inKzrn = QStringLiteral("kzrn/kzrn.mdb");
    return {homeFolder + u'/' + inKzrn,
            dataFolder + u'/' + inKzrn,
            QStringLiteral("kzrn.mdb"),
            currentFolder.trimmed() + QStringLiteral("/kzrn.mdb"),
            homeFolder + QStringLiteral("/varnlo/") + inKzrn,
            dataFolder + QStringLiteral("/varnlo/") + inKzrn,
            homeFolder + QStringLiteral("/tovik/") + inKzrn,
            dataFolder + QStringLiteral("/tovik/") + inKzrn,
            homeFolder + QStringLiteral("/pellin/") + inKzrn,
            dataFolder + QStringLiteral("/pellin/") + inKzrn};
}

QString installedBookTemplate(const QString &programFolder)
{
    // cleanPath folds the "..", so a program folder of /usr/bin gives
    // /usr/share/quillmere/kzrn.mdb.
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/quillmere/kzrn.mdb"));
}

bool copyBookTemplate(const QStringList &candidates, const QString &templatePath)
{
    // Refuses when any candidate already exists, so an existing book is never overwritten, and
    // refuses too when the template is absent.
    if (candidates.size() < 2 || std::any_of(candidates.begin(), candidates.end(), FileExists)
        || !FileExists(templatePath))
        return false;
    // Index 1 is dataFolder + "/kzrn/kzrn.mdb", as databaseCandidates orders the list.
    const QString &readerCopy = candidates[1];
    if (!QDir().mkpath(QFileInfo(readerCopy).absolutePath()) || !QFile::copy(templatePath, readerCopy))
        return false;
    // The template is installed read-only; the reader's copy takes the notes.
    return QFile::setPermissions(readerCopy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QString bookToOpen(const QString &givenBook)
{
    if (!givenBook.isEmpty())
        return givenBook;
    const QStringList candidates = readerBookCandidates();
    const auto found = std::find_if(candidates.begin(), candidates.end(), FileExists);
    return found == candidates.end() ? QString() : *found;
}

QString bookNotFoundMessage(const QString &givenBook)
{
    if (!givenBook.isEmpty())
        return QStringLiteral("Unable to find: ") + givenBook;
    return QStringLiteral("Unable to find: kzrn.mdb\r\n\r\nPlease make sure it is in the same directory as this program.");
}

QStringList readerBookCandidates()
{
    const QStringList candidates =
        databaseCandidates(QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                           QDir::currentPath());
    // The result is ignored: the list is the same whether or not a copy was made.
    copyBookTemplate(candidates, installedBookTemplate(QCoreApplication::applicationDirPath()));
    return candidates;
}

std::vector<HiddenNotes> notesHiddenBehind(const QString &opened, const QStringList &candidates)
{
    const auto first = std::find_if(candidates.begin(), candidates.end(), FileExists);
    // Only reports when the opened book is the one the search finds first; a book found further
    // down, or named elsewhere, gets an empty result.
    if (first == candidates.end() || !isSameFile(*first, opened))
        return {};
    std::vector<Section> openedNotes;
    readNotes(opened, openedNotes);
    // Notes are keyed by ID and text together, so the same text on another section counts as a
    // different note.
    QSet<std::pair<int, QString>> held;
    for (const Section &section : openedNotes)
        held.insert({section.ID, *section.note});

    std::vector<HiddenNotes> hidden;
    // The opened file is seeded here, so a later candidate naming it another way, such as
    // "kzrn.mdb" and the current folder's path, is skipped.
    QStringList looked = {opened};
    for (auto candidate = first + 1; candidate != candidates.end(); ++candidate) {
        if (!FileExists(*candidate)
            || std::any_of(looked.begin(), looked.end(), [&](const QString &path) { return isSameFile(path, *candidate); }))
            continue;
        looked << *candidate;
        std::vector<Section> noted;
        // A true result from readNotes passes the file over, as an Access book is.
        if (isOldAccessFile(*candidate) || readNotes(*candidate, noted))
            continue;
        // Counts notes the opened book lacks: opened holds (5,"a"); a candidate holding (5,"a"),
        // (5,"b") and (7,"a") counts 2.
        const auto count = std::count_if(noted.begin(), noted.end(), [&](const Section &section) {
            return !held.contains({section.ID, *section.note});
        });
        if (count > 0)
            hidden.push_back({*candidate, int(count)});
    }
    return hidden;
}

QString shownPath(const QString &path)
{
    const QString whole = QFileInfo(path).absoluteFilePath();
    // The trailing slash keeps "/home/user2" from matching a home of "/home/user".
    const QString home = QDir::homePath() + u'/';
    return whole.startsWith(home) ? QStringLiteral("~/") + whole.mid(home.size()) : whole;
}

} // namespace quill
