#include "TestSupport.h"
#include "app/Settings.h"
#include "notes/NotesRecovery.h"
#include "store/BookBackup.h"
#include "store/RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <csignal>
#include <sys/resource.h>
#include <latch>
#include <map>
#include <sqlite3.h>
#include <thread>
#include <vector>

using namespace quill;

namespace {

// SQLite's own file system, except that every write fails while this is set, with "disk full"
// unless told another failure.
bool diskFull = false;
int writeFailure = SQLITE_FULL;
sqlite3_vfs *realFileSystem = nullptr;
// SQLite's own file methods, one table a kind of file, each with its write replaced.
std::map<const sqlite3_io_methods *, sqlite3_io_methods> fullDiskMethods;
int (*realWrite)(sqlite3_file *, const void *, int, sqlite3_int64) = nullptr;

int failingWrite(sqlite3_file *file, const void *data, int amount, sqlite3_int64 offset)
{
    return diskFull ? writeFailure : realWrite(file, data, amount, offset);
}

int openWithFullDisk(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    const int opened = realFileSystem->xOpen(realFileSystem, name, file, flags, outFlags);
    if (opened == SQLITE_OK && file->pMethods) {
        if (realWrite && file->pMethods->xWrite != realWrite)
            qFatal("a kind of file with its own way of writing");
        realWrite = file->pMethods->xWrite;
        auto [methods, added] = fullDiskMethods.try_emplace(file->pMethods, *file->pMethods);
        if (added)
            methods->second.xWrite = failingWrite;
        file->pMethods = &methods->second;
    }
    return opened;
}

void useFileSystemThatCanBeFull()
{
    static sqlite3_vfs fileSystem;
    realFileSystem = sqlite3_vfs_find(nullptr);
    fileSystem = *realFileSystem;
    fileSystem.zName = "full-disk";
    fileSystem.xOpen = openWithFullDisk;
    sqlite3_vfs_register(&fileSystem, 1);
}

} // namespace

class tst_notefaults : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init() { running = std::make_unique<test::RunningProgram>(); }
    void cleanup()
    {
        diskFull = false;
        writeFailure = SQLITE_FULL;
        running.reset();
    }
    void faultKeepsTheNoteAndSaysWhy_data();
    void faultKeepsTheNoteAndSaysWhy();
    void fileSizeLimitIsAFaultLikeAnyOther();
    void readOnlyBookIsSaidFromOpeningAndLosesNoKey();
    void settingsFolderReadOnlyAtShutDownIsSaidOnce();
    void recoveryFilesNameTheBookAndNeverReplaceOneAnother();
    void racingRecoverySavesNeverShareAFile();
    void backupThatCannotBeMadeIsSaidOnce_data();
    void backupThatCannotBeMadeIsSaidOnce();
};

void tst_notefaults::faultKeepsTheNoteAndSaysWhy_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("passes");
    QTest::newRow("full disk") << "the disk is full" << true;
    QTest::newRow("disk fault") << "the book file could not be written (disk I/O error)" << true;
    QTest::newRow("read-only folder") << "the folder of the book file is read-only" << true;
    QTest::newRow("read-only book") << "the book file is read-only" << true;
    QTest::newRow("book removed") << "the book file has been removed or moved" << false;
    QTest::newRow("book replaced") << "the book file has been replaced by another file" << false;
}

// The fault comes while the program runs. The move goes on, the window says why above the note
// pane, with no message box to take the keys, and the note stays on show; once the fault has
// passed, the next note written closes the notice, and where it cannot pass, the note goes to
// the recovery file at closing.
void tst_notefaults::faultKeepsTheNoteAndSaysWhy()
{
    QFETCH(QString, reason);
    QFETCH(bool, passes);
    const QString book = running->book;
    const QString tag = QTest::currentDataTag();
    std::unique_ptr<test::ReadOnlyFile> readOnly;
    if (tag == "full disk" || tag == "disk fault") {
        diskFull = true;
        writeFailure = tag == "full disk" ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    } else if (tag.startsWith("read-only")) {
        readOnly = std::make_unique<test::ReadOnlyFile>(tag == "read-only book" ? book : QFileInfo(book).absolutePath());
        if (!readOnly->ok())
            QUILL_SKIP_MISSING("this file system cannot make a file or folder read-only");
    } else {
        QVERIFY(QFile::remove(book));
        if (tag == "book replaced")
            test::buildFixtureBook(book);
    }

    QLabel *notice = window()->lblNotesNotice;
    QVERIFY(notice->isHidden());
    QTest::keyClicks(window()->txtNote, "Kept");
    window()->datMain.moveNext();
    QCOMPARE(currentID(), 2);
    window()->datMain.moveNext();
    QVERIFY(messages().shown.empty());
    QVERIFY(!notice->isHidden());
    QVERIFY2(notice->text().contains("because " + reason + "."), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(QDir::toNativeSeparators(notesRecoveryFolder())));
    // It stands between the page and the bar above the note pane.
    QCOMPARE(notice->y(), window()->txtMain->y() + window()->txtMain->height());
    QVERIFY(notice->y() + notice->height() <= window()->cmdBar->y());
    window()->datMain.moveFirst();
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("Kept"));

    diskFull = false;
    readOnly.reset();
    QTest::keyClick(window()->txtNote, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window()->txtNote, " again");
    window()->datMain.moveNext();
    QCOMPARE(notice->isHidden(), passes);
    QVERIFY(window()->close());
    if (passes) {
        QVERIFY(messages().shown.empty());
        QCOMPARE(test::noteInFile(book, 1), QStringLiteral("Kept again"));
    } else {
        QCOMPARE(messages().shown.size(), size_t(1));
        QVERIFY(messages().shown.back().text.contains("saved to the text file"));
    }
}

// A limit on the size of files, as `ulimit -f` sets one, makes a note write fail as any fault
// does: the program goes on, says why, and keeps the note.
void tst_notefaults::fileSizeLimitIsAFaultLikeAnyOther()
{
    std::signal(SIGXFSZ, SIG_DFL); // as a new process has it
    running->restart();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    QTest::keyClicks(window()->txtNote, "Over the limit");
    window()->datMain.moveNext();
    setrlimit(RLIMIT_FSIZE, &saved);
    QCOMPARE(currentID(), 2);
    QVERIFY2(window()->lblNotesNotice->text().contains(
                 "because the book file could not be written (disk I/O error)."),
             qPrintable(window()->lblNotesNotice->text()));
    QCOMPARE(window()->datMain.unsavedNotes().size(), size_t(1));
    QCOMPARE(window()->datMain.unsavedNotes().front().note, QStringLiteral("Over the limit"));
    QTest::keyClicks(window()->txtNote, "Below it");
    window()->datMain.moveNext();
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("Over the limit"));
    QVERIFY(window()->lblNotesNotice->isHidden());
}

// A book that opens read-only is said from the start, in the window; the reader types on
// without a box in the way, and every key is in the pane.
void tst_notefaults::readOnlyBookIsSaidFromOpeningAndLosesNoKey()
{
    test::ReadOnlyFile readOnly(running->book);
    if (!readOnly.ok())
        QUILL_SKIP_MISSING("this file system cannot make a file read-only");
    running->restart();
    QLabel *notice = window()->lblNotesNotice;
    QVERIFY(!notice->isHidden());
    QVERIFY2(notice->text().startsWith("Your notes cannot be saved in the book file now, because the book file is "
                                       "read-only."),
             qPrintable(notice->text()));

    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QVERIFY(notice->isVisible());
    window()->txtNote->setFocus();
    window()->txtNote->selectAll();
    const QString sentence = QStringLiteral("Hosea first note kept in memory 4711");
    for (const QChar typed : sentence)
        QTest::keyClick(QApplication::focusWidget(), typed.toLatin1());
    QCOMPARE(window()->txtNote->toPlainText(), sentence);
    QVERIFY(messages().shown.empty());
    window()->datMain.moveNext();
    window()->datMain.movePrevious();
    QCOMPARE(window()->txtNote->toPlainText(), sentence);
    QVERIFY(!notice->isHidden());

    // At the end the note goes to the recovery file, and the reader is told where, as before.
    QVERIFY(window()->close());
    QCOMPARE(messages().shown.size(), size_t(1));
    QVERIFY(messages().shown.back().text.contains("saved to the text file"));
}

void tst_notefaults::settingsFolderReadOnlyAtShutDownIsSaidOnce()
{
    const QString folder = QFileInfo(settingsFilePath()).absolutePath();
    QDir().mkpath(folder);
    test::ReadOnlyFile readOnly(folder);
    if (!readOnly.ok())
        QUILL_SKIP_MISSING("this file system cannot make a folder read-only");
    QVERIFY(window()->close());
    QCOMPARE(messages().texts(), QStringList{QStringLiteral(
        "Your settings and bookmarks could not be saved, because the folder %1 cannot be written. Those made "
        "since Quillmere started are lost; it will start with the ones saved before.").arg(folder)});
}

// Two saves in the same second, as two programs closing together make them, beside a file and a
// link to nowhere that already have the first names: each save has a file of its own, UTF-8
// after a byte order mark, every note under a heading that gives its length.
void tst_notefaults::recoveryFilesNameTheBookAndNeverReplaceOneAnother()
{
    const QString folder = running->home.path() + QStringLiteral("/recovered");
    QVERIFY(QDir().mkpath(folder));
    const QString book = QStringLiteral("/home/reader/kzrn/kzrn.mdb");
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const QString stem = folder + QStringLiteral("/kzrn-unsaved-notes-20240305-140709");
    QFile there(stem + QStringLiteral(".txt"));
    QVERIFY(there.open(QIODevice::WriteOnly));
    there.write("another program's file");
    there.close();
    QVERIFY(QFile::link(folder + QStringLiteral("/elsewhere.txt"), stem + QStringLiteral("-2.txt")));

    const RecoveryFile first = saveUnsavedNotes(
        book, {{1, QStringLiteral("HOSEA"), 3, QStringLiteral("Ἐν ἀρχῇ\r\nSection ID 9, page 4, 1 character:")}}, folder,
        when);
    const RecoveryFile second = saveUnsavedNotes(book, {{2, std::nullopt, 3, QStringLiteral("Привет")}}, folder, when);
    QVERIFY2(!first.problem && !second.problem, qPrintable(first.problem.value_or(second.problem.value_or(QString()))));
    QCOMPARE(first.path, stem + QStringLiteral("-3.txt"));
    QCOMPARE(second.path, stem + QStringLiteral("-4.txt"));
    const auto content = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    };
    QCOMPARE(content(there.fileName()), QByteArray("another program's file"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/elsewhere.txt")));
    const QByteArray heading =
        "\xEF\xBB\xBFNotes that Quillmere could not save in the book file /home/reader/kzrn/kzrn.mdb, kept on "
        "2024-03-05 14:07.\r\n";
    QCOMPARE(content(first.path), heading + QStringLiteral("\r\nSection ID 1, HOSEA, page 3, 43 characters:\r\nἘν "
                                                           "ἀρχῇ\r\nSection ID 9, page 4, 1 character:\r\n")
                                                .toUtf8());
    QCOMPARE(content(second.path),
             heading + QStringLiteral("\r\nSection ID 2, page 3, 6 characters:\r\nПривет\r\n").toUtf8());
}

// Programs closing at the same moment, over and over: every one of them gets a file of its
// own, holding its own note, whatever the other does between choosing a name and writing.
void tst_notefaults::racingRecoverySavesNeverShareAFile()
{
    const QString folder = running->home.path() + QStringLiteral("/racing");
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    constexpr int Rounds = 40;
    std::vector<RecoveryFile> saved(2 * Rounds);
    for (int round = 0; round < Rounds; ++round) {
        std::latch start(2);
        std::vector<std::thread> closing;
        for (int program = 0; program < 2; ++program) {
            const int index = 2 * round + program;
            closing.emplace_back([&, index] {
                start.arrive_and_wait();
                saved[size_t(index)] = saveUnsavedNotes(
                    QStringLiteral("kzrn.mdb"), {{index, std::nullopt, 1, QStringLiteral("note %1").arg(index)}},
                    folder, when);
            });
        }
        for (std::thread &program : closing)
            program.join();
    }
    QStringList paths;
    for (int index = 0; index < 2 * Rounds; ++index) {
        const RecoveryFile &file = saved[size_t(index)];
        QVERIFY2(!file.problem, qPrintable(file.problem.value_or(QString())));
        paths << file.path;
        QFile written(file.path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY2(written.readAll().endsWith(QStringLiteral(":\r\nnote %1\r\n").arg(index).toUtf8()),
                 qPrintable(file.path));
    }
    paths.removeDuplicates();
    QCOMPARE(paths.size(), 2 * Rounds);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2 * Rounds);
}

void tst_notefaults::backupThatCannotBeMadeIsSaidOnce_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("backup folder read-only") << "the folder BACKUPS cannot be written";
    QTest::newRow("full disk") << "the disk is full";
}

// The copy is made after the notes are in the book: its failure leaves the book as it was,
// and the closing goes on to the settings.
void tst_notefaults::backupThatCannotBeMadeIsSaidOnce()
{
    QFETCH(QString, reason);
    const QString book = running->book;
    const QString folder = bookBackupFolder();
    QDir().mkpath(folder);
    QTest::keyClicks(window()->txtNote, "Kept");
    window()->datMain.moveNext();
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("Kept"));
    QFile bookFile(book);
    QVERIFY(bookFile.open(QIODevice::ReadOnly));
    const QByteArray before = bookFile.readAll();
    bookFile.close();
    QFile::remove(settingsFilePath());

    std::optional<test::ReadOnlyFile> readOnly;
    if (QByteArray(QTest::currentDataTag()) == "full disk") {
        diskFull = true;
    } else {
        readOnly.emplace(folder);
        if (!readOnly->ok())
            QUILL_SKIP_MISSING("this file system cannot make a folder read-only");
    }
    QVERIFY(window()->close());
    diskFull = false;

    QCOMPARE(messages().texts(),
             QStringList{QStringLiteral("Quillmere could not make its backup copy of the book file, because %1.\r\n\r\n"
                                        "The book file %2 and the notes in it are as they were. A backup copy is "
                                        "made in %3 each time Quillmere closes after a note was written.")
                             .arg(QString(reason).replace("BACKUPS", folder), book, folder)});
    QVERIFY(!window()->isVisible());
    QVERIFY(QFileInfo::exists(settingsFilePath()));
    QVERIFY(bookFile.open(QIODevice::ReadOnly));
    QCOMPARE(bookFile.readAll(), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

int main(int argc, char *argv[])
{
    useFileSystemThatCanBeFull();
    test::useTheFontsOfSetUp();
    Application application(argc, argv);
    if (!test::facesOfSetUpInstalled())
        return 1;
    tst_notefaults test;
    return test::exitCode(QTest::qExec(&test, argc, argv));
}

#include "tst_notefaults.moc"
