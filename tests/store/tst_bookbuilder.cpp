/*
 * Tests building a book from a tab-separated file of sections and a file of twelve division
 * titles, both by calling buildBook and by running the kzrn-build tool as a child process. Each
 * test writes its sources and output into one temporary folder that the test object owns. That
 * folder is shared by every test function of the run. Results are read back in two ways:
 * RecordStore for the built table, and readNotes (through notesIn) for the notes a book holds.
 * Beyond refused sources, the tests cover how a rebuild treats the book it replaces: its notes,
 * its permissions and the temporary files a build leaves.
 */
#include "TestSupport.h"
#include "store/BookBuilder.h"
#include "store/OpenBook.h"
#include "store/RecordStore.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

class tst_bookbuilder : public QObject {
    Q_OBJECT

private slots:
    void buildsTheSampleFixture();
    void refusesBadSources_data();
    void refusesBadSources();
    void keepsAnExistingBookWhenTheSourceIsBad();
    void toolReplacesABookWithNotesOnlyWhenForced();
    void newEditionCarriesEveryNote();
    void newBookTakesThePermissionsOfWhatItReplaces();
    void staleTemporaryFilesAreRemoved();
    void toolTellsOfTheNotesTheNewBookHides();
    void toolMakesTheBooksFolder_data();
    void toolMakesTheBooksFolder();

private:
    // Writes content to name in the test folder, replacing any file there, and returns the path; a
    // file that cannot be opened ends the whole run, as no test can go on without its sources.
    QString write(const QString &name, const QByteArray &content);
    // Counts the sections readNotes reports as noted; a problem reading the book ends the run
    // rather than counting as zero.
    static int notesIn(const QString &book);
    QTemporaryDir folder;
};

QString tst_bookbuilder::write(const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
    return path;
}

int tst_bookbuilder::notesIn(const QString &book)
{
    std::vector<Section> noted;
    if (const auto problem = readNotes(book, noted))
        qFatal("%s", qPrintable(*problem));
    return int(noted.size());
}

namespace {

// Masks st_mode with 0777 so the file-type bits do not enter the comparison; if stat fails, the
// zeroed struct gives 0.
mode_t permissionsOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

void tst_bookbuilder::buildsTheSampleFixture()
{
    const QString output = folder.filePath(QStringLiteral("kzrn.mdb"));
    // buildBook returns an empty optional on success and the problem text otherwise, so the
    // negation asserts no problem.
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output));
    RecordStore store;
    store.setDatabaseName(output);
    store.setRecordSource(QStringLiteral("tblMain"));
    store.refresh();
    QCOMPARE(store.recordCount(), 30);
    QCOMPARE(store.sectionTitles().size(), 12);
    QCOMPARE(store.sectionTitles().last(), QStringLiteral("MALACHI"));
    store.findFirst(QStringLiteral("ID = 2"));
    // A freshly built book holds no notes, and this section's roman reads back null rather than
    // empty.
    QVERIFY(store.value(u"roman").isNull());
    QVERIFY(store.value(u"note").isNull());
    QCOMPARE(store.value(u"body").toString(), QStringLiteral("Go, take unto thee a wife."));
    // The filter keeps any name containing ".kzrn-build", so any temporary file a build leaves
    // behind, hidden or not, would be counted.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".kzrn-build").size(), 0);
}

void tst_bookbuilder::refusesBadSources_data()
{
    const QByteArray header = "ID\tpage\troman\tbody\n";
    const QByteArray twelve = "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL\n";
    // Twelve valid rows with IDs 1 to 12, page 3 and romans A to L, one for each title in twelve;
    // i = 0 gives "1\t3\tA\tText\n". Each row below then breaks one rule only.
    QByteArray twelveSections;
    for (int i = 0; i < 12; ++i)
        twelveSections += QByteArray::number(i + 1) + "\t3\t" + char('A' + i) + "\tText\n";

    QTest::addColumn<QByteArray>("sections");
    QTest::addColumn<QByteArray>("titles");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("no header") << QByteArray("1\t3\tA\tText\n") << twelve << "sections.tsv, line 1: the header";
    QTest::newRow("three columns") << header + twelveSections + "13\t3\tText\n" << twelve
                                   << "sections.tsv, line 14: has 3 columns instead of 4";
    QTest::newRow("five columns") << header + "1\t3\tA\tText\textra\n" << twelve << "line 2: has 5 columns";
    QTest::newRow("ID not a number") << header + "x1\t3\tA\tText\n" << twelve
                                     << "line 2: the ID \"x1\" is not a whole number";
    QTest::newRow("page not a number") << header + "1\t3.5\tA\tText\n" << twelve
                                       << "line 2: the page \"3.5\" is not a whole number";
    QTest::newRow("duplicate ID") << header + twelveSections + "5\t4\tX\tText\n" << twelve
                                  << "line 14: the ID 5 is used twice";
    // IDs must lie in 1 to 32767 and pages in 1 to 65; each range is probed at 0 and at the first
    // value past its top.
    QTest::newRow("ID zero") << header + "0\t3\tA\tText\n" << twelve << "line 2: the ID 0 is outside 1 to 32767";
    QTest::newRow("ID too large") << header + "32768\t3\tA\tText\n" << twelve << "the ID 32768 is outside 1 to 32767";
    QTest::newRow("page zero") << header + "1\t0\tA\tText\n" << twelve << "line 2: the page 0 is outside 1 to 65";
    QTest::newRow("page 66") << header + "1\t66\tA\tText\n" << twelve << "the page 66 is outside 1 to 65";
    QTest::newRow("title nobody carries") << header + twelveSections << QByteArray(twelve).replace("K\n", "Z\n")
                                          << "divisions.txt, line 11: no section carries the division title \"Z\"";
    QTest::newRow("eleven titles") << header + twelveSections << QByteArray("A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\n")
                                   << "has 11 division titles instead of 12";
    QTest::newRow("thirteen titles") << header + twelveSections << twelve + "A\n"
                                     << "has 13 division titles instead of 12";
    // A lone byte \xe9 is not a valid UTF-8 sequence.
    QTest::newRow("not UTF-8") << header + "1\t3\tA\tCaf\xe9\n" << twelve << "sections.tsv: is not UTF-8 text";
}

void tst_bookbuilder::refusesBadSources()
{
    QFETCH(QByteArray, sections);
    QFETCH(QByteArray, titles);
    QFETCH(QString, complaint);
    const QString output = folder.filePath(QStringLiteral("refused.mdb"));
    const auto problem = buildBook(write("sections.tsv", sections), write("divisions.txt", titles), output);
    QVERIFY(problem);
    QVERIFY2(problem->contains(complaint), qPrintable(*problem));
    // A refused build must leave neither the output nor any temporary file.
    QVERIFY(!QFile::exists(output));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".kzrn-build").size(), 0);
}

void tst_bookbuilder::keepsAnExistingBookWhenTheSourceIsBad()
{
    const QString output = folder.filePath(QStringLiteral("existing.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output));
    const QByteArray before = [&] {
        QFile file(output);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // Page 99 is outside 1 to 65, so the rebuild fails; the book already there must survive byte
    // for byte.
    QVERIFY(buildBook(write("bad.tsv", "ID\tpage\troman\tbody\n1\t99\tA\tText\n"),
                      test::fixturePath("small-divisions.txt"), output));
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void tst_bookbuilder::toolReplacesABookWithNotesOnlyWhenForced()
{
    const QString output = folder.filePath(QStringLiteral("noted.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output));
    {
        RecordStore store;
        store.setDatabaseName(output);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        QVERIFY(!store.writeNote(QStringLiteral("mine")).problem);
        store.moveNext();
        QVERIFY(!store.writeNote(QStringLiteral("mine too")).problem);
        // What an emptied note leaves behind is no note.
        store.moveNext();
        // A note of one space counts as no note, so the book holds 2 notes, not 3.
        QVERIFY(!store.writeNote(QStringLiteral(" ")).problem);
    }
    const QStringList source = {test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), output};
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), source);
    QVERIFY(tool.waitForFinished());
    // Without --force the tool exits 1 and leaves the book, notes and all, as it was.
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()),
             QStringLiteral("kzrn-build: %1 holds 2 notes that replacing it would drop; it is left as it is. Use "
                            "--notes-from %1 to carry them into the new book, or --force to replace it anyway.\n")
                 .arg(output));
    QCOMPARE(notesIn(output), 2);

    // Carrying another book's notes into it is no leave to drop its own.
    const QString other = folder.filePath(QStringLiteral("other-edition.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), other));
    // Taking notes from another book does not count as leave to drop the output's own, so the tool
    // still refuses.
    tool.start(QStringLiteral(KZRN_BUILD), source + QStringList{"--notes-from", other});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(notesIn(output), 2);

    tool.start(QStringLiteral(KZRN_BUILD), QStringList{"--force"} + source);
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    // The forced rebuild is a fresh book, so it holds no notes.
    QCOMPARE(notesIn(output), 0);
}

// A new edition of the book, made from its source in place of the old one: every note whose
// section it keeps is carried across by ID, and the others are kept in a text file beside it.
void tst_bookbuilder::newEditionCarriesEveryNote()
{
    const QString book = folder.filePath(QStringLiteral("edition.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), book));
    // A note made to look like a heading of the left-over file. It is 45 characters, counting the
    // newline as one: 36 for the first line, 1 for the newline, 8 for "not mine".
    const QString headingLike = QStringLiteral("Section 28  26:1  p.13  9 characters\nnot mine");
    test::writeNotes(book, {{1, QStringLiteral("first")}, {29, headingLike}, {30, QStringLiteral("ἐν ἀρχῇ — Мир")}});
    QFile source(test::fixturePath("small.tsv"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QByteArray edition = source.readAll();
    // Cuts the source just before the row of ID 29, dropping sections 29 and 30, then adds section
    // 31. Of the three notes only that of ID 1 can be carried.
    edition.truncate(edition.indexOf("29\t14\t"));
    edition += "31\t14\t\tA section of the new edition.\n";
    // A file already holds the first left-over name, so the tool must pick "left-over-notes.2.txt"
    // and leave that file untouched.
    const QString readersOwn = write(QStringLiteral("edition.mdb.left-over-notes.txt"), "a file of the reader's own");

    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), {write("edition.tsv", edition), test::fixturePath("small-divisions.txt"),
                                            book, "--notes-from", book});
    QVERIFY(tool.waitForFinished());
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    const QString leftOver = book + ".left-over-notes.2.txt";
    QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()),
             QStringLiteral("kzrn-build: 1 note of %1 carried into %1.\n"
                            "kzrn-build: 2 notes whose sections are not in the new book kept in %2.\n")
                 .arg(book, leftOver));
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("first"));
    QCOMPARE(test::noteInFile(book, 31), QStringLiteral("<null>"));
    // Section 31 is new and has a null note; section 29 is no longer in the book at all.
    QCOMPARE(test::noteInFile(book, 29), QStringLiteral("<no row>"));

    QFile kept(leftOver);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray keptText = kept.readAll();
    QVERIFY(keptText.startsWith("\xEF\xBB\xBF")); // UTF-8, as a text editor knows it by
    // The kept file uses \r\n line endings, while each length counts characters of the note
    // itself. "ἐν ἀρχῇ — Мир" gives 13.
    QCOMPARE(QString::fromUtf8(keptText.mid(3)),
             QStringLiteral("Notes of %1 whose sections are not in %1, each under the ID, label and page its "
                            "section had, and its length in characters.\r\n\r\n"
                            "Section 29  28:1  p.14  45 characters\r\nSection 28  26:1  p.13  9 characters\r\n"
                            "not mine\r\n\r\n"
                            "Section 30  29:1  p.14  13 characters\r\nἐν ἀρχῇ — Мир\r\n\r\n")
                 .arg(book));
    QFile own(readersOwn);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("a file of the reader's own"));
}

void tst_bookbuilder::newBookTakesThePermissionsOfWhatItReplaces()
{
    const QString book = folder.filePath(QStringLiteral("permissions.mdb"));
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), book));
    // umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With nothing to replace, a new book gets 0666 less the umask.
    QCOMPARE(permissionsOf(book), mode_t(0666 & ~mask));
    QCOMPARE(::chmod(QFile::encodeName(book).constData(), 0640), 0);
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), book));
    QCOMPARE(permissionsOf(book), mode_t(0640));
}

// A run that was stopped part way leaves its temporary files; the next run in the folder
// removes them, but not those of a run that is still writing.
void tst_bookbuilder::staleTemporaryFilesAreRemoved()
{
    QProcess gone;
    // Runs `true` to its end so that stopped is the pid of a process no longer running, which
    // marks the files named after it as stale.
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 stopped = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString stale = QStringLiteral(".kzrn-build-%1-Ab12Cd").arg(stopped);
    write(stale, "half a book");
    write(stale + "-journal", "its journal");
    // This process's own pid is running, so the build must keep the file named after it.
    const QString underWay = QStringLiteral(".kzrn-build-%1-Xy34Zw").arg(QCoreApplication::applicationPid());
    write(underWay, "a book being written");
    QVERIFY(!buildBook(test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"),
                       folder.filePath(QStringLiteral("kzrn.mdb"))));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(".kzrn-build"), QStringList{underWay});
    // Removed here, since the build will not remove a file named for a running process.
    QFile::remove(folder.filePath(underWay));
}

// A book written where the program looks first hides the reader's own copy further down the
// search: the tool says so, and how to carry the notes, which then hide nothing.
void tst_bookbuilder::toolTellsOfTheNotesTheNewBookHides()
{
    const test::TemporaryHome home;
    const QString readersCopy = home.dataFolder() + "/kzrn/kzrn.mdb";
    test::buildFixtureBook(readersCopy);
    // The note of a single space is no note, so the tool reports 2 notes.
    test::writeNotes(readersCopy, {{1, QStringLiteral("mine")}, {2, QStringLiteral(" ")}, {3, QStringLiteral("mine too")}});
    const QString newBook = home.path() + "/kzrn/kzrn.mdb";
    const QStringList source = {test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), newBook};
    QProcess tool;
    // The tool runs with the temporary home as its working directory.
    tool.setWorkingDirectory(home.path());
    tool.start(QStringLiteral(KZRN_BUILD), source);
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    // The tool still succeeds (exit 0) and only warns, writing paths under the home with ~.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()),
             QStringLiteral("kzrn-build: Quillmere will now open ~/kzrn/kzrn.mdb; your notes are in "
                            "~/.local/share/kzrn/kzrn.mdb (2 notes), which it no longer opens by itself. Open it "
                            "with: quillmere ~/.local/share/kzrn/kzrn.mdb\n"
                            "kzrn-build: or carry its notes into the new book: kzrn-build %1 %2 %3 --notes-from "
                            "~/.local/share/kzrn/kzrn.mdb\n")
                 .arg(source[0], source[1], newBook));

    // Naming the reader's copy as the notes' source silences the warning.
    tool.start(QStringLiteral(KZRN_BUILD), source + QStringList{"--notes-from", readersCopy});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), QString());
    QCOMPARE(test::noteInFile(newBook, 3), QStringLiteral("mine too"));
    // Note 3 is carried across; note 2 was only a space, so it reads null.
    QCOMPARE(test::noteInFile(newBook, 2), QStringLiteral("<null>"));
}

void tst_bookbuilder::toolMakesTheBooksFolder_data()
{
    QTest::addColumn<QString>("output"); // under the test's folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told");
    QTest::newRow("folders not there yet") << "home/kzrn/kzrn.mdb" << 0 << "";
    QTest::newRow("a file where the folder should be")
        << "taken/kzrn.mdb" << 1 << "kzrn-build: %1: its folder %2 cannot be made\n";
}

void tst_bookbuilder::toolMakesTheBooksFolder()
{
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, told);
    // A plain file named "taken" stands where the output's folder would have to be made, so the
    // second row cannot succeed.
    write("taken", "not a folder");
    const QString path = folder.filePath(output);
    QProcess tool;
    tool.start(QStringLiteral(KZRN_BUILD), {test::fixturePath("small.tsv"), test::fixturePath("small-divisions.txt"), path});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), exitCode);
    // An empty told is compared as it is; otherwise its %1 and %2 take the output path and its
    // absolute folder.
    QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), told.isEmpty() ? told : told.arg(path, QFileInfo(path).absolutePath()));
    QCOMPARE(notesIn(path), 0);
    QCOMPARE(QFileInfo(path).isFile(), exitCode == 0);
    if (exitCode == 0) {
        RecordStore store;
        store.setDatabaseName(path);
        store.setRecordSource(QStringLiteral("tblMain"));
        store.refresh();
        QCOMPARE(store.recordCount(), 30);
    }
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_bookbuilder)
#include "tst_bookbuilder.moc"
