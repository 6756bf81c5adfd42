#pragma once

#include "app/Application.h"
#include "app/frmMain.h"
#include "platform/CommonDialog.h"
#include "platform/MessageBox.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quill::test {

// A temporary home folder: HOME and the XDG configuration and data folders point into it for
// as long as it lives, so no test touches the real user's files.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    QString path() const { return folder.path(); }
    QString dataFolder() const { return folder.path() + QStringLiteral("/.local/share"); }

private:
    QTemporaryDir folder;
    QByteArray savedHome, savedConfig, savedData;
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

// The note of a section as the book file holds it: "<null>" for none, "<no row>" for no section.
QString noteInFile(const QString &book, int id);

// Makes the project's sample book at the given path.
QString buildSampleBook(const QString &outputPath);
// A book too large to be read whole at opening: LargeBookSections sections of some 500 bytes,
// 37 a page from page 1, with "mercy" in the body of every 97th and the twelve division
// titles of the fixture book every 200 sections.
constexpr int LargeBookSections = 2400;
QString buildLargeBook(const QString &outputPath);

// Answers every message instead of the reader, and keeps what was shown.
class MessageRecorder {
public:
    explicit MessageRecorder(MessageAnswer answer = MessageAnswer::Ok);
    ~MessageRecorder();
    QStringList texts() const;

    std::vector<MessageRequest> shown;
    MessageAnswer answer;
};

// Answers every common dialog (print, save, font, colour) instead of the reader, and keeps
// what each was given. Until told otherwise it cancels.
class DialogRecorder {
public:
    DialogRecorder();
    ~DialogRecorder();

    // How the next dialogs are answered: leave the choices in the request's properties (and
    // for the print dialog set up its printer), and return true for OK.
    std::function<bool(DialogRequest &)> answer;
    void cancel();
    void saveAs(const QString &path);
    void printToPdf(const QString &path, int copies = 1);

    std::vector<DialogRequest> shown; // as given, before the answer
};

// The text of a PDF file by pdftotext in reading order, pages ended by a form feed; nothing
// when pdftotext is not installed.
std::optional<QString> pdfText(const QString &path);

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
    QString book;
    std::unique_ptr<frmMain> window;
};

// The base of a test that drives the whole program; each test's init() starts `running`.
class ProgramTest : public QObject {
protected:
    frmMain *window() const { return running->window.get(); }
    MessageRecorder &messages() const { return running->messages; }
    int currentID() const { return window()->datMain.value(u"ID").toInt(); }

    std::unique_ptr<RunningProgram> running;
};

} // namespace quill::test

// A test program of windows, run under the program's own application object.
#define QUILL_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char *argv[])                                                                        \
    {                                                                                                       \
        quill::Application application(argc, argv);                                                         \
        TestClass test;                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                             \
    }
