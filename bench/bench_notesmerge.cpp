// Times what File, Restore Notes and Import Notes make the reader wait for: listing ten backup
// copies of a book with a note on every 30th section, each read whole and compared with the
// book; and importing those notes into the book without notes, each through the ordinary note
// write, then the same file again, when every note is there already. On the sample book and the
// whole King James text, or on the book file given. Run from anywhere; it works in a temporary
// folder.
#include "BenchBooks.h"
#include "notes/NotesExport.h"
#include "notes/NotesImport.h"
#include "notes/NotesRestore.h"
#include "store/BookBackup.h"
#include "store/OpenBook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace quill;

namespace {

constexpr int NoteEvery = 30;

void report(const char *what, const bench::Spread &spread, int runs)
{
    std::printf("  %-44s median %8.1f ms (least %.1f, most %.1f) over %d runs\n", what, spread.median, spread.least,
                spread.most, runs);
}

void timeBook(const char *name, const QString &book, const QString &work)
{
    if (book.isEmpty())
        return;
    const QString folder = work + u'/' + QString::fromLatin1(name);
    QDir().mkpath(folder);
    const QString noted = folder + QStringLiteral("/noted.mdb");
    QFile::copy(book, noted);
    int notes = 0;
    {
        const auto open = OpenBook::open(noted);
        const int rows = open->rowCount();
        for (int row = 0; row < rows; row += NoteEvery, ++notes)
            open->writeNote(open->value(row, Field::ID).toInt(), QStringLiteral("A note of section row %1,\r\nwith a second line.").arg(row), std::nullopt);
        std::printf("%s (%.1f MB, %d sections, %d notes)\n", name, double(QFileInfo(noted).size()) / 1e6, rows, notes);
    }
    const QString exported = folder + QStringLiteral("/notes.txt");
    if (!exportNotes(exported, noted).written)
        return;

    const QString copies = folder + QStringLiteral("/backups");
    for (int i = 0; i < KeptBookBackups; ++i)
        backUpBook(noted, copies);
    const auto open = OpenBook::open(noted);
    size_t listed = 0;
    report("Restore Notes: ten copies listed and compared", bench::timed(5, [&] {
               listed = backupCopiesOf(*open, copies).size();
           }), 5);
    std::printf("  copies listed: %zu\n", listed);

    int run = 0;
    report("Import Notes: every note taken in", bench::timed(3, [&] {
               const QString bare = folder + QStringLiteral("/bare-%1.mdb").arg(++run);
               QFile::copy(book, bare);
               importNotes(exported, bare);
           }), 3);
    std::printf("  (each note its own transaction, as the note pane writes it)\n");
    report("Import Notes again: every note there already", bench::timed(5, [&] {
               importNotes(exported, noted);
           }), 5);
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    QTemporaryDir work;
    if (argc > 1) {
        timeBook("given", QString::fromLocal8Bit(argv[1]), work.path());
        return 0;
    }
    timeBook("sample", bench::sampleBook(work.path()), work.path());
    timeBook("kjv", bench::wholeKjvBook(work.path()), work.path());
    return 0;
}
