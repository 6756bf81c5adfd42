#include "NotesExport.h"

#include "app/Settings.h"
#include "output/TextFile.h"
#include "platform/FileExists.h"
#include "reader/PageText.h"
#include "store/StoreError.h"

#include <algorithm>

namespace quill {

QString notesExportText(const BookFile &book)
{
    QString text;
    for (int row = 0; row < book.rowCount(); ++row) {
        const Section section = book.section(row);
        // A single character is what an emptied note leaves behind, not a note.
        if (!section.note || section.note->size() <= 1)
            continue;
        QStringList heading;
        if (section.roman && !section.roman->isEmpty())
            heading << *section.roman;
        if (section.page)
            heading << QStringLiteral("p.") + QString::number(*section.page);
        text += heading.join(QStringLiteral("  ")) + u'\n' + boxText(*section.note) + QStringLiteral("\n\n");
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
