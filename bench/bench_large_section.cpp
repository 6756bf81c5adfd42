// Times opening and closing a book whose first section's body is 100 MB, as a damaged or
// hostile file may have it: the program started on it to its first page, then closed, with no
// note written and after a note was typed; then the parts of that time, each alone: the book
// file opened, the first section's body read, the first page composed, a note written, the
// backup copy that closing makes. On the sample book with its first body so made, and on the
// same book cut to 30 sections, which is read whole at opening. Medians of a few runs, in a
// temporary home.
#include "BenchBooks.h"
#include "app/Application.h"
#include "app/frmMain.h"
#include "reader/PageText.h"
#include "store/BookBackup.h"
#include "store/BookBuilder.h"
#include "store/OpenBook.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace quill;

namespace {

constexpr int Runs = 3;
constexpr qsizetype BodyBytes = qsizetype(100) << 20;

QString largeSectionBook(const QString &folder, const char *name, size_t sectionCount)
{
    std::vector<Section> sections;
    QStringList titles;
    if (const auto problem = readBookSource(QStringLiteral(QUILL_DATA_DIR "/book.tsv"),
                                            QStringLiteral(QUILL_DATA_DIR "/divisions.txt"), sections, titles)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        std::exit(1);
    }
    sections.resize(std::min(sections.size(), sectionCount));
    const QString words = sections.front().body.value_or(QStringLiteral("text")) + u' ';
    sections.front().body = words.repeated(BodyBytes / words.size() + 1).left(BodyBytes);
    const QString book = QStringLiteral("%1/%2/%2.mdb").arg(folder, QLatin1String(name));
    if (const auto problem = writeBook(sections, titles, book)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        std::exit(1);
    }
    return book;
}

double msOf(QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void timeBook(const char *name, const QString &book)
{
    std::map<std::string, std::vector<double>> ms;
    for (int run = 0; run < Runs; ++run) {
        for (const bool withNote : {false, true}) {
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<frmMain> window = startQuillmere(book).window;
            if (!window)
                std::exit(1);
            ms["program started to its first page"].push_back(msOf(clock));
            QCoreApplication::processEvents();
            if (withNote) {
                window->txtNote->setFocus();
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                QCoreApplication::sendEvent(window->txtNote, &key);
            }
            const qsizetype copiesBefore = bookBackups(book, bookBackupFolder()).size();
            clock.restart();
            window->close();
            window.reset();
            ms[withNote ? "closed after a note was typed" : "closed with no note written"].push_back(msOf(clock));
            // Closing after a note makes a backup copy, and only then.
            if (bookBackups(book, bookBackupFolder()).size() != copiesBefore + (withNote ? 1 : 0)) {
                std::fprintf(stderr, "closing %s a note made %s backup copy\n", withNote ? "after" : "without",
                             withNote ? "no" : "a");
                std::exit(1);
            }
        }

        QElapsedTimer clock;
        clock.start();
        const auto file = OpenBook::open(book);
        ms["book file opened (OpenBook::open)"].push_back(msOf(clock));
        clock.restart();
        file->value(0, Field::Body);
        ms["first section's body read (OpenBook::value)"].push_back(msOf(clock));
        RecordStore store;
        store.setDatabaseName(book);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        clock.restart();
        composePage(store, 6);
        ms["first page composed (composePage)"].push_back(msOf(clock));
        clock.restart();
        store.writeNote(QStringLiteral("run %1").arg(run));
        ms["note of the first section written"].push_back(msOf(clock));
        clock.restart();
        backUpBook(book, bookBackupFolder());
        ms["backup copy made (backUpBook)"].push_back(msOf(clock));
    }
    std::printf("%s (%.0f MB, %d sections)\n", name, double(QFileInfo(book).size()) / 1e6,
                OpenBook::open(book)->rowCount());
    for (const char *what : {"program started to its first page", "closed with no note written",
                             "closed after a note was typed", "book file opened (OpenBook::open)",
                             "first section's body read (OpenBook::value)", "first page composed (composePage)",
                             "note of the first section written", "backup copy made (backUpBook)"}) {
        const bench::Spread spread = bench::spreadOf(ms[what]);
        std::printf("  %-46s median %8.1f ms (least %.1f, most %.1f) over %d runs\n", what, spread.median,
                    spread.least, spread.most, Runs);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Settings, notes and backup copies go to a home of their own.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application application(argc, argv);
    timeBook("sample book, first body 100 MB", largeSectionBook(home.path(), "sample", size_t(-1)));
    timeBook("30 sections, first body 100 MB", largeSectionBook(home.path(), "thirty", 30));
    return 0;
}
