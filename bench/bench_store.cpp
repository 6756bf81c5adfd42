// Times the record store and the page display on a large book: the sample book repeated 30
// times. Prints the median of each operation, and SQLite's own LIKE scan of the same table as a
// reference. Run from anywhere; it works in a temporary folder.
#include "BenchBooks.h"
#include "app/Application.h"
#include "app/frmMain.h"
#include "platform/ScreenUnits.h"
#include "reader/Navigation.h"
#include "reader/frmHeaders.h"
#include "store/BookBuilder.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace quill;

namespace {

// The large book is this many copies of the sample book's sections, one after another.
constexpr int Copies = 30;
constexpr int Runs = 31;

double medianMs(const std::function<void()> &operation, int runs = Runs)
{
    return bench::timed(runs, operation).median;
}

// Keeps the sample's first line once as the header, then writes every non-empty later line once
// per copy. Each line's first field is replaced by a running ID, so the IDs stay unique across
// copies: with 1,050 sections, the second copy's first section gets ID 1051. The text from the
// first tab onward is kept as it is.
QString makeLargeBook(const QString &folder)
{
    QFile source(QStringLiteral(QUILL_DATA_DIR "/book.tsv"));
    if (!source.open(QIODevice::ReadOnly))
        qFatal("cannot read the sample book");
    const QList<QByteArray> lines = source.readAll().split('\n');
    QByteArray large = lines.first() + '\n';
    int id = 0;
    for (int copy = 0; copy < Copies; ++copy) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty())
                continue;
            large += QByteArray::number(++id) + lines[i].mid(lines[i].indexOf('\t')) + '\n';
        }
    }
    const QString sections = folder + QStringLiteral("/large.tsv");
    QFile out(sections);
    out.open(QIODevice::WriteOnly);
    out.write(large);
    out.close();
    // buildBook returns a problem only when it refuses the source, and that stops the benchmark
    // before anything is timed.
    QDir().mkpath(folder + QStringLiteral("/kzrn"));
    const QString book = folder + QStringLiteral("/kzrn/kzrn.mdb");
    if (const auto problem = buildBook(sections, QStringLiteral(QUILL_DATA_DIR "/divisions.txt"), book))
        qFatal("%s", qPrintable(*problem));
    return book;
}

// The statement is prepared once. Each run binds the pattern again, steps through every matching
// row without reading it, and resets the statement so the next run starts over. The term is
// wrapped in SQL % wildcards, where the store's criteria use *.
double sqliteLikeMs(const QString &book, const char *term)
{
    sqlite3 *db = nullptr;
    sqlite3_open(book.toUtf8().constData(), &db);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID FROM tblMain WHERE body LIKE ?1", -1, &statement, nullptr);
    const QByteArray pattern = QByteArray("%") + term + "%";
    const double ms = medianMs([&] {
        sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    });
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    // These must be set before Application is constructed. Qt picks its platform plugin then, and
    // settings and data paths must point into the temporary folder rather than the real home.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folder;
    qputenv("HOME", folder.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (folder.path() + "/.local/share").toUtf8());
    Application application(argc, argv);
    const QString book = makeLargeBook(folder.path());
    QTextStream out(stdout);

    // Each run builds a fresh store, so every run pays the cost of opening the file.
    const double openMs = medianMs([&] {
        RecordStore store;
        store.setDatabaseName(book);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
    }, 11);
    const double wholeMs = medianMs([&] {
        RecordStore store;
        store.setDatabaseName(book);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        store.readWholeBook();
    }, 11);

    RecordStore store;
    store.setDatabaseName(book);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    // No section holds this word, so findNext has to scan every record. moveFirst puts each run
    // back at the start.
    const QString absent = QStringLiteral("body like '*syzygy*'");
    const double scanMs = medianMs([&] {
        store.moveFirst();
        store.findNext(absent);
    });
    // findFirst stops at the first match, so a common word should cost far less than the full
    // scan.
    const double commonMs = medianMs([&] { store.findFirst(QStringLiteral("body like '*LORD*'")); });
    const double middleMs = medianMs([&] {
        store.moveFirst();
        store.findNext(QStringLiteral("body like '*Malachi*'"));
    });
    // Seven LIKE terms joined by AND and OR without parentheses, so the store's operator
    // precedence decides how they group. Each refresh runs the whole statement again.
    store.setRecordSource(QStringLiteral(
        "SELECT * FROM tblMain WHERE body like \"*mercy*\" OR body like \"*truth*\" AND body like \"*LORD*\" OR "
        "body like \"*Israel*\" AND body like \"*king*\" OR body like \"*Judah*\" AND body like \"*day*\""));
    const double statementMs = medianMs([&] { store.refresh(); });
    // After this, store.recordCount() holds the statement's row count, and the summary line prints
    // it.
    const int statementRows = store.recordCount();
    // The same absent term as the full scan, so the two figures can be compared.
    const double sqliteMs = sqliteLikeMs(book, "syzygy");

    const auto window = startQuillmere().window;
    // The page is positioned deep in the large book and set to 10 sections per page, matching the
    // label printed below.
    window->state.DisplaySettings.ParagraphsPerPage = 10;
    window->datMain.findFirst(QStringLiteral("ID = 15000"));
    const double pageMs = medianMs([&] { window->WriteTextToScreen(); });
    window->datMain.moveFirst();
    // Every run builds the dialog from the first record, because moveFirst comes before the
    // timing.
    const double headersMs = medianMs([&] {
        frmHeaders headers(window->datMain, window->state.flags, window.get());
        headers.SetupScreen();
    });
    // The same lines put into the same list straight away, in one call as the index puts them:
    // what the index cannot do without.
    QStringList headerLines;
    for (int i = 0; i < 500 && !window->datMain.eof(); ++i) {
        headerLines << headerLine(window->datMain.value(u"page"), window->datMain.value(u"body").toString());
        window->datMain.moveNext();
    }
    window->datMain.moveFirst();
    const double listMs = medianMs([&] {
        frmHeaders headers(window->datMain, window->state.flags, window.get());
        CenterForm(&headers);
        auto *list = headers.findChild<QListWidget *>(QStringLiteral("lstAll"));
        list->addItems(headerLines);
    });

    out << "Large book: " << store.recordCount() << " of " << Copies * 1050 << " sections selected by the statement; "
        << "medians of " << Runs << " runs\n";
    out << QString::asprintf("%-58s %9.3f ms\n", "FindNext matching nothing (whole scan)", scanMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "SQLite SELECT ... WHERE body LIKE '%term%' (reference)", sqliteMs);
    // A value above 1 means the store's scan is faster than SQLite's LIKE.
    out << QString::asprintf("%-58s %9.1f x\n", "  reference / whole scan", sqliteMs / scanMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "FindFirst of a common word", commonMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "FindNext of a word in the last division", middleMs);
    out << QString::asprintf("%-58s %9.3f ms  (%d rows)\n", "Refresh of a seven-term AND/OR statement", statementMs,
                             statementRows);
    out << QString::asprintf("%-58s %9.3f ms\n", "WriteTextToScreen of 10 sections", pageMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "SetupScreen listing 500 headers", headersMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "  the same 500 lines put into the list", listMs);
    out << QString::asprintf("%-58s %9.1f x\n", "  SetupScreen / the list alone", headersMs / listMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "Opening the file (open, first sections, first refresh)", openMs);
    out << QString::asprintf("%-58s %9.3f ms\n", "Opening the file and reading the whole book", wholeMs);
    return 0;
}
