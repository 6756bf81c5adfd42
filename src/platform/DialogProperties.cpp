/*
 * Turns the common dialog's old-platform values into this system's. Drive paths become home or
 * data folder paths, a description|pattern filter becomes name filters and a default suffix, and a
 * print title becomes a proposed PDF path. Only the one-argument localPath asks for the user's
 * folders, so tests can give folders to the three-argument one.
 */
#include "DialogProperties.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quill {

namespace {

// The patterns are the odd-numbered parts: "Text File (*.txt)|*.txt|All (*.*)|*.*" gives "*.txt"
// and "*.*", and a filter without "|" gives none.
QStringList patternsOf(const QString &filter)
{
    QStringList patterns;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2)
        patterns << parts[i].trimmed();
    return patterns;
}

QString underFolder(const QString &folder, const QString &rest)
{
    // A bare drive, "c:\" with nothing after it, maps to the folder itself.
    return rest.isEmpty() ? folder : QDir(folder).filePath(rest);
}

} // namespace

QString localPath(const QString &oldPath, const QString &homeFolder, const QString &dataFolder)
{
    QString path = oldPath;
    path.replace(u'\\', u'/');
    // The slash after the letter is optional, so "c:" matches too. "C:\Notes\a.txt" becomes
    // "C:/Notes/a.txt", then rest "Notes/a.txt" under the home folder. "e:\x" matches but is kept
    // as "e:/x".
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):/?"));
    const QRegularExpressionMatch match = drive.match(path);
    if (!match.hasMatch())
        return path;
    const QString rest = path.mid(match.capturedLength());
    const QChar letter = match.captured(1).at(0).toLower();
    if (letter == u'c')
        return underFolder(homeFolder, rest);
    if (letter == u'd')
        return underFolder(dataFolder, rest);
    return path;
}

QString localPath(const QString &oldPath)
{
    return localPath(oldPath, QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString proposedPdfPath(const QString &title, const QString &lastFile)
{
    const QString folder = lastFile.isEmpty() ? QDir::homePath() : QFileInfo(lastFile).absolutePath();
    return QDir(folder).filePath(QString(title).replace(u'/', u'-') + QStringLiteral(".pdf"));
}

QStringList nameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // i + 1 < size drops a last description that has no pattern. ";" between patterns becomes a
    // space, so "*.txt;*.log" shows as "(*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ').trimmed();
        const QString tail = u'(' + patterns + u')';
        filters << (description.endsWith(tail) ? description : description + u' ' + tail);
    }
    return filters;
}

QString defaultSuffix(const QString &filter)
{
    const QStringList patterns = patternsOf(filter);
    if (patterns.isEmpty())
        return {};
    // Only a first pattern of exactly "*." and letters or digits counts, so "*.*" and
    // "*.txt;*.log" both give an empty suffix.
    static const QRegularExpression single(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    const QRegularExpressionMatch match = single.match(patterns.first());
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace quill
