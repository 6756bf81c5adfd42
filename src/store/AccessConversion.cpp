/*
 * Names and makes the side files that keep a book's Access original when the book is converted in
 * place. keptOriginalName gives the numbered candidates, and keptOriginalPath returns the first
 * that neither a file nor a link holds. keepOriginal instead hard-links the book under a
 * candidate, moving on to the next number only when the link fails with EEXIST.
 */
#include "AccessConversion.h"

#include "platform/FileExists.h"
#include "platform/WriteTarget.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quill {

namespace {

bool nameIsTaken(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows a link, so a dangling link reports false; isSymLink keeps that name counted
    // as taken too.
    return info.exists() || info.isSymLink();
}

} // namespace

QString keptOriginalName(const QString &bookPath, int number)
{
    return number == 1 ? bookPath + QStringLiteral(".jet") : QStringLiteral("%1.%2.jet").arg(bookPath).arg(number);
}

bool isOldAccessFile(const QString &path)
{
    return isAccessDatabaseHead(fileHead(path, 19));
}

QString keptOriginalPath(const QString &bookPath)
{
    int number = 1;
    while (nameIsTaken(keptOriginalName(bookPath, number)))
        ++number;
    return keptOriginalName(bookPath, number);
}

std::optional<QString> keepOriginal(const QString &bookPath, QString &keptPath)
{
    for (int number = 1;; ++number) {
        const QString candidate = keptOriginalName(bookPath, number);
        if (::link(QFile::encodeName(bookPath).constData(), QFile::encodeName(candidate).constData()) == 0) {
            keptPath = candidate;
            return std::nullopt;
        }
        if (errno != EEXIST)
            return QStringLiteral("the original could not be kept as %1: %2")
                .arg(candidate, QString::fromLocal8Bit(std::strerror(errno)));
    }
}

} // namespace quill
