// File, Restore Notes: the book's backup copies, newest first; the notes of one that differ from
// the book, side by side, ticked by the reader's keys; OK writes the ticked ones after a backup
// copy of the book as it was, and the book file itself stays.
#include "TestSupport.h"
#include "app/frmMain.h"
#include "notes/frmRestoreNotes.h"
#include "store/BookBackup.h"
#include "store/BookBuilder.h"
#include "store/BookFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <sqlite3.h>

using namespace quill;

namespace {

const QDateTime OlderCopy(QDate(2025, 3, 10), QTime(10, 0));
const QDateTime NewerCopy(QDate(2025, 3, 14), QTime(18, 30, 5));

QStringList rowTexts(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        QStringList cells;
        if (row->data(0, Qt::CheckStateRole).isValid())
            cells << (row->checkState(0) == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
        for (int column = 0; column < list->columnCount(); ++column)
            cells << row->text(column);
        rows << cells.join(QStringLiteral(" | "));
    }
    return rows;
}

// Changes a backup copy as a damaged disk or an earlier edition of the book would have it.
void changeCopy(const QString &copy, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(copy.toUtf8().constData(), &db);
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("the copy was not changed: %s", error);
    sqlite3_close(db);
}

} // namespace

class tst_restorenotes : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ticksChosenByKeysAreTakenFromTheCopy();
    void escapeTakesNothing();
    void bookWithoutCopiesIsTold();
    void copyThatCannotBeReadIsShownAsSuch();
    void notesOfSectionsGoneAreLeftOut();
    void noteChangedMeanwhileIsKeptInAFile();
    void readOnlyBookTakesNothingAndTheWindowStays();

private:
    void writeNote(int id, const std::optional<QString> &note);
    void backUp(const QDateTime &when);
    void makeTwoCopies();
    frmRestoreNotes *openByKeys();
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    QString focusName() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    QStringList backups() const { return bookBackups(running->book, bookBackupFolder()); }
};

void tst_restorenotes::init()
{
    running = std::make_unique<test::RunningProgram>();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void tst_restorenotes::cleanup()
{
    running.reset();
}

void tst_restorenotes::writeNote(int id, const std::optional<QString> &note)
{
    const QVariant seen = window()->datMain.valueAt(id - 1, Field::Note);
    window()->datMain.writeNote(id, note, seen.isNull() ? std::nullopt : std::optional(seen.toString()));
}

// A backup copy as closing makes it, made at that time.
void tst_restorenotes::backUp(const QDateTime &when)
{
    const BookBackup copy = backUpBook(running->book, bookBackupFolder(), when);
    QVERIFY(!copy.problem);
    QFile file(copy.path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The older copy holds four notes: one the book has lost since, one the book holds another
// text of, one the book holds as it is, one the book holds a single space for. The newer copy
// differs from the book in one note.
void tst_restorenotes::makeTwoCopies()
{
    writeNote(3, QStringLiteral("kept in the copy"));
    writeNote(5, QStringLiteral("first thoughts\r\non mercy"));
    writeNote(9, QStringLiteral("the same"));
    writeNote(20, QStringLiteral("Ἐν ἀρχῇ"));
    backUp(OlderCopy);
    writeNote(20, QStringLiteral(" "));
    backUp(NewerCopy);
    writeNote(3, std::nullopt);
    writeNote(5, QStringLiteral("second thoughts"));
    writeNote(7, QStringLiteral("new since"));
}

frmRestoreNotes *tst_restorenotes::openByKeys()
{
    QTest::keyClick(window(), Qt::Key_F, Qt::AltModifier);
    if (!QTest::qWaitFor([this] { return window()->mnuMain[0]->isVisible(); }))
        return nullptr;
    QTest::keyClick(window()->mnuMain[0], Qt::Key_R);
    auto *restore = window()->findChild<frmRestoreNotes *>();
    // The keys go on to the window once it has the focus.
    if (restore && !QTest::qWaitFor([restore] {
            return QApplication::focusWidget() && QApplication::focusWidget()->window() == restore;
        }))
        return nullptr;
    return restore;
}

void tst_restorenotes::ticksChosenByKeysAreTakenFromTheCopy()
{
    makeTwoCopies();
    window()->datMain.findFirst(QStringLiteral("ID = 3")); // the pane shows the note the restore brings back
    const auto bookBefore = identityOf(running->book);
    const QStringList copiesBefore = backups();

    frmRestoreNotes *restore = openByKeys();
    QVERIFY(restore);
    QCOMPARE(restore->windowTitle(), QStringLiteral("Restore Notes"));
    QCOMPARE(focusName(), QStringLiteral("lstBackups"));
    QCOMPARE(rowTexts(restore->lstBackups), (QStringList{"2025-03-14 18:30:05 | 3 | 2", "2025-03-10 10:00:00 | 4 | 3"}));
    QCOMPARE(rowTexts(restore->lstNotes), (QStringList{"[x] | 2:1  p.3 | (no note) | kept in the copy",
                                                       "[ ] | 4:1  p.4 | second thoughts | first thoughts ..."}));

    key(Qt::Key_Down); // the older copy
    QCOMPARE(rowTexts(restore->lstNotes), (QStringList{"[x] | 2:1  p.3 | (no note) | kept in the copy",
                                                       "[ ] | 4:1  p.4 | second thoughts | first thoughts ...",
                                                       "[x] | ZEPHANIAH  p.10 | (no note) | Ἐν ἀρχῇ"}));
    QCOMPARE(restore->lblState->text(), QStringLiteral("2 of 3 ticked (Space ticks or unticks). OK takes each ticked "
                                                       "note from the copy, in place of the book's."));
    key(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("lstNotes"));
    key(Qt::Key_Down);
    QCOMPARE(restore->txtNow->toPlainText(), QStringLiteral("second thoughts"));
    QCOMPARE(restore->txtCopy->toPlainText(), QStringLiteral("first thoughts\non mercy"));
    key(Qt::Key_Space);
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    QCOMPARE(rowTexts(restore->lstNotes), (QStringList{"[x] | 2:1  p.3 | (no note) | kept in the copy",
                                                       "[x] | 4:1  p.4 | second thoughts | first thoughts ...",
                                                       "[ ] | ZEPHANIAH  p.10 | (no note) | Ἐν ἀρχῇ"}));
    QStringList tabbed;
    for (int i = 0; i < 5; ++i) {
        key(Qt::Key_Tab);
        tabbed << focusName();
    }
    QCOMPARE(tabbed, (QStringList{"txtNow", "txtCopy", "cmdTickAll", "cmdUntickAll", "cmdOk"}));
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("<null>")); // nothing before OK
    key(Qt::Key_Return);

    QTRY_VERIFY(!window()->findChild<frmRestoreNotes *>());
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("kept in the copy"));
    QCOMPARE(test::noteInFile(running->book, 5), QStringLiteral("first thoughts\r\non mercy"));
    QCOMPARE(test::noteInFile(running->book, 20), QStringLiteral(" "));
    QCOMPARE(test::noteInFile(running->book, 7), QStringLiteral("new since"));
    QCOMPARE(test::noteInFile(running->book, 9), QStringLiteral("the same"));
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("kept in the copy"));
    // The book file is the same file; the book as it was is in a new copy.
    QCOMPARE(identityOf(running->book), bookBefore);
    QCOMPARE(backups().size(), copiesBefore.size() + 1);
    const QString madeFirst = bookBackupFolder() + u'/' + backups().last();
    QCOMPARE(test::noteInFile(madeFirst, 5), QStringLiteral("second thoughts"));
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("2 notes taken from the backup copy of 2025-03-10 10:00:00."
                                                            "\r\n\r\nThe book as it was before is kept in the backup "
                                                            "copy %1.")
                                                 .arg(madeFirst)});
}

void tst_restorenotes::escapeTakesNothing()
{
    makeTwoCopies();
    const QStringList copiesBefore = backups();
    frmRestoreNotes *restore = openByKeys();
    QVERIFY(restore);
    key(Qt::Key_Tab);
    key(Qt::Key_Space); // unticks the first
    key(Qt::Key_Space); // and ticks it again
    key(Qt::Key_Escape);
    QTRY_VERIFY(!window()->findChild<frmRestoreNotes *>());
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("<null>"));
    QCOMPARE(backups(), copiesBefore);
    QVERIFY(messages().shown.empty());
}

void tst_restorenotes::bookWithoutCopiesIsTold()
{
    writeNote(3, QStringLiteral("no copy yet"));
    QVERIFY(!openByKeys());
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("There is no backup copy of this book yet. Quillmere makes "
                                                            "one in %1 each time it closes after a note was written.")
                                                 .arg(bookBackupFolder())});
}

// A copy of the book whose sections cannot be read is listed as such; nothing can be taken
// from it.
void tst_restorenotes::copyThatCannotBeReadIsShownAsSuch()
{
    makeTwoCopies();
    backUp(NewerCopy.addDays(1));
    changeCopy(bookBackupFolder() + u'/' + backups().constLast(),
               "DROP TABLE tblMain");
    frmRestoreNotes *restore = openByKeys();
    QVERIFY(restore);
    QCOMPARE(rowTexts(restore->lstBackups).first().split(QStringLiteral(" | ")).mid(1),
             (QStringList{"-", "cannot be read"}));
    QVERIFY(restore->lstNotes->topLevelItemCount() == 0);
    QVERIFY2(restore->lblState->text().startsWith(QStringLiteral("This copy cannot be read: ")),
             qPrintable(restore->lblState->text()));
    key(Qt::Key_Return);
    QCOMPARE(messages().texts(), QStringList{"No note is ticked, so there is nothing to take from this copy."});
    QVERIFY(restore->isVisible());
    key(Qt::Key_Down); // the copies that can be read are there still
    QCOMPARE(restore->lstNotes->topLevelItemCount(), 2);
}

// A copy of an earlier edition holds a note on a section this book does not have: it is counted,
// said and left out.
void tst_restorenotes::notesOfSectionsGoneAreLeftOut()
{
    backUp(OlderCopy);
    changeCopy(bookBackupFolder() + u'/' + backups().constLast(),
               "UPDATE tblMain SET note = 'from the old edition' WHERE ID = 3;"
               "INSERT INTO tblMain (ID, page, roman, body, note) VALUES (999, 99, '99:1', 'x', 'gone since')");
    frmRestoreNotes *restore = openByKeys();
    QVERIFY(restore);
    QCOMPARE(rowTexts(restore->lstBackups).first().split(QStringLiteral(" | ")).mid(1), (QStringList{"2", "1"}));
    QCOMPARE(rowTexts(restore->lstNotes), QStringList{"[x] | 2:1  p.3 | (no note) | from the old edition"});
    QVERIFY2(restore->lblState->text().endsWith(
                 QStringLiteral("1 of its notes are on sections the book no longer has, and are left out.")),
             qPrintable(restore->lblState->text()));
}

// Another program writes the note after the window showed it: that note is kept in a file
// beside the book before the copy's goes in, and the reader is told where.
void tst_restorenotes::noteChangedMeanwhileIsKeptInAFile()
{
    makeTwoCopies();
    frmRestoreNotes *restore = openByKeys();
    QVERIFY(restore);
    test::writeNoteElsewhere(running->book, 3, QStringLiteral("written elsewhere"));
    QTest::mouseClick(restore->cmdOk, Qt::LeftButton);
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("kept in the copy"));
    const QStringList kept = QDir(QFileInfo(running->book).absolutePath())
                                 .entryList({QStringLiteral("kzrn-note-of-section-3-by-another-program-*")});
    QCOMPARE(kept.size(), 1);
    const QString told = messages().texts().value(0);
    QVERIFY2(told.contains(QStringLiteral("Another program had changed the note of section 2:1  p.3 in the book file "
                                          "meanwhile; that note is kept in the file %1.")
                               .arg(QFileInfo(running->book).absolutePath() + u'/' + kept[0])),
             qPrintable(told));
}

void tst_restorenotes::readOnlyBookTakesNothingAndTheWindowStays()
{
    makeTwoCopies();
    test::ReadOnlyFile readOnly(running->book);
    if (!readOnly.ok())
        QSKIP("this file system cannot make a file read-only");
    running->restart();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    const QStringList copiesBefore = backups();
    frmRestoreNotes *restore = openByKeys();
    QVERIFY(restore);
    QTest::mouseClick(restore->cmdOk, Qt::LeftButton);
    QCOMPARE(messages().texts(), QStringList{"No note was taken from the copy, because the book file is read-only. "
                                             "The book is as it was."});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Exclamation);
    QVERIFY(restore->isVisible());
    QCOMPARE(backups(), copiesBefore);
    QCOMPARE(test::noteInFile(running->book, 3), QStringLiteral("<null>"));
}

QUILL_TEST_MAIN(tst_restorenotes)

#include "tst_restorenotes.moc"
