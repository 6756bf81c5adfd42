// Sets the record store's find and query beside their peers on the whole King James text, in
// one process: one plain byte search over the same folded text (the least any search can do),
// SQLite's LIKE, and SQLite's FTS5 with the trigram tokenizer. Prints medians with the least
// and the most, and each figure as a ratio of the store's.
#include "BenchBooks.h"
#include "store/FoldedText.h"
#include "store/RecordStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

constexpr int Runs = 31;
constexpr int Presses = 400;

const void *volatile lastHit = nullptr;

const QString AbsentWord = QStringLiteral("body like '*syzygy*'");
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
int stepAll(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    int count = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++count;
    sqlite3_finalize(statement);
    return count;
}

void row(const char *what, const Spread &spread, const Spread &store)
{
    std::printf("  %-44s %9.3f ms (%8.3f-%8.3f)  %7.2f x the store\n", what, spread.median, spread.least,
                spread.most, spread.median / store.median);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QString book = wholeKjvBook(folder.path());
    if (book.isEmpty())
        return 0;

    RecordStore store;
    store.setDatabaseName(book);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    const int sections = store.recordCount();

    // The same text, folded as the store folds it, each section followed by a NUL.
    std::string text;
    std::vector<size_t> start;
    do {
        start.push_back(text.size());
        text += foldedUtf8(store.value(u"body").toString());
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
    const QString ftsFile = folder.path() + QStringLiteral("/fts.db");
    sqlite3_exec(db, QStringLiteral("ATTACH '%1' AS fts").arg(ftsFile).toUtf8().constData(), nullptr, nullptr, nullptr);
    QElapsedTimer indexing;
    indexing.start();
    if (sqlite3_exec(db,
                     "CREATE VIRTUAL TABLE fts.peers USING fts5(body, tokenize='trigram');"
                     "INSERT INTO fts.peers(rowid, body) SELECT ID, body FROM tblMain;",
                     nullptr, nullptr, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "FTS5 trigram: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    const double indexMs = double(indexing.nsecsElapsed()) / 1e6;

    std::printf("Whole King James text: %d sections, %.1f MB folded; medians of %d runs (least-most)\n", sections,
                double(text.size()) / 1e6, Runs);
    std::printf("FTS5 trigram index built in %.0f ms\n\n", indexMs);

    const Spread findMs = timed(Runs, [&] {
        store.moveFirst();
        store.findNext(AbsentWord);
    });
    std::printf("A find of a word the book lacks (a whole scan)\n");
    row("record store FindNext", findMs, findMs);
    row("one byte search over the text", timed(Runs, [&] { byteSearch(0, text.size(), "syzygy"); }), findMs);
    row("SQLite LIKE '%syzygy%'", timed(Runs, [&] { stepAll(db, "SELECT ID FROM tblMain WHERE body LIKE '%syzygy%'"); }),
        findMs);
    row("SQLite FTS5 trigram MATCH", timed(Runs, [&] { stepAll(db, "SELECT rowid FROM peers WHERE peers MATCH '\"syzygy\"'"); }),
        findMs);

    store.setRecordSource(SevenTerms);
    const Spread queryMs = timed(Runs, [&] { store.refresh(); });
    const int storeRows = store.recordCount();
    int likeRows = 0, ftsRows = 0;
    std::printf("\nThe seven-term query (mercy OR truth AND lord OR israel AND king OR judah AND day)\n");
    row(qPrintable(QStringLiteral("record store query (%1 rows)").arg(storeRows)), queryMs, queryMs);
    row("one byte search over the text", timed(Runs, [&] { byteSearch(0, text.size(), "syzygy"); }), queryMs);
    const Spread likeMs = timed(Runs, [&] { likeRows = stepAll(db, SevenTermsLike); });
    row(qPrintable(QStringLiteral("SQLite LIKE (%1 rows)").arg(likeRows)), likeMs, queryMs);
    const Spread ftsMs = timed(Runs, [&] { ftsRows = stepAll(db, SevenTermsFts); });
    row(qPrintable(QStringLiteral("SQLite FTS5 trigram MATCH (%1 rows)").arg(ftsRows)), ftsMs, queryMs);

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
    std::printf("  %-44s %9.2f us (%8.2f-%8.2f)\n", "record store FindNext", press.median, press.least, press.most);
    std::printf("  %-44s %9.2f us (%8.2f-%8.2f)\n", "byte search over the stretch it covers", span.median,
                span.least, span.most);
    std::printf("  %-44s %9.1f x\n", "press / byte search", press.median / span.median);

    sqlite3_close(db);
    return 0;
}
