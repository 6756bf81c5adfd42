// Times the backup copy that closing makes after notes were written: on the sample book and
// on the whole King James text, with the book held open as the program holds it, beside a
// plain copy of the same file as a reference. Each run keeps the newest copies and removes the
// oldest, as closing does. Run from anywhere; it works in a temporary folder.
#include "BenchBooks.h"
#include "store/BookBackup.h"
#include "store/OpenBook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

using namespace quill;

namespace {

constexpr int Runs = 21;

void report(const char *what, const bench::Spread &spread)
{
    std::printf("  %-34s median %7.1f ms (least %.1f, most %.1f) over %d runs\n", what, spread.median,
                spread.least, spread.most, Runs);
}

void timeBook(const char *name, const QString &book, const QString &work)
{
    if (book.isEmpty())
        return;
    const auto held = OpenBook::open(book); // closing copies a book the program has open
    std::printf("%s (%.1f MB, %d sections)\n", name, double(QFileInfo(book).size()) / 1e6, held->rowCount());

    const QString folder = work + QStringLiteral("/backups-") + QString::fromLatin1(name);
    bool failed = false;
    report("backup copy, as closing makes it", bench::timed(Runs, [&] {
               if (const auto problem = backUpBook(book, folder).problem) {
                   std::fprintf(stderr, "backup failed: %s\n", qPrintable(*problem));
                   failed = true;
               }
           }));
    if (failed)
        std::exit(1);
    std::printf("  copies kept: %lld\n", static_cast<long long>(bookBackups(book, folder).size()));

    const QString plain = work + QStringLiteral("/plain-copy.mdb");
    report("plain file copy (reference)", bench::timed(Runs, [&] {
               QFile::remove(plain);
               QFile::copy(book, plain);
           }));
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    QTemporaryDir work;
    timeBook("sample", bench::sampleBook(work.path()), work.path());
    timeBook("kjv", bench::wholeKjvBook(work.path()), work.path());
    return 0;
}
