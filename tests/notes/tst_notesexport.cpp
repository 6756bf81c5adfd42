#include "TestSupport.h"
#include "app/frmMain.h"

#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace quill;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Notes on three sections, written in another order than the book's, and the last one still
// in the note pane; a single space on a fourth, which is no note.
const QByteArray ThreeNotes = "2:1  p.3\r\nfirst line\r\nsecond line\r\n\r\n"
                              "OBADIAH  p.6\r\nthe vision\r\n\r\n"
                              "ZEPHANIAH  p.10\r\n\xC9" "den\r\n\r\n";

} // namespace

class tst_notesexport : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileMenuKeepsItsEntries();
    void exportsEveryNoteInBookOrder();
    void erasedNoteLeavesTheFileAndTheExport();
    void existingFileIsReplacedOnlyOnYes_data();
    void existingFileIsReplacedOnlyOnYes();
    void cancelledDialogWritesNothing();
    void bookGoneSinceOpeningIsTold();
    void commandLineNeedsNoDisplay_data();
    void commandLineNeedsNoDisplay();

private:
    void writeNote(int id, const QString &text);
    void writeThreeNotes();
    QString exportPath() const { return running->home.path() + QStringLiteral("/notes.txt"); }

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
    window()->datMain.findFirst(QStringLiteral("ID = %1").arg(id));
    QPlainTextEdit *note = window()->txtNote;
    note->setFocus();
    note->selectAll();
    QTest::keyClick(note, Qt::Key_Delete);
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(note, Qt::Key_Return);
        QTest::keyClicks(note, lines[i]);
    }
}

void tst_notesexport::writeThreeNotes()
{
    writeNote(20, QStringLiteral("Éden"));
    writeNote(2, QStringLiteral(" "));
    writeNote(3, QStringLiteral("first line\nsecond line"));
    writeNote(9, QStringLiteral("the vision")); // left in the pane
}

void tst_notesexport::fileMenuKeepsItsEntries()
{
    QStringList entries;
    for (QAction *entry : window()->mnuMain[0]->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text() + u' ' + entry->shortcut().toString());
    QCOMPARE(entries, (QStringList{"&Print Ctrl+P", "-", "&Export to Text File Ctrl+T", "Export All &Notes... ", "-",
                                   "E&xit Ctrl+X"}));
}

void tst_notesexport::exportsEveryNoteInBookOrder()
{
    writeThreeNotes();
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();

    QCOMPARE(dialogs->shown.size(), size_t(1));
    QCOMPARE(dialogs->shown[0].kind, DialogKind::Save);
    QCOMPARE(dialogs->shown[0].properties.DialogTitle, QStringLiteral("Save all notes as text"));
    QCOMPARE(dialogs->shown[0].properties.Filter, QStringLiteral("Text File (*.txt)|*.txt"));
    QCOMPARE(contentOf(exportPath()), ThreeNotes);
    QVERIFY(messages().shown.empty());
    QCOMPARE(test::noteInFile(running->book, 9), QStringLiteral("the vision"));
}

void tst_notesexport::erasedNoteLeavesTheFileAndTheExport()
{
    writeThreeNotes();
    writeNote(3, QString()); // all of it selected and deleted
    window()->datMain.moveFirst();
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("<null>"));
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();
    QCOMPARE(contentOf(exportPath()), QByteArray("OBADIAH  p.6\r\nthe vision\r\n\r\nZEPHANIAH  p.10\r\n\xC9" "den\r\n\r\n"));
    QVERIFY(messages().shown.empty());
}

void tst_notesexport::existingFileIsReplacedOnlyOnYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("yes") << true << ThreeNotes;
    QTest::newRow("no") << false << QByteArray("kept\r\n");
}

void tst_notesexport::existingFileIsReplacedOnlyOnYes()
{
    QFETCH(bool, yes);
    QFETCH(QByteArray, content);
    writeThreeNotes();
    QFile existing(exportPath());
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("kept\r\n");
    existing.close();
    messages().answer = yes ? MessageAnswer::Yes : MessageAnswer::No;
    dialogs->saveAs(exportPath());
    window()->mnuExportNotes->trigger();
    QCOMPARE(messages().texts(), QStringList{"File Exists. Overwrite it?"});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Question);
    QCOMPARE(contentOf(exportPath()), content);
}

void tst_notesexport::cancelledDialogWritesNothing()
{
    writeThreeNotes();
    dialogs->cancel();
    window()->mnuExportNotes->trigger();
    QCOMPARE(dialogs->shown.size(), size_t(1));
    QVERIFY(!QFile::exists(exportPath()));
    QVERIFY(messages().shown.empty());
}

void tst_notesexport::bookGoneSinceOpeningIsTold()
{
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
    QTest::newRow("book given") << "given" << 0 << "3 notes written to %1\n" << "" << ThreeNotes;
    QTest::newRow("book found by the search") << "searched" << 0 << "3 notes written to %1\n" << "" << ThreeNotes;
    QTest::newRow("book without notes") << "without notes" << 0 << "0 notes: the book has none\n" << "" << QByteArray();
    QTest::newRow("missing book") << "missing" << 1 << "" << "Unable to find: %1\n" << QByteArray("<no file>");
}

void tst_notesexport::commandLineNeedsNoDisplay()
{
    QFETCH(QString, book);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QFETCH(QString, told);
    QFETCH(QByteArray, written);
    writeThreeNotes();
    window()->datMain.moveFirst(); // writes the note left in the pane

    QStringList arguments = {QStringLiteral("--export-notes"), exportPath()};
    const QString missing = running->home.path() + QStringLiteral("/no/such.mdb");
    if (book == "given")
        arguments << running->book;
    else if (book == "without notes")
        arguments << test::buildFixtureBook(running->home.path() + QStringLiteral("/bare.mdb"));
    else if (book == "missing")
        arguments << missing;
    QProcess quillmere;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    quillmere.setProcessEnvironment(environment);
    quillmere.start(QStringLiteral(QUILL_PROGRAM), arguments);
    QVERIFY(quillmere.waitForFinished());
    QCOMPARE(quillmere.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quillmere.exitCode(), exitCode);
    QCOMPARE(QString::fromLocal8Bit(quillmere.readAllStandardOutput()), said.replace(QLatin1String("%1"), exportPath()));
    QCOMPARE(QString::fromLocal8Bit(quillmere.readAllStandardError()), told.isEmpty() ? told : told.arg(missing));
    QCOMPARE(contentOf(exportPath()), written);
}

QUILL_TEST_MAIN(tst_notesexport)
#include "tst_notesexport.moc"
