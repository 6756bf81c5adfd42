/*
 * Exercises RecordStore, the cursor over a book file's tblMain rows. It covers moves and their end
 * markers, finds by criterion and by query, bookmarks, bound controls, notes written back to the
 * file, and the staged reading of a large book whose rest and body index arrive later. init gives
 * each test function and data row a fresh fixture book, opened on tblMain at its first row. Tests
 * needing the large book or odd files build their own in the shared temporary folder. Other
 * programs are played by direct sqlite3 connections that lock, rewrite or delete rows behind the
 * store's back.
 */
#include "TestSupport.h"
#include "store/BookText.h"
#include "store/RecordStore.h"
#include "store/StoreError.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <sqlite3.h>

using namespace quill;

namespace {

// A bound control that only records what the store told it.
struct RecordingControl final : BoundControl {
    // Counts each leavingRow call; boundControlsHearEveryMove compares these counters with the
    // number of moves that actually changed the row.
    void leavingRow() override { ++leaves; }
    void rowEntered() override { ++entries; }
    int leaves = 0;
    int entries = 0;
};

// Reads the current row's ID field as an int. value throws StoreError at EOF or BOF, so callers
// use this only while a row is current.
int currentID(const RecordStore &store)
{
    return store.value(u"ID").toInt();
}

} // namespace

// QTest runs one object for every function and data row, so folder and what is left in it persist
// across the run, while init resets bookPath and store.
class tst_recordstore : public QObject {
    Q_OBJECT

private slots:
    void init();
    void refreshOpensAtTheFirstRow();
    void movesReachEofAndBof();
    void finds_data();
    void finds();
    void lookUpsFindWhatScansFind_data();
    void lookUpsFindWhatScansFind();
    void askingBeforeTheBookIsReadyGivesTheSameAnswer();
    void largeBookIsReadWholeWhenFirstNeeded();
    void bookOverwrittenWhileItOpensIsReadAgainWhole_data();
    void bookOverwrittenWhileItOpensIsReadAgainWhole();
    void waitingNoteOutlastsTheFilesOlderNote();
    void bookChangedInItsFirstSectionsKeepsTheReaderOnTheirSection();
    void trigramIndexGivesTheSameAnswersAsTheScan();
    void bodiesComparedAndCutAsWritten_data();
    void bodiesComparedAndCutAsWritten();
    void bodyQueriesFindTheSectionsThatHoldThem_data();
    void bodyQueriesFindTheSectionsThatHoldThem();
    void unmatchedFindLeavesTheRowAndSaysSo();
    void numberFieldsLikeNeverLookAtNotes();
    void malformedCriterionMovesNothing();
    void bookmarks();
    void statementSelectsRowsWithAndBeforeOr();
    void findsLookOnlyAtTheRecordSourcesRows();
    void emptyResult();
    void textComparisonsFoldAccentedLetters();
    void nullStaysDistinctFromEmptyText();
    void boundControlsHearEveryMove();
    void aReadingWalkTellsBoundControlsOnce();
    void noteWrittenThroughOneBindingIsReadThroughAnother();
    void notesTheFileRefusesWaitAndAreWrittenLater();
    void noteOfASectionAnotherProgramRemovedIsReported();
    void noteRefusedWhileAnotherProgramReadsIsWrittenLater();
    void filesThatAreNotBooks_data();
    void filesThatAreNotBooks();
    void idsAtTheEndsOfSixteenBitsOpenAndTakeNotes();
    void likeStopsAtTheEndOfEachText();

private:
    QString largeBookWithEmptyBodies();

    // Made once with the test object, so files built in it, such as the book from
    // largeBookWithEmptyBodies, stay available to later rows.
    QTemporaryDir folder;
    QString bookPath;
    std::unique_ptr<RecordStore> store;
};

void tst_recordstore::init()
{
    // Data-driven functions call init once per row with the same function name, so the path
    // repeats. The remove lets buildFixtureBook start from no file rather than one a previous row
    // wrote notes into.
    bookPath = folder.filePath(QStringLiteral("book-%1.mdb").arg(QTest::currentTestFunction()));
    QFile::remove(bookPath);
    test::buildFixtureBook(bookPath);
    store = std::make_unique<RecordStore>();
    store->setDatabaseName(bookPath);
    store->setRecordSource(QStringLiteral("tblMain"));
    // refresh opens the book and places the store on its first row; every test that uses store
    // starts from there.
    store->refresh();
}

void tst_recordstore::refreshOpensAtTheFirstRow()
{
    QCOMPARE(store->recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(currentID(*store), 1);
    // The fixture holds 30 rows under 12 section titles, the first being HOSEA.
    QCOMPARE(store->recordCount(), 30);
    QCOMPARE(store->sectionTitles().size(), 12);
    QCOMPARE(store->sectionTitles().first(), QStringLiteral("HOSEA"));
}

void tst_recordstore::movesReachEofAndBof()
{
    // The spy's first argument is the no-match flag; the plain moves here must all report false.
    QSignalSpy moved(store.get(), &RecordStore::repositioned);
    store->moveLast();
    QCOMPARE(currentID(*store), 30);
    store->moveNext();
    // Moving past the last row sets EOF but not BOF. While there, reading a field or moving
    // further throws.
    QVERIFY(store->eof());
    QVERIFY(!store->bof());
    QVERIFY_THROWS_EXCEPTION(StoreError, store->value(u"ID"));
    QVERIFY_THROWS_EXCEPTION(StoreError, store->moveNext());
    store->movePrevious();
    QCOMPARE(currentID(*store), 30);
    store->moveFirst();
    store->movePrevious();
    QVERIFY(store->bof());
    QVERIFY(!store->eof());
    // Five repositionings: moveLast, the moveNext onto EOF, movePrevious back to 30, moveFirst,
    // and movePrevious onto BOF. The moveNext that threw emitted nothing.
    QCOMPARE(moved.count(), 5);
    for (const auto &arguments : moved)
        QCOMPARE(arguments.at(0).toBool(), false);
}

void tst_recordstore::finds_data()
{
    QTest::addColumn<int>("startID");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<int>("foundID");
    // Each row gives the ID to stand on first, the find direction, the criterion and the ID it
    // must land on. findFirst and findLast ignore the start row; findNext and findPrevious search
    // from it and skip it.
    QTest::newRow("first") << 20 << "first" << "body like '*LORD*'" << 1;
    // LIKE compares without regard to case, so '*lord*' from row 1 finds 4 just as '*LORD*' would.
    QTest::newRow("next") << 1 << "next" << "body like '*lord*'" << 4;
    QTest::newRow("next skips the current row") << 4 << "next" << "body like '*LORD*'" << 11;
    QTest::newRow("previous") << 11 << "previous" << "body like '*LORD*'" << 4;
    QTest::newRow("last") << 2 << "last" << "body like '*LORD*'" << 28;
    QTest::newRow("by ID") << 1 << "first" << "ID = 17" << 17;
    // The parser must accept a comparison with no blank between the operator and the number.
    QTest::newRow("by page without a blank") << 1 << "first" << "page =5" << 7;
    QTest::newRow("by division title") << 1 << "next" << "ROMAN = 'AMOS'" << 7;
    QTest::newRow("wildcard in the middle") << 1 << "next" << "body like '*ju?tly*'" << 15;
    QTest::newRow("page like its number") << 1 << "first" << "page like '5'" << 7;
    // # stands for one digit, so from row 1 the next ID whose digits are a 2 followed by one digit
    // is 20.
    QTest::newRow("ID like its digits") << 1 << "next" << "ID like '2#'" << 20;
}

void tst_recordstore::finds()
{
    QFETCH(int, startID);
    QFETCH(QString, direction);
    QFETCH(QString, criterion);
    QFETCH(int, foundID);
    // Moves to startID before the spy exists, so this positioning is not counted.
    store->findFirst(QStringLiteral("ID = %1").arg(startID));
    QSignalSpy moved(store.get(), &RecordStore::repositioned);
    if (direction == "first")
        store->findFirst(criterion);
    else if (direction == "next")
        store->findNext(criterion);
    else if (direction == "previous")
        store->findPrevious(criterion);
    else
        store->findLast(criterion);
    QVERIFY(!store->noMatch());
    QCOMPARE(currentID(*store), foundID);
    // A successful find repositions exactly once and reports false for no-match.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toBool(), false);
}

void tst_recordstore::lookUpsFindWhatScansFind_data()
{
    // An equality on the ID, the page or the division title is looked up; the same rows
    // described otherwise are found by evaluating every row. Both find the fixture's sections,
    // first to last and, after -1, last to first.
    QTest::addColumn<QString>("recordSource");
    QTest::addColumn<QString>("lookedUp");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QList<int>>("found");
    const QString whole = QStringLiteral("tblMain");
    const QString lord = QStringLiteral("select * from tblMain where body like '*LORD*'");
    // Each expected list holds the forward IDs, then -1, then the same IDs backward. A lone -1
    // means nothing is found in either direction.
    QTest::newRow("ID") << whole << "ID = 17" << "ID >= 17 AND ID <= 17" << QList<int>{17, -1, 17};
    QTest::newRow("page") << whole << "page = 4" << "page >= 4 AND page <= 4" << QList<int>{4, 5, 6, -1, 6, 5, 4};
    // No page lies strictly between 4 and 5, so the equality on 4.5 must find nothing rather than
    // match a rounded page.
    QTest::newRow("page between whole numbers") << whole << "page = 4.5" << "page > 4 AND page < 5" << QList<int>{-1};
    QTest::newRow("division title in any case") << whole << "ROMAN = 'amos'" << "roman like 'AMOS'"
                                                 << QList<int>{7, -1, 7};
    QTest::newRow("page among chosen rows") << lord << "page = 13" << "page >= 13 AND page <= 13"
                                            << QList<int>{26, 27, 28, -1, 28, 27, 26};
    // ID 2 is not among the rows the LORD query chose, so neither the lookup nor the scan may
    // reach it.
    QTest::newRow("ID outside the chosen rows") << lord << "ID = 2" << "ID >= 2 AND ID <= 2" << QList<int>{-1};
    QTest::newRow("title among chosen rows") << lord << "roman = 'JONAH'" << "roman like 'jonah'"
                                             << QList<int>{11, -1, 11};
}

void tst_recordstore::lookUpsFindWhatScansFind()
{
    QFETCH(QString, recordSource);
    QFETCH(QString, lookedUp);
    QFETCH(QString, scanned);
    QFETCH(QList<int>, found);
    // Switching the record source takes effect only at refresh.
    store->setRecordSource(recordSource);
    store->refresh();
    // idsFound with false walks backward, as the reversed expectations show; -1 marks where the
    // forward walk ends.
    const auto walk = [this](const QString &criterion) {
        return test::idsFound(*store, criterion) + QList<int>{-1} + test::idsFound(*store, criterion, false);
    };
    // Both spellings of each criterion must give exactly the same walk.
    QCOMPARE(walk(lookedUp), found);
    QCOMPARE(walk(scanned), found);
}

void tst_recordstore::askingBeforeTheBookIsReadyGivesTheSameAnswer()
{
    // A find or a query asked for as soon as the book is open answers as it does later.
    const auto answers = [](RecordStore &opened) {
        QList<int> ids;
        // Sets a query, reads it to the end, then returns to the whole table and finds LORD. The
        // result is the query's IDs, -1, then the find's IDs.
        opened.setRecordSource(QStringLiteral("select * from tblMain where body like '*mercy*' OR body like '*Jonah*'"));
        opened.refresh();
        opened.moveFirst();
        ids << test::idsToTheEnd(opened) << -1;
        opened.setRecordSource(QStringLiteral("tblMain"));
        opened.refresh();
        return ids + test::idsFound(opened, QStringLiteral("body like '*lord*'"));
    };
    const QString freshBook = folder.filePath(QStringLiteral("fresh.mdb"));
    test::buildFixtureBook(freshBook);
    // fresh has its own file, so the first call to answers comes right after opening, before
    // anything else was asked of it.
    RecordStore fresh;
    fresh.setDatabaseName(freshBook);
    fresh.setRecordSource(QStringLiteral("select * from tblMain where body like '*mercy*' OR body like '*Jonah*'"));
    fresh.refresh();
    const QList<int> atOnce = answers(fresh);
    // The second call runs on the same, now settled store. It must match the first call, and both
    // must match the literal list: mercy or Jonah rows, then LORD rows.
    QCOMPARE(atOnce, answers(fresh));
    QCOMPARE(atOnce, (QList<int>{3, 11, 12, 13, 15, 25, -1, 1, 4, 11, 13, 14, 17, 20, 21, 24, 26, 27, 28}));
}

void tst_recordstore::largeBookIsReadWholeWhenFirstNeeded()
{
    const QString path = test::buildLargeBook(folder.filePath(QStringLiteral("large.mdb")));
    const auto answers = [](RecordStore &opened) {
        QList<int> ids;
        for (const char *criterion :
             {"body like '*mercy*'", "body like '*syzygy*'", "ID = 2000", "page = 64", "roman = 'amos'"})
            ids << test::idsFound(opened, QString::fromLatin1(criterion)) << -1;
        // Chooses sections that speak of mercy and lie above 2000; their IDs are followed by the
        // record count.
        opened.setRecordSource(QStringLiteral("select * from tblMain where body like '*mercy*' and ID > 2000"));
        opened.refresh();
        ids << test::idsToTheEnd(opened) << opened.recordCount();
        return ids;
    };

    RecordStore early;
    early.setDatabaseName(path);
    early.setRecordSource(QStringLiteral("tblMain"));
    early.refresh();
    // The first page at its longest walks within the sections read at opening.
    for (int i = 0; i < 10; ++i)
        early.moveNext();
    QCOMPARE(currentID(early), 11);
    QCOMPARE(early.value(u"roman"), QVariant());
    QVERIFY(!early.wholeBookRead());

    // A note that waits for the file is kept when the rest of the book is read after it.
    sqlite3 *otherProgram = nullptr;
    sqlite3_open(path.toUtf8().constData(), &otherProgram);
    // An exclusive transaction on another connection makes the store's note write fail, so the
    // note waits in memory.
    QCOMPARE(sqlite3_exec(otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(early.writeNote(QStringLiteral("kept")).problem);
    sqlite3_exec(otherProgram, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otherProgram);

    // answers forces the rest of the book to be read; the note waiting on section 11 must survive
    // that read.
    const QList<int> asked = answers(early);
    QVERIFY(early.wholeBookRead());
    QCOMPARE(early.unsavedNotes().size(), size_t(1));
    QCOMPARE(early.unsavedNotes().front().note, QStringLiteral("kept"));
    // With the lock released, writing the waiting notes succeeds and the note lands on section 11
    // in the file.
    QVERIFY(!early.writeWaitingNotes().problem);
    QCOMPARE(test::noteInFile(path, 11), QStringLiteral("kept"));

    RecordStore whole;
    whole.setDatabaseName(path);
    whole.setRecordSource(QStringLiteral("tblMain"));
    whole.refresh();
    // whole reads everything up front, so its answers come from a fully read book; early's
    // answers, which triggered the read midway, must equal them.
    whole.readWholeBook();
    QCOMPARE(answers(whole), asked);
    QList<int> expected;
    // Every 97th section speaks of mercy: 97, 194, 291 and on up to the last section.
    for (int id = 97; id <= test::LargeBookSections; id += 97)
        expected << id;
    // The first -1 closes the mercy list, the lone -1 is syzygy finding nothing, then comes ID
    // 2000 and its -1.
    expected << -1 << -1 << 2000 << -1;
    // Page 64 covers sections 2332 through 2368.
    for (int id = 2332; id <= 2368; ++id)
        expected << id;
    // AMOS is section 401. Then come the query's rows 2037, 2134, 2231 and 2328 (21 to 24 times
    // 97), and their count, 4.
    expected << -1 << 401 << -1 << 2037 << 2134 << 2231 << 2328 << 4;
    QCOMPARE(asked, expected);
}

void tst_recordstore::bookOverwrittenWhileItOpensIsReadAgainWhole_data()
{
    QTest::addColumn<bool>("inBackground");
    QTest::newRow("rest read at the first need") << false;
    QTest::newRow("rest read after the first page") << true;
}

void tst_recordstore::bookOverwrittenWhileItOpensIsReadAgainWhole()
{
    QFETCH(bool, inBackground);
    const QString path = test::buildLargeBook(folder.filePath(QStringLiteral("overwritten.mdb")));
    // Another edition of the book: every section rewritten, a third of them gone.
    const QString otherPath = folder.filePath(QStringLiteral("other-edition.mdb"));
    QFile::remove(otherPath);
    // The other edition starts as a byte copy of the book. Then every body is rewritten with its
    // ID, and IDs divisible by 3 are deleted.
    QVERIFY(QFile::copy(path, otherPath));
    sqlite3 *db = nullptr;
    sqlite3_open(otherPath.toUtf8().constData(), &db);
    QCOMPARE(sqlite3_exec(db,
                          "UPDATE tblMain SET body = 'Rewritten section ' || ID;"
                          "DELETE FROM tblMain WHERE ID % 3 = 0; VACUUM;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    QFile other(otherPath);
    // The edition is opened here so its bytes can be read whole when the book is overwritten
    // below.
    QVERIFY(other.open(QIODevice::ReadOnly));

    RecordStore early;
    early.setDatabaseName(path);
    early.setRecordSource(QStringLiteral("tblMain"));
    early.refresh();
    QVERIFY(!early.wholeBookRead());
    // Opening read only the first sections, so section 1 still shows its original body.
    QVERIFY(early.value(u"body").toString().startsWith(QStringLiteral("Section 1 speaks")));

    // Written over in place: the same file, another book in it.
    QFile book(path);
    // Truncating and writing keeps the same path and file but replaces the book inside it, unlike
    // the rename in waitingNoteOutlastsTheFilesOlderNote.
    QVERIFY(book.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(book.write(other.readAll()) > 0);
    book.close();

    if (inBackground) {
        std::optional<RestRead> told;
        // The callback stores the outcome; QTRY_VERIFY turns the event loop until it arrives.
        early.readRestInBackground([&told](const RestRead &outcome) { told = outcome; });
        QTRY_VERIFY(told.has_value());
        QVERIFY(!told->problem);
        QVERIFY(early.wholeBookRead());
        // The store shows the book as it is now, on the section it was on.
        QTRY_COMPARE(early.value(u"body").toString(), QStringLiteral("Rewritten section 1"));
    }
    QList<int> expected;
    // The expected IDs are those the edition kept: 1, 2, 4, 5, 7, 8 and so on.
    for (int id = 1; id <= test::LargeBookSections; ++id) {
        if (id % 3 != 0)
            expected << id;
    }
    // In the row without a background read, this find is the first need for the rest, so the
    // rewritten file is read whole here.
    QCOMPARE(test::idsFound(early, QStringLiteral("body like '*rewritten section*'")), expected);
    QCOMPARE(early.recordCount(), int(expected.size()));
    early.moveFirst();
    QCOMPARE(early.value(u"body").toString(), QStringLiteral("Rewritten section 1"));
}

// The reader's note waits, the file having been put aside for a copy of it, when the rest of the
// book is read from that copy: the copy's older note on the section does not take its place.
void tst_recordstore::waitingNoteOutlastsTheFilesOlderNote()
{
    const QString path = test::buildLargeBook(folder.filePath(QStringLiteral("older-note.mdb")));
    // Section 1 gets the note "older" before the copy is made, so the copy holds it too.
    test::writeNotes(path, {{1, QStringLiteral("older")}});
    const QString copy = folder.filePath(QStringLiteral("older-note-copy.mdb"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(path, copy));

    RecordStore early;
    early.setDatabaseName(path);
    early.setRecordSource(QStringLiteral("tblMain"));
    early.refresh();
    QVERIFY(!early.wholeBookRead());
    // Renaming the copy over path puts a different file at the path while the store still holds
    // the one it opened.
    QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    // The store opened the earlier file, so the note cannot be written and waits in memory.
    QVERIFY(early.writeNote(QStringLiteral("mine")).problem); // the file is not the one opened
    std::optional<RestRead> told;
    // The rest is read from the file now at path, which holds "older" on section 1.
    early.readRestInBackground([&told](const RestRead &outcome) { told = outcome; });
    QTRY_VERIFY(told.has_value());
    QVERIFY(early.wholeBookRead());
    QCOMPARE(currentID(early), 1);
    // The waiting note "mine" must win over the copy's "older" and stay unsaved.
    QCOMPARE(early.value(u"note").toString(), QStringLiteral("mine"));
    QCOMPARE(early.unsavedNotes().size(), size_t(1));
    QCOMPARE(early.unsavedNotes().front().note, QStringLiteral("mine"));
}

// Another program writes the book over in place, a section among the first ones gone and a note
// on the reader's section, before the rest is read: the reader stays on their section, and is
// shown its note as the file holds it now.
void tst_recordstore::bookChangedInItsFirstSectionsKeepsTheReaderOnTheirSection()
{
    const QString path = test::buildLargeBook(folder.filePath(QStringLiteral("changed-early.mdb")));
    const QString edition = folder.filePath(QStringLiteral("changed-early-edition.mdb"));
    QFile::remove(edition);
    QVERIFY(QFile::copy(path, edition));
    sqlite3 *db = nullptr;
    sqlite3_open(edition.toUtf8().constData(), &db);
    // The edition drops section 40, one of those read at opening, and gives section 50 the note
    // "theirs".
    QCOMPARE(sqlite3_exec(db, "DELETE FROM tblMain WHERE ID = 40; UPDATE tblMain SET note = 'theirs' WHERE ID = 50;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);

    RecordStore early;
    early.setDatabaseName(path);
    early.setRecordSource(QStringLiteral("tblMain"));
    early.refresh();
    // 49 moves from section 1 land on section 50.
    for (int id = 1; id < 50; ++id) // a find would read the rest first
        early.moveNext();
    QCOMPARE(currentID(early), 50);
    QVERIFY(!early.wholeBookRead());
    QFile other(edition);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QFile book(path);
    QVERIFY(book.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(book.write(other.readAll()) > 0);
    book.close();

    std::optional<RestRead> told;
    early.readRestInBackground([&told](const RestRead &outcome) { told = outcome; });
    QTRY_VERIFY(told.has_value());
    QVERIFY(!told->problem);
    // The store must stay on ID 50 although section 40, which stood before it, is gone.
    QTRY_COMPARE(currentID(early), 50);
    QCOMPARE(early.value(u"note").toString(), QStringLiteral("theirs"));
    // The book has one section fewer than it was built with.
    QCOMPARE(early.recordCount(), test::LargeBookSections - 1);
}

// Finds and queries asked before the whole book is read, while the index of its bodies is
// built and once it is ready: the index only narrows what the scan looks at.
void tst_recordstore::trigramIndexGivesTheSameAnswersAsTheScan()
{
    const QString path = test::buildLargeBook(folder.filePath(QStringLiteral("indexed.mdb")));
    const auto answers = [](RecordStore &opened) {
        QList<int> ids;
        // Each criterion is found forward, then -1, then backward, then -2. They cover the ?, [sm]
        // and # wildcards, a pattern anchored at the start, a phrase no body holds and phrases
        // spanning two sentences.
        for (const char *criterion :
             {"body like '*mercy*'", "body like '*m?rcy.*'", "body like '*[sm]peaks of mercy*'", "body like '*of*'",
              "body like 'section 1#7 *'", "body like '*ion 2#00 spe*'", "body like '*syzygy*'",
              "body like '*ercy. and the lord spake*'", "body like '*Section 9*'"})
            ids << test::idsFound(opened, QString::fromLatin1(criterion)) << -1
                << test::idsFound(opened, QString::fromLatin1(criterion), false) << -2;
        // Two queries mix AND, OR and NOT on the body, with AND binding tighter than OR. Each is
        // read to the end and followed by its count.
        for (const char *where : {"body like '*mercy*' or body like '*section 12*' and body like '*truth*' "
                                  "or not body like '*lord spake*' or body like '*m?rcy*' and ID > 2000",
                                  "body like '*mercy*' or not body like '*section 1*' and body like '*#7 speaks*' "
                                  "or body like '*ion 23?? speaks of t*' and not body like '*9 s*'"}) {
            opened.setRecordSource(QStringLiteral("select * from tblMain where ") + QString::fromLatin1(where));
            opened.refresh();
            ids << test::idsToTheEnd(opened) << opened.recordCount();
        }
        opened.setRecordSource(QStringLiteral("tblMain"));
        opened.refresh();
        return ids;
    };
    RecordStore store;
    store.setDatabaseName(path);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    QVERIFY(!store.wholeBookRead());
    const QList<int> before = answers(store);

    // OpenBook::open on the same path reads the whole book and builds the body index. The store's
    // answers must not change as the index comes in.
    const auto file = OpenBook::open(path);
    QVERIFY(file->wholeBookRead());
    QVERIFY(!file->bodyIndexReady()); // it is taken over only on the event loop's turn
    QCOMPARE(answers(store), before);
    // QTRY_VERIFY turns the event loop until the index is taken over; its nonzero byte size shows
    // it was built.
    QTRY_VERIFY(file->bodyIndexReady());
    QVERIFY(file->search().bodyIndex()->bytes() > 0);
    QCOMPARE(answers(store), before);
    // The first three mercy sections, 97, 194 and 291, come first in the answers.
    QCOMPARE(before.mid(0, 3), (QList<int>{97, 194, 291})); // sections that speak of mercy
}

void tst_recordstore::bodiesComparedAndCutAsWritten_data()
{
    QTest::addColumn<std::optional<QString>>("body");
    QTest::addColumn<std::optional<QString>>("otherBody");
    QTest::addColumn<bool>("sameSections");
    // small is 200 lower-case letters a; capitalAt puts a single capital A at the given index.
    const QString small = QString(200, u'a');
    const auto capitalAt = [&small](qsizetype at) { return QString(small).replace(at, 1, u'A'); };
    QTest::newRow("long, the same") << std::optional(capitalAt(70)) << std::optional(capitalAt(70)) << true;
    // The capitals at 63 and 64 differ only in position, and the comparison must still see the
    // change.
    QTest::newRow("a capital one letter on") << std::optional(capitalAt(63)) << std::optional(capitalAt(64)) << false;
    QTest::newRow("a capital past the first word of bits")
        << std::optional(small) << std::optional(capitalAt(130)) << false;
    QTest::newRow("the last letter a capital") << std::optional(small) << std::optional(capitalAt(199)) << false;
    QTest::newRow("Greek, a capital") << std::optional(QStringLiteral("ἐν ἀρχῇ ἦν ὁ λόγος"))
                                      << std::optional(QStringLiteral("Ἐν ἀρχῇ ἦν ὁ λόγος")) << false;
    QTest::newRow("an accent") << std::optional(QStringLiteral("cafe")) << std::optional(QStringLiteral("café")) << false;
    // An empty optional becomes a Null body and an engaged empty QString an empty one; the two
    // must not compare as the same.
    QTest::newRow("Null and empty") << std::optional<QString>() << std::optional(QString()) << false;
    // The clef lies outside the Basic Multilingual Plane, so it takes two UTF-16 units.
    QTest::newRow("a clef, the same") << std::optional(QStringLiteral("clef 𝄞 Ab"))
                                      << std::optional(QStringLiteral("clef 𝄞 Ab")) << true;
}

// Two states of a file are compared, and a page's bodies cut, without decoding a long body
// whole: each must still see every capital and every letter outside ASCII.
void tst_recordstore::bodiesComparedAndCutAsWritten()
{
    QFETCH(std::optional<QString>, body);
    QFETCH(std::optional<QString>, otherBody);
    QFETCH(bool, sameSections);
    const auto textWith = [](const std::optional<QString> &second) {
        BookTextBuilder builder;
        builder.append(1, 3, "I:1", "The first", std::nullopt);
        const QByteArray utf8 = second.value_or(QString()).toUtf8();
        // The second appended section carries the body under test, passed as UTF-8 bytes or as
        // nullopt for a Null body. body(1) reads it back.
        builder.append(2, 3, "I:2", second ? std::optional(std::string_view(utf8.data(), size_t(utf8.size()))) : std::nullopt,
                       std::nullopt);
        return builder.finish();
    };
    const auto text = textWith(body);
    const auto other = textWith(otherBody);
    // Called both ways with 64 as the second argument, because the outcome must not depend on
    // which text asks.
    QCOMPARE(text->sameSectionsAs(*other, 64), sameSections);
    QCOMPARE(other->sameSectionsAs(*text, 64), sameSections);
    // Reading the body whole must give back exactly what was appended, Null included.
    QCOMPARE(text->body(1), body);
    for (const std::optional<QString> &written : {body, otherBody}) {
        const auto held = textWith(written);
        const QString whole = written.value_or(QString());
        // Cut lengths are in UTF-16 units. body(1, units) must equal left(units): 0 gives an empty
        // text and 1000 the whole body. For the clef, 6 stops between its two units, after the
        // five units of "clef ".
        for (const size_t units : {size_t(0), size_t(1), size_t(6), size_t(64), size_t(65), size_t(199), size_t(1000)})
            QCOMPARE(held->body(1, units).value_or(QString()), whole.left(qsizetype(units)));
    }
}


// The large book, with no body at all in the sections whose ID ends in 50 and stands after an
// odd hundred (150, 350, ... 2350): those are neither True nor False for a LIKE on the body.
QString tst_recordstore::largeBookWithEmptyBodies()
{
    // Built once per run; later data rows of bodyQueriesFindTheSectionsThatHoldThem find it in the
    // shared folder and reuse it.
    const QString path = folder.filePath(QStringLiteral("empty-bodies.mdb"));
    if (QFile::exists(path))
        return path;
    test::buildLargeBook(path);
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // ID % 200 == 150 picks 150, 350, 550 and so on.
    const int updated = sqlite3_exec(db, "UPDATE tblMain SET body = NULL WHERE ID % 200 = 150", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // qFatal ends the whole run, since every body query's expectations depend on these Null
    // bodies.
    if (updated != SQLITE_OK)
        qFatal("bodies not emptied");
    return path;
}

namespace {

bool hasEmptyBody(int id)
{
    // Mirrors the UPDATE in largeBookWithEmptyBodies, so expectations skip exactly the sections
    // whose body is Null.
    return id % 200 == 150;
}

// The IDs of the large book's sections, but those without a body, for which `holds` is true.
QList<int> largeBookIDs(const std::function<bool(int id)> &holds)
{
    QList<int> ids;
    for (int id = 1; id <= test::LargeBookSections; ++id) {
        // Sections with a Null body are left out under any predicate, including a NOT, because
        // LIKE on Null is neither True nor False.
        if (!hasEmptyBody(id) && holds(id))
            ids << id;
    }
    return ids;
}

bool speaksOfMercy(int id)
{
    // Matches the large book's pattern in which every 97th section speaks of mercy rather than
    // truth.
    return id % 97 == 0;
}

} // namespace

// Queries and finds on the body, answered by the scan and, once it is handed over, by the
// trigram index, against the sections the large book was built with. Each section's body is
// "Section ID speaks of mercy|truth. " and then "And the LORD spake unto the people, saying. "
// ten times over.
void tst_recordstore::bodyQueriesFindTheSectionsThatHoldThem_data()
{
    QTest::addColumn<bool>("indexReady");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QList<int>>("expected");
    // The expected answer for queries no section satisfies.
    const QList<int> noSection;
    // Worked answers: "and" keeps mercy sections whose number starts with 1: 194, then 1067 (11
    // times 97) to 1940 (20 times 97). In "and not", 'section 23#' also matches 230 to 239 and
    // 2300 upward through their prefix, which leaves only 23.
    const struct {
        const char *name;
        const char *where;
        QList<int> expected;
    } queries[] = {
        // Every trigram of the phrase lies in each "truth" section, the phrase in none.
        {"phrase of common trigrams", "body like '*of the lord*'", noSection},
        {"phrase", "body like '*of mercy. and the lord*'", largeBookIDs(speaksOfMercy)},
        {"three letters", "body like '*rcy*'", largeBookIDs(speaksOfMercy)},
        {"digit wildcards", "body like '*section 1#7 *'", {107, 117, 127, 137, 147, 157, 167, 177, 187, 197}},
        {"not", "not body like '*mercy*'", largeBookIDs([](int id) { return !speaksOfMercy(id); })},
        {"not of every body", "not body like '*lord spake*'", noSection},
        {"or", "body like '*mercy*' or body like '*section 2#00 *'",
         largeBookIDs([](int id) { return speaksOfMercy(id) || (id >= 2000 && id % 100 == 0); })},
        {"and", "body like '*mercy*' and body like '*section 1*'",
         {194, 1067, 1164, 1261, 1358, 1455, 1552, 1649, 1746, 1843, 1940}},
        {"and not", "body like '*section 23*' and not body like '*section 23#*'", {23}},
    };
    // Each query is added twice with the same expected IDs: once answered before the index is
    // handed over and once after.
    for (const bool indexReady : {false, true}) {
        for (const auto &query : queries) {
            QTest::addRow("%s, %s", query.name, indexReady ? "by the index" : "by the scan")
                << indexReady << QString::fromLatin1(query.where) << query.expected;
        }
    }
}

void tst_recordstore::bodyQueriesFindTheSectionsThatHoldThem()
{
    QFETCH(bool, indexReady);
    QFETCH(QString, where);
    QFETCH(QList<int>, expected);
    const QString path = largeBookWithEmptyBodies();
    RecordStore query;
    query.setDatabaseName(path);
    query.setRecordSource(QStringLiteral("tblMain"));
    query.refresh();
    // A separate OpenBook on the same path. When indexReady is set it waits for the index;
    // otherwise it only reads the book, so the store's finds run by the scan.
    const auto book = OpenBook::open(path);
    if (indexReady) {
        book->waitForBodyIndex();
        QVERIFY(book->bodyIndexReady());
    } else {
        book->readWholeBook();
        QVERIFY(!book->bodyIndexReady()); // handed over on the event loop's turn only
    }
    QCOMPARE(test::idsFound(query, where), expected);
    // The backward find must give the same IDs in reverse.
    QCOMPARE(test::idsFound(query, where, false), QList<int>(expected.rbegin(), expected.rend()));
    query.setRecordSource(QStringLiteral("select * from tblMain where ") + where);
    query.refresh();
    // The query must choose exactly the rows the finds found, in order.
    QCOMPARE(test::idsToTheEnd(query), expected);
    // Running the finds and the query must not change whether the index is ready.
    QCOMPARE(book->bodyIndexReady(), indexReady);
}

void tst_recordstore::unmatchedFindLeavesTheRowAndSaysSo()
{
    store->findFirst(QStringLiteral("ID = 26"));
    QSignalSpy moved(store.get(), &RecordStore::repositioned);
    // No row after 26 holds Hosea, so the find fails, stays on 26, and signals once with no-match
    // true.
    store->findNext(QStringLiteral("body like '*Hosea*'"));
    QVERIFY(store->noMatch());
    QCOMPARE(currentID(*store), 26);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toBool(), true);

    // Only the next find changes NoMatch.
    store->moveFirst();
    // A plain move leaves NoMatch as the failed find set it.
    QVERIFY(store->noMatch());
    store->findNext(QStringLiteral("body like '*Joel*'"));
    QVERIFY(!store->noMatch());
}

void tst_recordstore::numberFieldsLikeNeverLookAtNotes()
{
    store->findFirst(QStringLiteral("ID = 3"));
    // The note on section 3 contains "mercy", yet LIKE on page or ID must look only at those
    // fields' own values.
    QVERIFY(!store->writeNote(QStringLiteral("mercy 1")).problem);
    for (const char *criterion : {"page like '*mercy*'", "ID like '*mercy*'"}) {
        store->findFirst(QString::fromLatin1(criterion));
        QVERIFY2(store->noMatch(), criterion);
    }
}

void tst_recordstore::malformedCriterionMovesNothing()
{
    store->findFirst(QStringLiteral("ID = 5"));
    QSignalSpy moved(store.get(), &RecordStore::repositioned);
    // The apostrophe closes the quoted pattern early, so the criterion is malformed and throws
    // before any move.
    QVERIFY_THROWS_EXCEPTION(StoreError, store->findNext(QStringLiteral("body like '*it's*'")));
    store->setRecordSource(QStringLiteral("select * from tblMain where"));
    // A WHERE with nothing after it fails at refresh; the previous rows, count and position
    // remain.
    QVERIFY_THROWS_EXCEPTION(StoreError, store->refresh());
    QCOMPARE(moved.count(), 0);
    QCOMPARE(currentID(*store), 5);
    QCOMPARE(store->recordCount(), 30);
}

void tst_recordstore::bookmarks()
{
    store->findFirst(QStringLiteral("ID = 12"));
    const Bookmark mark = store->bookmark();
    store->moveLast();
    QSignalSpy moved(store.get(), &RecordStore::repositioned);
    // Returning to the bookmark repositions once and lands on 12 again.
    store->setBookmark(mark);
    QCOMPARE(currentID(*store), 12);
    QCOMPARE(moved.count(), 1);

    // A bookmark of a row that a query left out is refused.
    store->setRecordSource(QStringLiteral("select * from tblMain where ID > 20"));
    store->refresh();
    // Refresh put the store on 21, the first chosen row; the refused bookmark must leave it there.
    QVERIFY_THROWS_EXCEPTION(StoreError, store->setBookmark(mark));
    QCOMPARE(currentID(*store), 21);
}

void tst_recordstore::statementSelectsRowsWithAndBeforeOr()
{
    // Read as mercy OR (LORD AND Jonah): rows 3, 15, 25 hold mercy; 11 and 13 hold LORD and Jonah.
    store->setRecordSource(QStringLiteral(
        "SELECT * FROM tblMain WHERE body like \"*mercy*\" OR body like \"*LORD*\" AND body like \"*Jonah*\""));
    store->refresh();
    store->moveFirst();
    QCOMPARE(test::idsToTheEnd(*store), (QList<int>{3, 11, 13, 15, 25}));
    // The count agrees with the rows walked.
    QCOMPARE(store->recordCount(), 5);

    store->setRecordSource(QStringLiteral("select * from tblMain where NOT (page > 3) AND NOT roman = 'HOSEA'"));
    store->refresh();
    store->moveFirst();
    // Both NOTs apply to their own comparison only, and AND needs both to be true.
    QCOMPARE(test::idsToTheEnd(*store), (QList<int>{3})); // row 2's roman is Null, so NOT roman = 'HOSEA' is not true there
}

void tst_recordstore::findsLookOnlyAtTheRecordSourcesRows()
{
    // Sections 2 and 12 hold "unto" but not "LORD".
    store->setRecordSource(QStringLiteral("select * from tblMain where body like '*LORD*'"));
    store->refresh();
    QCOMPARE(store->recordCount(), 12);
    // Forward finds over the 12 LORD rows: sections 2 and 12 hold "unto" but are outside the
    // source.
    QCOMPARE(test::idsFound(*store, "body like '*unto*'"), (QList<int>{1, 11, 13, 20}));
    // Walking backward and dropping 11 and 13, which hold Jonah, leaves 20 then 1.
    QCOMPARE(test::idsFound(*store, "body like '*unto*' AND NOT body like '*Jonah*'", false), (QList<int>{20, 1}));
}

void tst_recordstore::emptyResult()
{
    QSignalSpy moved(store.get(), &RecordStore::repositioned);
    store->setRecordSource(QStringLiteral("select * from tblMain where body like '*church*'"));
    store->refresh();
    // An empty result still repositions once and sets both EOF and BOF.
    QCOMPARE(moved.count(), 1);
    QVERIFY(store->eof());
    QVERIFY(store->bof());
    QCOMPARE(store->recordCount(), 0);
    // With no current row, bookmark throws and a find reports no match.
    QVERIFY_THROWS_EXCEPTION(StoreError, store->bookmark());
    store->findFirst(QStringLiteral("body like '*LORD*'"));
    QVERIFY(store->noMatch());
}

void tst_recordstore::textComparisonsFoldAccentedLetters()
{
    // The finds below must land on 6, 6 and 11. Row 11's roman is JONAH, so the lower-case
    // equality also shows text comparison ignoring case.
    store->findFirst(QStringLiteral("body like '*éden*'"));
    QCOMPARE(currentID(*store), 6);
    store->moveFirst();
    store->findFirst(QStringLiteral("body = 'the garden of éden is before them.'"));
    QCOMPARE(currentID(*store), 6);
    store->moveFirst();
    store->findFirst(QStringLiteral("roman = 'jonah'"));
    QCOMPARE(currentID(*store), 11);
}

void tst_recordstore::nullStaysDistinctFromEmptyText()
{
    store->findFirst(QStringLiteral("ID = 2"));
    QVERIFY(store->value(u"ROMAN").isNull()); // empty in the source, so stored as Null
    QVERIFY(store->value(u"note").isNull());
    // Writing an empty QString turns the Null note into empty text, which value then reports as
    // not Null.
    QVERIFY(!store->writeNote(QString()).problem);
    // Field names match without regard to case: Note, Body and PAGE all resolve, and an unknown
    // name throws.
    QVERIFY(!store->value(u"Note").isNull());
    QCOMPARE(store->value(u"Note").toString(), QString());
    QVERIFY(store->value(u"Body").toString().startsWith("Go, take"));
    QCOMPARE(store->value(u"PAGE").toInt(), 3);
    QVERIFY_THROWS_EXCEPTION(StoreError, store->value(u"verse"));
}

void tst_recordstore::boundControlsHearEveryMove()
{
    RecordingControl control;
    store->bind(&control);
    store->moveNext();
    store->findNext(QStringLiteral("body like '*Joel*'"));
    store->findNext(QStringLiteral("body like '*church*'")); // matched nothing: no leaving
    store->setBookmark(store->bookmark());
    store->refresh();
    // Four changes of row each tell the control once: moveNext, the Joel find, setBookmark to the
    // same row, and refresh. The failed find tells nothing.
    QCOMPARE(control.leaves, 4);
    QCOMPARE(control.entries, 4);
}

void tst_recordstore::aReadingWalkTellsBoundControlsOnce()
{
    // They write before the first move and are refilled once, on the row the walk ends on.
    struct RowControl final : BoundControl {
        explicit RowControl(RecordStore &store) : store(store) {}
        // Records the ID current at each notice, showing on which row it came.
        void leavingRow() override { left << currentID(store); }
        void rowEntered() override { entered << currentID(store); }
        RecordStore &store;
        QList<int> left, entered;
    } control(*store);
    store->bind(&control);
    store->findFirst(QStringLiteral("ID = 5"));
    // Clears what binding and the find to 5 recorded, so only the walk's notices remain.
    control.left.clear();
    control.entered.clear();
    {
        // Inside the walk, moves tell the controls nothing until the walk is destroyed; then they
        // are told once.
        const RecordStore::ReadingWalk walk(*store);
        for (int i = 0; i < 10; ++i)
            store->moveNext();
        store->findFirst(QStringLiteral("ID = 5"));
        QVERIFY(control.entered.isEmpty());
    }
    // leavingRow came with row 5 current, before the first move, and rowEntered came once, for row
    // 5, where the last find ended.
    QCOMPARE(control.left, QList<int>{5});
    QCOMPARE(control.entered, QList<int>{5});
    store->moveNext();
    QCOMPARE(control.left, (QList<int>{5, 5}));
    // Outside a walk each move tells both again: leaving 5, entering 6.
    QCOMPARE(control.entered, (QList<int>{5, 6}));
    // Unbinds before the local control goes out of scope.
    store->unbind(&control);
}

void tst_recordstore::noteWrittenThroughOneBindingIsReadThroughAnother()
{
    // A second store on the same file, standing on section 4 before the note is written through
    // store.
    RecordStore other;
    other.setDatabaseName(bookPath);
    other.setRecordSource(QStringLiteral("tblMain"));
    other.refresh();
    other.findFirst(QStringLiteral("ID = 4"));
    // Accents, a dash, CRLF and both kinds of quote, so the text must come back unchanged through
    // both the other binding and the file.
    const QString note = QStringLiteral("Première note — ça va\r\nsecond line, with 'quotes' and \"more\"");
    store->findFirst(QStringLiteral("ID = 4"));
    QVERIFY(!store->writeNote(note).problem);
    // other reads the new note without a refresh of its own.
    QCOMPARE(other.value(u"note").toString(), note);

    // LIKE on the note ignores case, so PREMIÈRE finds Première.
    other.findFirst(QStringLiteral("note like '*PREMIÈRE*'"));
    QVERIFY(!other.noMatch());

    // And it is in the file itself.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(bookPath.toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT note FROM tblMain WHERE ID = 4", -1, &statement, nullptr);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))), note);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void tst_recordstore::notesTheFileRefusesWaitAndAreWrittenLater()
{
    sqlite3 *otherProgram = nullptr;
    QCOMPARE(sqlite3_open(bookPath.toUtf8().constData(), &otherProgram), SQLITE_OK);
    // BEGIN EXCLUSIVE on another connection makes every note write fail until the ROLLBACK.
    QCOMPARE(sqlite3_exec(otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    store->findFirst(QStringLiteral("ID = 7"));
    QCOMPARE(store->writeNote(QStringLiteral("first")).problem, QStringLiteral("the book file is in use by another program"));
    store->findFirst(QStringLiteral("ID = 3"));
    QVERIFY(store->writeNote(QStringLiteral("second")).problem);
    store->findFirst(QStringLiteral("ID = 7"));
    QCOMPARE(store->value(u"note").toString(), QStringLiteral("first")); // kept in memory
    // Rewriting the note of 7 replaces its waiting entry rather than adding one, so 7 stays first
    // in the list.
    QVERIFY(store->writeNote(QStringLiteral("first, changed")).problem); // waits in its old place

    const auto waiting = store->unsavedNotes();
    QCOMPARE(waiting.size(), size_t(2));
    QCOMPARE(waiting[0].ID, 7);
    QCOMPARE(waiting[0].note, QStringLiteral("first, changed"));
    QCOMPARE(waiting[1].ID, 3);
    // Each waiting entry carries its section's ID, page and note.
    QCOMPARE(waiting[1].page, 3);

    sqlite3_exec(otherProgram, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otherProgram);
    // With the lock released, every waiting note is written and the list empties.
    QVERIFY(!store->writeWaitingNotes().problem);
    QVERIFY(store->unsavedNotes().empty());
    QCOMPARE(test::noteInFile(bookPath, 7), QStringLiteral("first, changed"));
    QCOMPARE(test::noteInFile(bookPath, 3), QStringLiteral("second"));
}

void tst_recordstore::noteOfASectionAnotherProgramRemovedIsReported()
{
    store->findFirst(QStringLiteral("ID = 7"));
    sqlite3 *otherProgram = nullptr;
    QCOMPARE(sqlite3_open(bookPath.toUtf8().constData(), &otherProgram), SQLITE_OK);
    // The row is deleted behind the store's back; in memory the store still stands on 7.
    QCOMPARE(sqlite3_exec(otherProgram, "DELETE FROM tblMain WHERE ID = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(otherProgram);

    QCOMPARE(store->writeNote(QStringLiteral("nowhere to go")).problem, QStringLiteral("the section of a note is no longer in the book file"));
    // The refused note stays waiting, with its section's ID.
    QCOMPARE(store->unsavedNotes().size(), size_t(1));
    QCOMPARE(store->unsavedNotes().front().ID, 7);
    QCOMPARE(store->unsavedNotes().front().note, QStringLiteral("nowhere to go"));
}

// Another program in the middle of reading the book lets a write begin but not end.
void tst_recordstore::noteRefusedWhileAnotherProgramReadsIsWrittenLater()
{
    sqlite3 *otherProgram = nullptr;
    QCOMPARE(sqlite3_open(bookPath.toUtf8().constData(), &otherProgram), SQLITE_OK);
    // An open read transaction on another connection lets the store's write begin but not commit.
    QCOMPARE(sqlite3_exec(otherProgram, "BEGIN; SELECT count(*) FROM tblMain", nullptr, nullptr, nullptr), SQLITE_OK);

    store->findFirst(QStringLiteral("ID = 7"));
    QCOMPARE(store->writeNote(QStringLiteral("read meanwhile")).problem, QStringLiteral("the book file is in use by another program"));
    QCOMPARE(store->unsavedNotes().size(), size_t(1));
    // In the file, section 7's note is still unwritten.
    QCOMPARE(test::noteInFile(bookPath, 7), QStringLiteral("<null>"));

    // Once the reader commits, the waiting note can be written.
    QCOMPARE(sqlite3_exec(otherProgram, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(otherProgram);
    QVERIFY(!store->writeWaitingNotes().problem);
    QVERIFY(store->unsavedNotes().empty());
    QCOMPARE(test::noteInFile(bookPath, 7), QStringLiteral("read meanwhile"));
}

void tst_recordstore::filesThatAreNotBooks_data()
{
    // A file is either the given bytes or, when they are empty, a database made by the SQL.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("reason");
    // reason is a part that the error message must contain.
    QTest::newRow("text file") << QByteArray("ID\tpage\troman\tbody\n1\t3\tX\tY\n") << QByteArray()
                               << "not a database, or it is damaged";
    QTest::newRow("old Access file") << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) << QByteArray()
                                     << "an Access database";
    QTest::newRow("database without tblMain") << QByteArray() << QByteArray("CREATE TABLE Table1 (x)")
                                              << "it has no table tblMain";
    const QByteArray table = "CREATE TABLE tblMain (ID INTEGER, page INTEGER, roman TEXT, body TEXT, note TEXT);";
    // IDs must fit in 16 bits, so one past 32767 is refused; the message names the ID and the
    // range.
    QTest::newRow("ID beyond 16 bits")
        << QByteArray() << table + "INSERT INTO tblMain VALUES (1, 1, 'A', 'x', NULL), (32768, 1, NULL, 'y', NULL)"
        << "a section has the ID 32768, and IDs must lie from -32768 to 32767";
    QTest::newRow("negative ID beyond 16 bits")
        << QByteArray() << table + "INSERT INTO tblMain VALUES (-32769, 1, 'A', 'x', NULL)" << "the ID -32769";
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would leave 1, which is in range; the check
    // must see the whole value.
    QTest::newRow("ID that 32 bits would cut to 1")
        << QByteArray() << table + "INSERT INTO tblMain VALUES (4294967297, 1, 'A', 'x', NULL)" << "the ID 4294967297";
    // An ID stored as text is still judged by its number.
    QTest::newRow("ID beyond 16 bits, as text")
        << QByteArray()
        << QByteArray("CREATE TABLE tblMain (ID TEXT, page INTEGER, roman TEXT, body TEXT, note TEXT);"
                      "INSERT INTO tblMain VALUES ('100000', 1, 'A', 'x', NULL)")
        << "the ID 100000";
}

void tst_recordstore::filesThatAreNotBooks()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, sql);
    QFETCH(QString, reason);
    const QString path = folder.filePath(QStringLiteral("other-%1.mdb").arg(QTest::currentDataTag()));
    if (content.isEmpty()) {
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The given bytes are padded with zero bytes to 4096.
        file.write(content.leftJustified(4096, '\0'));
    }
    RecordStore other;
    other.setDatabaseName(path);
    try {
        // openDatabase alone must reject the file with StoreError; reaching QFAIL means it was
        // accepted.
        other.openDatabase();
        QFAIL("a file that is not a book was opened");
    } catch (const StoreError &error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
}

void tst_recordstore::idsAtTheEndsOfSixteenBitsOpenAndTakeNotes()
{
    const QString path = folder.filePath(QStringLiteral("sixteen-bit-ends.mdb"));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE tblMain (ID INTEGER, page INTEGER, roman TEXT, body TEXT, note TEXT);"
                          "INSERT INTO tblMain VALUES (-32768, 1, 'A', 'x', NULL), (32767, 1, NULL, 'y', NULL)",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    RecordStore other;
    other.setDatabaseName(path);
    other.setRecordSource(QStringLiteral("tblMain"));
    other.refresh();
    // -32768 and 32767 are the ends of the range filesThatAreNotBooks enforces; both open and take
    // a note.
    QCOMPARE(currentID(other), -32768);
    QVERIFY(!other.writeNote(QStringLiteral("first")).problem);
    other.moveLast();
    QCOMPARE(currentID(other), 32767);
    QVERIFY(!other.writeNote(QStringLiteral("last")).problem);
}

// Every body of the fixture ends in a full stop; a NUL in the pattern must not find the
// separator that follows each text in memory.
void tst_recordstore::likeStopsAtTheEndOfEachText()
{
    // The pattern is a full stop, a NUL, then anything. No body holds a NUL, so nothing may match.
    store->setRecordSource(QStringLiteral("select * from tblMain where body like '*.") + QChar(0) + "*'");
    store->refresh();
    QCOMPARE(store->recordCount(), 0);
    store->setRecordSource(QStringLiteral("select * from tblMain where body like '*.'"));
    store->refresh();
    // Without the NUL, the bodies ending in a full stop match.
    QVERIFY(store->recordCount() > 20);
}

// Runs the tests without a GUI application; the QTRY_ macros still turn its event loop.
QTEST_GUILESS_MAIN(tst_recordstore)
#include "tst_recordstore.moc"
