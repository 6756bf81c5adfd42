/*
 * Checks the export of all notes to one text file, both from the File menu and from the quillmere
 * command run without a display. Each case starts a program over a new book together with a
 * DialogRecorder, which answers the save dialog and records how it was asked. Notes are typed into
 * the pane through writeNote, so they reach the book the way a reader's notes do. The expected
 * file has a byte order mark, then for each note a heading with its place, page and length in
 * characters, the note with CRLF line ends, and a blank line. Further cases show that no export
 * writes over a book, a FIFO or a folder, and that failures are reported with no file left behind.
 */
#include "TestSupport.h"
#include "app/frmMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <optional>
#include <sys/stat.h>

using namespace quill;

namespace {

// A path that cannot be opened yields the marker "<no file>", which is compared as content, so a
// missing file and an empty one are told apart.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Notes on five sections, written in another order than the book's, and the last one still
// in the note pane; a single space on a sixth, which is no note. The file is UTF-8 after a byte
// order mark, so Greek and Cyrillic come back as they were written; a one-character note is a
// note; each heading gives the note's length in characters, so the line in the last note that
// looks like a heading is read as part of it.
const QByteArray FiveNotes = "\xEF\xBB\xBF"
                             "2:1  p.3  (23 characters)\r\nfirst line\r\nsecond line\r\n\r\n"
                             "4:1  p.4  (1 character)\r\n7\r\n\r\n"
                             "OBADIAH  p.6  (38 characters)\r\nthe vision\r\nNAHUM  p.8  (9 characters)\r\n\r\n"
                             "ZEPHANIAH  p.10  (20 characters)\r\n\xC3\x89" "den \xE1\xBC\x98\xCE\xBD "
                             "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82\r\n\r\n";
// Written to ID 20 and expected back unchanged as the body of the ZEPHANIAH entry in FiveNotes.
const QString GreekAndCyrillic = QStringLiteral("Éden Ἐν Привет λόγος");

// Runs quillmere with the arguments and no display, as a scheduled job would.
test::CommandRun runQuillmere(const QStringList &arguments, bool fullDisk = false)
{
    // fullDisk is passed on to runWithoutDisplay; failedExportIsTold sets it to make the write
    // fail.
    return test::runWithoutDisplay(QStringLiteral(QUILL_PROGRAM), arguments, fullDisk);
}

bool isFifo(const QString &path)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so this reports on the path itself; a path that
    // cannot be examined counts as not a FIFO.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

// Export cases and their _data rows, with dialogs holding the answers for the save dialog in the
// current case.
class tst_notesexport : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileMenuKeepsItsEntries();
    void exportsEveryNoteInBookOrder();
    void erasedNoteLeavesTheFileAndTheExport();
    void lastSectionsNoteIsExportedAndCountedInCharacters();
    void existingFileIsReplacedOnlyOnYes_data();
    void existingFileIsReplacedOnlyOnYes();
    void cancelledDialogWritesNothing();
    void bookGoneSinceOpeningIsTold();
    void commandLineNeedsNoDisplay_data();
    void commandLineNeedsNoDisplay();
    void commandLineNeverWritesOverABook_data();
    void commandLineNeverWritesOverABook();
    void menuExportsNeverWriteOverABook_data();
    void menuExportsNeverWriteOverABook();
    void failedExportIsTold_data();
    void failedExportIsTold();

private:
    void writeNote(int id, const QString &text);
    void writeFiveNotes();
    QString exportPath() const { return running->home.path() + QStringLiteral("/notes.txt"); }

    // Created in init and reset in cleanup, so a save answer set in one case cannot carry over
    // into the next.
    std::unique_ptr<test::DialogRecorder> dialogs;
};

void tst_notesexport::init()
{
    running = std::make_unique<test::RunningProgram>();
    dialogs = std::make_unique<test::DialogRecorder>();
}

void tst_notesexport::cleanup()
{
    dialogs.reset();
    running.reset();
}

void tst_notesexport::writeNote(int id, const QString &text)
{
    // The pane is emptied with select-all and Delete before typing, so an empty text erases the
    // note; the note is stored only when the record moves later.
    window()->datMain.findFirst(QStringLiteral("ID = %1").arg(id));
    QPlainTextEdit *note = window()->txtNote;
    note->setFocus();
    note->selectAll();
    QTest::keyClick(note, Qt::Key_Delete);
    test::typeText(note, text);
}

void tst_notesexport::writeFiveNotes()
{
    // The IDs come in the order 20, 2, 3, 5, 9, so the book order in FiveNotes cannot come from
    // the order of writing; ID 2 gets only a space, which the export leaves out.
    writeNote(20, GreekAndCyrillic);
    writeNote(2, QStringLiteral(" "));
    writeNote(3, QStringLiteral("first line\nsecond line"));
    writeNote(5, QStringLiteral("7"));
    writeNote(9, QStringLiteral("the vision\nNAHUM  p.8  (9 characters)")); // left in the pane
}

void tst_notesexport::fileMenuKeepsItsEntries()
{
    QStringList entries;
    for (QAction *entry : window()->mnuMain[0]->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text() + u' ' + entry->shortcut().toString());
    QCOMPARE(entries, (QStringList{"&Print Ctrl+P", "-", "&Export to Text File Ctrl+T", "Export All &Notes... ",
                                   "&Import Notes... ", "&Restore Notes... ", "-", "E&xit Ctrl+X"}));
}

void tst_notesexport::exportsEveryNoteInBookOrder()
{
    writeFiveNotes();
    dialogs->saveAs(exportPath());
    // The final check shows that ID 9's note, still in the pane when the menu ran, was written to
    // the book with CRLF line ends, and FiveNotes includes it.
    window()->mnuExportNotes->trigger();

    QCOMPARE(dialogs->shown.size(), size_t(1));
    QCOMPARE(dialogs->shown[0].kind, DialogKind::Save);
    QCOMPARE(dialogs->shown[0].properties.DialogTitle, QStringLiteral("Save all notes as text"));
    QCOMPARE(dialogs->shown[0].properties.Filter, QStringLiteral("Text File (*.txt)|*.txt"));
    // The 23 in the first heading counts the note after its break became CRLF: 10 for "first
    // line", 2 for the break, 11 for "second line".
    QCOMPARE(contentOf(exportPath()), FiveNotes);
    QVERIFY(messages().shown.empty());
    QCOMPARE(test::noteInFile(running->book, 9), QStringLiteral("the vision\r\nNAHUM  p.8  (9 characters)"));
}

void tst_notesexport::erasedNoteLeavesTheFileAndTheExport()
{
    writeFiveNotes();
    // Select-all and Delete with nothing typed leaves the pane empty; after the move the book
    // holds no note at all, and the export drops the entry.
    writeNote(3, QString()); // all of it selected and deleted
    window()->datMain.moveFirst();
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("<null>"));
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();
    // The expected file is FiveNotes less the whole ID 3 entry, its heading and trailing blank
    // line included.
    QCOMPARE(contentOf(exportPath()),
             QByteArray(FiveNotes).replace("2:1  p.3  (23 characters)\r\nfirst line\r\nsecond line\r\n\r\n", ""));
    QVERIFY(messages().shown.empty());
}

// The book's last section has a note too, with a letter beyond sixteen bits: "clef 𝄞" is six
// characters, though seven UTF-16 units and nine bytes.
void tst_notesexport::lastSectionsNoteIsExportedAndCountedInCharacters()
{
    writeNote(30, QStringLiteral("clef \U0001D11E"));
    // ID 1's "a" is still only in the pane when the menu runs, yet it comes first in the file,
    // ahead of ID 30's note.
    writeNote(1, QStringLiteral("a"));
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();
    QCOMPARE(contentOf(exportPath()), QByteArray("\xEF\xBB\xBF"
                                                 "HOSEA  p.3  (1 character)\r\na\r\n\r\n"
                                                 "29:1  p.14  (6 characters)\r\nclef \xF0\x9D\x84\x9E\r\n\r\n"));
    QVERIFY(messages().shown.empty());
}

void tst_notesexport::existingFileIsReplacedOnlyOnYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("content");
    // On Yes the file holds the export; on No it keeps the bytes written before it.
    QTest::newRow("yes") << true << FiveNotes;
    QTest::newRow("no") << false << QByteArray("kept\r\n");
}

void tst_notesexport::existingFileIsReplacedOnlyOnYes()
{
    QFETCH(bool, yes);
    QFETCH(QByteArray, content);
    writeFiveNotes();
    QFile existing(exportPath());
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept\r\n");
    existing.close();
    // The message recorder answers the overwrite question with this row's choice.
    messages().answer = yes ? MessageAnswer::Yes : MessageAnswer::No;
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();
    QCOMPARE(messages().texts(), QStringList{"File Exists. Overwrite it?"});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Question);
    QCOMPARE(contentOf(exportPath()), content);
}

void tst_notesexport::cancelledDialogWritesNothing()
{
    writeFiveNotes();
    // The dialog is shown once and cancelled, and neither a file nor a message follows.
    dialogs->cancel();
    window()->mnuExportNotes->trigger();
    QCOMPARE(dialogs->shown.size(), size_t(1));
    QVERIFY(!QFile::exists(exportPath()));
    QVERIFY(messages().shown.empty());
}

void tst_notesexport::bookGoneSinceOpeningIsTold()
{
    // The book is moved away after opening and back at the end; the export reports the missing
    // file before any save dialog is shown.
    const QString moved = running->book + QStringLiteral(".moved");
    QVERIFY(QFile::rename(running->book, moved));
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("The book file %1 does not exist.").arg(running->book)});
    QVERIFY(dialogs->shown.empty());
    QVERIFY(!QFile::exists(exportPath()));
    QVERIFY(QFile::rename(moved, running->book));
}

void tst_notesexport::commandLineNeedsNoDisplay_data()
{
    QTest::addColumn<QString>("book"); // "given", "searched", "without notes" or "missing"
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // %1: the notes file
    QTest::addColumn<QString>("told"); // %1: the missing book
    QTest::addColumn<QByteArray>("written");
    // FiveNotes holds four entries, since the space on ID 2 is not counted, hence "4 notes".
    QTest::newRow("book given") << "given" << 0 << "4 notes written to %1\n" << "" << FiveNotes;
    QTest::newRow("book found by the search") << "searched" << 0 << "4 notes written to %1\n" << "" << FiveNotes;
    // A book built fresh has no notes, yet the file is still written with its byte order mark.
    QTest::newRow("book without notes") << "without notes" << 0 << "0 notes: the book has none\n" << "" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("missing book") << "missing" << 1 << "" << "Unable to find: %1\n" << QByteArray("<no file>");
}

void tst_notesexport::commandLineNeedsNoDisplay()
{
    QFETCH(QString, book);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, told);
    QFETCH(QByteArray, written);
    writeFiveNotes();
    window()->datMain.moveFirst(); // writes the note left in the pane

    QStringList arguments = {QStringLiteral("--export-notes"), exportPath()};
    const QString missing = running->home.path() + QStringLiteral("/no/such.mdb");
    // For "searched" no book is added, so the command must find the reader's book itself; the
    // "missing" path is inside a folder that does not exist.
    if (book == "given")
        arguments << running->book;
    else if (book == "without notes")
        arguments << test::buildFixtureBook(running->home.path() + QStringLiteral("/bare.mdb"));
    else if (book == "missing")
        arguments << missing;
    const test::CommandRun run = runQuillmere(arguments);
    QVERIFY(run.ended);
    QCOMPARE(run.exitCode, exitCode);
    // replace fills in said in place, while told goes through arg only when it is not empty.
    QCOMPARE(run.out, said.replace(QLatin1String("%1"), exportPath()));
    QCOMPARE(run.err, told.isEmpty() ? told : told.arg(missing));
    QCOMPARE(contentOf(exportPath()), written);
}

void tst_notesexport::commandLineNeverWritesOverABook_data()
{
    // In the arguments: BOOK the reader's book, which the search also finds; LINK a symbolic
    // link to it; OTHER another book; JET an Access book; FIFO a FIFO; OUT a file not yet there.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("told");
    const QString notABook = QStringLiteral("is not a book that Quillmere can read");
    // With only BOOK given, the book itself is the notes file to write, and the book to read is
    // found by the search.
    QTest::newRow("the notes file forgotten") << QStringList{"BOOK"} << "is the book file that is open";
    QTest::newRow("the book twice") << QStringList{"BOOK", "BOOK"} << "is the book file that is open";
    QTest::newRow("a link to the book") << QStringList{"LINK", "BOOK"} << "is the book file that is open";
    QTest::newRow("another book") << QStringList{"OTHER", "BOOK"} << "is a book file";
    QTest::newRow("an Access book") << QStringList{"JET", "BOOK"} << "is a book file";
    QTest::newRow("a FIFO for the notes") << QStringList{"FIFO", "BOOK"} << "is not an ordinary file";
    QTest::newRow("a folder for the notes") << QStringList{"SHELF", "BOOK"} << "is a folder";
    // Here the notes file is new and the FIFO is given as the book, so the refusal is about
    // reading.
    QTest::newRow("a FIFO for the book") << QStringList{"OUT", "FIFO"} << notABook;
}

// Whatever names the book, a FIFO or a folder as the file to write, the command refuses,
// says why and ends with a failure, and every file is as it was.
void tst_notesexport::commandLineNeverWritesOverABook()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, told);
    writeFiveNotes();
    window()->datMain.moveFirst();
    const QString shelf = running->home.path() + QStringLiteral("/shelf");
    QVERIFY(QDir().mkpath(shelf));
    const QMap<QString, QString> paths = {
        {"BOOK", running->book},
        {"LINK", shelf + QStringLiteral("/notes.txt")},
        {"OTHER", test::buildFixtureBook(shelf + QStringLiteral("/other.mdb"))},
        {"JET", shelf + QStringLiteral("/old.mdb")},
        {"FIFO", shelf + QStringLiteral("/fifo")},
        {"SHELF", shelf},
        {"OUT", exportPath()}};
    // The link has a .txt name, so only its target shows that it is the book.
    QVERIFY(QFile::link(running->book, paths["LINK"]));
    QFile jet(paths["JET"]);
    QVERIFY(jet.open(QIODevice::WriteOnly));
    jet.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2048, '\0'));
    jet.close();
    // mkfifo returns 0 on success; opening a FIFO to write waits until a reader opens it, hence
    // the message on run.ended.
    QCOMPARE(::mkfifo(QFile::encodeName(paths["FIFO"]).constData(), 0600), 0);
    QMap<QString, QByteArray> before;
    // The three books' contents are kept so the checks afterwards can show that none of them
    // changed.
    for (const char *name : {"BOOK", "OTHER", "JET"})
        before[name] = contentOf(paths[name]);

    QStringList given = {QStringLiteral("--export-notes")};
    for (const QString &argument : arguments)
        given << paths[argument];
    const test::CommandRun run = runQuillmere(given);
    QVERIFY2(run.ended, "the command waits for ever");
    // A refusal means exit code 1, nothing on standard output and the reason on standard error.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(told), qPrintable(run.err));
    for (const QString &name : before.keys())
        QVERIFY2(contentOf(paths[name]) == before[name], qPrintable(name + QStringLiteral(" was changed")));
    QVERIFY(isFifo(paths["FIFO"]));
    QVERIFY(QFileInfo(paths["LINK"]).isSymLink());
    QVERIFY(!QFile::exists(exportPath()));
}

void tst_notesexport::menuExportsNeverWriteOverABook_data()
{
    QTest::addColumn<bool>("allNotes"); // Export All Notes, or Export to Text File
    QTest::addColumn<QString>("target"); // as in the command line's cases
    QTest::addColumn<QString>("told");
    // Each target is tried through both menu entries, and the row names say which one is used.
    for (const bool allNotes : {true, false}) {
        const char *entry = allNotes ? "all notes: " : "the page: ";
        QTest::addRow("%sthe book", entry) << allNotes << "BOOK" << "is the book file that is open";
        QTest::addRow("%sa link to the book", entry) << allNotes << "LINK" << "is the book file that is open";
        QTest::addRow("%sanother book", entry) << allNotes << "OTHER" << "is a book file";
        QTest::addRow("%sa FIFO", entry) << allNotes << "FIFO" << "is not an ordinary file";
    }
}

// The refusal comes before "File Exists. Overwrite it?": a Yes cannot destroy the book.
void tst_notesexport::menuExportsNeverWriteOverABook()
{
    QFETCH(bool, allNotes);
    QFETCH(QString, target);
    QFETCH(QString, told);
    writeFiveNotes();
    window()->datMain.moveFirst();
    const QString shelf = running->home.path() + QStringLiteral("/shelf");
    QVERIFY(QDir().mkpath(shelf));
    const QMap<QString, QString> paths = {{"BOOK", running->book},
                                          {"LINK", shelf + QStringLiteral("/notes.txt")},
                                          {"OTHER", test::buildFixtureBook(shelf + QStringLiteral("/other.mdb"))},
                                          {"FIFO", shelf + QStringLiteral("/fifo.txt")}};
    QVERIFY(QFile::link(running->book, paths["LINK"]));
    QCOMPARE(::mkfifo(QFile::encodeName(paths["FIFO"]).constData(), 0600), 0);
    const QByteArray book = contentOf(running->book);
    const QByteArray other = contentOf(paths["OTHER"]);

    // Yes is ready for an overwrite question, yet only the refusal message is shown, with an
    // exclamation icon.
    messages().answer = MessageAnswer::Yes;
    dialogs->saveAs(paths[target]);
    (allNotes ? window()->mnuExportNotes : window()->mnuFile[2])->trigger();
    QCOMPARE(messages().shown.size(), size_t(1));
    QVERIFY2(messages().shown[0].text.startsWith(QStringLiteral("Nothing was saved: ") + paths[target] + u' ' + told),
             qPrintable(messages().shown[0].text));
    QCOMPARE(messages().shown[0].icon, MessageIcon::Exclamation);
    QVERIFY(contentOf(running->book) == book);
    QVERIFY(contentOf(paths["OTHER"]) == other);
    QVERIFY(isFifo(paths["FIFO"]));
    // ID 5's note still reads back from the book, so the book stays readable after the refusal.
    QCOMPARE(test::noteInFile(running->book, 5), QStringLiteral("7"));
}

void tst_notesexport::failedExportIsTold_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("fullDisk"); // or a folder that is not there
    QTest::newRow("menu, missing folder") << false << false;
    QTest::newRow("menu, full disk") << false << true;
    QTest::newRow("command line, missing folder") << true << false;
    QTest::newRow("command line, full disk") << true << true;
}

void tst_notesexport::failedExportIsTold()
{
    QFETCH(bool, commandLine);
    QFETCH(bool, fullDisk);
    writeFiveNotes();
    window()->datMain.moveFirst();
    // With fullDisk the path is an ordinary one and the write is made to fail; otherwise the
    // path's folder does not exist.
    const QString path = fullDisk ? exportPath() : running->home.path() + QStringLiteral("/no/such/folder/notes.txt");
    if (commandLine) {
        const test::CommandRun run = runQuillmere({QStringLiteral("--export-notes"), path, running->book}, fullDisk);
        QVERIFY(run.ended);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(QStringLiteral("The notes could not be written to %1: ").arg(path)),
                 qPrintable(run.err));
    } else {
        dialogs->saveAs(path);
        {
            // FullDisk lives in an optional inside a block, so it exists only while the menu runs
            // and ends before the checks.
            std::optional<test::FullDisk> full;
            if (fullDisk)
                full.emplace();
            window()->mnuExportNotes->trigger();
        }
        QCOMPARE(messages().shown.size(), size_t(1));
        QVERIFY2(messages().shown[0].text.startsWith(
                     QStringLiteral("Nothing was saved: the file %1 could not be written (").arg(path)),
                 qPrintable(messages().shown[0].text));
        QCOMPARE(messages().shown[0].icon, MessageIcon::Exclamation);
    }
    // In every row no file, whole or partial, is left at the path.
    QVERIFY(!QFile::exists(path));
}

QUILL_TEST_MAIN(tst_notesexport)
#include "tst_notesexport.moc"
