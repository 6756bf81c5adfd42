/*
 * Exercises the reader program's startup and main window through Qt Test. Each slot builds a book
 * file with the test helpers, starts a window through start() and checks the window's title, page
 * text, notes, recorded messages and settings file. init gives every case a fresh temporary home,
 * a message recorder that answers Yes and a "work" folder as the current folder. cleanup destroys
 * the window before it restores the folder and drops the home, then checks that no override cursor
 * or rendering flag was left behind. A lock from another program is simulated by a second sqlite3
 * connection that holds an exclusive transaction, and damage by overwriting bytes of the file in
 * place.
 */
#include "TestSupport.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "store/BookBuilder.h"
#include "store/BookLocation.h"
#include "platform/RecordNavigator.h"
#include "platform/ScreenUnits.h"
#include "platform/SettingsFile.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <sys/stat.h>
#include <QToolButton>
#include <chrono>
#include <sqlite3.h>
#include <thread>

using namespace quill;

namespace {

// Changes a fixture book before the program opens it, for example by emptying tblMain or clearing
// one page number. sqlite3_exec may run several statements separated by semicolons. Any SQL error
// ends the whole test run with SQLite's message.
void runSql(const QString &bookPath, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(bookPath.toUtf8().constData(), &db);
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s", error);
    sqlite3_close(db);
}

// Makes the settings folder first, because the temporary home starts empty. The bytes are written
// as given, so a test can use lowercase keys and values such as False or -1. The QFile is closed
// when it goes out of scope, so the file is complete before the program starts.
void writeSettingsFile(const QByteArray &content)
{
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    QFile file(settingsFilePath());
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

} // namespace

// Each private slot is one test case. Qt Test runs init before each case and cleanup after it, so
// the fields below are rebuilt for every case.
class tst_startup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensTheSampleBook();
    void opensOnTheFirstPageAndSavesEverythingOnClose();
    void settingsShapeTheStart();
    void noBookStopsWithoutWritingSettings();
    void fileThatIsNotABookStopsToo();
    void candidateOrder();
    void givenBookReplacesTheSearch_data();
    void givenBookReplacesTheSearch();
    void firstRunCopiesTheInstalledTemplate_data();
    void firstRunCopiesTheInstalledTemplate();
    void notesFurtherDownTheSearchAreToldOnce();
    void unmatchedFinds();
    void emptyQueryBringsBackTheWholeBook();
    void emptyTableDoesNotLoop();
    void findTextIsSelectedOnEveryPage();
    void sectionWithoutAPageNumber();
    void displaySettingsComposeThePageAgain();
    void noteIsWrittenWhenTheStoreMovesOn();
    void noteTheFileRefusesIsKeptAndWrittenLater();
    void bookLockedByAnotherProgram();
    void readOnlyBookKeepsEveryNoteAndTheReadingView();
    void largeBookIsReadWholeOnceItsFirstPageIsPainted();
    void bookOverwrittenBeforeItsRestIsReadIsShownAgain();
    void notesThatCannotBeSavedAnywhereAskBeforeEnding();
    void pendingNoteIsWrittenOnClose();

private:
    // An empty bookFile lets the program search its candidate locations. The result is null
    // whenever startup stops with a message, which the refusal tests rely on.
    std::unique_ptr<frmMain> start(const QString &bookFile = {});
    // The location the search prefers over both the current folder and the data folder's pellin
    // copy, as candidateOrder shows.
    QString homeBook() const { return home->path() + "/kzrn/kzrn.mdb"; }
    // Presses the navigator's tool button found by object name, as a reader would, so anything the
    // program does when the record moves also runs.
    void clickNavigator(const char *name);

    // Owns the temporary home; dataFolder() and settingsFilePath() resolve inside it while it
    // lives.
    std::unique_ptr<test::TemporaryHome> home;
    std::unique_ptr<test::MessageRecorder> messages;
    // QDir::setCurrent is process-wide, so the folder current before init is put back in cleanup.
    QString savedFolder;
    // Declared last, so it is destroyed before home even without cleanup; cleanup also resets it
    // first on purpose.
    std::unique_ptr<frmMain> window;
};

void tst_startup::init()
{
    home = std::make_unique<test::TemporaryHome>();
    messages = std::make_unique<test::MessageRecorder>(MessageAnswer::Yes);
    savedFolder = QDir::currentPath();
    QDir(home->path()).mkpath("work");
    // Making home/work the current folder keeps the relative kzrn.mdb candidate inside the
    // temporary home, apart from the kzrn folder directly under the home.
    QDir::setCurrent(home->path() + "/work");
}

void tst_startup::cleanup()
{
    // The flag is read now, because the window is gone after the next line.
    const bool rendering = window && window->state.flags.Rendering;
    // Closing the window can still write settings or notes into the home, so it goes before the
    // folder is restored and the home is removed.
    window.reset();
    QDir::setCurrent(savedFolder);
    messages.reset();
    home.reset();
    // Fails the case if any path left a wait cursor pushed or a page composition unfinished.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(rendering, false);
}

std::unique_ptr<frmMain> tst_startup::start(const QString &bookFile)
{
    return startQuillmere(bookFile).window;
}

void tst_startup::clickNavigator(const char *name)
{
    QTest::mouseClick(window->datMainNavigator->findChild<QToolButton *>(name), Qt::LeftButton);
}

void tst_startup::opensTheSampleBook()
{
    QDir().mkpath(home->path() + "/kzrn");
    // buildBook is expected to return a false or empty result when the build succeeds.
    QVERIFY(!buildBook(test::sampleBookPath("book.tsv"), test::sampleBookPath("divisions.txt"), homeBook()));
    window = start();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  p.3"));
    QVERIFY(window->txtMain->toPlainText().startsWith("The word of the LORD that came unto Hosea"));
    // Index 11 is the last of the fixture's twelve sections in the go-to list.
    QCOMPARE(window->cmbGoto->itemText(11), QStringLiteral("MALACHI"));
}

void tst_startup::opensOnTheFirstPageAndSavesEverythingOnClose()
{
    test::buildFixtureBook(homeBook());
    window = start();
    QVERIFY(window);
    QVERIFY(messages->shown.empty());
    // pp.3-5 means the paragraphs on screen span pages 3 to 5 of the section.
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  pp.3-5"));
    QVERIFY(window->txtMain->toPlainText().startsWith("The word of the LORD that came unto Hosea.\n\nGo, take"));
    // Each paragraph is followed by a blank line, so six separators are six paragraphs, which
    // matches the checked six-per-page menu item.
    QCOMPARE(window->txtMain->toPlainText().count("\n\n"), 6);
    QCOMPARE(window->datMain.value(u"ID").toInt(), 1);
    QCOMPARE(window->cmbGoto->count(), 12);
    QCOMPARE(window->cmbGoto->currentText(), QStringLiteral("HOSEA"));
    QCOMPARE(window->hsbMain->minimum(), 1);
    QCOMPARE(window->hsbMain->maximum(), 65);
    QVERIFY(window->mnuPara[6]->isChecked());
    QVERIFY(!window->mnuPara[5]->isChecked());
    QVERIFY(window->mnuView[2]->isChecked());
    QCOMPARE(window->state.DisplaySettings.NoteHeight, 700);
    QCOMPARE(window->txtMain->font().pointSize(), 12);
    QCOMPARE(window->txtMain->palette().color(QPalette::Base), QColor(0, 0, 255));
    QCOMPARE(window->txtNote->palette().color(QPalette::Text), QColor(255, 255, 255));
    // The window's size counts its frame, as the old platform's did.
    const QRect outer = window->frameGeometry();
    QCOMPARE(outer.topLeft(), QPoint(0, 0));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The frame must be within one pixel of 98% of the screen width. On a 1920-pixel screen that
    // is 1881.6, so 1881 and 1882 both pass; the height uses 95% the same way.
    QVERIFY2(qAbs(outer.width() - screen.width() * 0.98) <= 1, qPrintable(QString::number(outer.width())));
    QVERIFY2(qAbs(outer.height() - screen.height() * 0.95) <= 1, qPrintable(QString::number(outer.height())));

    // Settings are not written while starting, only on exit, which the next lines trigger and
    // check.
    QVERIFY(!QFile::exists(settingsFilePath()));
    window->mnuFile[4]->trigger(); // E&xit
    QVERIFY(!window->isVisible());
    SettingsFile saved(settingsFilePath());
    QVERIFY(saved.load());
    for (const char *key : {"FontName", "FontSize", "FontBold", "FontItalic", "ParagraphsPerPage", "ForeColor",
                            "BackColor", "NoteHeight", "ViewNote", "CommunityName"})
        QVERIFY2(saved.value("Settings", key), key);
    // Ten bookmark slots, each with four numbered keys, from BookMarkText0 to BookMarkID9.
    for (int slot = 0; slot < 10; ++slot) {
        for (const char *key : {"BookMarkText", "BookMarkSection", "BookMarkPage", "BookMarkID"})
            QVERIFY(saved.value("Settings", key + QString::number(slot)));
    }
    QCOMPARE(*saved.value("Settings", "NoteHeight"), QStringLiteral("700"));
}

void tst_startup::settingsShapeTheStart()
{
    test::buildFixtureBook(homeBook());
    // The lowercase keys still take effect below, so key lookup ignores case, and FontBold=-1
    // reads as true. NoteHeight=2000 is not applied: the height stays 700.
    writeSettingsFile("[Settings]\nviewnote=False\nNoteHeight=2000\nparagraphsperpage=2\nFontSize=16\nFontBold=-1\n");
    window = start();
    QVERIFY(window);
    QVERIFY(!window->mnuView[2]->isChecked());
    QVERIFY(window->txtNote->isHidden());
    QVERIFY(window->cmdBar->isHidden());
    QVERIFY(window->mnuPara[2]->isChecked());
    // With two paragraphs per page, the first page fits on page 3 alone, so the title uses the
    // one-page form.
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  p.3"));
    QCOMPARE(window->txtMain->font().pointSize(), 16);
    QVERIFY(window->txtMain->font().bold());
    QCOMPARE(window->state.DisplaySettings.NoteHeight, 700);
}

void tst_startup::noBookStopsWithoutWritingSettings()
{
    window = start();
    QVERIFY(!window);
    QCOMPARE(messages->shown.size(), size_t(1));
    const MessageRequest &stop = messages->shown.front();
    // The message separates its lines with \r\n pairs.
    QCOMPARE(stop.text, QStringLiteral("Unable to find: kzrn.mdb\r\n\r\nPlease make sure it is in the same directory "
                                       "as this program."));
    QCOMPARE(stop.icon, MessageIcon::Stop);
    QCOMPARE(stop.caption, QStringLiteral("Quillmere"));
    QVERIFY(!QFile::exists(settingsFilePath()));
    // After a refused start, no window may remain active.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeWindow());
}

void tst_startup::fileThatIsNotABookStopsToo()
{
    QDir().mkpath(home->path() + "/kzrn");
    QFile text(homeBook());
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Writes 300 copies of an 18-byte line, 5400 bytes in all. The file exists and is not empty,
    // but it holds no database, so the program refuses it.
    text.write(QByteArray("not a book at all\n").repeated(300));
    text.close();
    window = start();
    QVERIFY(!window);
    QCOMPARE(messages->shown.size(), size_t(1));
    QVERIFY(messages->shown.front().text.contains("is not a book that Quillmere can read"));
    QCOMPARE(messages->shown.front().icon, MessageIcon::Stop);
    QVERIFY(!QFile::exists(settingsFilePath()));
}

void tst_startup::candidateOrder()
{
    // In the home folder and in the current folder: the home folder wins.
    test::buildFixtureBook(homeBook());
    // Builds a second book at the relative candidate so the first phase has two competing books.
    test::buildFixtureBook(QDir::currentPath() + "/kzrn.mdb");
    window = start();
    QVERIFY(window);
    QCOMPARE(window->datMain.databaseName(), homeBook());
    window.reset();

    // Only under the data folder's pellin: the full path of the last candidate.
    QVERIFY(QFile::remove(homeBook()));
    QVERIFY(QFile::remove(QDir::currentPath() + "/kzrn.mdb"));
    // The last candidate, under the data folder, is used only once both earlier books are gone.
    const QString pellin = home->dataFolder() + "/pellin/kzrn/kzrn.mdb";
    test::buildFixtureBook(pellin);
    window = start();
    QVERIFY(window);
    QCOMPARE(window->datMain.databaseName(), pellin);
    window.reset();

    // In the current folder only: the relative name.
    QVERIFY(QFile::rename(pellin, QDir::currentPath() + "/kzrn.mdb"));
    window = start();
    QVERIFY(window);
    QCOMPARE(window->datMain.databaseName(), QStringLiteral("kzrn.mdb"));
}

// Each row names a path under the home and says what stands there and what refusal is expected. %1
// in a refusal is replaced by the full path. Rows without %1 keep their text, because QString::arg
// leaves a string with no markers unchanged apart from a warning.
void tst_startup::givenBookReplacesTheSearch_data()
{
    QTest::addColumn<QString>("given");     // relative to the temporary home
    QTest::addColumn<QString>("content");   // "book", "text", "fifo" or empty for no file
    QTest::addColumn<QString>("refusal");   // what the reader is told, empty when it opens
    QTest::newRow("a book elsewhere") << "shelf/other.mdb" << "book" << "";
    QTest::newRow("a missing file") << "shelf/missing.mdb" << "" << "Unable to find: %1";
    QTest::newRow("a file that is not a book") << "shelf/notes.txt" << "text" << "is not a book that Quillmere can read";
    QTest::newRow("a folder") << "shelf" << "" << "Unable to find: %1";
    QTest::newRow("a FIFO") << "shelf/fifo.mdb" << "fifo" << "is not a book that Quillmere can read";
}

void tst_startup::givenBookReplacesTheSearch()
{
    QFETCH(QString, given);
    QFETCH(QString, content);
    QFETCH(QString, refusal);
    // A home book is built in every row. A success then proves the given path beats the search,
    // and a refusal proves the search is not used as a fallback.
    test::buildFixtureBook(homeBook());
    const QString path = home->path() + u'/' + given;
    QDir().mkpath(home->path() + "/shelf");
    // In the "a folder" row nothing is built: given names the shelf folder itself, which must be
    // refused like a missing file.
    if (content == "book")
        test::buildFixtureBook(path);
    if (content == "text") {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("not a book at all\n").repeated(300));
    }
    // Opened, it would wait for a writer for ever.
    if (content == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    window = start(path);
    if (refusal.isEmpty()) {
        QVERIFY(window);
        QCOMPARE(window->datMain.databaseName(), path);
        QVERIFY(messages->shown.empty());
        return;
    }
    QVERIFY(!window);
    QCOMPARE(messages->shown.size(), size_t(1));
    QVERIFY2(messages->shown.front().text.contains(refusal.arg(path)), qPrintable(messages->shown.front().text));
    QCOMPARE(messages->shown.front().icon, MessageIcon::Stop);
    QVERIFY(!QFile::exists(settingsFilePath()));
}

// The template is copied only on a first run, meaning no candidate holds a book and a template is
// installed.
void tst_startup::firstRunCopiesTheInstalledTemplate_data()
{
    QTest::addColumn<bool>("bookInHome");
    QTest::addColumn<bool>("templateInstalled");
    QTest::addColumn<bool>("copied");
    QTest::newRow("first run") << false << true << true;
    QTest::newRow("the reader has a book") << true << true << false;
    QTest::newRow("nothing installed") << false << false << false;
}

void tst_startup::firstRunCopiesTheInstalledTemplate()
{
    QFETCH(bool, bookInHome);
    QFETCH(bool, templateInstalled);
    QFETCH(bool, copied);
    // The template is found from the binary's folder: prefix/bin leads to
    // prefix/share/quillmere/kzrn.mdb, as the next check asserts.
    const QString bookTemplate = installedBookTemplate(home->path() + "/prefix/bin");
    QCOMPARE(bookTemplate, home->path() + "/prefix/share/quillmere/kzrn.mdb");
    if (templateInstalled) {
        test::buildFixtureBook(bookTemplate);
        // The installed template is made read-only, so a writable copy shows the copy got its own
        // permissions.
        QVERIFY(QFile::setPermissions(bookTemplate, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    if (bookInHome)
        test::buildFixtureBook(homeBook());
    const QStringList candidates = databaseCandidates(home->path(), home->dataFolder(), QDir::currentPath());
    const QString readerCopy = home->dataFolder() + "/kzrn/kzrn.mdb";

    // The template is copied into the data folder's kzrn folder, which must exist afterwards
    // exactly when a copy was expected.
    QCOMPARE(copyBookTemplate(candidates, bookTemplate), copied);
    QCOMPARE(QFile::exists(readerCopy), copied);
    if (!copied)
        return;
    QVERIFY(QFileInfo(readerCopy).isWritable());
    // The copy is the reader's: the program opens it and a note goes into it, not the template.
    window = start();
    QVERIFY(window);
    QCOMPARE(window->datMain.databaseName(), readerCopy);
    // Selecting all first makes the typed word replace any existing note instead of adding to it.
    window->txtNote->selectAll();
    QTest::keyClicks(window->txtNote, "mine");
    // Moving to the next record writes the note, so the file can be read right after.
    window->datMain.moveNext();
    QCOMPARE(test::noteInFile(readerCopy, 1), QStringLiteral("mine"));
    QVERIFY(test::noteInFile(bookTemplate, 1) != QStringLiteral("mine"));
    // A second call copies nothing, because the reader's copy now satisfies a candidate.
    QCOMPARE(copyBookTemplate(candidates, bookTemplate), false);
}

// A book made where the program looks first hides the reader's own copy with its notes: the
// reader is told once, and a note of one space, what an emptied note leaves, is no note.
void tst_startup::notesFurtherDownTheSearchAreToldOnce()
{
    // Looked at once the first page is painted, when the rest of a large book starts to be read:
    // once that book is whole, what was to be said has been.
    test::buildLargeBook(homeBook());
    const QString readersCopy = home->dataFolder() + "/kzrn/kzrn.mdb";
    test::buildFixtureBook(readersCopy);
    // Of the three notes, the one holding a single space does not count, so the message speaks of
    // 2 notes.
    test::writeNotes(readersCopy, {{1, QStringLiteral("mine")}, {2, QStringLiteral(" ")}, {3, QStringLiteral("mine too")}});
    // Two starts still leave a single message in total, so the record that the reader was told
    // survives closing the first window.
    for (int run = 1; run <= 2; ++run) {
        window = start();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(window->datMain.wholeBookRead());
        QCOMPARE(messages->shown.size(), size_t(1));
        window.reset();
    }
    QCOMPARE(messages->shown.front().text,
             QStringLiteral("Quillmere opened ~/kzrn/kzrn.mdb, the first book it finds.\r\n\r\n"
                            "~/.local/share/kzrn/kzrn.mdb holds 2 notes that this book does not; Quillmere no "
                            "longer opens it by itself. To read them, start it with: quillmere "
                            "~/.local/share/kzrn/kzrn.mdb"));
    QCOMPARE(messages->shown.front().icon, MessageIcon::Information);

    // A book named on the command line is the reader's choice, and hides nothing.
    test::writeNotes(readersCopy, {{4, QStringLiteral("and more")}});
    // Naming the home book explicitly adds no message, even with a new note waiting in the hidden
    // copy.
    window = start(homeBook());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->datMain.wholeBookRead());
    QCOMPARE(messages->shown.size(), size_t(1));
}

void tst_startup::unmatchedFinds()
{
    test::buildFixtureBook(homeBook());
    window = start();
    // findFirst and findNext take a filter; the like patterns here use '*' as the wildcard.
    window->datMain.findFirst("ID = 4");
    const QString page = window->txtMain->toPlainText();

    // No section contains the word, so only the message appears: the page and the current record
    // stay as they were.
    window->datMain.findNext("body like '*church*'");
    QCOMPARE(messages->texts(), QStringList{"No more text found with your attributes."});
    QCOMPARE(window->txtMain->toPlainText(), page);
    QCOMPARE(window->datMain.value(u"ID").toInt(), 4);
    QVERIFY(window->state.flags.LastFindMatched);

    // The page is edited by hand to show that a quiet unmatched find does not compose the page
    // again either.
    window->txtMain->setPlainText("changed by the reader");
    window->state.flags.QuietFind = true;
    window->datMain.findNext("body like '*church*'");
    window->state.flags.QuietFind = false;
    // QuietFind suppressed the second "no more text" message, so only the first is recorded.
    QCOMPARE(messages->shown.size(), size_t(1));
    QVERIFY(!window->state.flags.LastFindMatched);
    QCOMPARE(window->txtMain->toPlainText(), QStringLiteral("changed by the reader"));
}

void tst_startup::emptyQueryBringsBackTheWholeBook()
{
    test::buildFixtureBook(homeBook());
    window = start();
    window->datMain.findFirst("ID = 20");
    window->state.flags.QueryActive = true;
    // With no matching paragraph, the program reports it, clears QueryActive, returns to tblMain
    // and shows record 1 with the normal title.
    window->datMain.setRecordSource("select * from tblMain where body like \"*church*\"");
    window->datMain.refresh();
    QCOMPARE(messages->texts(),
             QStringList{"There were no paragraphs with the text you chose. Try other text, or less text."});
    QVERIFY(!window->state.flags.QueryActive);
    QCOMPARE(window->datMain.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(window->datMain.value(u"ID").toInt(), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  pp.3-5"));

    // While a query is on show the caption has the one-page form.
    window->state.flags.QueryActive = true;
    window->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window->datMain.refresh();
    // Query results show a one-page title with the section label 2:1, and the page holds three
    // paragraphs.
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: 2:1  p.3"));
    QCOMPARE(window->txtMain->toPlainText().count("\n\n"), 3);
}

void tst_startup::emptyTableDoesNotLoop()
{
    // buildFixtureBook returns the book's path, so runSql can empty the table before the program
    // starts.
    runSql(test::buildFixtureBook(homeBook()), "DELETE FROM tblMain");
    window = start();
    QVERIFY(window);
    QVERIFY(messages->shown.empty());
    QCOMPARE(window->txtMain->toPlainText(), QString());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere"));
    // Next and last on an empty table must return, or the test hangs; the page stays blank.
    clickNavigator("next");
    clickNavigator("last");
    QCOMPARE(window->txtMain->toPlainText(), QString());
}

void tst_startup::findTextIsSelectedOnEveryPage()
{
    test::buildFixtureBook(homeBook());
    window = start();
    window->txtFind->setText("lord");
    window->datMain.findFirst("ID = 1");
    QTextCursor selection = window->txtMain->textCursor();
    // "lord" matches "LORD" regardless of case. "The word of the " is 16 characters long, so the
    // match starts at offset 16.
    QCOMPARE(selection.selectionStart(), 16);
    QCOMPARE(selection.selectedText(), QStringLiteral("LORD"));

    window->txtFind->setText("the word");
    window->datMain.findFirst("ID = 1");
    QCOMPARE(window->txtMain->textCursor().selectionStart(), 0);
    QCOMPARE(window->txtMain->textCursor().selectedText(), QStringLiteral("The word"));

    window->txtFind->setText("T");
    window->datMain.findFirst("ID = 2");
    // A one-letter find text leaves no selection on the page.
    QVERIFY(!window->txtMain->textCursor().hasSelection());
}

void tst_startup::sectionWithoutAPageNumber()
{
    // Clearing the page number of the first section drops the page part from the title. The cursor
    // and Rendering checks show that composing the page still finished.
    runSql(test::buildFixtureBook(homeBook()), "UPDATE tblMain SET page = NULL WHERE ID = 1");
    window = start();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA"));
    QVERIFY(window->txtMain->toPlainText().startsWith("The word of the LORD"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!window->state.flags.Rendering);
}

void tst_startup::displaySettingsComposeThePageAgain()
{
    test::buildFixtureBook(homeBook());
    window = start();
    // Changing the state directly takes effect only through ApplyDisplaySettings, which composes
    // the page again.
    window->state.DisplaySettings.ParagraphsPerPage = 1;
    window->state.DisplaySettings.FontItalic = true;
    window->ApplyDisplaySettings();
    // One paragraph per page gives a single paragraph and its trailing blank line, so the title
    // falls back to p.3.
    QCOMPARE(window->txtMain->toPlainText(), QStringLiteral("The word of the LORD that came unto Hosea.\n\n"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  p.3"));
    // The italic setting also reaches the note box.
    QVERIFY(window->txtNote->font().italic());
}

void tst_startup::noteIsWrittenWhenTheStoreMovesOn()
{
    test::buildFixtureBook(homeBook());
    window = start();
    QTest::keyClicks(window->txtNote, "My note");
    QTest::keyClick(window->txtNote, Qt::Key_Return);
    QTest::keyClicks(window->txtNote, "on two lines");
    clickNavigator("next");
    QCOMPARE(window->datMain.value(u"ID").toInt(), 2);
    clickNavigator("previous");
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral("My note\non two lines"));
    // Return in the note box is stored as \r\n in the book and shown again as \n.
    QCOMPARE(window->datMain.value(u"note").toString(), QStringLiteral("My note\r\non two lines"));
    QVERIFY(messages->shown.empty());
}

void tst_startup::noteTheFileRefusesIsKeptAndWrittenLater()
{
    const QString book = test::buildFixtureBook(homeBook());
    window = start();
    sqlite3 *otherProgram = nullptr;
    sqlite3_open(book.toUtf8().constData(), &otherProgram);
    // The exclusive transaction on the second connection makes the program's next note write fail.
    sqlite3_exec(otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);

    QVERIFY(window->lblNotesNotice->isHidden());
    QTest::keyClicks(window->txtNote, "Precious");
    clickNavigator("next");
    QCOMPARE(window->datMain.value(u"ID").toInt(), 2); // the move is never held back
    QVERIFY(messages->shown.empty());                  // said in the window, not in a box
    QVERIFY(!window->lblNotesNotice->isHidden());
    QVERIFY(window->lblNotesNotice->text().startsWith(
        "Your notes cannot be saved in the book file now, because the book file is in use by another program."));
    QTest::keyClicks(window->txtNote, "Second");
    clickNavigator("previous");
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral("Precious")); // kept while it waits
    QVERIFY(messages->shown.empty());

    // Once the other program lets go, the next note write takes the waiting ones along.
    sqlite3_exec(otherProgram, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otherProgram);
    // Ctrl+End moves the cursor to the end, so the typed text extends the kept note instead of
    // replacing it.
    QTest::keyClick(window->txtNote, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->txtNote, " and more");
    clickNavigator("next");
    // Once the lock is gone, both waiting notes are written, the pending list is empty and the
    // notice is hidden.
    QVERIFY(window->datMain.unsavedNotes().empty());
    QVERIFY(window->lblNotesNotice->isHidden()); // saved again: the notice goes
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("Precious and more"));
    QCOMPARE(test::noteInFile(book, 2), QStringLiteral("Second"));
}

void tst_startup::bookLockedByAnotherProgram()
{
    const QString book = test::buildFixtureBook(homeBook());
    sqlite3 *otherProgram = nullptr;
    sqlite3_open(book.toUtf8().constData(), &otherProgram);
    QCOMPARE(sqlite3_exec(otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    // A lock let go within a moment is waited for.
    std::thread letGo([otherProgram] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sqlite3_exec(otherProgram, "ROLLBACK", nullptr, nullptr, nullptr);
    });
    window = start();
    letGo.join();
    QVERIFY(window);
    QCOMPARE(window->datMain.value(u"ID").toInt(), 1);
    QVERIFY(messages->shown.empty());
    window.reset();

    // One that is kept is named as such, and the program ends.
    QCOMPARE(sqlite3_exec(otherProgram, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(!start());
    sqlite3_exec(otherProgram, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otherProgram);
    QCOMPARE(messages->shown.size(), size_t(1));
    QCOMPARE(messages->shown.front().text,
             QStringLiteral("The book file %1 is in use by another program, which has kept it locked. Close that "
                            "program, then start Quillmere again.").arg(book));
    QCOMPARE(messages->shown.front().icon, MessageIcon::Stop);
}

void tst_startup::largeBookIsReadWholeOnceItsFirstPageIsPainted()
{
    const QString book = test::buildLargeBook(homeBook());
    window = start();
    // start() returns after the first page; the rest of the large book is read later, once the
    // window has been painted.
    QVERIFY(!window->datMain.wholeBookRead());
    QCOMPARE(window->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  p.1"));
    QVERIFY(window->txtMain->toPlainText().startsWith("Section 1 speaks of truth."));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->datMain.wholeBookRead());
    QVERIFY(messages->shown.empty());
    window.reset();

    // A book damaged beyond its first page is said to be so as soon as that is known; the
    // window stays, with the sections that could be read, and their notes are saved.
    QFile file(book);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    // Damages one 4096-byte block in the middle of the file, aligned down. A 1,000,000-byte file
    // gives 500,000, which rounds down to 499,712. The start of the book stays readable.
    QVERIFY(file.seek(file.size() / 2 / page * page));
    file.write(QByteArray(page, '\xff'));
    file.close();
    window = start();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(messages->shown.size(), size_t(1));
    const QString told = messages->shown.front().text;
    QVERIFY2(told.startsWith(QStringLiteral("The file %1 is not a book that Quillmere can read: ").arg(book)),
             qPrintable(told));
    // The message reports 64 readable sections, the window stays open and notes on those sections
    // are still saved.
    QVERIFY2(told.endsWith("Quillmere goes on with the 64 sections it could read; your notes on them are saved as before."),
             qPrintable(told));
    QVERIFY(window->isVisible());
    QTest::keyClicks(window->txtNote, "Still kept");
    clickNavigator("next");
    QCOMPARE(window->datMain.value(u"ID").toInt(), 2);
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("Still kept"));
}

void tst_startup::bookOverwrittenBeforeItsRestIsReadIsShownAgain()
{
    const QString book = test::buildLargeBook(homeBook());
    const QString otherPath = home->path() + QStringLiteral("/other-edition.mdb");
    QVERIFY(QFile::copy(book, otherPath));
    sqlite3 *db = nullptr;
    sqlite3_open(otherPath.toUtf8().constData(), &db);
    // VACUUM rebuilds the copy with different bodies and a new layout, so writing it over the book
    // changes every page of the file.
    QCOMPARE(sqlite3_exec(db, "UPDATE tblMain SET body = 'Rewritten section ' || ID; VACUUM;", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    QFile other(otherPath);
    // The copy is opened before the program starts, so its bytes are ready to overwrite the book
    // while the rest is still unread.
    QVERIFY(other.open(QIODevice::ReadOnly));

    window = start();
    QVERIFY(!window->datMain.wholeBookRead());
    QVERIFY(window->txtMain->toPlainText().startsWith("Section 1 speaks of truth."));
    // Written over in place before the rest of the book is read.
    QFile file(book);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(other.readAll()) > 0);
    file.close();

    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // When the program reads the rest, it notices the new content and shows the rewritten first
    // section again, without a message.
    QTRY_VERIFY(window->txtMain->toPlainText().startsWith("Rewritten section 1\n"));
    QVERIFY(messages->shown.empty());
    window->txtFind->setText(QStringLiteral("section 2400"));
    // A find for a late section works on the rewritten book.
    QTest::mouseClick(window->cmdFind[0], Qt::LeftButton);
    QVERIFY(window->txtMain->toPlainText().startsWith("Rewritten section 2400"));
}

void tst_startup::readOnlyBookKeepsEveryNoteAndTheReadingView()
{
    QDir().mkpath(home->path() + "/kzrn");
    const QString book = test::buildSampleBook(homeBook());
    test::ReadOnlyFile readOnly(book);
    // Some file systems ignore read-only permissions, so the case is skipped there.
    if (!readOnly.ok())
        QUILL_SKIP_MISSING("this file system cannot make the book read-only");
    window = start();
    // The reader learns it from the start, in the window, without a box that takes the keys.
    QVERIFY(!window->lblNotesNotice->isHidden());
    QVERIFY(window->lblNotesNotice->text().contains("because the book file is read-only"));
    QTest::keyClicks(window->txtNote, "Not lost");
    QVERIFY(messages->shown.empty());

    // A page composition steps through its sections and shows them all.
    QCOMPARE(window->txtMain->toPlainText().count("\n\n"), 6);

    // The headers index walks the whole book and lists 500 different sections.
    window->showHeaders();
    auto *headers = window->findChild<QDialog *>("frmHeaders");
    QVERIFY(headers);
    auto *list = headers->findChild<QListWidget *>("lstAll");
    // Building the headers index walks the whole book; 500 distinct entries show it does not stop
    // at any one section.
    QCOMPARE(list->count(), 500);
    QSet<QString> distinct;
    for (int i = 0; i < list->count(); ++i)
        distinct << list->item(i)->text();
    QCOMPARE(distinct.size(), 500);
    headers->close();

    // A query holds and counts its own results, and UnQuery brings the whole book back.
    QTest::keyClick(window->txtNote, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(window->txtNote, ", nor this");
    QTest::mouseClick(window->cmdQuery[0], Qt::LeftButton);
    auto *query = window->findChild<QDialog *>("frmQuery");
    QVERIFY(query);
    QTest::keyClicks(query->findChild<QLineEdit *>("txtQuery(0)"), "mercy");
    QTest::mouseClick(query->findChild<QPushButton *>("cmdQuery(0)"), Qt::LeftButton);
    // The query shows 17 matching records; UnQuery brings back all 1050, returns to record 1 and
    // keeps the note typed before the query.
    QCOMPARE(window->datMain.recordCount(), 17);
    QVERIFY(window->state.flags.QueryActive);
    QVERIFY(window->txtMain->toPlainText().contains("mercy", Qt::CaseInsensitive));
    QTest::mouseClick(window->cmdQuery[1], Qt::LeftButton);
    QCOMPARE(window->datMain.recordCount(), 1050);
    QCOMPARE(window->datMain.value(u"ID").toInt(), 1);
    QCOMPARE(window->txtNote->toPlainText(), QStringLiteral("Not lost, nor this"));
    QCOMPARE(messages->shown.size(), size_t(1)); // the query's count
    QVERIFY(messages->shown.back().text.contains("17"));

    // At the end the notes go to a text file, and the reader is told where.
    clickNavigator("next");
    // Non-ASCII text is inserted as a paste would, to check the encoding of the recovery file.
    window->txtNote->insertPlainText(QStringLiteral("Ünïcode kept — Мир")); // as pasted
    window->close();
    QCOMPARE(messages->shown.size(), size_t(2));
    const QString told = messages->shown.back().text;
    QVERIFY(told.startsWith("2 notes could not be saved in the book file, because the book file is read-only."));
    const QString folder = home->dataFolder() + "/kzrn";
    const QStringList files = QDir(folder).entryList({"kzrn-unsaved-notes-*.txt"});
    QCOMPARE(files.size(), 1);
    QVERIFY(told.endsWith(folder + "/" + files.front()));
    QFile saved(folder + "/" + files.front());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    // "Not lost, nor this" is 18 characters. The second note, "Ünïcode kept — Мир", is 18
    // characters too, so lengths count characters, not UTF-8 bytes, and lines end with \r\n.
    QVERIFY(text.contains("\r\nSection ID 1, HOSEA, page 3, 18 characters:\r\nNot lost, nor this\r\n"));
    QVERIFY2(text.contains("\r\nSection ID 2, 1:2, page 3, 18 characters:\r\nÜnïcode kept — Мир\r\n"), qPrintable(text));
    // The read-only book itself never received the note.
    QCOMPARE(test::noteInFile(book, 1), QStringLiteral("<null>"));
}

void tst_startup::notesThatCannotBeSavedAnywhereAskBeforeEnding()
{
    QDir().mkpath(home->path() + "/kzrn");
    const QString book = test::buildFixtureBook(homeBook());
    test::ReadOnlyFile readOnly(book);
    if (!readOnly.ok())
        QUILL_SKIP_MISSING("this file system cannot make the book read-only");
    // Where the recovery file should go stands a plain file, so no folder can be made there.
    QDir().mkpath(home->dataFolder());
    // A plain file named kzrn stands where the recovery folder would be made, so the recovery file
    // cannot be written anywhere.
    QFile blocker(home->dataFolder() + "/kzrn");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    window = start();
    QTest::keyClicks(window->txtNote, "Nowhere to go");
    messages->answer = MessageAnswer::Yes; // keep the program open
    // Answering Yes keeps the program open, so close() returns false and the window stays.
    QVERIFY(!window->close());
    QVERIFY(messages->shown.back().text.contains("Keep Quillmere open"));
    QCOMPARE(messages->shown.back().buttons, MessageButtons::YesNo);
    messages->answer = MessageAnswer::No;
    // Answering No lets the window close even though the notes are lost.
    QVERIFY(window->close());
}

void tst_startup::pendingNoteIsWrittenOnClose()
{
    const QString book = test::buildFixtureBook(homeBook());
    window = start();
    // The note is typed without moving to another record, so only closing the window can write it.
    QTest::keyClicks(window->txtNote, "Written at the end");
    window->close();
    window.reset();
    // A separate RecordStore reads the file after the window is gone, so the check sees what is on
    // disk.
    RecordStore reader;
    reader.setDatabaseName(book);
    reader.setRecordSource("tblMain");
    reader.refresh();
    QCOMPARE(reader.value(u"note").toString(), QStringLiteral("Written at the end"));
}

QUILL_TEST_MAIN(tst_startup)

#include "tst_startup.moc"
