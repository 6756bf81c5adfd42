#pragma once

#include "app/Application.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"
#include "platform/PrinterQueues.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace quill::test {

// A temporary home folder: HOME and the XDG configuration and data folders point into it for
// as long as it lives, so no test touches the real user's files. Where several live, they point
// into the newest, whatever order they go in.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;
    QString path() const { return folder.path(); }
    QString dataFolder() const { return folder.path() + QStringLiteral("/.local/share"); }

private:
    QTemporaryDir folder;
};

// Makes a book file from a fixture source in tests/fixtures with the project's book builder.
QString buildFixtureBook(const QString &outputPath, const QString &sectionsName = QStringLiteral("small.tsv"),
                         const QString &titlesName = QStringLiteral("small-divisions.txt"));

QString fixturePath(const QString &name);
// The project's own sample book source (data/).
QString sampleBookPath(const QString &name);

// Makes a file or folder read-only for as long as this lives: by its mode, or, for root, whom modes do
// not stop, by the file system's immutable flag. ok() is false where neither can be had.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(QString path);
    ~ReadOnlyFile();
    bool ok() const { return madeReadOnly; }

private:
    QString path;
    bool madeReadOnly = false;
};

// Lets no file grow beyond a few bytes for as long as it lives, as a full disk would.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

// Writes a section's note as another program would, on a connection of its own.
void writeNoteElsewhere(const QString &book, int id, const QString &note);

// Types the text into the widget that has the focus there, one key a character, as a keyboard
// of the text's script types it; a line break is the Return key.
void typeText(QWidget *widget, const QString &text);

// The note of a section as the book file holds it: "<null>" for none, "<no row>" for no section.
QString noteInFile(const QString &book, int id);
// Writes the notes into the book file, each on the section of its ID, as the note pane does.
void writeNotes(const QString &book, const std::map<int, QString> &notes);

// The IDs of the sections that the finds of the criterion reach: findFirst and findNext, or
// findLast and findPrevious. The IDs from the current section to the end of the store. Both
// stop after more steps than any test book has sections, so that a store that never says it
// is done fails the test's comparison instead of spinning it.
QList<int> idsFound(RecordStore &store, const QString &criterion, bool forward = true);
QList<int> idsToTheEnd(RecordStore &store);

// Finds and queries on the body scan it until the trigram index of the open book is handed over,
// and go by its candidates after. Reads the book whole, then hands the index over at once, or
// leaves it for the event loop's turn. Whether the book answers as asked.
bool answerBodySearchesBy(const QString &book, bool index);
// Adds the column "indexReady", a row for each way.
void byScanAndByIndex();

// Makes the project's sample book at the given path.
QString buildSampleBook(const QString &outputPath);
// A book too large to be read whole at opening: LargeBookSections sections of some 500 bytes,
// 37 a page from page 1, with "mercy" in the body of every 97th and the twelve division
// titles of the fixture book every 200 sections.
// A book of more sections, the same way but with more to a page, takes long enough to read that a reader can do
// something meanwhile.
constexpr int LargeBookSections = 2400;
QString buildLargeBook(const QString &outputPath, int sections = LargeBookSections);

// What a run of a program from the command line gave.
struct CommandRun {
    bool ended = false; // within the time given, never waiting on a FIFO
    int exitCode = -1;
    QString out;
    QString err;
};
// Runs the program with the arguments and no display; under a shell that lets no file grow, as
// on a full disk, when fullDisk is set. The test's own windows go on answering meanwhile.
CommandRun runWithoutDisplay(const QString &program, const QStringList &arguments, bool fullDisk = false);

// Answers every message instead of the reader, and keeps what was shown. The newest recorder
// living answers, whatever order recorders go in, so that no message of a test ever reaches a
// real box.
class MessageRecorder {
public:
    explicit MessageRecorder(MessageAnswer answer = MessageAnswer::Ok);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;
    QStringList texts() const;

    std::vector<MessageRequest> shown;
    MessageAnswer answer;
};

// Answers every common dialog (print, save, font, colour) instead of the reader, and keeps
// what each was given. Until told otherwise it cancels. As with messages, the newest recorder
// living answers.
class DialogRecorder {
public:
    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder &) = delete;
    DialogRecorder &operator=(const DialogRecorder &) = delete;

    // How the next dialogs are answered: leave the choices in the request's properties (and
    // for the print dialog set up its printer), and return true for OK.
    std::function<bool(DialogRequest &)> answer;
    void cancel();
    void saveAs(const QString &path);
    void openFile(const QString &path) { saveAs(path); } // the file chosen in the open dialog
    void printToPdf(const QString &path, int copies = 1);

    std::vector<DialogRequest> shown; // as given, before the answer
};

// Stands for the print system for as long as it lives: by default there is a printer, and the
// print dialog's printer stands for the ready queue "Office" while it writes the PDF that a
// DialogRecorder chose, so that what would go to paper can be read. With `queue` empty it is
// taken for what it is, a printer that writes a file.
class Printers : public PrinterQueues {
public:
    Printers();
    ~Printers() override;

    bool anyPrinter() override { return present; }
    QString queueOf(const QPrinter &printer) override;
    PrinterStatus status(const QString &queueName) override;
    std::optional<QString> jobRefusal() override { return refusal; }

    bool present = true;
    QString queue = QStringLiteral("Office");
    PrinterStatus answer;           // what the queue's status is
    std::optional<QString> refusal; // why the print system refuses each job handed to it
    QStringList asked;              // the queues whose status was asked, in turn
};

// The text of a PDF file by pdftotext in reading order, pages ended by a form feed; nothing
// when pdftotext is not installed.
std::optional<QString> pdfText(const QString &path);
// The title a PDF carries, by pdfinfo; nothing when pdfinfo is not installed.
std::optional<QString> pdfTitle(const QString &path);

// Makes the fonts that set-up installs the only ones the test program sees
// (fixtures/setup-fonts.conf), unless FONTCONFIG_FILE already names a font configuration, so that
// what a test measures is the same on any machine. Call before the application object is made.
void useTheFontsOfSetUp();
// Whether the faces that the windows are measured in are installed; where one is missing, says
// which, and the package that brings it, as a failure.
bool facesOfSetUpInstalled();

// ctest reports a test program that ends with this code as skipped (SKIP_RETURN_CODE).
constexpr int SkippedExitCode = 77;
// Notes that a test cannot run because something it needs (a fixture, a tool, a font, a file
// system that can make a file read-only) is not there. A test program that noted it ends with
// SkippedExitCode unless a test failed, so that a run without its inputs is never reported as
// passed. QUILL_SKIP_MISSING notes it and skips: every skip goes through it.
void noteMissing();
// What a test program ends with, given the failures that QTest::qExec counted.
int exitCode(int failures);

// The whole program, started on a book in a temporary home, with its messages answered.
class RunningProgram {
public:
    enum class Book { Fixture, Sample };
    explicit RunningProgram(Book book = Book::Fixture);
    // Starts the program again on the same book and settings, as after closing it; or, given a
    // book file, on that one, as `quillmere PATH` does.
    void restart(const QString &bookFile = {});

    TemporaryHome home;
    MessageRecorder messages;
    Printers printers;
    QString book;
    std::unique_ptr<frmMain> window;
};

// The base of a test that drives the whole program; each test's init() starts `running`.
class ProgramTest : public QObject {
protected:
    frmMain *window() const { return running->window.get(); }
    MessageRecorder &messages() const { return running->messages; }
    int currentID() const { return window()->datMain.value(u"ID").toInt(); }
    ProgramState &state() const { return window()->state; }

    std::unique_ptr<RunningProgram> running;
};

} // namespace quill::test

#define QUILL_SKIP_MISSING(reason)                                                                          \
    do {                                                                                                    \
        quill::test::noteMissing();                                                                         \
        QSKIP(reason);                                                                                      \
    } while (false)

// A test program of windows, run under the program's own application object.
#define QUILL_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char *argv[])                                                                        \
    {                                                                                                       \
        quill::test::useTheFontsOfSetUp();                                                                  \
        quill::Application application(argc, argv);                                                         \
        if (!quill::test::facesOfSetUpInstalled())                                                          \
            return 1;                                                                                       \
        TestClass test;                                                                                     \
        return quill::test::exitCode(QTest::qExec(&test, argc, argv));                                      \
    }
