#include "NotesRecovery.h"

#include "NotesExport.h"
#include "output/TextFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

    // The name is taken by creating the file, never by looking first: another program closing
    // at the same moment then gets the next number instead of replacing this file.
    QString path;
    int descriptor = -1;
    for (int n = 1; descriptor < 0; ++n) {
        path = numbered(n);
        descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return {path, QString::fromLocal8Bit(std::strerror(errno))};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        QFile::remove(path);
        return {path, file.errorString()};
    }
    const QByteArray bytes = textFileBytes(recoveryText(bookPath, notes, when), TextEncoding::Utf8WithBom);
    std::optional<QString> problem;
    if (file.write(bytes) != bytes.size() || !file.flush())
        problem = file.errorString();
    else if (::fsync(descriptor) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    if (problem) {
        // Only the file made here is removed: half of the notes would read as all of them.
        file.close();
        QFile::remove(path);
    }
    return {path, problem};
}

} // namespace quill
