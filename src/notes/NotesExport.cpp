/*
 * Turns every note in the book into one text, each note under its place and its length, and writes
 * that text to a file for the command line's --export-notes. exportNotes checks the book and the
 * target first. It turns store errors into a failed report instead of letting them escape.
 */
#include "NotesExport.h"

#include "output/TextFile.h"
#include "platform/FileExists.h"
#include "platform/WriteTarget.h"
#include "store/BookLocation.h"
#include "store/NoteText.h"
#include "store/StoreError.h"

#include <QStringView>
#include <algorithm>

namespace quill {

QString characterCount(const QString &crlfText)
{
    // Counts code points, so a character outside the Basic Multilingual Plane counts once and each
    // CRLF counts as two: "ab\r\n" gives "4 characters".
    const qsizetype count = QStringView(crlfText).toUcs4().size();
    return count == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(count);
}

QString notePlace(const std::optional<QString> &roman, const std::optional<int> &page)
{
    QStringList place;
    if (roman && !roman->isEmpty())
        place << *roman;
    if (page)
        place << QStringLiteral("p.") + QString::number(*page);
    // A roman of "1:6" with page 3 gives "1:6  p.3"; with neither, the place is empty.
    return place.join(QStringLiteral("  "));
}

QString notePlaceOf(const OpenBook &book, int row)
{
    const QVariant roman = book.value(row, Field::Roman);
    const QVariant page = book.value(row, Field::Page);
    return notePlace(roman.isNull() ? std::nullopt : std::optional(roman.toString()),
                     page.isNull() ? std::nullopt : std::optional(page.toInt()));
}

QString exportedNote(const QString &place, const QString &crlfText)
{
    const QString length = u'(' + characterCount(crlfText) + u')';
    // With no place, the note "ab" becomes "(2 characters)\r\nab\r\n\r\n", so each note ends with
    // a blank line.
    return (place.isEmpty() ? length : place + QStringLiteral("  ") + length) + QStringLiteral("\r\n") + crlfText
           + QStringLiteral("\r\n\r\n");
}

ExportedNotes exportedNotes(OpenBook &book)
{
    ExportedNotes notes;
    // Every section: a backup of part of the notes would pass for the whole.
    book.readWholeBook();
    const int rows = book.rowCount();
    for (int row = 0; row < rows; ++row) {
        // Only the note is read for every section: most have none.
        const QVariant note = book.value(row, Field::Note);
        // Values that isNote rejects are skipped and are not counted.
        if (!isNote(note.toString()))
            continue;
        notes.text += exportedNote(notePlaceOf(book, row), withCrLf(note.toString()));
        ++notes.count;
    }
    return notes;
}

QString notesExportText(OpenBook &book)
{
    return exportedNotes(book).text;
}

NotesExportReport exportNotes(const QString &outputPath, const QString &bookFile)
{
    const QString book = bookToOpen(bookFile);
    if (!FileExists(book))
        return {false, bookNotFoundMessage(bookFile)};
    if (const auto refusal = refusedWriteTarget(outputPath, book))
        return {false, QStringLiteral("The notes were not written: %1\r\n"
                                      "The file to write comes first: quillmere --export-notes FILE [BOOK]")
                           .arg(*refusal)};
    try {
        const ExportedNotes notes = exportedNotes(*OpenBook::open(book));
        // The file is written even when there are no notes, so an empty export still replaces the
        // target.
        if (const auto problem = writeTextFile(outputPath, notes.text, TextEncoding::Utf8WithBom, book))
            return {false, QStringLiteral("The notes could not be written to %1: %2").arg(outputPath, *problem)};
        if (notes.count == 0)
            return {true, QStringLiteral("0 notes: the book has none")};
        const QString counted = notes.count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(notes.count);
        return {true, QStringLiteral("%1 written to %2").arg(counted, outputPath)};
    } catch (const StoreError &error) {
        return {false, error.message()};
    }
}

} // namespace quill
