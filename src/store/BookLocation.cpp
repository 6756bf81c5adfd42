#include "BookLocation.h"

#include "platform/FileExists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/quillmere/kzrn.mdb"));
}

bool copyBookTemplate(const QStringList &candidates, const QString &templatePath)
{
    if (candidates.size() < 2 || std::any_of(candidates.begin(), candidates.end(), FileExists)
        || !FileExists(templatePath))
        return false;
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
    copyBookTemplate(candidates, installedBookTemplate(QCoreApplication::applicationDirPath()));
    return candidates;
}

} // namespace quill
