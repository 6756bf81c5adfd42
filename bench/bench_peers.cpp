// Sets the record store's find and query beside their peers on the whole King James text and on
// a book of 32,767 sections, in one process: one plain byte search over the same folded text
// (the least any search can do), SQLite's LIKE, and SQLite's FTS5 with the trigram tokenizer.
// The store is timed twice: with its trigram index of the bodies, and on a copy of the book
// whose index is never taken over, as before the index is ready (the block filter, then a byte
// search through the blocks it lets pass). Every figure of a table is timed in the same rounds,
// one run of each in turn, so that the load of the machine falls on them alike. Prints medians
// with the least and the most, and each figure as a ratio of the store's with its index.
#include "BenchBooks.h"
#include "store/OpenBook.h"
#include "store/FoldedText.h"
#include "store/RecordStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace quill;
using namespace quill::bench;

namespace {

constexpr int Rounds = 31;
constexpr int Presses = 400;

const void *volatile lastHit = nullptr;

const QString SevenTerms = QStringLiteral(
    "SELECT * FROM tblMain WHERE body like \"*mercy*\" OR body like \"*truth*\" AND body like \"*LORD*\" OR "
    "body like \"*Israel*\" AND body like \"*king*\" OR body like \"*Judah*\" AND body like \"*day*\"");
const char *SevenTermsLike =
    "SELECT ID FROM tblMain WHERE body LIKE '%mercy%' OR body LIKE '%truth%' AND body LIKE '%LORD%' OR "
    "body LIKE '%Israel%' AND body LIKE '%king%' OR body LIKE '%Judah%' AND body LIKE '%day%'";
const char *SevenTermsFts =
    "SELECT rowid FROM peers WHERE peers MATCH "
    "'\"mercy\" OR (\"truth\" AND \"lord\") OR (\"israel\" AND \"king\") OR (\"judah\" AND \"day\")'";

// Every row of a statement, as a count.
int stepAll(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    int count = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++count;
    sqlite3_finalize(statement);
    return count;
}

struct Entry {
    std::string name;
    std::function<void()> run;
};

// Times the entries in rounds, one run of each in turn; prints each beside the first.
void interleaved(const std::vector<Entry> &entries)
{
    std::vector<std::vector<double>> ms(entries.size());
    for (int round = 0; round < Rounds; ++round) {
        for (size_t i = 0; i < entries.size(); ++i) {
            QElapsedTimer timer;
            timer.start();
            entries[i].run();
            ms[i].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    const Spread first = spreadOf(ms.front());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Spread spread = spreadOf(ms[i]);
        std::printf("  %-62s %8.3f ms (%7.3f-%8.3f) %7.2f x the store\n", entries[i].name.c_str(), spread.median,
                    spread.least, spread.most, spread.median / first.median);
    }
    std::fflush(stdout);
}

RecordStore &opened(RecordStore &store, const QString &book)
{
    store.setDatabaseName(book);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    store.readWholeBook();
    return store;
}

void compare(const char *bookName, const QString &book, const QString &folder)
{
    RecordStore store;
    opened(store, book);
    const auto file = OpenBook::open(book);
    file->waitForBodyIndex();
    // The same book under another name: a file of its own, whose index nothing takes over.
    const QString copy = folder + QStringLiteral("/unindexed-") + QString::fromLatin1(bookName) + QStringLiteral(".mdb");
    QFile::remove(copy);
    QFile::copy(book, copy);
    RecordStore unindexed;
    opened(unindexed, copy);
    const auto unindexedFile = OpenBook::open(copy);
    const int sections = store.recordCount();

    // The same text, folded as the store folds it, each section followed by a NUL.
    std::string text;
    std::vector<size_t> start;
    do {
        start.push_back(text.size());
        text += foldedUtf8(store.value(Field::Body).toString());
        text += '\0';
        store.moveNext();
    } while (!store.eof());
    start.push_back(text.size());
    const auto byteSearch = [&](size_t from, size_t to, const char *word) {
        const void *hit = memmem(text.data() + from, to - from, word, std::strlen(word));
        lastHit = hit; // kept, so that the search is not left out
        return hit;
    };

    sqlite3 *db = nullptr;
    sqlite3_open(book.toUtf8().constData(), &db);
    const QString ftsFile = folder + QStringLiteral("/fts-") + QString::fromLatin1(bookName) + QStringLiteral(".db");
    QFile::remove(ftsFile);
    sqlite3_exec(db, QStringLiteral("ATTACH '%1' AS fts").arg(ftsFile).toUtf8().constData(), nullptr, nullptr, nullptr);
    QElapsedTimer indexing;
    indexing.start();
    if (sqlite3_exec(db,
                     "CREATE VIRTUAL TABLE fts.peers USING fts5(body, tokenize='trigram');"
                     "INSERT INTO fts.peers(rowid, body) SELECT ID, body FROM tblMain;",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "FTS5 trigram: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    const double ftsIndexMs = double(indexing.nsecsElapsed()) / 1e6;

    std::printf("%s: %d sections, %.1f MB folded; medians of %d rounds (least-most), every figure of a table "
                "timed once in each round\n",
                bookName, sections, double(text.size()) / 1e6, Rounds);
    std::printf("Trigram index of the store: %.2f MB, built in %.0f ms on its own thread | FTS5 trigram index built "
                "in %.0f ms\n",
                double(file->search().bodyIndex()->bytes()) / 1048576.0, file->search().bodyIndex()->buildMs(), ftsIndexMs);

    // A word no section holds, found by the index, by the filter and by a byte search; and one
    // whose every trigram is common, so that the filter passes every block to a byte search.
    for (const char *word : {"syzygy", "the and the"}) {
        const QString criterion = QStringLiteral("body like '*%1*'").arg(QString::fromLatin1(word));
        const auto [mayHold, blocks] = file->search().bodyBlocksThatMayHold(word);
        const char *kind = mayHold == 0 ? "skipped whole by the block filter"
                           : mayHold * 10 < blocks ? "mostly skipped by the block filter"
                                                   : "a scan: the block filter lets most blocks through";
        std::printf("\nA find of \"%s\", which the book %s: %s (%zu of %zu blocks searched)\n", word,
                    byteSearch(0, text.size(), word) ? "holds" : "lacks", kind, mayHold, blocks);
        const std::string like = std::string("SELECT ID FROM tblMain WHERE body LIKE '%") + word + "%'";
        const std::string match = std::string("SELECT rowid FROM peers WHERE peers MATCH '\"") + word + "\"'";
        interleaved({
            {"record store FindNext, trigram index",
             [&] {
                 store.moveFirst();
                 store.findNext(criterion);
             }},
            {"record store FindNext, before the index (filter and byte search)",
             [&] {
                 unindexed.moveFirst();
                 unindexed.findNext(criterion);
             }},
            {"one byte search over the whole text", [&] { byteSearch(0, text.size(), word); }},
            {"SQLite LIKE", [&] { stepAll(db, like); }},
            {"SQLite FTS5 trigram MATCH", [&] { stepAll(db, match); }},
        });
    }

    store.setRecordSource(SevenTerms);
    unindexed.setRecordSource(SevenTerms);
    store.refresh();
    unindexed.refresh();
    const int storeRows = store.recordCount(), unindexedRows = unindexed.recordCount();
    const int likeRows = stepAll(db, SevenTermsLike), ftsRows = stepAll(db, SevenTermsFts);
    std::printf("\nThe seven-term query (mercy OR truth AND lord OR israel AND king OR judah AND day): rows found: "
                "store %d, before the index %d, LIKE %d, FTS5 %d\n",
                storeRows, unindexedRows, likeRows, ftsRows);
    interleaved({
        {"record store query, trigram index", [&] { store.refresh(); }},
        {"record store query, before the index (filter and byte search)", [&] { unindexed.refresh(); }},
        {"SQLite LIKE", [&] { stepAll(db, SevenTermsLike); }},
        {"SQLite FTS5 trigram MATCH", [&] { stepAll(db, SevenTermsFts); }},
    });

    // Presses of Next from the first section on, each timed, and the byte search over the
    // stretch of text that press looked through: from the section after the current one to the
    // end of the one it found.
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    const QString lord = QStringLiteral("body like '*lord*'");
    std::vector<double> pressUs, spanUs;
    for (int i = 0; i < Presses; ++i) {
        const size_t from = start[size_t(store.absolutePosition() + 1)];
        QElapsedTimer timer;
        timer.start();
        store.findNext(lord);
        pressUs.push_back(double(timer.nsecsElapsed()) / 1e3);
        const size_t to = start[size_t(store.absolutePosition() + 1)];
        timer.start();
        const void *hit = byteSearch(from, to, "lord");
        spanUs.push_back(double(timer.nsecsElapsed()) / 1e3);
        if (!hit)
            std::fprintf(stderr, "the byte search missed a hit of the store\n");
    }
    const Spread press = spreadOf(pressUs), span = spreadOf(spanUs);
    std::printf("\n%d presses of Next finding \"lord\", from the first section on (microseconds)\n", Presses);
    std::printf("  %-62s %8.2f us (%7.2f-%8.2f)\n", "record store FindNext, trigram index", press.median, press.least,
                press.most);
    std::printf("  %-62s %8.2f us (%7.2f-%8.2f)\n", "byte search over the stretch it covers", span.median, span.least,
                span.most);
    std::printf("  %-62s %8.1f x\n\n", "press / byte search", press.median / span.median);
    std::fflush(stdout);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString kjv = wholeKjvBook(folder.path());
    if (kjv.isEmpty())
        return 0;
    compare("Whole King James text", kjv, folder.path());
    const QString largest = largestBook(folder.path());
    if (!largest.isEmpty())
        compare("32,767 sections", largest, folder.path());
    return 0;
}
