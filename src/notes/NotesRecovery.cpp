/*
 * Saves notes that could not stay in or go into the book file as UTF-8 text files under names that
 * writeNewFile picks from a numbered series. notesText lays out each note under a header line.
 * recoveryText and keepReplacedNote put a dated line above those notes, and keepReplacedNote and
 * saveUnsavedNotes hand the bytes to writeNewFile together with numberedNames.
 */
#include "NotesRecovery.h"

#include "NotesExport.h"
#include "output/TextFile.h"
#include "platform/NewFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quill {

QString notesRecoveryFolder()
{
    // This is a subfolder of the platform's generic data location. saveUnsavedNotes creates it
    // when needed.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kzrn");
}

namespace {

QString notesText(QString text, const std::vector<UnsavedNote> &notes)
{
    for (const UnsavedNote &note : notes) {
        // Notes are kept with CR LF already; a lone LF is made CR LF too.
        const QString body = withCrLf(note.note.value_or(QString()));
        text += QStringLiteral("\r\nSection ID ") + QString::number(note.ID);
        // An empty label is left out, as a missing one is.
        if (note.roman && !note.roman->isEmpty())
            text += QStringLiteral(", ") + *note.roman;
        if (note.page)
            text += QStringLiteral(", page ") + QString::number(*note.page);
        // Example: "Section ID 5, page 3, 4 characters:", then the body. The count is taken on the
        // CR LF body, so it matches what the file holds.
        text += QStringLiteral(", ") + characterCount(body) + QStringLiteral(":\r\n") + body + QStringLiteral("\r\n");
    }
    return text;
}

// The name of the first free file of numbered ones: stem.txt, stem-2.txt, ...
std::function<QString(int)> numberedNames(const QString &stem)
{
    return [stem](int n) {
        // The first name has no number: stem.txt, then stem-2.txt, stem-3.txt.
        return n == 1 ? stem + QStringLiteral(".txt") : stem + u'-' + QString::number(n) + QStringLiteral(".txt");
    };
}

} // namespace

QString recoveryText(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QDateTime &when)
{
    return notesText(QStringLiteral("Notes that Quillmere could not save in the book file %1, kept on %2.\r\n")
                         .arg(QDir::toNativeSeparators(bookPath), when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                     notes);
}

KeptNote keepReplacedNote(const QString &bookPath, const UnsavedNote &note, const QDateTime &when)
{
    const QFileInfo book(bookPath);
    const QString text =
        notesText(QStringLiteral("A note that another program wrote in the book file %1, kept by Quillmere on %2 "
                                 "before your note took its place.\r\n")
                      .arg(QDir::toNativeSeparators(book.absoluteFilePath()),
                           when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                  {note});
    // The file sits beside the book, and its name holds the section ID and the time to the second.
    const NewFile written = writeNewFile(
        numberedNames(book.absolutePath() + u'/' + book.completeBaseName() + QStringLiteral("-note-of-section-")
                      + QString::number(note.ID) + QStringLiteral("-by-another-program-")
                      + when.toString(QStringLiteral("yyyyMMdd-HHmmss"))),
        textFileBytes(text, TextEncoding::Utf8WithBom));
    return {written.path, written.problem};
}

RecoveryFile saveUnsavedNotes(const QString &bookPath, const std::vector<UnsavedNote> &notes, const QString &folder,
                              const QDateTime &when)
{
    const auto numbered =
        numberedNames(folder + QStringLiteral("/kzrn-unsaved-notes-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    // If the folder cannot be made, the first name is reported as the path, although nothing was
    // written.
    if (!QDir().mkpath(folder))
        return {numbered(1), QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(folder))};

    // Another program closing at the same moment gets the next number instead of replacing
    // this file.
    const NewFile written =
        writeNewFile(numbered, textFileBytes(recoveryText(bookPath, notes, when), TextEncoding::Utf8WithBom));
    return {written.path, written.problem};
}

} // namespace quill
