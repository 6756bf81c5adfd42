#include "NotesExport.h"

#include "output/TextFile.h"
#include "platform/FileExists.h"
#include "reader/PageText.h"
#include "store/BookLocation.h"
#include "store/StoreError.h"

#include <algorithm>

namespace quill {

ExportedNotes exportedNotes(const BookFile &book)
{
    ExportedNotes notes;
    const int rows = book.rowCount();
    for (int row = 0; row < rows; ++row) {
        // Only the note is read for every section: most have none.
        const QVariant note = book.value(row, Field::Note);
        // A single character is what an emptied note leaves behind, not a note.
        if (note.isNull() || note.toString().size() <= 1)
            continue;
        QStringList heading;
        const QString roman = book.value(row, Field::Roman).toString();
        if (!roman.isEmpty())
            heading << roman;
        const QVariant page = book.value(row, Field::Page);
        if (!page.isNull())
            heading << QStringLiteral("p.") + QString::number(page.toInt());
        notes.text += heading.join(QStringLiteral("  ")) + u'\n' + boxText(note.toString()) + QStringLiteral("\n\n");
        ++notes.count;
    }
    return notes;
}

QString notesExportText(const BookFile &book)
{
    return exportedNotes(book).text;
}

NotesExportReport exportNotes(const QString &outputPath, const QString &bookFile)
{
    QString book = bookFile;
    if (book.isEmpty()) {
        const QStringList candidates = readerBookCandidates();
        const auto found = std::find_if(candidates.begin(), candidates.end(), FileExists);
        if (found != candidates.end())
            book = *found;
    }
    if (!FileExists(book))
        return {false, bookNotFoundMessage(bookFile)};
    try {
        const ExportedNotes notes = exportedNotes(*BookFile::open(book));
        if (const auto problem = writeTextFile(outputPath, notes.text))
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
