// Any file as a notes export to import, and any notes as an export to read back. What is read
// is written back to the very same notes, and an export as Export All Notes writes it is read
// back byte for byte; notes made from the input come back from their export exactly.
#include "FuzzCheck.h"
#include "notes/NotesImport.h"
#include "output/TextFile.h"

#include <QStringDecoder>
#include <cstdint>

using namespace quill;

namespace {

std::string shown(const std::vector<ImportedNote> &notes)
{
    std::string text;
    for (const ImportedNote &note : notes)
        text += '[' + note.place.toStdString() + "] " + note.text.toStdString() + '\n';
    return text;
}

// The input taken as notes: fields split at byte 1, each pair a place (without line breaks, as
// a heading holds it) and a note with CR LF line breaks, as the book holds them.
std::vector<ImportedNote> notesOf(const QByteArray &input)
{
    std::vector<ImportedNote> notes;
    const QList<QByteArray> fields = input.split('\x01');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString place = QString::fromUtf8(fields[i]);
        place.remove(u'\r').remove(u'\n');
        notes.push_back({place, withCrLf(QString::fromUtf8(fields[i + 1]))});
    }
    return notes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const NotesFileRead read = readNotesExport(input);
    if (!read.problem) {
        const QByteArray written = notesExportBytes(read.notes);
        const NotesFileRead again = readNotesExport(written);
        check(!again.problem && again.notes == read.notes, "what is read is written back the same", shown(read.notes));
        // An export holds CR LF line breaks only after its byte order mark.
        const bool asExported = input.startsWith("\xEF\xBB\xBF") && withCrLf(QString::fromUtf8(input)) == QString::fromUtf8(input);
        check(!asExported || written == input, "an export is read back byte for byte", input.toStdString());
    }

    const std::vector<ImportedNote> notes = notesOf(input);
    const NotesFileRead back = readNotesExport(notesExportBytes(notes));
    check(!back.problem, "an export of any notes is read", back.problem.value_or(QString()).toStdString());
    check(back.notes == notes, "any notes come back from their export", shown(notes) + "--\n" + shown(back.notes));
    return 0;
}
