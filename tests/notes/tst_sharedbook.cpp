// What runs beside the reader: a second start on the same book, another program writing to the
// book file, and notes written while a large book is still being read. Every note must stay on
// its own section, and none may be written over unseen.
#include "TestSupport.h"
#include "app/frmMain.h"
#include "platform/RecordNavigator.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <chrono>
#include <thread>

using namespace quill;

namespace {

// Another program with the book file open: a connection of its own.
class OtherProgram {
public:
    explicit OtherProgram(const QString &book)
    {
        sqlite3_open(book.toUtf8().constData(), &db);
        sqlite3_busy_timeout(db, 5000);
    }
    ~OtherProgram() { sqlite3_close(db); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;
    void run(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s", error);
    }
    void writeNote(int id, const QString &note)
    {
        run(QStringLiteral("UPDATE tblMain SET note = '%1' WHERE ID = %2").arg(note).arg(id));
    }

private:
    sqlite3 *db = nullptr;
};

// The built program, started as the reader starts it, with the test's home.
QProcess *startProgram(const QStringList &arguments, QObject *parent)
{
    auto *program = new QProcess(parent);
    program->setProcessChannelMode(QProcess::SeparateChannels);
    program->start(QStringLiteral(QUILL_PROGRAM), arguments);
    return program;
}

QString lockFileOf(const QString &runtimeFolder)
{
    const QStringList locks = QDir(runtimeFolder).entryList({QStringLiteral("quillmere-*.lock")}, QDir::Files);
    return locks.size() == 1 ? runtimeFolder + u'/' + locks.front() : QString();
}

} // namespace

class tst_sharedbook : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartOnTheSameBookShowsTheWindowThatHasIt();
    void lockOfAProgramThatDiedIsTakenOver();
    void placeholderNeverGoesOverANoteTheReaderHasNotSeen();
    void anotherProgramsNoteIsKeptBesideTheBook();
    void notesWrittenWhileTheRestIsReadStayAndNothingCloses();
    void anotherProgramWritingWhileTheRestIsReadLosesNothing();
    void bookKeptLockedIsReadWholeOnceLetGo();
    void keptNoteOutlastsTheTakeOverOfTheRest();
    void noteStaysOnItsSectionWhenOneIsInsertedBefore();
    void sectionThatStandsTwiceHoldsBackNoOtherNote();

private:
    void start(const QString &bookFile = {});
    QString homeBook() const { return home->path() + QStringLiteral("/kzrn/kzrn.mdb"); }
    void clickNavigator(const char *name);
    void typeNote(const QString &text) { QTest::keyClicks(window->txtNote, text); }
    int currentID() const { return window->datMain.value(u"ID").toInt(); }

    std::unique_ptr<test::TemporaryHome> home;
    std::unique_ptr<test::MessageRecorder> messages;
    std::unique_ptr<frmMain> window;
};

void tst_sharedbook::init()
{
    home = std::make_unique<test::TemporaryHome>();
    messages = std::make_unique<test::MessageRecorder>();
}

void tst_sharedbook::cleanup()
{
    window.reset();
    messages.reset();
    home.reset();
}

void tst_sharedbook::start(const QString &bookFile)
{
    window = startQuillmere(bookFile).window;
    QVERIFY(window);
}

void tst_sharedbook::clickNavigator(const char *name)
{
    QTest::mouseClick(window->datMainNavigator->findChild<QToolButton *>(name), Qt::LeftButton);
}

// A double click on the launcher starts the program twice: the second start hands over to the
// window that has the book, which comes to the front, and ends. Another book may be opened
// beside it.
void tst_sharedbook::secondStartOnTheSameBookShowsTheWindowThatHasIt()
{
    const QString book = test::buildFixtureBook(homeBook());
    start();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    QProcess *second = startProgram({}, this);
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(second->readAllStandardOutput()),
             QStringLiteral("Quillmere has %1 open already; its window is brought to the front.\n").arg(book));
    QTRY_VERIFY(window->isActiveWindow());

    // The same book named on the command line, by another path to it.
    QVERIFY(QFile::link(book, home->path() + QStringLiteral("/link.mdb")));
    QProcess *named = startProgram({home->path() + QStringLiteral("/link.mdb")}, this);
    QTRY_COMPARE_WITH_TIMEOUT(named->state(), QProcess::NotRunning, 20000);
    QCOMPARE(named->exitCode(), 0);

    // Another book is another program's.
    const QString otherBook = test::buildFixtureBook(home->path() + QStringLiteral("/study/other.mdb"));
    QProcess *beside = startProgram({otherBook}, this);
    const QString runtime = home->path() + QStringLiteral("/runtime");
    QTRY_COMPARE_WITH_TIMEOUT(QDir(runtime).entryList({QStringLiteral("quillmere-*.lock")}).size(), 2, 20000);
    QCOMPARE(beside->state(), QProcess::Running);
    beside->kill();
    beside->waitForFinished();
    QVERIFY(messages->shown.empty());
}

void tst_sharedbook::lockOfAProgramThatDiedIsTakenOver()
{
    test::buildFixtureBook(homeBook());
    QProcess *first = startProgram({}, this);
    const QString runtime = home->path() + QStringLiteral("/runtime");
    QTRY_VERIFY_WITH_TIMEOUT(!lockFileOf(runtime).isEmpty(), 20000);
    first->kill();
    QVERIFY(first->waitForFinished());
    QVERIFY(QFileInfo::exists(lockFileOf(runtime)));

    start();
    QCOMPARE(currentID(), 1);
    QVERIFY(messages->shown.empty());
}

// The second program's pane, empty when it showed section 1, takes a space when the reader Tabs
// through it; the note another program wrote there meanwhile stays, and is shown.
void tst_sharedbook::placeholderNeverGoesOverANoteTheReaderHasNotSeen()
{
    const QString book = test::buildFixtureBook(homeBook());
    start();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    OtherProgram(book).writeNote(1, QStringLiteral("Written by the first window"));

    window->txtNote->setFocus();
    QTest::keyClick(window->txtNote, Qt::Key_Tab); // on to the find box: the pane takes its space
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral(" "));
    clickNavigator("next");
    QCOMPARE(currentID(), 2);
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("Written by the first window"));
    clickNavigator("previous");
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral("Written by the first window"));
    QVERIFY(messages->shown.empty());
}

// A note the reader typed goes over another program's only once that one is kept in a file
// beside the book, which the reader is told of.
void tst_sharedbook::anotherProgramsNoteIsKeptBesideTheBook()
{
    const QString book = test::buildFixtureBook(homeBook());
    start();
    clickNavigator("next");
    typeNote(QStringLiteral("Mine"));
    OtherProgram(book).writeNote(2, QStringLiteral("Theirs, written meanwhile"));
    clickNavigator("next");
    QCOMPARE(test::noteInFile(book, 2), QStringLiteral("Mine"));
    QTRY_COMPARE(messages->shown.size(), size_t(1));
    const QStringList kept = QDir(QFileInfo(book).absolutePath()).entryList({QStringLiteral("kzrn-note-*")});
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QFileInfo(book).absolutePath() + u'/' + kept.front();
    QCOMPARE(messages->shown.front().text,
             QStringLiteral("Another program had changed the note of section ID 2 (page 3) in the book file after "
                            "Quillmere showed it to you. Your note is now in the book; the other note is kept in "
                            "the file %1.")
                 .arg(keptPath));
    QFile keptFile(keptPath);
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(keptFile.readAll())
                .contains(QStringLiteral("\r\nSection ID 2, page 3, 25 characters:\r\nTheirs, written meanwhile\r\n")));
    QVERIFY(window->lblNotesNotice->isHidden());
}

// The program's own note writes are no change of the book that its rest must be read again for.
void tst_sharedbook::notesWrittenWhileTheRestIsReadStayAndNothingCloses()
{
    const QString book = test::buildLargeBook(homeBook(), 32000);
    start();
    QVERIFY(!window->datMain.wholeBookRead());
    // Three sections on and one back, a note on each, as the navigator moves, with the events
    // (the first paint among them, which starts the reading of the rest) handled after each,
    // until the rest is in and a little more.
    QMap<int, QString> typed;
    int step = 0;
    for (int after = 0; step < 4000 && after < 16; ++step) {
        const int id = currentID();
        typed[id] = typed.value(id) + QString::number(step % 10);
        QTest::keyClick(window->txtNote, Qt::Key_End, Qt::ControlModifier);
        typeNote(QString::number(step % 10));
        if (step % 4 < 3)
            window->datMain.moveNext();
        else
            window->datMain.movePrevious();
        QCoreApplication::processEvents();
        after += window->datMain.wholeBookRead() && step % 4 == 3 ? 1 : 0;
    }
    QVERIFY(window->datMain.wholeBookRead());
    QCoreApplication::processEvents();
    QVERIFY2(messages->shown.empty(), qPrintable(messages->texts().join('\n')));
    QVERIFY(window->isVisible());
    QCOMPARE(currentID(), 1 + step / 2); // the page never went back to the first section
    for (auto note = typed.cbegin(); note != typed.cend(); ++note)
        QCOMPARE(test::noteInFile(book, note.key()), note.value());
}

// Another program writes the note the reader is typing, again and again, while the rest of the
// book is read: nothing closes, and neither text is lost.
void tst_sharedbook::anotherProgramWritingWhileTheRestIsReadLosesNothing()
{
    const QString book = test::buildLargeBook(homeBook());
    start();
    typeNote(QStringLiteral("Mine"));
    {
        // Notes on the first three sections, one after another, as fast as a program may.
        std::atomic<bool> stop = false;
        std::atomic<int> written = 0;
        const std::unique_ptr<std::thread, void (*)(std::thread *)> other(
            new std::thread([&] {
                OtherProgram writer(book);
                for (int n = 1; !stop; ++n) {
                    writer.writeNote(1 + n % 3, QStringLiteral("Theirs %1").arg(n));
                    written = n;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }),
            [](std::thread *thread) {
                thread->join();
                delete thread;
            });
        const auto stopAtTheEnd = qScopeGuard([&stop] { stop = true; });
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(window->datMain.wholeBookRead(), 20000);
        QTRY_VERIFY(written > 20);
    }
    const QString theirs = test::noteInFile(book, 1);
    QVERIFY(theirs.startsWith(QStringLiteral("Theirs ")));

    clickNavigator("next");
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("Mine"));
    QTRY_COMPARE(messages->shown.size(), size_t(1));
    QVERIFY2(messages->shown.front().text.startsWith(
                 QStringLiteral("Another program had changed the note of section HOSEA (page 1)")),
             qPrintable(messages->shown.front().text));
    const QStringList kept = QDir(QFileInfo(book).absolutePath()).entryList({QStringLiteral("kzrn-note-of-section-1-*")});
    QCOMPARE(kept.size(), 1);
    QFile keptFile(QFileInfo(book).absolutePath() + u'/' + kept.front());
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(keptFile.readAll()).contains(u'\n' + theirs + QStringLiteral("\r\n")));
    QVERIFY(window->isVisible());
    // The other program's note on a section the reader did not write stays, and is shown.
    QCOMPARE(currentID(), 2);
    QCOMPARE(window->txtNote->toPlainText(), test::noteInFile(book, 2));
}

// Another program keeps the book locked while its rest should be read: the window says so, goes
// on with the sections it has, and reads the rest once the lock is let go.
void tst_sharedbook::bookKeptLockedIsReadWholeOnceLetGo()
{
    const QString book = test::buildLargeBook(homeBook());
    start();
    OtherProgram other(book);
    other.run(QStringLiteral("BEGIN EXCLUSIVE"));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->lblNotesNotice->isVisible(), 20000);
    QCOMPARE(window->lblNotesNotice->text(),
             QStringLiteral("Another program is writing to the book file %1, so Quillmere cannot read all of the "
                            "book yet. It goes on with the sections it has read, and reads the rest as soon as that "
                            "program lets it.")
                 .arg(book));
    QVERIFY(!window->datMain.wholeBookRead());
    clickNavigator("next");
    QCOMPARE(currentID(), 2);
    other.run(QStringLiteral("ROLLBACK"));
    QTRY_VERIFY_WITH_TIMEOUT(window->datMain.wholeBookRead(), 20000);
    QTRY_VERIFY(window->lblNotesNotice->isHidden());
    QCOMPARE(window->datMain.recordCount(), test::LargeBookSections);
    QVERIFY(messages->shown.empty());
}

// The book file is put aside for another while a note waits: the note stays waiting after the
// rest of the book is read from the new file, and is saved whole at the end.
void tst_sharedbook::keptNoteOutlastsTheTakeOverOfTheRest()
{
    const QString book = test::buildLargeBook(homeBook());
    const QString edition = home->path() + QStringLiteral("/edition.mdb");
    QVERIFY(QFile::copy(book, edition));
    start();
    typeNote(QStringLiteral("Kept across the reading"));
    // Replaced by rename, as a copy from a backup would be.
    QCOMPARE(std::rename(QFile::encodeName(edition).constData(), QFile::encodeName(book).constData()), 0);
    window->datMain.moveNext(); // as the navigator moves, before the first page is painted
    QVERIFY(window->lblNotesNotice->text().contains("because the book file has been replaced by another file"));
    QVERIFY(!window->datMain.wholeBookRead());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->datMain.wholeBookRead());
    QCoreApplication::processEvents();
    QCOMPARE(window->datMain.unsavedNotes().size(), size_t(1));
    QVERIFY(window->close());
    const QString folder = home->dataFolder() + QStringLiteral("/kzrn");
    const QStringList files = QDir(folder).entryList({QStringLiteral("kzrn-unsaved-notes-*.txt")});
    QCOMPARE(files.size(), 1);
    QFile saved(folder + u'/' + files.front());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(saved.readAll())
                .contains(QStringLiteral("\r\nSection ID 1, HOSEA, page 1, 23 characters:\r\nKept across the reading\r\n")));
}

// Another program puts a section before the first while the reader types on it: the note goes
// to the section it was typed for, and the page stays on it.
void tst_sharedbook::noteStaysOnItsSectionWhenOneIsInsertedBefore()
{
    const QString book = test::buildLargeBook(homeBook());
    start();
    typeNote(QStringLiteral("For section one"));
    OtherProgram(book).run(QStringLiteral("INSERT INTO tblMain (ID, page, body) VALUES (0, 1, 'A new first section')"));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->datMain.wholeBookRead());
    QTRY_COMPARE(window->datMain.recordCount(), test::LargeBookSections + 1);
    QCOMPARE(currentID(), 1);
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral("For section one"));
    clickNavigator("next");
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("For section one"));
    QCOMPARE(test::noteInFile(book, 0), QStringLiteral("<null>"));
    QVERIFY(messages->shown.empty());
}

// A damaged book whose section 2 stands twice: its note waits, and tells why, but the notes of
// the sections after it reach the file.
void tst_sharedbook::sectionThatStandsTwiceHoldsBackNoOtherNote()
{
    const QString book = test::buildFixtureBook(homeBook());
    OtherProgram(book).run(QStringLiteral("CREATE TABLE copied AS SELECT * FROM tblMain; DROP TABLE tblMain;"
                                          "ALTER TABLE copied RENAME TO tblMain;"
                                          "INSERT INTO tblMain SELECT * FROM tblMain WHERE ID = 2;"));
    start();
    clickNavigator("next");
    QCOMPARE(currentID(), 2);
    typeNote(QStringLiteral("On the twice"));
    clickNavigator("next");
    clickNavigator("next");
    QCOMPARE(currentID(), 3);
    for (int id = 3; id <= 12; ++id) {
        typeNote(QStringLiteral("Note %1").arg(id));
        clickNavigator("next");
    }
    for (int id = 3; id <= 12; ++id)
        QCOMPARE(test::noteInFile(book, id), QStringLiteral("Note %1").arg(id));
    QVERIFY(window->lblNotesNotice->text().contains(
        "because two sections of the book file have the ID of a note's section"));
    QCOMPARE(window->datMain.unsavedNotes().size(), size_t(1));
    QCOMPARE(window->datMain.unsavedNotes().front().ID, 2);
}

QUILL_TEST_MAIN(tst_sharedbook)

#include "tst_sharedbook.moc"
