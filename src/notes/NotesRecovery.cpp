#include "NotesRecovery.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quill {

QString notesRecoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kzrn");
}

QString recoveryText(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QDateTime &when)
{
    QString text = QStringLiteral("Notes that Quillmere could not save in the book file %1, kept on %2.\r\n")
                       .arg(QDir::toNativeSeparators(bookPath), when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    for (const UnsavedNote &note : notes) {
        text += QStringLiteral("\r\nSection ID ") + QString::number(note.ID);
        if (note.roman && !note.roman->isEmpty())
            text += QStringLiteral(", ") + *note.roman;
        if (note.page)
            text += QStringLiteral(", page ") + QString::number(*note.page);
        text += QStringLiteral(":\r\n");
        // Notes are kept with CR LF already; a lone LF is made CR LF too.
        QString body = note.note.value_or(QString());
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
        text += body + QStringLiteral("\r\n");
    }
    return text;
}

RecoveryFile saveUnsavedNotes(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QString &folder,
                              const QDateTime &when)
{
    const QString stem = folder + QStringLiteral("/kzrn-unsaved-notes-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".txt");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + u'-' + QString::number(n) + QStringLiteral(".txt");

    if (!QDir().mkpath(folder))
        return {path, QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder))};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {path, file.errorString()};
    file.write(recoveryText(bookPath, notes, when).toUtf8());
    if (!file.commit())
        return {path, file.errorString()};
    return {path, std::nullopt};
}

} // namespace quill
