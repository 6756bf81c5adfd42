/*
 * Tests the program's output paths: turning page and note text into file bytes (the Windows-1252
 * code page or UTF-8 with a byte order mark, and CRLF line ends), writing files so that a failure
 * leaves the old content and book files are never written over, the common-dialog wrapper, and
 * printing to PDF. Later tests drive the same code through the main window's File, Edit and View
 * menus. DialogRecorder and MessageRecorder answer dialogs and message boxes in place of a reader,
 * and FullDisk and ReadOnlyFile make writes fail for the length of a scope. Printed PDFs are
 * checked with external tools when they are installed, and the check is skipped when they are not.
 * The menu tests call start() first, which builds the running program that window() and folder()
 * rely on, and cleanup() discards it after each test function.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "output/PrintText.h"
#include "output/SaveText.h"
#include "output/TextFile.h"
#include "output/frmTempWindow.h"
#include "platform/CommonDialog.h"
#include "platform/NewFile.h"
#include "platform/PrinterQueues.h"
#include "platform/WriteTarget.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

namespace {

// Returns a marker instead of empty bytes when the file cannot be opened, so a file that is absent
// never compares equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed open is recorded as a test failure through QVERIFY, which returns only from this
// helper.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// pdftotext ends every page with a form feed, so the number of form feeds is the page count. For
// example, two copies of one page give "…\f…\f", which counts as 2.
int pageCount(const QString &text)
{
    return int(text.count(u'\f'));
}

// The fonts a PDF uses, as pdffonts lists them; nothing when pdffonts is not installed.
std::optional<QString> pdfFonts(const QString &path)
{
    // findExecutable searches PATH; an empty result means the tool is not installed, and the font
    // check is then left out rather than failed.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdffonts"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, {path});
    // Waits at most 60000 ms, one minute, for the tool to finish.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Selects length characters from start. The anchor stays at start and the cursor moves to start +
// length.
void select(QPlainTextEdit *box, int start, int length)
{
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(start);
    // KeepAnchor turns the second position into the end of a selection instead of a plain cursor
    // move.
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
}

// The line end that every written text file is expected to use, whatever line breaks the source
// text had.
const QByteArray CrLf = "\r\n";

} // namespace

// Each private slot is one QtTest function, and a slot ending in _data supplies the rows for the
// slot of the same name. The first group calls the output functions directly; the second group
// triggers menu actions on a running program.
class tst_output : public test::ProgramTest {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function, and after each data row. Dropping the running
    // program lets the next test build a new book and home folder. Clearing the clipboard stops
    // text copied by one test from satisfying a later "left alone" check.
    void cleanup();
    // The shared pieces, without the main window.
    void windows1252Bytes_data();
    void windows1252Bytes();
    void lineBreaksBecomeCrLf();
    void textFileReplacesTheWholeContent();
    void failedWriteLeavesTheFileAsItWas();
    void newFileWrittenInPartIsRemoved();
    void noLetterBecomesAQuestionMark();
    void writingNeverReplacesABookOrWhatIsNoFile_data();
    void writingNeverReplacesABookOrWhatIsNoFile();
    void oldPathsAndFilters();
    void cancelIsAnErrorOnlyWhenAskedFor();
    void acceptedDialogTakesTheChoices();
    void saveAsksBeforeReplacing();
    void printFontIsBoldSans();
    void printTextToPdf();
    void printoutIsCutAtTheBox();
    void oneJobHoldsSeveralPrintouts();
    void missingPrinterEndsQuietly();
    void pdfFileNameIsTheTitle();

    // Through the main window's menus.
    void printTheFirstPageOfTheBook();
    void longPagePrintsOnlyWhatFitsTheBox();
    void cancelledPrintingDoesNothing();
    void printerSituations_data();
    void printerSituations();
    void printToAFileSaysWhere();
    void withoutAPrinterAPdfIsOffered_data();
    void withoutAPrinterAPdfIsOffered();
    void exportThePage();
    void exportWithANote_data();
    void exportWithANote();
    void exportOntoAnExistingFile();
    void copyThePageSelection();
    void copyKeepsTheSelectionWhenCtrlIsHeldInTheFindBox();
    void temporaryWindowShowsACopyOfThePage();
    void temporaryWindowCopiesItsOwnText();
    void temporaryWindowIsReplacedOnEveryOpening();

private:
    // Builds the program on the given book. The Sample book serves the longer print layouts, and
    // the Fixture book serves the exact-byte export checks.
    void start(test::RunningProgram::Book book);
    // Returns the one open temporary window, or nullptr when there is none or more than one, so a
    // caller's QVERIFY fails in both cases.
    frmTempWindow *openTempWindow();
    // The running program's home folder, where the menu tests write their exports and PDFs.
    QString folder() const { return running->home.path(); }
};

void tst_output::cleanup()
{
    running.reset();
    QGuiApplication::clipboard()->clear();
}

void tst_output::start(test::RunningProgram::Book book)
{
    running = std::make_unique<test::RunningProgram>(book);
}

frmTempWindow *tst_output::openTempWindow()
{
    // mnuView(0) is the entry that opens the temporary window, bound to Ctrl+N as
    // temporaryWindowShowsACopyOfThePage checks.
    window()->findChild<QAction *>(QStringLiteral("mnuView(0)"))->trigger();
    // Deleting a window with deleteLater only queues the deletion. Flushing the queue first means
    // a replaced window no longer counts in findChildren.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto open = window()->findChildren<frmTempWindow *>();
    return open.size() == 1 ? open.first() : nullptr;
}

void tst_output::windows1252Bytes_data()
{
    QTest::addColumn<QString>("text");
    // "\xc9" "DEN" is split into two literals because a hex escape takes every hex digit that
    // follows it, so "\xc9DEN" would swallow D and E into a single escape.
    QTest::addColumn<QByteArray>("bytes"); // "<none>" where the code page falls short
    QTest::newRow("ascii") << QStringLiteral("Hosea 1:2") << QByteArray("Hosea 1:2");
    QTest::newRow("accented") << QStringLiteral("caf\u00e9 \u00c9DEN") << QByteArray("caf\xe9 \xc9" "DEN");
    QTest::newRow("high range") << QStringLiteral("\u20ac\u2019\u201c\u201d\u2014\u0152")
                                << QByteArray("\x80\x92\x93\x94\x97\x8c");
    QTest::newRow("outside the code page") << QStringLiteral("caf\u00e9 \u05e9\u0410") << QByteArray("<none>");
    // A character outside the Basic Multilingual Plane is a surrogate pair in QString and has no
    // single byte in the code page, so the row expects the encoder to refuse it.
    QTest::newRow("a pair of surrogates") << QStringLiteral("a\U0001F600b") << QByteArray("<none>");
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << QByteArray("<none>");
    // These two code points lie inside the 0x80–0x9F byte range that the code page fills with
    // other characters. The encoder is expected to refuse them instead of passing them through as
    // equal byte values.
    QTest::newRow("C1 controls are not the code page's") << QStringLiteral("\u0081\u0090") << QByteArray("<none>");
}

void tst_output::windows1252Bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(windows1252(text).value_or("<none>"), bytes);
}

void tst_output::lineBreaksBecomeCrLf()
{
    // Bare \n becomes \r\n, and an existing \r\n stays one \r\n, without a doubled carriage
    // return.
    QCOMPARE(withCrLf(QStringLiteral("a\nb\r\nc\n")), QStringLiteral("a\r\nb\r\nc\r\n"));
}

void tst_output::textFileReplacesTheWholeContent()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.txt"));
    // The 200-byte old content is longer than the new text, so any old tail left behind after the
    // write would show in the comparison below.
    writeBytes(path, QByteArray(200, 'x'));
    // writeTextFile returns an error message on failure and no value on success, so the negation
    // asserts success.
    QVERIFY(!writeTextFile(path, QStringLiteral("caf\u00e9\nline two\n")));
    QCOMPARE(fileBytes(path), QByteArray("caf\xe9\r\nline two\r\n"));
    // Only page.txt remains, so no temporary or side file is left next to it after a successful
    // replacement.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.txt")});
}

void tst_output::failedWriteLeavesTheFileAsItWas()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.txt"));
    writeBytes(path, "kept as it was");
    {
        // ReadOnlyFile makes the file read-only for this scope. Some file systems cannot do that,
        // and the test is then skipped.
        test::ReadOnlyFile readOnly(path);
        if (!readOnly.ok())
            QUILL_SKIP_MISSING("this file system cannot make a file read-only");
        // A read-only file in a writable folder could be replaced by renaming; root's
        // immutable flag stops that too, a plain user's read-only mode does not.
        if (::geteuid() == 0)
            QVERIFY(writeTextFile(path, QStringLiteral("new text")));
    }
    // Whichever way the write went for a plain user, the content must be the old one once the
    // read-only scope has ended.
    QCOMPARE(fileBytes(path), QByteArray("kept as it was"));
    {
        // FullDisk makes writes fail for lack of room for the length of this scope. The write must
        // report an error and leave both the old bytes and the folder listing unchanged.
        test::FullDisk full;
        QVERIFY(writeTextFile(path, QStringLiteral("a text longer than the disk has room for")));
    }
    QCOMPARE(fileBytes(path), QByteArray("kept as it was"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("page.txt")});
    // A path whose folders do not exist must be reported as an error, not created.
    QVERIFY(writeTextFile(folder.filePath(QStringLiteral("no/such/folder.txt")), QStringLiteral("x")));
}

// A new file (the notes recovery file, the left-over notes) that the disk has no room for is
// removed again, so that part of it never passes for the whole; the reader's own file under the
// first name is left as it was.
void tst_output::newFileWrittenInPartIsRemoved()
{
    QTemporaryDir folder;
    // The name maker that writeNewFile asks for candidate paths. notes-1.txt already exists, so
    // the first free name is notes-2.txt, which is the path reported below.
    const auto numbered = [&folder](int number) { return folder.filePath(QStringLiteral("notes-%1.txt").arg(number)); };
    writeBytes(numbered(1), "the reader's own");
    NewFile written;
    {
        test::FullDisk full;
        written = writeNewFile(numbered, QByteArray(4096, 'n'));
    }
    // The result carries both the problem and the path it tried, so a caller can name the file in
    // its message even though that file is gone.
    QVERIFY(written.problem);
    QCOMPARE(written.path, numbered(2));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("notes-1.txt")});
    QCOMPARE(fileBytes(numbered(1)), QByteArray("the reader's own"));
}

// The notes are always UTF-8; the page and the Feast writings only when the code page lacks a
// character of theirs, and then the whole file is.
void tst_output::noLetterBecomesAQuestionMark()
{
    // The text mixes Greek, Cyrillic, a Latin accent and a character outside the Basic
    // Multilingual Plane, with both a bare \n and an existing \r\n as line breaks.
    const QString text = QStringLiteral("Ἐν ἀρχῇ ἦν ὁ λόγος\nВначале было Слово\r\ncafé 𝄞");
    // The expected bytes are the byte order mark followed by UTF-8, with the \n changed to \r\n
    // and the existing \r\n kept as it is.
    const QByteArray utf8 =
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("Ἐν ἀρχῇ ἦν ὁ λόγος\r\nВначале было Слово\r\ncafé 𝄞").toUtf8();
    QCOMPARE(textFileBytes(text, TextEncoding::Utf8WithBom), utf8);
    // Windows1252WhereItFits falls back to the same UTF-8-with-BOM bytes as soon as one character
    // has no code-page byte, so no letter is replaced by a question mark.
    QCOMPARE(textFileBytes(text, TextEncoding::Windows1252WhereItFits), utf8);
    // When every character fits, each line is written in the code page, for example é as one byte.
    QCOMPARE(textFileBytes(QStringLiteral("café\nÉDEN"), TextEncoding::Windows1252WhereItFits),
             QByteArray("caf\xE9\r\n\xC9" "DEN"));
    // Utf8WithBom uses UTF-8 even for text that would fit the code page.
    QCOMPARE(textFileBytes(QStringLiteral("café\nÉDEN"), TextEncoding::Utf8WithBom),
             QByteArray("\xEF\xBB\xBF") + QStringLiteral("café\r\nÉDEN").toUtf8());
}

void tst_output::writingNeverReplacesABookOrWhatIsNoFile_data()
{
    // Each target is a file name inside a temporary folder, except one that starts with a slash
    // and is used as an absolute path as it stands.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("refusal"); // how the reason begins after the path; empty: written
    QTest::newRow("the open book by another name") << "open book's hard link" << "is the book file that is open";
    QTest::newRow("a link to the open book") << "link to open book" << "is the book file that is open";
    QTest::newRow("another book") << "book" << "is a book file";
    QTest::newRow("an Access book") << "jet" << "is a book file";
    QTest::newRow("an Access 2007 book") << "ace" << "is a book file";
    QTest::newRow("a link to another book") << "link to book" << "is a book file";
    QTest::newRow("a book's journal") << "journal" << "is the journal of a book file";
    QTest::newRow("a book's write-ahead log") << "wal" << "is the journal of a book file";
    QTest::newRow("a folder") << "folder" << "is a folder";
    QTest::newRow("a FIFO") << "fifo" << "is not an ordinary file";
    QTest::newRow("a device") << "/dev/null" << "is not an ordinary file";
    QTest::newRow("a missing file") << "missing" << "";
    QTest::newRow("an empty file") << "empty" << "";
    QTest::newRow("a text") << "text" << "";
    QTest::newRow("a text that begins like a book") << "SQLite text" << "";
}

// Refused before anything is written, so the target is as it was; a FIFO is never opened, so
// nothing waits on it.
void tst_output::writingNeverReplacesABookOrWhatIsNoFile()
{
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    // The refusal text is the path, one space, then the reason, and only how the reason begins is
    // compared.
    if (target.startsWith(u'/')) {
        // Only asked: a test that wrote to a device of the system could destroy it.
        QVERIFY2(refusedWriteTarget(target).value_or(QString()).startsWith(target + u' ' + refusal),
                 qPrintable(refusedWriteTarget(target).value_or(QStringLiteral("<not refused>"))));
        return;
    }
    QTemporaryDir folder;
    // The open book is recognised by its inode, not by its content, so the hard-link and
    // symbolic-link rows must be refused even though this file holds plain text.
    const QString openBook = folder.filePath(QStringLiteral("open.mdb"));
    writeBytes(openBook, "any content: the open book is known by its inode");
    const QString book = test::buildFixtureBook(folder.filePath(QStringLiteral("other.mdb")));
    const QString path = folder.filePath(target);
    // Builds the kind of target each row names. "missing" matches no branch, so no file exists
    // there before the write.
    if (target == "open book's hard link")
        QCOMPARE(::link(QFile::encodeName(openBook).constData(), QFile::encodeName(path).constData()), 0);
    else if (target == "link to open book")
        QVERIFY(QFile::link(openBook, path));
    else if (target == "link to book")
        QVERIFY(QFile::link(book, path));
    else if (target == "book")
        QVERIFY(QFile::copy(book, path));
    else if (target == "jet")
        writeBytes(path, QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'));
    else if (target == "ace")
        writeBytes(path, QByteArray("\0\1\0\0Standard ACE DB\0", 20) + QByteArray(200, '\0'));
    else if (target == "journal")
        writeBytes(path, QByteArray("\xD9\xD5\x05\xF9\x20\xA1\x63\xD7", 8) + QByteArray(512, '\0'));
    else if (target == "wal")
        writeBytes(path, QByteArray("\x37\x7F\x06\x82\0\x2D\xE2\x18", 8) + QByteArray(512, '\0'));
    else if (target == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (target == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (target == "empty")
        writeBytes(path, QByteArray());
    else if (target == "text")
        writeBytes(path, "an old export");
    else if (target == "SQLite text")
        writeBytes(path, "SQLite format 3 is what a book file begins with");
    // Records the old bytes only for regular files, so the check below does not read from a folder
    // or a FIFO.
    const QByteArray before = QFileInfo(path).isFile() ? fileBytes(path) : QByteArray();

    // Passing openBook lets the check compare inodes, so a hard link to the open book is caught
    // under a different name.
    const std::optional<QString> refused = refusedWriteTarget(path, openBook);
    // The write itself is asked with the same open book, and it must refuse with exactly the same
    // text as the check.
    const std::optional<QString> failure = writeTextFile(path, QStringLiteral("notes"), TextEncoding::Utf8WithBom, openBook);
    if (refusal.isEmpty()) {
        QVERIFY2(!refused && !failure, qPrintable(refused.value_or(failure.value_or(QString()))));
        // An accepted target ends up holding the byte order mark followed by "notes". The text has
        // no line break, so no CRLF appears.
        QCOMPARE(fileBytes(path), QByteArray("\xEF\xBB\xBFnotes"));
        return;
    }
    QVERIFY(refused);
    QVERIFY2(refused->startsWith(path + u' ' + refusal), qPrintable(*refused));
    // The write must fail with the same message the check gave, so a caller can show either one.
    QCOMPARE(failure, refused);
    if (QFileInfo(path).isFile())
        QCOMPARE(fileBytes(path), before);
    struct stat status {};
    // lstat does not follow links, so this shows that the FIFO itself is still there and was not
    // replaced by a regular file.
    QVERIFY(target != "fifo" || (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode)));
    QVERIFY(target != "folder" || QFileInfo(path).isDir());
    // The open book must be unchanged in every row, including the rows that reach it through a
    // link.
    QCOMPARE(fileBytes(openBook), QByteArray("any content: the open book is known by its inode"));
}

void tst_output::oldPathsAndFilters()
{
    // localPath maps old drive paths with the given home and data folders. A drive letter c, in
    // either case, maps under the home folder; another drive letter maps under the data folder;
    // backslashes become slashes.
    QCOMPARE(localPath(QStringLiteral("c:\\"), QStringLiteral("/home/r"), QStringLiteral("/home/r/.local/share")),
             QStringLiteral("/home/r"));
    QCOMPARE(localPath(QStringLiteral("C:\\notes\\a.txt"), QStringLiteral("/home/r"), QStringLiteral("/data")),
             QStringLiteral("/home/r/notes/a.txt"));
    QCOMPARE(localPath(QStringLiteral("d:\\kzrn"), QStringLiteral("/home/r"), QStringLiteral("/data")),
             QStringLiteral("/data/kzrn"));
    // A path that is already local comes back unchanged when the other two arguments are left to
    // their defaults.
    QCOMPARE(localPath(QStringLiteral("/srv/books/x")), QStringLiteral("/srv/books/x"));
    // A filter string is a list of "description|pattern" pairs. A description that already ends in
    // its pattern in parentheses is kept as it is; otherwise " (pattern)" is appended.
    QCOMPARE(nameFilters(QStringLiteral("Text File (*.txt)|*.txt")), QStringList{QStringLiteral("Text File (*.txt)")});
    QCOMPARE(nameFilters(QStringLiteral("Text|*.txt|All|*.*")),
             (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("All (*.*)")}));
    // The suffix comes from the pattern: *.txt gives "txt", while *.* gives none, so the dialog
    // adds no extension.
    QCOMPARE(defaultSuffix(QStringLiteral("Text File (*.txt)|*.txt")), QStringLiteral("txt"));
    QCOMPARE(defaultSuffix(QStringLiteral("All|*.*")), QString());
}

void tst_output::cancelIsAnErrorOnlyWhenAskedFor()
{
    // A DialogRecorder with no answer set cancels every dialog it is shown.
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    dialog.FileName = QStringLiteral("/srv/books/before.txt");
    // A cancelled save returns false and keeps the earlier FileName while CancelError is off.
    QVERIFY(!dialog.ShowSave());
    QCOMPARE(dialog.FileName, QStringLiteral("/srv/books/before.txt"));
    dialog.CancelError = true;
    // With CancelError on, a cancel throws DialogCancelled instead of returning, for the printer
    // dialog as well as the save dialog.
    QVERIFY_THROWS_EXCEPTION(DialogCancelled, dialog.ShowSave());
    QVERIFY_THROWS_EXCEPTION(DialogCancelled, dialog.ShowPrinter());
    QCOMPARE(dialog.FileName, QStringLiteral("/srv/books/before.txt"));
    QCOMPARE(dialog.Copies, 1);
    // Three dialogs were shown: one save without the error, then the save and the printer dialogs
    // that threw. The print request carries the CommonDialog's own printer, so the dialog's
    // choices land in that printer.
    QCOMPARE(dialogs.shown.size(), size_t(3));
    QCOMPARE(dialogs.shown[2].kind, DialogKind::Print);
    QVERIFY(dialogs.shown[2].printer == &dialog.printer());
}

void tst_output::acceptedDialogTakesTheChoices()
{
    test::TemporaryHome home;
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    // The old drive path "c:\\" is shown to the dialog as the home folder, as localPath maps it.
    dialog.InitDir = QStringLiteral("c:\\");
    dialog.DialogTitle = QStringLiteral("Save it");
    dialogs.saveAs(QStringLiteral("/srv/books/chosen.txt"));
    QVERIFY(dialog.ShowSave());
    QCOMPARE(dialog.FileName, QStringLiteral("/srv/books/chosen.txt"));
    QCOMPARE(dialogs.shown.back().folder, home.path());
    QCOMPARE(dialogs.shown.back().properties.DialogTitle, QStringLiteral("Save it"));

    // The print dialog answers with a PDF file and three copies. Only Copies changes, because the
    // save's FileName is kept for the next save.
    dialogs.printToPdf(QStringLiteral("/srv/books/unused.pdf"), 3);
    QVERIFY(dialog.ShowPrinter());
    QCOMPARE(dialog.Copies, 3);
    QCOMPARE(dialog.FileName, QStringLiteral("/srv/books/chosen.txt")); // kept for the next saving

    dialog.FontName = QStringLiteral("Liberation Serif");
    dialog.FontSize = 12;
    // The font dialog answers with a new face, size and weight, and also a colour that must be
    // ignored.
    dialogs.answer = [](DialogRequest &request) {
        request.properties.FontName = QStringLiteral("Liberation Sans");
        request.properties.FontSize = 10.5;
        request.properties.FontBold = true;
        request.properties.Color = 0x123456; // not the font dialog's to give
        return true;
    };
    QVERIFY(dialog.ShowFont());
    QCOMPARE(dialog.FontName, QStringLiteral("Liberation Sans"));
    QCOMPARE(dialog.FontSize, 10.5);
    QVERIFY(dialog.FontBold);
    // The font dialog's colour was not taken, so Color keeps its initial 0.
    QCOMPARE(dialog.Color, 0u);

    dialog.Color = 0xFF0000;
    // The answer succeeds only if the dialog was opened with the current colour, which shows that
    // Color is passed in as the starting choice.
    dialogs.answer = [](DialogRequest &request) {
        if (request.properties.Color != 0xFF0000)
            return false;
        request.properties.Color = 0x00FF00;
        return true;
    };
    QVERIFY(dialog.ShowColor());
    QCOMPARE(dialog.Color, 0x00FF00u);
    // colourOf and colourValue are inverse conversions. 0x0000FF gives red, so the lowest byte of
    // the value holds the red part.
    QCOMPARE(colourValue(colourOf(0x123456)), 0x123456u);
    QCOMPARE(colourOf(0x0000FF), QColor(Qt::red));
}

void tst_output::saveAsksBeforeReplacing()
{
    test::TemporaryHome home;
    // Every message box is answered No until answer is changed below.
    test::MessageRecorder messages(MessageAnswer::No);
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    const QString path = home.path() + QStringLiteral("/feast.txt");
    writeBytes(path, "old");

    dialogs.saveAs(path);
    // The reader picks an existing file and declines to replace it. The return is empty, and the
    // file keeps "old".
    QVERIFY(!saveTextFile(dialog, QStringLiteral("Save Feast Writings"), QStringLiteral("new"), QString()));
    QCOMPARE(fileBytes(path), QByteArray("old"));
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("File Exists. Overwrite it?")});
    QCOMPARE(messages.shown[0].icon, MessageIcon::Question);
    QCOMPARE(messages.shown[0].buttons, MessageButtons::YesNo);
    QCOMPARE(messages.shown[0].caption, QStringLiteral("Quillmere"));
    // The request was shown with CancelError on, yet the dialog's own flag is off again
    // afterwards, so the flag is set only for the duration of the call.
    QVERIFY(!dialog.CancelError);
    const DialogRequest &asked = dialogs.shown.back();
    QCOMPARE(asked.kind, DialogKind::Save);
    QCOMPARE(asked.properties.Filter, QStringLiteral("Text File (*.txt)|*.txt"));
    QCOMPARE(asked.properties.InitDir, QStringLiteral("c:\\"));
    QCOMPARE(asked.properties.DialogTitle, QStringLiteral("Save Feast Writings"));
    QVERIFY(asked.properties.CancelError);
    QCOMPARE(asked.folder, home.path());

    messages.answer = MessageAnswer::Yes;
    // After a Yes, the chosen path is returned and the text is written with CRLF line ends.
    QCOMPARE(saveTextFile(dialog, QStringLiteral("Save Feast Writings"), QStringLiteral("new\n"), QString()), path);
    QCOMPARE(fileBytes(path), QByteArray("new\r\n"));

    // Cancelling the save dialog gives no return value and no message, and the file stays as it
    // was.
    dialogs.cancel();
    messages.shown.clear();
    QVERIFY(!saveTextFile(dialog, QStringLiteral("Save Feast Writings"), QStringLiteral("other"), QString()));
    QVERIFY(!dialog.CancelError);
    QVERIFY(messages.shown.empty());
    QCOMPARE(fileBytes(path), QByteArray("new\r\n"));

    const QString fresh = home.path() + QStringLiteral("/fresh.txt");
    // A path that does not exist yet is written without asking.
    dialogs.saveAs(fresh);
    QCOMPARE(saveTextFile(dialog, QStringLiteral("t"), QStringLiteral("x"), QString()), fresh);
    QVERIFY(messages.shown.empty()); // nothing there to replace
}

void tst_output::printFontIsBoldSans()
{
    // The print face is 11.25 points and bold. Which family it resolves to depends on the fonts
    // installed, so either of the two names is accepted.
    const QFont font = printFont();
    QCOMPARE(font.pointSizeF(), 11.25);
    QVERIFY(font.bold());
    const QString family = QFontInfo(font).family();
    QVERIFY2(family == QLatin1String("Arial") || family == QLatin1String("Liberation Sans"), qPrintable(family));
}

void tst_output::printTextToPdf()
{
    QTemporaryDir folder;
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    const QString text = QStringLiteral("The word of the LORD that came unto Hosea.\r\n\r\nQuillmere p.3");
    // Prints into a PDF with two copies, so one page of text is expected to come out as two
    // identical pages.
    dialogs.printToPdf(pdf, 2);
    QVERIFY(dialog.ShowPrinter());
    QVERIFY(PrintText(dialog, text));
    // Checked before the text check, which is skipped when pdftotext is absent.
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(dialog.printer().pageLayout().orientation(), QPageLayout::Portrait);
    const auto printed = test::pdfText(pdf);
    if (!printed)
        QUILL_SKIP_MISSING("pdftotext (poppler-utils) is not installed: the printed text is not checked");
    QCOMPARE(pageCount(*printed), 2);
    const QStringList pages = printed->split(u'\f');
    QVERIFY2(pages[0].trimmed().startsWith(QLatin1String("The word of the LORD that came unto Hosea.")),
             qPrintable(pages[0]));
    QVERIFY(pages[0].trimmed().endsWith(QLatin1String("Quillmere p.3")));
    QCOMPARE(pages[0], pages[1]);
}

void tst_output::printoutIsCutAtTheBox()
{
    QTemporaryDir folder;
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    QString text;
    // Sixty numbered lines, an empty line and the footer make 62 lines, which is twice what the
    // box holds.
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("Line %1 of a page that runs on.\r\n").arg(i);
    text += QStringLiteral("\r\nQuillmere p.9");
    const QString pdf = folder.filePath(QStringLiteral("long.pdf"));
    dialogs.printToPdf(pdf);
    QVERIFY(dialog.ShowPrinter());
    // 8100 units are 405 points: 31 lines of the 11.25-point face, of the 62.
    const QStringList fitting = printedLines(text, dialog.printer());
    QCOMPARE(fitting.size(), 31);
    QCOMPARE(fitting.first(), QStringLiteral("Line 1 of a page that runs on."));
    QCOMPARE(fitting.last(), QStringLiteral("Line 31 of a page that runs on."));
    QVERIFY(PrintText(dialog, text));
    const auto printed = test::pdfText(pdf);
    if (!printed)
        QUILL_SKIP_MISSING("pdftotext (poppler-utils) is not installed: the printed text is not checked");
    QCOMPARE(pageCount(*printed), 1);
    // The footer lies below the cut, so it must not appear in the printout at all.
    QVERIFY(!printed->contains(QLatin1String("Quillmere")));
    const QStringList lines = printed->trimmed().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 31);
    QCOMPARE(lines.last().trimmed(), QStringLiteral("Line 31 of a page that runs on."));
    QVERIFY(!printed->contains(QStringLiteral("Line 32 ")));

    // A line longer than the box's width is wrapped, not cut.
    const QString wide = QStringLiteral("word ").repeated(200).trimmed();
    const QStringList wrapped = printedLines(wide, dialog.printer());
    QVERIFY(wrapped.size() > 5);
    // Joining the wrapped lines with single spaces gives back the original text, so breaks fall
    // only at spaces and no word is lost or split.
    QCOMPARE(wrapped.join(u' '), wide);
}

void tst_output::oneJobHoldsSeveralPrintouts()
{
    QTemporaryDir folder;
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    const QString pdf = folder.filePath(QStringLiteral("writings.pdf"));
    dialogs.printToPdf(pdf, 2);
    QVERIFY(dialog.ShowPrinter());
    {
        // One PrintJob holds both printouts. The PDF is read only after the job has left this
        // block.
        PrintJob job(dialog);
        QVERIFY(job.PrintText(QStringLiteral("First writing")));
        QVERIFY(job.PrintText(QStringLiteral("Second writing")));
    }
    const auto printed = test::pdfText(pdf);
    if (!printed)
        QUILL_SKIP_MISSING("pdftotext (poppler-utils) is not installed: the printed text is not checked");
    // Two printouts at two copies each make four pages. Page 1 is the second copy of the first
    // printout and page 2 the first copy of the second, so each printout's copies come out
    // together.
    QCOMPARE(pageCount(*printed), 4);
    const QStringList pages = printed->split(u'\f');
    QCOMPARE(pages[1].trimmed(), QStringLiteral("First writing"));
    QCOMPARE(pages[2].trimmed(), QStringLiteral("Second writing"));
}

void tst_output::missingPrinterEndsQuietly()
{
    test::DialogRecorder dialogs;
    CommonDialog dialog;
    dialogs.answer = [](DialogRequest &request) {
        // The dialog accepts but points the output into a folder that does not exist, so the
        // painter cannot begin.
        request.printer->setOutputFormat(QPrinter::PdfFormat);
        request.printer->setOutputFileName(QStringLiteral("/no/such/folder/page.pdf"));
        return true;
    };
    QVERIFY(dialog.ShowPrinter());
    // ignoreMessage expects exactly this Qt warning, so it neither prints nor fails the run.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    // The failure is reported as a false return, not as an exception.
    QVERIFY(!PrintText(dialog, QStringLiteral("nowhere to go")));
}

void tst_output::pdfFileNameIsTheTitle()
{
    test::TemporaryHome home;
    // The proposed name is the title plus ".pdf", placed in the home folder when no earlier path
    // is given.
    QCOMPARE(proposedPdfPath(QStringLiteral("Quillmere p.3")), home.path() + QStringLiteral("/Quillmere p.3.pdf"));
    // Given an earlier PDF path, the new name goes into that earlier file's folder.
    QCOMPARE(proposedPdfPath(QStringLiteral("Quillmere p.12"), QStringLiteral("/srv/prints/Quillmere p.3.pdf")),
             QStringLiteral("/srv/prints/Quillmere p.12.pdf"));
    // A slash in the title would name a folder, so it becomes a hyphen.
    QCOMPARE(proposedPdfPath(QStringLiteral("Quillmere - The Feast of Light/Nur")),
             home.path() + QStringLiteral("/Quillmere - The Feast of Light-Nur.pdf"));
}

void tst_output::printTheFirstPageOfTheBook()
{
    start(test::RunningProgram::Book::Sample);
    // One paragraph per page keeps the first page short enough to fit the box together with its
    // footer.
    state().DisplaySettings.ParagraphsPerPage = 1;
    window()->ApplyDisplaySettings();
    test::DialogRecorder dialogs;
    const QString pdf = folder() + QStringLiteral("/page.pdf");
    dialogs.printToPdf(pdf, 2);
    window()->findChild<QAction *>(QStringLiteral("mnuFile(0)"))->trigger();

    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Print);
    // The request went out with CancelError on, yet the menu's dialog has it off again afterwards.
    QVERIFY(dialogs.shown[0].properties.CancelError);
    QVERIFY(!window()->cdlPrint.CancelError);
    QCOMPARE(window()->cdlPrint.Copies, 2);
    // The job's document name is the window's page title.
    QCOMPARE(dialogs.shown[0].printer->docName(), QStringLiteral("Quillmere p.3")); // the job's name
    // The printer queue chosen in the dialog was asked for its status exactly once.
    QCOMPARE(running->printers.asked, QStringList{QStringLiteral("Office")});
    QVERIFY(messages().shown.empty());
    // The PDF title is checked only when the helper can read it.
    if (const auto title = test::pdfTitle(pdf))
        QCOMPARE(*title, QStringLiteral("Quillmere p.3"));
    const auto printed = test::pdfText(pdf);
    if (!printed)
        QUILL_SKIP_MISSING("pdftotext (poppler-utils) is not installed: the printed text is not checked");
    QCOMPARE(pageCount(*printed), 2);
    const QString firstPage = printed->split(u'\f').first().trimmed();
    QVERIFY2(firstPage.startsWith(QLatin1String("The word of the LORD that came unto Hosea, the son of Beeri")),
             qPrintable(firstPage));
    // The footer line, the page title, ends the first page.
    QCOMPARE(firstPage.split(u'\n').last(), QStringLiteral("Quillmere p.3"));
    if (const auto fonts = pdfFonts(pdf))
        QVERIFY2(fonts->contains(QLatin1String("LiberationSans-Bold")) || fonts->contains(QLatin1String("Arial-Bold")),
                 qPrintable(*fonts));
}

void tst_output::longPagePrintsOnlyWhatFitsTheBox()
{
    start(test::RunningProgram::Book::Sample);
    state().DisplaySettings.ParagraphsPerPage = 10;
    // Moves to record 1022 before the display settings are applied, so the ten paragraphs shown
    // start there.
    window()->datMain.findFirst(QStringLiteral("ID = 1022")); // ten of the book's longest sections
    window()->ApplyDisplaySettings();
    test::DialogRecorder dialogs;
    const QString pdf = folder() + QStringLiteral("/long.pdf");
    dialogs.printToPdf(pdf);
    window()->findChild<QAction *>(QStringLiteral("mnuFile(0)"))->trigger();
    const auto printed = test::pdfText(pdf);
    if (!printed)
        QUILL_SKIP_MISSING("pdftotext (poppler-utils) is not installed: the printed text is not checked");
    // Ten long sections would fill more than one box, yet only one page is printed and the footer
    // is left out.
    QCOMPARE(pageCount(*printed), 1);
    QVERIFY2(!printed->contains(QLatin1String("Quillmere")), qPrintable(*printed));
    const QStringList lines = printed->trimmed().split(u'\n', Qt::SkipEmptyParts);
    // The box's 31 lines hold nine sections whole, each with its empty line after it, and the
    // first line of the tenth: 22 lines of text.
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines.first(),
             QStringLiteral("And this have ye done again, covering the altar of the LORD with tears, with weeping, and with crying"));
    QCOMPARE(lines.last(), QStringLiteral("And I will come near to you to judgment; and I will be a swift witness against "
                                          "the sorcerers, and against"));
}

void tst_output::cancelledPrintingDoesNothing()
{
    start(test::RunningProgram::Book::Fixture);
    // The recorder cancels both dialogs below, the print one and the export one.
    test::DialogRecorder dialogs; // cancels
    window()->findChild<QAction *>(QStringLiteral("mnuFile(0)"))->trigger();
    window()->findChild<QAction *>(QStringLiteral("mnuFile(2)"))->trigger();
    QCOMPARE(dialogs.shown.size(), size_t(2));
    QVERIFY(!window()->cdlPrint.CancelError);
    QVERIFY(messages().shown.empty());
    // Neither cancelled command may leave a file behind in the home folder.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList());
}

void tst_output::printerSituations_data()
{
    QTest::addColumn<PrinterStatus>("status");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<bool>("sent");
    const QString stopped = QStringLiteral(
        "The printer \"Office\" is stopped; your page will wait in its queue until the printer is started again.");
    const QString rejecting = QStringLiteral("The printer \"Office\" is not accepting jobs, so nothing was printed.");
    // A default PrinterStatus is the ready case: the other rows each change one or two fields of
    // it.
    const PrinterStatus ready;
    PrinterStatus held;
    held.stopped = true;
    PrinterStatus closed;
    closed.accepting = false;
    PrinterStatus heldAndClosed = closed;
    heldAndClosed.stopped = true;
    PrinterStatus gone;
    gone.reachable = false;
    gone.reason = QStringLiteral("the print service does not answer");

    QTest::newRow("ready") << ready << QString() << MessageAnswer::Ok << QStringList() << true;
    QTest::newRow("stopped, and the reader prints") << held << QString() << MessageAnswer::Print << QStringList{stopped}
                                                     << true;
    QTest::newRow("stopped, and the reader cancels") << held << QString() << MessageAnswer::Cancel
                                                      << QStringList{stopped} << false;
    QTest::newRow("not accepting jobs") << closed << QString() << MessageAnswer::Ok << QStringList{rejecting} << false;
    // When a printer is both stopped and not accepting jobs, only the refusal is told, and the
    // reader is not asked whether to print anyway.
    QTest::newRow("stopped and not accepting") << heldAndClosed << QString() << MessageAnswer::Print
                                                << QStringList{rejecting} << false;
    QTest::newRow("print service gone")
        << gone << QString() << MessageAnswer::Ok
        << QStringList{"The printer \"Office\" cannot be reached (the print service does not answer), so nothing was "
                       "printed."}
        << false;
    // In this row the queue itself is ready but refuses at hand-over. The PDF is still written, so
    // sent is true even though the reader is told nothing was printed.
    QTest::newRow("job refused when handed over")
        << ready << QStringLiteral("Destination \"Office\" is not accepting jobs.") << MessageAnswer::Ok
        << QStringList{"The printer \"Office\" did not take the job (Destination \"Office\" is not accepting jobs.), "
                       "so nothing was printed."}
        << true;
}

void tst_output::printerSituations()
{
    QFETCH(PrinterStatus, status);
    QFETCH(QString, refusal);
    QFETCH(MessageAnswer, answer);
    QFETCH(QStringList, told);
    QFETCH(bool, sent);
    start(test::RunningProgram::Book::Fixture);
    test::Printers &printers = running->printers;
    // The printer helper returns this status for every queue it is asked about, and gives the
    // refusal text, when set, at hand-over.
    printers.answer = status;
    if (!refusal.isEmpty())
        printers.refusal = refusal;
    // The one answer given to every message box, which decides whether a stopped printer still
    // gets the job.
    messages().answer = answer;
    test::DialogRecorder dialogs;
    const QString office = folder() + QStringLiteral("/what-went-to-office.pdf");
    dialogs.printToPdf(office);
    window()->findChild<QAction *>(QStringLiteral("mnuFile(0)"))->trigger();

    QCOMPARE(printers.asked, QStringList{QStringLiteral("Office")}); // after the dialog, before the job
    QCOMPARE(messages().texts(), told);
    for (const MessageRequest &shown : messages().shown) {
        QCOMPARE(shown.icon, MessageIcon::Exclamation);
        QCOMPARE(shown.caption, QStringLiteral("Quillmere"));
        // Only the stopped-printer question offers Print and Cancel; every other message has an OK
        // button alone.
        QCOMPARE(shown.buttons, shown.text.contains(QLatin1String("is stopped")) ? MessageButtons::PrintCancel
                                                                                  : MessageButtons::Ok);
    }
    // Whether the job went through is seen from whether the dialog's PDF target was written.
    QCOMPARE(QFile::exists(office), sent);
    QVERIFY(!window()->cdlPrint.CancelError);
}

void tst_output::printToAFileSaysWhere()
{
    start(test::RunningProgram::Book::Fixture);
    // With no queues, the dialog's choice is printing to a file.
    running->printers.queue.clear(); // the dialog's "Print to File (PDF)"
    test::DialogRecorder dialogs;
    QAction *print = window()->findChild<QAction *>(QStringLiteral("mnuFile(0)"));
    const QString pdf = folder() + QStringLiteral("/page.pdf");
    dialogs.printToPdf(pdf);
    print->trigger();
    // A print to a file ends with an information message that names the file.
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("Printed to the file ") + pdf});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Information);
    QVERIFY(QFile::exists(pdf));
    QVERIFY(running->printers.asked.isEmpty()); // a file has no queue to ask

    // A file that cannot be written, or not to its end, is no printout.
    const QString nowhere = folder() + QStringLiteral("/no/such/folder/page.pdf");
    dialogs.printToPdf(nowhere);
    messages().shown.clear();
    // The painter's warning for the missing folder is expected once.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    print->trigger();
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("Your page could not be printed to the file ") + nowhere});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Exclamation);

    dialogs.printToPdf(pdf);
    messages().shown.clear();
    {
        // A PDF cut short for lack of room gets the same failure message as one that could not be
        // opened.
        test::FullDisk full;
        print->trigger();
    }
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("Your page could not be printed to the file ") + pdf});
}

void tst_output::withoutAPrinterAPdfIsOffered_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::addColumn<bool>("saveDialogOk");
    QTest::addColumn<bool>("saved");
    // The "book chosen instead" row is the only one with overBook true.
    QTest::addColumn<bool>("overBook"); // the reader names the book file in the save dialog
    QTest::newRow("the reader declines") << MessageAnswer::No << true << false << false;
    QTest::newRow("the save dialog is cancelled") << MessageAnswer::Yes << false << false << false;
    QTest::newRow("saved as proposed") << MessageAnswer::Yes << true << true << false;
    QTest::newRow("the book chosen instead") << MessageAnswer::Yes << true << false << true;
}

void tst_output::withoutAPrinterAPdfIsOffered()
{
    QFETCH(MessageAnswer, answer);
    QFETCH(bool, saveDialogOk);
    QFETCH(bool, saved);
    QFETCH(bool, overBook);
    start(test::RunningProgram::Book::Fixture);
    // Without any printer, the print command offers a PDF save instead of the print dialog.
    running->printers.present = false;
    messages().answer = answer;
    test::DialogRecorder dialogs;
    const QString proposed = folder() + QStringLiteral("/Quillmere p.3.pdf");
    const QString book = running->book;
    const QByteArray bookBefore = fileBytes(book);
    // The save dialog keeps the proposed name, or replaces it with the book's path when overBook
    // is set. It is accepted or cancelled as the row says.
    dialogs.answer = [saveDialogOk, overBook, book](DialogRequest &request) {
        if (overBook)
            request.properties.FileName = book;
        return saveDialogOk; // otherwise the file proposed, as it is
    };
    window()->findChild<QAction *>(QStringLiteral("mnuFile(0)"))->trigger();

    // The messages are expected in order: the offer, then either the saved path or the refusal to
    // write over the book.
    QStringList told{QStringLiteral("No printer can be found. Save your page as a PDF file instead?")};
    if (saved)
        told << QStringLiteral("Saved as the PDF file ") + proposed;
    if (overBook)
        told << QStringLiteral("Nothing was saved: %1 is a book file, and Quillmere never writes over a book. "
                               "Choose another file.").arg(book);
    QCOMPARE(messages().texts(), told);
    QCOMPARE(fileBytes(book), bookBefore);
    QCOMPARE(messages().shown[0].icon, MessageIcon::Question);
    QCOMPARE(messages().shown[0].buttons, MessageButtons::YesNo);
    // The save dialog appears only after a Yes to the offer.
    QCOMPARE(dialogs.shown.size(), size_t(answer == MessageAnswer::Yes ? 1 : 0));
    for (const DialogRequest &asked : dialogs.shown) {
        // The request's FileName is the value passed in, so it must be the proposed path in the
        // home folder.
        QCOMPARE(asked.kind, DialogKind::Save); // no print dialog that can only write a file
        QCOMPARE(asked.properties.DialogTitle, QStringLiteral("Save your page as PDF"));
        QCOMPARE(asked.properties.Filter, QStringLiteral("PDF File (*.pdf)|*.pdf"));
        QCOMPARE(asked.properties.FileName, proposed);
        QCOMPARE(asked.folder, folder());
    }
    QCOMPARE(QFile::exists(proposed), saved);
    // No printer is present, so no queue is asked.
    QVERIFY(running->printers.asked.isEmpty());
    QVERIFY(!window()->cdlPrint.CancelError);
    QVERIFY(window()->cdlPrint.FileName.isEmpty()); // the text export still proposes no name
    if (!saved)
        return;
    // The saved PDF carries the page title both as its title and as its last line.
    if (const auto title = test::pdfTitle(proposed))
        QCOMPARE(*title, QStringLiteral("Quillmere p.3"));
    if (const auto printed = test::pdfText(proposed))
        QVERIFY2(printed->trimmed().endsWith(QLatin1String("Quillmere p.3")), qPrintable(*printed));
}

void tst_output::exportThePage()
{
    start(test::RunningProgram::Book::Fixture);
    test::DialogRecorder dialogs;
    const QString path = folder() + QStringLiteral("/page.txt");
    dialogs.saveAs(path);
    // Ctrl+T is checked because exportWithANote reaches the same action through that key.
    QCOMPARE(window()->findChild<QAction *>(QStringLiteral("mnuFile(2)"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    window()->findChild<QAction *>(QStringLiteral("mnuFile(2)"))->trigger();

    const DialogRequest &asked = dialogs.shown.at(0);
    QCOMPARE(asked.kind, DialogKind::Save);
    QCOMPARE(asked.properties.DialogTitle, QStringLiteral("Save current page as text"));
    QCOMPARE(asked.properties.Filter, QStringLiteral("Text File (*.txt)|*.txt"));
    QCOMPARE(asked.folder, folder());
    // The export dialog starts with an empty name every time, unlike the PDF save, which proposes
    // one.
    QVERIFY(asked.properties.FileName.isEmpty()); // never preset
    QVERIFY(!window()->cdlPrint.CancelError);

    QCOMPARE(window()->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  pp.3-5"));
    // The expected file is the title line and an empty line, then each paragraph followed by an
    // empty line, then two more line ends where a note would begin. Every character fits the code
    // page, so there is no byte order mark.
    QByteArray expected = "Quillmere - Section: HOSEA  pp.3-5" + CrLf + CrLf;
    for (const char *body : {"The word of the LORD that came unto Hosea.", "Go, take unto thee a wife.",
                             "For I desired mercy, and not sacrifice.", "The word of the LORD that came to Joel.",
                             "Hear this, ye old men.", "The garden of \xc9" "DEN is before them."})
        expected += body + CrLf + CrLf;
    expected += CrLf + CrLf;
    QCOMPARE(fileBytes(path), expected);
    QVERIFY(messages().shown.empty());
}

void tst_output::exportWithANote_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QByteArray>("ending");
    // A note of one character counts as no note, and its row ends with one extra line end, the
    // same bytes as exportThePage with no note at all.
    QTest::newRow("one character is no note") << QStringLiteral(" ") << false << QByteArray(CrLf);
    // Two blanks count as a note, and they are written after a "Your Note:" line exactly as typed.
    QTest::newRow("two blanks are") << QStringLiteral("  ") << false << "Your Note:" + CrLf + "  " + CrLf;
    QTest::newRow("lines and accents") << QStringLiteral("caf\u00e9 notes\nsecond line") << false
                                       << "Your Note:" + CrLf + "caf\xe9 notes" + CrLf + "second line" + CrLf;
    // Letters that Windows-1252 lacks: the whole file is UTF-8, the page's "ÉDEN" too.
    const QString greek = QStringLiteral("\u1f10\u03bd \u1f00\u03c1\u03c7\u1fc7 \u2014 \u041c\u0438\u0440");
    QTest::newRow("Greek and Cyrillic") << greek << true << "Your Note:" + CrLf + greek.toUtf8() + CrLf;
}

// Typed into the note pane, then Ctrl+T, as the reader does it.
void tst_output::exportWithANote()
{
    QFETCH(QString, note);
    QFETCH(bool, utf8);
    QFETCH(QByteArray, ending);
    start(test::RunningProgram::Book::Fixture);
    // The window has to be active, or the typed keys and Ctrl+T below would not reach the note
    // box.
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    window()->txtNote->setFocus();
    // Selecting everything first means the typed note replaces any text the box already held.
    window()->txtNote->selectAll();
    test::typeText(window()->txtNote, note);
    test::DialogRecorder dialogs;
    const QString path = folder() + QStringLiteral("/page.txt");
    dialogs.saveAs(path);
    // Ctrl+T pressed in the note box starts the export through the window's shortcut.
    QTest::keyClick(window()->txtNote, Qt::Key_T, Qt::ControlModifier);
    const QByteArray written = fileBytes(path);
    // The byte order mark is present only in the UTF-8 rows, and then the page's "ÉDEN" is UTF-8
    // too.
    const QByteArray start = (utf8 ? "\xEF\xBB\xBF" : "") + QByteArray("Quillmere - Section: HOSEA  pp.3-5") + CrLf;
    const QByteArray eden = utf8 ? QStringLiteral("\u00c9DEN").toUtf8() : QByteArray("\xc9" "DEN");
    QVERIFY2(written.startsWith(start), written.left(40).constData());
    // After the last paragraph come three line ends and then the row's note ending.
    QVERIFY2(written.endsWith("The garden of " + eden + " is before them." + CrLf + CrLf + CrLf + ending),
             written.right(80).constData());
}

void tst_output::exportOntoAnExistingFile()
{
    start(test::RunningProgram::Book::Fixture);
    test::DialogRecorder dialogs;
    const QString path = folder() + QStringLiteral("/page.txt");
    writeBytes(path, "an older page");
    dialogs.saveAs(path);
    QAction *exportEntry = window()->findChild<QAction *>(QStringLiteral("mnuFile(2)"));

    // A No keeps the older file and only the question is shown.
    messages().answer = MessageAnswer::No;
    exportEntry->trigger();
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("File Exists. Overwrite it?")});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Question);
    QCOMPARE(fileBytes(path), QByteArray("an older page"));

    messages().answer = MessageAnswer::Yes;
    // Counts the write attempts that must fail. The read-only attempt is made only where the file
    // system supports it, so failures is 1 or 2.
    int failures = 0;
    {
        test::ReadOnlyFile readOnly(path);
        if (readOnly.ok()) {
            exportEntry->trigger();
            ++failures;
            QCOMPARE(fileBytes(path), QByteArray("an older page"));
        }
    }
    {
        test::FullDisk full;
        exportEntry->trigger();
        ++failures;
    }
    QCOMPARE(fileBytes(path), QByteArray("an older page"));
    // Each time the question, then the failure with the file and its reason.
    const QStringList texts = messages().texts();
    // The first question came from the No. After it, each failure adds a pair: the question
    // answered Yes, then the error.
    QCOMPARE(texts.size(), 1 + 2 * failures);
    for (int i = 1; i < texts.size(); i += 2) {
        QCOMPARE(texts[i], QStringLiteral("File Exists. Overwrite it?"));
        const QString told = texts[i + 1];
        const QString start = QStringLiteral("Nothing was saved: the file ") + path + QStringLiteral(" could not be written (");
        // Requires a non-empty reason between the parentheses after the file's path.
        QVERIFY2(told.startsWith(start) && told.endsWith(QLatin1String(").")) && told.size() > start.size() + 2,
                 qPrintable(told));
        QCOMPARE(messages().shown[size_t(i + 1)].icon, MessageIcon::Exclamation);
    }
    QVERIFY(!window()->cdlPrint.CancelError);

    // With both guards gone, the same Yes now writes the page over the older file.
    exportEntry->trigger();
    QVERIFY(fileBytes(path).startsWith("Quillmere - Section: HOSEA"));
}

void tst_output::copyThePageSelection()
{
    start(test::RunningProgram::Book::Fixture);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("left alone"));
    QAction *copy = window()->findChild<QAction *>(QStringLiteral("mnuEdit(0)"));
    QCOMPARE(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));

    // A one-character selection counts as no selection. The message is shown and the clipboard
    // keeps its text.
    select(window()->txtMain, 4, 1);
    copy->trigger();
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("Please highlight some text first")});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Information);
    QCOMPARE(clipboard->text(), QStringLiteral("left alone"));

    select(window()->txtMain, 4, 4);
    // The copy shortcut belongs to the whole window, so the main text is copied even while the
    // note box has the focus.
    window()->txtNote->setFocus(); // the whole window's shortcut, whichever box has the focus
    copy->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("word"));

    // Selects 21 characters starting at "Hosea.", which includes the empty line between two
    // paragraphs. The clipboard must then hold plain \n line breaks.
    select(window()->txtMain, int(window()->txtMain->toPlainText().indexOf(QLatin1String("Hosea."))), 21);
    copy->trigger(); // over a line break
    QCOMPARE(clipboard->text(), QStringLiteral("Hosea.\n\nGo, take unto"));
    // Only the first copy attempt showed a message.
    QCOMPARE(messages().shown.size(), size_t(1));
}

void tst_output::copyKeepsTheSelectionWhenCtrlIsHeldInTheFindBox()
{
    start(test::RunningProgram::Book::Fixture);
    select(window()->txtMain, 4, 4);
    window()->txtFind->setFocus();
    // Holding Ctrl in the find box must not clear the main text's selection, or Ctrl+C from there
    // would have nothing to copy.
    QTest::keyPress(window()->txtFind, Qt::Key_Control);
    QCOMPARE(window()->txtMain->textCursor().selectedText(), QStringLiteral("word"));
    window()->findChild<QAction *>(QStringLiteral("mnuEdit(0)"))->trigger();
    QTest::keyRelease(window()->txtFind, Qt::Key_Control);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("word"));
    // A key that types still collapses it, as the find bar wants.
    QTest::keyClick(window()->txtFind, Qt::Key_A);
    QVERIFY(!window()->txtMain->textCursor().hasSelection());
}

void tst_output::temporaryWindowShowsACopyOfThePage()
{
    start(test::RunningProgram::Book::Fixture);
    // The font settings are changed in the state without reapplying the display settings, so the
    // window must read them from the state when it opens.
    state().DisplaySettings.FontName = QStringLiteral("Liberation Serif");
    state().DisplaySettings.FontSize = 15;
    state().DisplaySettings.FontItalic = true;
    QCOMPARE(window()->findChild<QAction *>(QStringLiteral("mnuView(0)"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+N")));
    frmTempWindow *temp = openTempWindow();
    QVERIFY(temp && temp->isVisible());
    QCOMPARE(temp->windowTitle(), QStringLiteral("Temporary Window"));
    // The window has no close button in its title bar; it is closed with its own Close button or
    // Escape.
    QVERIFY(!(temp->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(temp->txtTempWindow->toPlainText(), window()->txtMain->toPlainText());
    const QFont font = temp->txtTempWindow->font();
    QCOMPARE(font.family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(font.pointSize(), 15);
    QVERIFY(font.italic());
    QVERIFY(!font.bold());
    // The desktop's colours, not the reader's blue page.
    QVERIFY(temp->txtTempWindow->palette().color(QPalette::Base) != colourOf(state().DisplaySettings.BackColor));
    QCOMPARE(temp->txtTempWindow->palette().color(QPalette::Base), QPlainTextEdit().palette().color(QPalette::Base));

    const QString page = window()->txtMain->toPlainText();
    temp->txtTempWindow->moveCursor(QTextCursor::End);
    // The temporary window holds a copy of the page, so typing in it leaves the main page
    // unchanged.
    QTest::keyClicks(temp->txtTempWindow, "typed here");
    QCOMPARE(window()->txtMain->toPlainText(), page);

    // cmdTemp[0] is Close. The deferred deletion is flushed so the window is really gone before
    // the count is checked.
    QTest::mouseClick(temp->cmdTemp[0], Qt::LeftButton); // Close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window()->findChildren<frmTempWindow *>().isEmpty());
    temp = openTempWindow();
    // Escape closes the window in the same way as the Close button.
    QTest::keyClick(temp, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window()->findChildren<frmTempWindow *>().isEmpty());
    QCOMPARE(window()->txtMain->toPlainText(), page);
}

void tst_output::temporaryWindowCopiesItsOwnText()
{
    start(test::RunningProgram::Book::Fixture);
    frmTempWindow *temp = openTempWindow();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("left alone"));
    select(temp->txtTempWindow, 0, 1);
    // cmdTemp[1] copies. A one-character selection is refused with a message, and the clipboard
    // keeps its text.
    QTest::mouseClick(temp->cmdTemp[1], Qt::LeftButton);
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("Please highlight some test first")});
    QCOMPARE(messages().shown[0].caption, QStringLiteral("Quillmere"));
    QCOMPARE(clipboard->text(), QStringLiteral("left alone"));

    temp->txtTempWindow->setPlainText(QStringLiteral("Changed\ntext"));
    // Select All gives the focus back to the text box, so the following copy takes the whole
    // changed text.
    QTest::mouseClick(temp->cmdTemp[2], Qt::LeftButton); // Select All
    QCOMPARE(temp->focusWidget(), temp->txtTempWindow);
    QTest::mouseClick(temp->cmdTemp[1], Qt::LeftButton);
    QCOMPARE(clipboard->text(), QStringLiteral("Changed\ntext"));
}

void tst_output::temporaryWindowIsReplacedOnEveryOpening()
{
    start(test::RunningProgram::Book::Fixture);
    frmTempWindow *first = openTempWindow();
    QVERIFY(first);
    // The edits in the first window must not survive into the next opening.
    first->txtTempWindow->setPlainText(QStringLiteral("changes dropped"));
    // Moves the main window to another page before the second opening.
    window()->hsbMain->setValue(5);
    // Reopening replaces the first window, since openTempWindow finds exactly one.
    frmTempWindow *second = openTempWindow();
    QVERIFY(second);
    QVERIFY(second->txtTempWindow->toPlainText().startsWith(QLatin1String("The words of Amos")));
    QCOMPARE(second->txtTempWindow->toPlainText(), window()->txtMain->toPlainText());
    // The window's text was copied when it opened, so moving the main page back leaves it
    // unchanged.
    window()->hsbMain->setValue(3); // it does not follow the main window
    QVERIFY(second->txtTempWindow->toPlainText().startsWith(QLatin1String("The words of Amos")));
}

QUILL_TEST_MAIN(tst_output)
#include "tst_output.moc"
