#include "NotesRecovery.h"

#include "NotesExport.h"
#include "output/TextFile.h"
#include "platform/NewFile.h"

#include <QDir>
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
        // Notes are kept with CR LF already; a lone LF is made CR LF too.
        const QString body = withCrLf(note.note.value_or(QString()));
        text += QStringLiteral("\r\nSection ID ") + QString::number(note.ID);
        if (note.roman && !note.roman->isEmpty())
            text += QStringLiteral(", ") + *note.roman;
        if (note.page)
            text += QStringLiteral(", page ") + QString::number(*note.page);
        text += QStringLiteral(", ") + characterCount(body) + QStringLiteral(":\r\n") + body + QStringLiteral("\r\n");
    }
    return text;
}

RecoveryFile saveUnsavedNotes(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QString &folder,
                              const QDateTime &when)
{
    const QString stem = folder + QStringLiteral("/kzrn-unsaved-notes-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const auto numbered = [&stem](int n) {
        return n == 1 ? stem + QStringLiteral(".txt") : stem + u'-' + QString::number(n) + QStringLiteral(".txt");
    };
    if (!QDir().mkpath(folder))
        return {numbered(1), QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder))};

    // Another program closing at the same moment gets the next number instead of replacing
    // this file.
    const NewFile written =
        writeNewFile(numbered, textFileBytes(recoveryText(bookPath, notes, when), TextEncoding::Utf8WithBom));
    return {written.path, written.problem};
}

} // namespace quill
