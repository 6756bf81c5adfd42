#include "TestSupport.h"
#include "store/BookBackup.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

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

// Files in a backup folder that the program did not make, each holding its own name; among
// them, copies named as they were before copies kept the book's path, which the program cannot
// tell from another book's.
const QStringList ForeignFiles = {
    "notes.txt", "kzrn.mdb", "kzrn-backup-old.mdb", "kzrn-backup-20000101-000000.mdb.txt",
    "kzrn-backup-20000101-000000-1.mdb", "kzrn-backup-2000101-000000.mdb", "Kzrn-backup-20000101-000000.mdb",
    "study-backup-20000101-000000.mdb", "kzrn-backup-20000101-000000.mdb", "kzrn-backup-20000101-000000-2.mdb",
    ".kzrn-backup-abcde.part", "kzrn-backup-abcdef.part", ".kzrn-backup-abcdef.part.txt"};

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

QDateTime at(const QString &stamp)
{
    return QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss"));
}

// The names of the program's numbered copies: the book's name, a key of its folder, the number
// and the time.
const QString CopyName = QStringLiteral("^%1-backup-[0-9a-f]{8}-%2-%3\\.mdb$");

bool namedAsCopy(const QString &name, const QString &book, const QString &number,
                 const QString &stamp = "\\d{8}-\\d{6}")
{
    return QRegularExpression(CopyName.arg(book, number, stamp)).match(name).hasMatch();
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

    void twoBooksOfOneNameKeepTheirOwnCopies();
    void newestCopiesAreKeptWhateverTheClockSays();
    void copiesNumberOnFromTheLast();
    void onlyCopiesThatKeepTheBooksPathArePruned();
    void abandonedPartialCopiesAreRemoved();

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
    QVERIFY2(namedAsCopy(copies.front(), "kzrn", "0001"), qPrintable(copies.front()));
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
            QUILL_SKIP_MISSING("this file system cannot make a file read-only");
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
    QVERIFY2(namedAsCopy(copies.front(), "study", "0001"), qPrintable(copies.front()));
    QCOMPARE(noteInBook(folder() + u'/' + copies.front(), 1), QStringLiteral("In the study book"));
    QVERIFY(bookBackups(running->book, folder()).isEmpty());
}

// Two books of one name in two folders: neither's copies take the other's names, and neither's
// pruning touches the other's.
void tst_bookbackup::twoBooksOfOneNameKeepTheirOwnCopies()
{
    const QString study = test::buildFixtureBook(running->home.path() + QStringLiteral("/study/kzrn.mdb"));
    for (int copy = 0; copy < KeptBookBackups; ++copy)
        QCOMPARE(backUpBook(running->book, folder()).problem, std::nullopt);
    const QStringList first = bookBackups(running->book, folder());
    QCOMPARE(first.size(), KeptBookBackups);
    for (int copy = 0; copy < 3; ++copy)
        QCOMPARE(backUpBook(study, folder()).problem, std::nullopt);

    QCOMPARE(bookBackups(running->book, folder()), first);
    const QStringList second = bookBackups(study, folder());
    QCOMPARE(second.size(), 3);
    for (const QString &name : second)
        QVERIFY2(namedAsCopy(name, "kzrn", "000[1-3]") && !first.contains(name), qPrintable(name));
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), KeptBookBackups + 3);
}

// Ten closes, then three with the clock a year back: the three newest are kept, the three
// oldest go.
void tst_bookbackup::newestCopiesAreKeptWhateverTheClockSays()
{
    QStringList made;
    const auto close = [&](const QString &stamp) {
        made << QFileInfo(backUpBook(running->book, folder(), at(stamp)).path).fileName();
    };
    for (int day = 10; day <= 19; ++day)
        close(QStringLiteral("202403%1-090000").arg(day));
    for (int day = 10; day <= 12; ++day)
        close(QStringLiteral("202303%1-090000").arg(day));

    QCOMPARE(bookBackups(running->book, folder()), made.mid(3));
    QVERIFY2(namedAsCopy(made.back(), "kzrn", "0013", "20230312-090000"), qPrintable(made.back()));
}

void tst_bookbackup::copiesNumberOnFromTheLast()
{
    const QDateTime when = at("20240501-101010");
    typeNote("First");
    window()->datMain.moveNext();
    const BookBackup first = backUpBook(running->book, folder(), when);
    window()->datMain.moveFirst();
    typeNote("Second");
    window()->datMain.moveNext();
    const BookBackup second = backUpBook(running->book, folder(), when);

    const auto named = [](const BookBackup &copy, const char *number) {
        return namedAsCopy(QFileInfo(copy.path).fileName(), "kzrn", number, "20240501-101010");
    };
    QVERIFY2(named(first, "0001"), qPrintable(first.path));
    QVERIFY2(named(second, "0002"), qPrintable(second.path));
    QCOMPARE(noteInBook(first.path, 1), QStringLiteral("First"));
    QCOMPARE(noteInBook(second.path, 1), QStringLiteral("Second"));

    // With the first removed, as keeping ten removes it, the next copy still numbers on after
    // the last, and so is still the newest.
    QVERIFY(QFile::remove(first.path));
    const BookBackup third = backUpBook(running->book, folder(), when);
    QVERIFY2(named(third, "0003"), qPrintable(third.path));
    QCOMPARE(bookBackups(running->book, folder()),
             QStringList({QFileInfo(second.path).fileName(), QFileInfo(third.path).fileName()}));
}

// A copy counts as the book's own by the path it keeps, whatever its name: one named as copies
// were before, but keeping this book's path, goes first; one of the book's names that keeps
// another path, or none that can be read, stays.
void tst_bookbackup::onlyCopiesThatKeepTheBooksPathArePruned()
{
    const QString study = test::buildFixtureBook(running->home.path() + QStringLiteral("/study/kzrn.mdb"));
    const QString ownOldName = folder() + QStringLiteral("/kzrn-backup-20240101-120000-3.mdb");
    QVERIFY(QFile::rename(backUpBook(running->book, folder()).path, ownOldName));
    const QString ownNumbered = backUpBook(running->book, folder()).path;
    const QString key = QFileInfo(ownNumbered).fileName().section(u'-', 2, 2);
    // The other book's copy under this book's key, as two folders whose keys met would name it.
    const QString otherBooks = folder() + QStringLiteral("/kzrn-backup-%1-0900-20240101-120000.mdb").arg(key);
    QVERIFY(QFile::rename(backUpBook(study, folder()).path, otherBooks));
    const QString unreadable = QStringLiteral("kzrn-backup-%1-0901-20240101-120000.mdb").arg(key);
    const QString plainOldCopy = folder() + QStringLiteral("/kzrn-backup-20231231-235959.mdb");
    QVERIFY(QFile::copy(running->book, plainOldCopy));
    putFiles(folder(), ForeignFiles + QStringList{unreadable});

    for (int copy = 0; copy < KeptBookBackups; ++copy)
        QCOMPARE(backUpBook(running->book, folder()).problem, std::nullopt);

    const QStringList kept = bookBackups(running->book, folder());
    QCOMPARE(kept.size(), KeptBookBackups);
    for (const QString &name : kept) // numbered on after the last of the book's names
        QVERIFY2(namedAsCopy(name, "kzrn", "09(0[2-9]|1[01])"), qPrintable(name));
    QVERIFY(!QFile::exists(ownOldName));
    QVERIFY(!QFile::exists(ownNumbered));
    QVERIFY(QFile::exists(otherBooks));
    QVERIFY(QFile::exists(plainOldCopy));
    QCOMPARE(contentsOf(folder() + u'/' + unreadable), unreadable.toUtf8());
    checkForeignFilesUntouched(folder());
}

// A partial copy left by a program stopped while it made a copy (its lock went with it) is
// removed at the next backup, whatever book it was of; one that a program is still writing,
// and so holds locked, stays.
void tst_bookbackup::abandonedPartialCopiesAreRemoved()
{
    putFiles(folder(), ForeignFiles + QStringList{".kzrn-backup-Ab12Cd.part", ".study-backup-xY9z0Q.part",
                                                  ".kzrn-backup-InUse0.part"});
    const QByteArray inUse = QFile::encodeName(folder() + QStringLiteral("/.kzrn-backup-InUse0.part"));
    const int writer = ::open(inUse.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writer >= 0);
    QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);

    const BookBackup made = backUpBook(running->book, folder());
    QCOMPARE(made.problem, std::nullopt);
    QVERIFY(!QFile::exists(folder() + QStringLiteral("/.kzrn-backup-Ab12Cd.part")));
    QVERIFY(!QFile::exists(folder() + QStringLiteral("/.study-backup-xY9z0Q.part")));
    QCOMPARE(contentsOf(QString::fromLocal8Bit(inUse)), QByteArray(".kzrn-backup-InUse0.part"));
    checkForeignFilesUntouched(folder());
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), ForeignFiles.size() + 2);
    ::close(writer);
}

QUILL_TEST_MAIN(tst_bookbackup)

#include "tst_bookbackup.moc"
