#include "TestSupport.h"
#include "store/BookBackup.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <optional>

using namespace quill;

namespace {

// The note of a section of a book file, read as the program reads a book.
QString noteInBook(const QString &book, int id)
{
    RecordStore store;
    store.setDatabaseName(book);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    store.findFirst(QStringLiteral("ID = %1").arg(id));
    return store.noMatch() ? QStringLiteral("<no row>") : store.value(u"note").toString();
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Files in a backup folder that the program did not make, each holding its own name.
const QStringList ForeignFiles = {
    "notes.txt", "kzrn.mdb", "kzrn-backup-old.mdb", "kzrn-backup-20000101-000000.mdb.txt",
    "kzrn-backup-20000101-000000-1.mdb", "kzrn-backup-2000101-000000.mdb", "Kzrn-backup-20000101-000000.mdb",
    "study-backup-20000101-000000.mdb", ".kzrn-backup-abcdef.part"};

void putFiles(const QString &folder, const QStringList &names)
{
    QDir().mkpath(folder);
    for (const QString &name : names) {
        QFile file(folder + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write(name.toUtf8());
    }
}

void checkForeignFilesUntouched(const QString &folder)
{
    for (const QString &name : ForeignFiles)
        QCOMPARE(contentsOf(folder + u'/' + name), name.toUtf8());
}

QDateTime at(const char *stamp)
{
    return QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyyMMdd-HHmmss"));
}

} // namespace

class tst_bookbackup : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init() { running = std::make_unique<test::RunningProgram>(); }
    void cleanup() { running.reset(); }

    void runThatWritesANoteLeavesABackupHoldingIt();
    void runThatWritesNoNoteLeavesNone_data();
    void runThatWritesNoNoteLeavesNone();
    void twelveRunsLeaveTheNewestTen();
    void bookOpenedFromElsewhereIsKeptUnderItsOwnName();

    void keepsTheNewestTenByTheTimeInTheirNames_data();
    void keepsTheNewestTenByTheTimeInTheirNames();
    void copiesInOneSecondKeepEachOther();

private:
    QString folder() const { return running->home.dataFolder() + QStringLiteral("/kzrn/backups"); }
    void typeNote(const QString &text);
};

void tst_bookbackup::typeNote(const QString &text)
{
    window()->txtNote->setFocus();
    window()->txtNote->selectAll();
    QTest::keyClicks(window()->txtNote, text);
}

// The note is still in the pane as the window closes: it reaches the book first, then the copy.
void tst_bookbackup::runThatWritesANoteLeavesABackupHoldingIt()
{
    QCOMPARE(bookBackupFolder(), folder());
    typeNote("Kept in the copy");
    QVERIFY(window()->close());

    const QStringList copies = bookBackups(running->book, folder());
    QCOMPARE(copies.size(), 1);
    QVERIFY2(QRegularExpression("^kzrn-backup-\\d{8}-\\d{6}\\.mdb$").match(copies.front()).hasMatch(),
             qPrintable(copies.front()));
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), copies); // nothing left half made
    QCOMPARE(noteInBook(folder() + u'/' + copies.front(), 1), QStringLiteral("Kept in the copy"));
    QVERIFY(messages().shown.empty());
}

void tst_bookbackup::runThatWritesNoNoteLeavesNone_data()
{
    QTest::addColumn<bool>("bookReadOnly");
    QTest::newRow("reading only") << false;
    QTest::newRow("note kept out of a read-only book") << true;
}

void tst_bookbackup::runThatWritesNoNoteLeavesNone()
{
    QFETCH(bool, bookReadOnly);
    std::optional<test::ReadOnlyFile> readOnly;
    if (bookReadOnly) {
        readOnly.emplace(running->book);
        if (!readOnly->ok())
            QSKIP("this file system cannot make a file read-only");
        typeNote("Not in the book");
    }
    window()->hsbMain->setValue(5);
    window()->txtFind->setText("the");
    QTest::keyClick(window()->txtFind, Qt::Key_Return);
    QVERIFY(window()->close());

    QVERIFY(bookBackups(running->book, folder()).isEmpty());
    if (bookReadOnly) // the note went to the recovery file, as ever
        QVERIFY(messages().shown.back().text.contains("saved to the text file"));
    else
        QVERIFY(messages().shown.empty());
}

// Each run leaves its own note in its own copy: the ten kept are those of the last ten runs.
void tst_bookbackup::twelveRunsLeaveTheNewestTen()
{
    putFiles(folder(), ForeignFiles);
    for (int run = 1; run <= 12; ++run) {
        if (run > 1)
            running->restart();
        typeNote(QStringLiteral("Run %1").arg(run));
        QVERIFY(window()->close());
    }

    const QStringList copies = bookBackups(running->book, folder());
    QCOMPARE(copies.size(), KeptBookBackups);
    QStringList notes;
    for (const QString &copy : copies)
        notes << noteInBook(folder() + u'/' + copy, 1);
    QCOMPARE(notes, QStringList({"Run 3", "Run 4", "Run 5", "Run 6", "Run 7", "Run 8", "Run 9", "Run 10", "Run 11",
                                 "Run 12"}));
    checkForeignFilesUntouched(folder());
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), ForeignFiles.size() + KeptBookBackups);
    QVERIFY(messages().shown.empty());
}

void tst_bookbackup::bookOpenedFromElsewhereIsKeptUnderItsOwnName()
{
    const QString study = test::buildFixtureBook(running->home.path() + QStringLiteral("/studies/study.mdb"));
    running->restart(study);
    typeNote("In the study book");
    QVERIFY(window()->close());

    const QStringList copies = bookBackups(study, folder());
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.front().startsWith("study-backup-"), qPrintable(copies.front()));
    QCOMPARE(noteInBook(folder() + u'/' + copies.front(), 1), QStringLiteral("In the study book"));
    QVERIFY(bookBackups(running->book, folder()).isEmpty());
}

void tst_bookbackup::keepsTheNewestTenByTheTimeInTheirNames_data()
{
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("removed");

    QStringList oneSecond{"kzrn-backup-20240101-120000.mdb"};
    for (int n = 2; n <= 10; ++n)
        oneSecond << QStringLiteral("kzrn-backup-20240101-120000-%1.mdb").arg(n);
    QTest::newRow("ten in one second") << oneSecond << "20240102-080000" << "kzrn-backup-20240101-120000.mdb";

    QStringList days;
    for (int day = 10; day <= 19; ++day)
        days << QStringLiteral("kzrn-backup-202403%1-090000.mdb").arg(day);
    QTest::newRow("ten days") << days << "20240320-090000" << "kzrn-backup-20240310-090000.mdb";
    // A clock set back: the copy just made is kept all the same.
    QTest::newRow("clock set back") << days << "20230101-000000" << "kzrn-backup-20240310-090000.mdb";
    QTest::newRow("fewer than ten") << days.mid(1) << "20240320-090000" << QString();
}

void tst_bookbackup::keepsTheNewestTenByTheTimeInTheirNames()
{
    QFETCH(QStringList, earlier);
    QFETCH(QString, when);
    QFETCH(QString, removed);
    putFiles(folder(), ForeignFiles + earlier);

    const BookBackup made = backUpBook(running->book, folder(), at(when.toLatin1().constData()));
    QCOMPARE(made.problem, std::nullopt);
    QCOMPARE(QFileInfo(made.path).fileName(), QStringLiteral("kzrn-backup-%1.mdb").arg(when));

    QStringList kept = earlier;
    kept.removeOne(removed);
    kept << QFileInfo(made.path).fileName();
    QStringList found = bookBackups(running->book, folder());
    found.sort();
    kept.sort();
    QCOMPARE(found, kept);
    checkForeignFilesUntouched(folder());
}

void tst_bookbackup::copiesInOneSecondKeepEachOther()
{
    const QDateTime when = at("20240501-101010");
    typeNote("First");
    window()->datMain.moveNext();
    const BookBackup first = backUpBook(running->book, folder(), when);
    window()->datMain.moveFirst();
    typeNote("Second");
    window()->datMain.moveNext();
    const BookBackup second = backUpBook(running->book, folder(), when);

    QCOMPARE(QFileInfo(first.path).fileName(), QStringLiteral("kzrn-backup-20240501-101010.mdb"));
    QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("kzrn-backup-20240501-101010-2.mdb"));
    QCOMPARE(noteInBook(first.path, 1), QStringLiteral("First"));
    QCOMPARE(noteInBook(second.path, 1), QStringLiteral("Second"));
    QCOMPARE(bookBackups(running->book, folder()),
             QStringList({"kzrn-backup-20240501-101010.mdb", "kzrn-backup-20240501-101010-2.mdb"}));

    // With the first of that second removed, as keeping ten removes it, the next copy still
    // numbers on after the last, and so still sorts as the newest.
    QVERIFY(QFile::remove(first.path));
    const BookBackup third = backUpBook(running->book, folder(), when);
    QCOMPARE(QFileInfo(third.path).fileName(), QStringLiteral("kzrn-backup-20240501-101010-3.mdb"));
    QCOMPARE(bookBackups(running->book, folder()).back(), QStringLiteral("kzrn-backup-20240501-101010-3.mdb"));
}

QUILL_TEST_MAIN(tst_bookbackup)

#include "tst_bookbackup.moc"
