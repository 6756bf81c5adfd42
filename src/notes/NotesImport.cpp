/*
 * Reads a notes export back into notes, merges them into an open book and words the result.
 * readNotesExport decodes the bytes and walks heading by heading, using each heading's length to
 * find where its note ends. planImport matches each note's place to the book's rows in book order
 * and decides, note by note, whether to take it in, pass it over as already there, or keep it
 * beside the book's own. importNotesFile runs the read, the plan and writeAfterBackup in that
 * order, and importReport words the outcome. importNotes does the same for the command line on a
 * book it opens itself, then saves to a text file any notes the book file would not take.
 */
#include "NotesImport.h"

#include "NotesExport.h"
#include "NotesRecovery.h"
#include "output/TextFile.h"
#include "platform/FileExists.h"
#include "store/BookBackup.h"
#include "store/BookLocation.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <map>

namespace quill {

namespace {

// A note kept beside a different one follows a line made of these two around the file name and
// date, and holdsImported finds earlier imports by them.
const QLatin1String FromLineStart("--- imported from ");
const QLatin1String FromLineEnd(" ---");
// Notes not taken in are named in the report up to this many.
constexpr qsizetype MissingNamed = 20;

// The place as the heading names it, empty when the heading holds only the length, and the note's
// length as afterCharacters counts it.
struct Heading {
    QString place;
    qsizetype length = 0;
};

// "1:2  p.3  (27 characters)", "(1 character)": the form exportedNote writes, and no other.
std::optional<Heading> headingOf(const QString &line)
{
    // The place may hold any character but a line break, a lone CR among them.
    static const QRegularExpression form(QStringLiteral("\\A(?:(.+)  )?\\((0|[1-9][0-9]{0,9}) (characters?)\\)\\z"),
                                         QRegularExpression::DotMatchesEverythingOption);
    // The place is captured only when two spaces follow it. The length has no leading zero and at
    // most ten digits, so it always fits a qsizetype.
    const QRegularExpressionMatch match = form.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype length = match.captured(2).toLongLong();
    // The singular goes only with one, so "(1 characters)" and "(2 character)" are refused.
    if ((length == 1) != (match.captured(3) == QLatin1String("character")))
        return std::nullopt;
    return Heading{match.captured(1), length};
}

// Where `count` characters of Unicode from `from` end, as characterCount counts them; -1 where
// the text ends before.
qsizetype afterCharacters(const QString &text, qsizetype from, qsizetype count)
{
    qsizetype at = from;
    for (qsizetype i = 0; i < count; ++i) {
        if (at >= text.size())
            return -1;
        // A surrogate pair is one character, while CR and LF are one each, so "a\r\nb" counts
        // four. A high surrogate at the very end, or one with no low surrogate after it, counts
        // alone.
        at += text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
    }
    return at;
}

int lineAt(const QString &text, qsizetype at)
{
    // Gives the 1-based line number: the LFs before `at`, plus one. A position just after the
    // first CR LF gives 2.
    return int(QStringView(text).first(at).count(u'\n')) + 1;
}

bool isFromLine(QStringView line)
{
    return line.startsWith(FromLineStart) && line.endsWith(FromLineEnd);
}

// Whether an earlier import kept this note in the book's note already: on the lines after a line
// of ours, up to the end or the next line of ours.
bool holdsImported(const QString &bookNote, const QString &imported)
{
    // Both texts are brought to CR LF, so a book note with lone LFs still matches.
    const QString note = withCrLf(bookNote);
    const QString wanted = QStringLiteral("\r\n") + withCrLf(imported);
    // A match at 0 has no line above it and cannot follow a line of ours, so the loop stops there
    // as it does at -1. Each further search starts one past the last match.
    for (qsizetype at = note.indexOf(wanted); at > 0; at = note.indexOf(wanted, at + 1)) {
        // This is the start of the line that ends just before the match, that is, the line above
        // the imported text.
        const qsizetype lineStart = note.lastIndexOf(u'\n', at - 1) + 1;
        const QStringView after = QStringView(note).sliced(at + wanted.size());
        // Example: for the book note "mine\r\n--- imported from a.txt on DATE ---\r\nxyz" and the
        // imported "xyz", the match is the CR LF before xyz. The line above it is a line of ours
        // and nothing follows, so the note counts as held. A note that only begins with the
        // imported text does not count.
        if (isFromLine(QStringView(note).sliced(lineStart, at - lineStart))
            && (after.isEmpty() || after.startsWith(QStringLiteral("\r\n") + FromLineStart)))
            return true;
    }
    return false;
}

QString counted(qsizetype count, const QString &one, const QString &many)
{
    // Gives "1 note taken in" for one and "3 notes taken in" for three.
    return count == 1 ? QStringLiteral("1 ") + one : QString::number(count) + u' ' + many;
}

} // namespace

NotesFileRead readNotesExport(const QByteArray &bytes)
{
    NotesFileRead read;
    // Every refusal drops the notes read so far, so a file is taken whole or not at all.
    const auto refused = [&read](const QString &problem) {
        read.notes.clear();
        read.problem = problem;
        return read;
    };
    const auto notAnExport = [&refused](const QString &why) {
        return refused(QStringLiteral("is not a notes export of Quillmere: %1").arg(why));
    };
    if (bytes.isEmpty())
        return notAnExport(QStringLiteral("it is empty"));
    // A second byte order mark would be a character of the first heading.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Only the first mark is stripped here, so a file saved without one reads the same.
    const QByteArrayView withoutMark = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : bytes;
    // Line breaks become CR LF before any length is counted, so a file whose CR LFs became LF
    // still fits its headings.
    const QString text = withCrLf(decoder.decode(withoutMark));
    // The whole text is decoded in one call, so any invalid byte sequence shows here.
    if (decoder.hasError())
        return notAnExport(QStringLiteral("it is not UTF-8 text"));

    for (qsizetype at = 0; at < text.size();) {
        const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"), at);
        // A last line with no CR LF after it cannot be a heading, so a file must end with a line
        // break.
        const auto heading = lineEnd < 0 ? std::nullopt : headingOf(text.sliced(at, lineEnd - at));
        // If the first heading fails, the file is not an export at all. If a later one fails, the
        // export is damaged.
        if (!heading && read.notes.empty())
            return notAnExport(QStringLiteral("its first line is not the heading of a note, such as "
                                              "\"1:2  p.3  (27 characters)\""));
        if (!heading)
            return refused(QStringLiteral("is a damaged notes export: line %1 is not the heading of a note")
                               .arg(lineAt(text, at)));
        // Example: for "(3 characters)\r\nabc\r\n\r\n", the note starts just after the heading's
        // CR LF and ends 3 characters on. It must be followed by its own line end and the empty
        // line, and the next heading starts 4 characters after the end.
        const qsizetype start = lineEnd + 2;
        const qsizetype end = afterCharacters(text, start, heading->length);
        if (end < 0 || !QStringView(text).sliced(end).startsWith(u"\r\n\r\n"))
            return refused(QStringLiteral("is a damaged notes export: the note under the heading on line %1 is not "
                                          "as long as the heading says")
                               .arg(lineAt(text, at)));
        read.notes.push_back({heading->place, text.sliced(start, end - start)});
        at = end + 4;
    }
    return read;
}

QByteArray notesExportBytes(const std::vector<ImportedNote> &notes)
{
    QString text;
    for (const ImportedNote &note : notes)
        text += exportedNote(note.place, note.text);
    // With the byte order mark, which readNotesExport strips again.
    return textFileBytes(text, TextEncoding::Utf8WithBom);
}

QString importedFromLine(const QString &fileName, const QDate &date)
{
    // The date is written as YYYY-MM-DD, so the line reads alike everywhere.
    return FromLineStart + fileName + QStringLiteral(" on ") + date.toString(Qt::ISODate) + FromLineEnd;
}

ImportPlan planImport(OpenBook &book, const std::vector<ImportedNote> &notes, const QString &fromLine)
{
    // The place map below is built from rowCount and book.value, so the whole book is read first.
    book.readWholeBook();
    // Compared with the notes as the file holds them now.
    book.takeNotesChangedElsewhere();
    // Several sections may share a place; all those without label and page share the empty one.
    // Each list holds rows in ascending order.
    std::map<QString, std::vector<int>> rowsOfPlace; // in book order
    const int rows = book.rowCount();
    for (int row = 0; row < rows; ++row)
        rowsOfPlace[notePlaceOf(book, row)].push_back(row);

    ImportPlan plan;
    // Counts how many rows of each place earlier notes have used. With two sections of one place
    // and three notes for it, the notes go to the first and second row, and the third is missing.
    std::map<QString, size_t> placesTaken;
    for (const ImportedNote &imported : notes) {
        if (!isNote(imported.text))
            continue;
        const auto found = rowsOfPlace.find(imported.place);
        size_t &next = placesTaken[imported.place];
        if (found == rowsOfPlace.end() || next == found->second.size()) {
            plan.missing << imported.place;
            continue;
        }
        const int row = found->second[next++];
        const int id = book.value(row, Field::ID).toInt();
        const QVariant held = book.value(row, Field::Note);
        // A null field becomes nullopt, so isNote and sameNote see no note there.
        const std::optional<QString> inBook = held.isNull() ? std::nullopt : std::optional(held.toString());
        if (!isNote(inBook)) {
            // `seen` is the note as read now, so the write goes only over what the plan saw.
            plan.changes.push_back({id, imported.text, inBook});
            ++plan.taken;
        } else if (sameNote(inBook, imported.text) || holdsImported(*inBook, imported.text)) {
            ++plan.same;
        } else {
            // The result is the book's note, the from-line and the imported note, each on its own
            // line with CR LF between them.
            plan.changes.push_back({id, *inBook + QStringLiteral("\r\n") + fromLine + QStringLiteral("\r\n") + imported.text,
                                    inBook});
            ++plan.keptBeside;
        }
    }
    return plan;
}

NotesImported importNotesFile(OpenBook &book, const QString &path, const QString &backupFolder, const QDate &date)
{
    NotesImported imported;
    const QFileInfo file(path);
    const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
    // Never opened unless it is a file: a FIFO or a device would keep the reading waiting.
    if (!file.exists()) {
        imported.refusal = QStringLiteral("The file %1 is not there. Nothing was taken in.").arg(shown);
        return imported;
    }
    if (!file.isFile()) {
        imported.refusal = QStringLiteral("%1 is not a file. Nothing was taken in.").arg(shown);
        return imported;
    }
    QFile input(path);
    QByteArray bytes;
    if (input.open(QIODevice::ReadOnly))
        bytes = input.readAll();
    // error() is checked whether open or readAll failed, so either one gives this refusal.
    if (input.error() != QFileDevice::NoError) {
        imported.refusal =
            QStringLiteral("The file %1 could not be read: %2. Nothing was taken in.").arg(shown, input.errorString());
        return imported;
    }
    const NotesFileRead read = readNotesExport(bytes);
    if (read.problem) {
        imported.refusal = QStringLiteral("The file %1 %2. Nothing was taken in.").arg(shown, *read.problem);
        return imported;
    }
    // The plan is made before any write, so its counts stand even if nothing gets written.
    imported.plan = planImport(book, read.notes, importedFromLine(file.fileName(), date));
    imported.written = writeAfterBackup(book, imported.plan.changes, backupFolder);
    return imported;
}

QString importReport(const NotesImported &imported, const QString &bookPath)
{
    if (imported.refusal)
        return *imported.refusal;
    const ImportPlan &plan = imported.plan;
    const ChangesWritten &written = imported.written;
    const QString book = QDir::toNativeSeparators(QFileInfo(bookPath).absoluteFilePath());
    QStringList lines;
    // Changes were due but no backup was made, so writeAfterBackup stopped before writing (a
    // read-only book or a failed backup) and the counts would mislead.
    if (written.toWrite > 0 && written.backupPath.isEmpty()) {
        lines << QStringLiteral("No note was taken in, because %1. The book file %2 is as it was.")
                     .arg(written.problem.value_or(QStringLiteral("the book file would not take them")), book);
    } else {
        QString head = counted(plan.taken, QStringLiteral("note taken in"), QStringLiteral("notes taken in"));
        if (plan.keptBeside > 0)
            head += QStringLiteral(", %1 kept beside a different note").arg(plan.keptBeside);
        if (plan.same > 0)
            head += QStringLiteral(", %1 already in the book").arg(plan.same);
        if (!plan.missing.isEmpty())
            head += QStringLiteral(", %1 whose section the book does not have").arg(plan.missing.size());
        // The head says "written" only when at least one change reached the file.
        head += written.written > 0 ? QStringLiteral(", written to %1").arg(book)
                                    : QStringLiteral("; nothing was written to %1").arg(book);
        lines << head;
    }
    if (!plan.missing.isEmpty()) {
        QStringList places;
        // At most MissingNamed places are named; with 25 missing, 20 are listed, then "and 5
        // more". An empty place is described in words, since it would read as nothing.
        for (const QString &place : plan.missing.first(std::min(plan.missing.size(), MissingNamed)))
            places << (place.isEmpty() ? QStringLiteral("(a section without label and page)") : place);
        if (plan.missing.size() > MissingNamed)
            places << QStringLiteral("and %1 more").arg(plan.missing.size() - MissingNamed);
        lines << QStringLiteral("Not taken in, as the book has no section of that label and page (they are still "
                                "in the notes file): %1")
                     .arg(places.join(QStringLiteral("; ")));
    }
    // The detail is given only once a backup exists, that is, once writing was tried.
    if (!written.backupPath.isEmpty()) {
        if (const QString detail = changesWrittenDetail(written); !detail.isEmpty())
            lines << detail;
    }
    return lines.join(QStringLiteral("\r\n"));
}

NotesImportReport importNotes(const QString &notesFile, const QString &bookFile)
{
    const QString book = bookToOpen(bookFile);
    if (!FileExists(book))
        return {false, bookNotFoundMessage(bookFile)};
    try {
        // A StoreError raised while opening, or while planImport reads the book, ends in the catch
        // below.
        const std::shared_ptr<OpenBook> open = OpenBook::open(book);
        const NotesImported imported = importNotesFile(*open, notesFile, bookBackupFolder());
        QString message = importReport(imported, book);
        // Those the file would not take would go with this program: they are kept as at its end.
        if (const std::vector<UnsavedNote> waiting = open->unsavedNotes(); !waiting.empty()) {
            const RecoveryFile saved = saveUnsavedNotes(book, waiting, notesRecoveryFolder());
            message += saved.problem ? QStringLiteral("\r\nThey could not be saved in the text file %1 either, because "
                                                      "%2; they are still in the notes file.")
                                           .arg(QDir::toNativeSeparators(saved.path), *saved.problem)
                                     : QStringLiteral("\r\nThey are saved in the text file %1.")
                                           .arg(QDir::toNativeSeparators(saved.path));
        }
        // The import is complete only when the file was read and every planned change is in the
        // book file.
        return {imported.complete(), message};
    } catch (const StoreError &error) {
        return {false, error.message()};
    }
}

} // namespace quill
