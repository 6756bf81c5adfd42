#include "NotesExport.h"

#include "output/TextFile.h"
#include "platform/FileExists.h"
#include "reader/PageText.h"
#include "store/BookLocation.h"
#include "store/StoreError.h"

#include <algorithm>

namespace quill {

QString notesExportText(const BookFile &book)
{
    QString text;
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
        text += heading.join(QStringLiteral("  ")) + u'\n' + boxText(note.toString()) + QStringLiteral("\n\n");
    }
    return text;
}

std::optional<QString> exportNotes(const QString &outputPath, const QString &bookFile)
{
    QString book = bookFile;
    if (book.isEmpty()) {
        const QStringList candidates = readerBookCandidates();
        const auto found = std::find_if(candidates.begin(), candidates.end(), FileExists);
        if (found != candidates.end())
            book = *found;
    }
    if (!FileExists(book))
        return bookNotFoundMessage(bookFile);
    try {
        if (const auto problem = writeTextFile(outputPath, notesExportText(*BookFile::open(book))))
            return QStringLiteral("The notes could not be written to %1: %2").arg(outputPath, *problem);
    } catch (const StoreError &error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace quill
