/*
 * Drives the program's bookmark menu and its two dialogs through a running program on the fixture
 * book, and checks both the visible menu and the bookmark slots held in the program state. Each
 * test starts a new program in init and drops it in cleanup. The helpers open the add dialog and
 * the edit dialog through the first two menu entries. addBookmark first moves to a section by ID,
 * so the bookmark takes that section. Bookmark entries sit at menu positions 3 to 11, one for each
 * slot 0 to 8; menuEntries checks the captions from bookmarkEntries alone, without a window.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "notes/Bookmarks.h"
#include "notes/frmAddBookMark.h"
#include "notes/frmBookMark.h"
#include "platform/SettingsFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quill;

class tst_bookmarks : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuEntries_data();
    void menuEntries();
    void threeBookmarksShowThreeEntries();
    void clearingPacksTheRestAndSurvivesARestart();
    void tenthBookmarkIsRefused();
    void descriptionOfBlanksLeavesTheSlotFree();
    void emptyDescriptionIsRefused();
    void everyEntryJumpsToItsSection();
    void jumpInQueryModeToASectionLeftOut();
    void bookmarksDialogWithNoBookmarks();
    void editedDescriptionIsKeptUntrimmed();

private:
    frmAddBookMark *openAdd();
    frmBookMark *openEdit();
    void addBookmark(int id, const QString &description);
    QStringList visibleEntries() const;
};

void tst_bookmarks::init()
{
    // Each test starts from a newly started program on the fixture book.
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Fixture);
}

void tst_bookmarks::cleanup()
{
    running.reset(); // and with it every window and dialog
}

frmAddBookMark *tst_bookmarks::openAdd()
{
    window()->mnuBookMark[0]->trigger();
    return window()->findChild<frmAddBookMark *>();
}

frmBookMark *tst_bookmarks::openEdit()
{
    window()->mnuBookMark[1]->trigger();
    return window()->findChild<frmBookMark *>();
}

void tst_bookmarks::addBookmark(int id, const QString &description)
{
    // The ID condition makes that section current, and the dialog takes its name, page and ID from
    // it.
    window()->datMain.findFirst(QStringLiteral("ID = %1").arg(id));
    frmAddBookMark *add = openAdd();
    QPointer<frmAddBookMark> alive(add);
    add->txtAddBookMark->setText(description);
    QTest::keyClick(add->txtAddBookMark, Qt::Key_Return);
    // The dialog closes itself once Return is taken; waiting on the guarded pointer until it is
    // gone makes sure the bookmark is stored before the caller looks, and fails the test if the
    // dialog stays open.
    QTRY_VERIFY(!alive);
}

QStringList tst_bookmarks::visibleEntries() const
{
    // Each caption is prefixed with its menu position, so "3:HOSEA first" is the first bookmark
    // entry; hidden entries are skipped, which is how freed slots drop out of the list.
    QStringList captions;
    for (int e = 3; e < 12; ++e) {
        if (window()->mnuBookMark[size_t(e)]->isVisible())
            captions << QStringLiteral("%1:%2").arg(e).arg(window()->mnuBookMark[size_t(e)]->text());
    }
    return captions;
}

void tst_bookmarks::menuEntries_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QStringList>("entries");
    const QStringList three{"A", "B", "C"};
    QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    QTest::newRow("three") << QStringList{"one", "two", "three"} << three
                           << QStringList{"0:A one", "1:B two", "2:C three"};
    // With texts long, x and y, only slots 0 and 1 come out, so the one-character y gives no
    // entry.
    QTest::newRow("one-character descriptions are not counted")
        << QStringList{"long", "x", "y"} << three << QStringList{"0:A long", "1:B x"};
    // The description in slot 2 gives no entry when slots 0 and 1 are empty.
    QTest::newRow("a slot past the count is not looked at") << QStringList{"", "", "far"} << three << QStringList{};
    // A blank section label still yields a caption: the label, a space and the description, here
    // two spaces before "plain".
    QTest::newRow("a section without a label") << QStringList{"plain"} << QStringList{" "} << QStringList{"0:  plain"};
    QStringList nine, nineSections, nineEntries;
    for (int i = 0; i < 9; ++i) {
        nine << QStringLiteral("mark %1").arg(i);
        nineSections << QStringLiteral("S%1").arg(i);
        nineEntries << QStringLiteral("%1:S%1 mark %1").arg(i);
    }
    QTest::newRow("all nine") << nine << nineSections << nineEntries;
}

void tst_bookmarks::menuEntries()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sections);
    QFETCH(QStringList, entries);
    BookmarkSlots bookmarks;
    for (int i = 0; i < texts.size(); ++i) {
        bookmarks.BookmarkText[size_t(i)] = texts[i];
        bookmarks.BookmarkSection[size_t(i)] = sections[i];
    }
    // Slot 9 gets text to show that bookmarkEntries gives no caption for it even when it holds
    // one.
    bookmarks.BookmarkText[9] = "slot 9 is never shown";
    QStringList shown;
    const auto captions = bookmarkEntries(bookmarks);
    for (int slot = 0; slot < BookmarkCount; ++slot) {
        if (captions[size_t(slot)])
            shown << QStringLiteral("%1:%2").arg(slot).arg(*captions[size_t(slot)]);
    }
    QCOMPARE(shown, entries);
}

void tst_bookmarks::threeBookmarksShowThreeEntries()
{
    QVERIFY(visibleEntries().isEmpty());
    frmAddBookMark *add = openAdd();
    // Before any bookmark is added the program stands at HOSEA, page 3; deleting the dialog closes
    // it without adding anything.
    QCOMPARE(add->windowTitle(), QStringLiteral("Add BookMark to Section: HOSEA, page 3"));
    delete add;

    addBookmark(1, "  the first  ");
    addBookmark(4, "Joel & the locusts");
    addBookmark(11, "Jonah");
    // The add dialog trims the description, and the ampersand is doubled in the menu text so that
    // Qt shows it rather than taking it as a shortcut marker.
    QCOMPARE(visibleEntries(), (QStringList{"3:HOSEA the first", "4:JOEL Joel && the locusts", "5:JONAH Jonah"}));
    QCOMPARE(state().bookmarks.BookmarkText[0], QStringLiteral("the first"));
    QCOMPARE(state().bookmarks.BookmarkPage[1], QStringLiteral("4"));
    QCOMPARE(state().bookmarks.BookmarkID[2], QStringLiteral("11"));
}

void tst_bookmarks::clearingPacksTheRestAndSurvivesARestart()
{
    addBookmark(1, "first");
    addBookmark(4, "second");
    addBookmark(11, "third");
    frmBookMark *edit = openEdit();
    QCOMPARE(edit->windowTitle(), QStringLiteral("Bookmarks"));
    QCOMPARE(edit->txtBookmark[1]->text(), QStringLiteral("second"));
    QCOMPARE(edit->lblSection[1]->text(), QStringLiteral("JOEL"));
    QVERIFY(!edit->txtBookmark[3]->isVisibleTo(edit));
    // Clearing hides the row at once, but the slots change only on OK, when the third bookmark
    // moves up into slot 1.
    QTest::mouseClick(edit->cmdClear[1], Qt::LeftButton);
    QVERIFY(!edit->txtBookmark[1]->isVisibleTo(edit));
    QTest::mouseClick(edit->cmdOk, Qt::LeftButton);
    QCOMPARE(visibleEntries(), (QStringList{"3:HOSEA first", "4:JONAH third"}));
    QCOMPARE(state().bookmarks.BookmarkID[1], QStringLiteral("11"));
    QCOMPARE(state().bookmarks.BookmarkText[9], QString()); // slot 9 untouched

    // Closing the window writes the settings file: freed slots 2 to 8 are saved with ID -1, while
    // slot 9 is saved with an empty value.
    window()->close();
    SettingsFile saved(settingsFilePath());
    QVERIFY(saved.load());
    QCOMPARE(*saved.value("Settings", "BookMarkText0"), QStringLiteral("first"));
    QCOMPARE(*saved.value("Settings", "BookMarkText1"), QStringLiteral("third"));
    for (int slot = 2; slot <= 8; ++slot)
        QCOMPARE(*saved.value("Settings", QStringLiteral("BookMarkID%1").arg(slot)), QStringLiteral("-1"));
    QCOMPARE(*saved.value("Settings", "BookMarkID9"), QString());

    // After a restart the menu is built again from the saved file and shows the same two entries.
    running->restart();
    QCOMPARE(visibleEntries(), (QStringList{"3:HOSEA first", "4:JONAH third"}));
}

void tst_bookmarks::tenthBookmarkIsRefused()
{
    // Filling all nine slots straight in the state leaves no free slot for the add dialog.
    for (int slot = 0; slot < 9; ++slot) {
        state().bookmarks.BookmarkText[size_t(slot)] = QStringLiteral("mark %1").arg(slot);
        state().bookmarks.BookmarkID[size_t(slot)] = QString::number(slot + 1);
    }
    frmAddBookMark *add = openAdd();
    add->txtAddBookMark->setText("one too many");
    QTest::mouseClick(add->cmdOk, Qt::LeftButton);
    QCOMPARE(messages().texts(),
             QStringList{"There are no more free spaces for your bookmarks. Use the BOOKMARK menu to delete one."});
    // The refusal leaves the dialog open, so it is deleted by hand.
    QVERIFY(add->isVisible());
    delete add;
}

void tst_bookmarks::descriptionOfBlanksLeavesTheSlotFree()
{
    // A description of blanks trims to nothing. The slot keeps section ID 4 but shows no menu
    // entry, and it stays taken until OK in the edit dialog sets the ID to -1.
    addBookmark(4, "   ");
    QVERIFY(visibleEntries().isEmpty());
    QCOMPARE(state().bookmarks.BookmarkID[0], QStringLiteral("4"));
    frmBookMark *edit = openEdit();
    QVERIFY(edit->txtBookmark[0]->isVisibleTo(edit));
    QCOMPARE(edit->txtBookmark[0]->text(), QString());
    QTest::mouseClick(edit->cmdOk, Qt::LeftButton);
    QCOMPARE(state().bookmarks.BookmarkID[0], QStringLiteral("-1"));
    // The freed slot 0 is the one the next bookmark takes.
    addBookmark(7, "uses the free slot");
    QCOMPARE(state().bookmarks.BookmarkID[0], QStringLiteral("7"));
}

void tst_bookmarks::emptyDescriptionIsRefused()
{
    frmAddBookMark *add = openAdd();
    QTest::mouseClick(add->cmdOk, Qt::LeftButton);
    QCOMPARE(messages().texts(), QStringList{"Please enter a description for this section's bookmark."});
    QVERIFY(add->isVisible());
    // Unlike in the edit dialog, Esc cancels the add dialog, and nothing is stored.
    QTest::keyClick(add, Qt::Key_Escape);
    QVERIFY(!add->isVisible());
    QCOMPARE(state().bookmarks.BookmarkText[0], QString());
}

void tst_bookmarks::everyEntryJumpsToItsSection()
{
    for (int slot = 0; slot < 9; ++slot) {
        state().bookmarks.BookmarkText[size_t(slot)] = QStringLiteral("mark %1").arg(slot);
        state().bookmarks.BookmarkSection[size_t(slot)] = QStringLiteral("S");
        // IDs padded with blanks, 30 down to 22, check that a jump still reads the number;
        // CreateMenu then rebuilds the entries from the state changed behind its back.
        state().bookmarks.BookmarkID[size_t(slot)] = QStringLiteral(" %1 ").arg(30 - slot);
    }
    window()->CreateMenu();
    for (int e = 3; e < 12; ++e) {
        window()->mnuBookMark[size_t(e)]->trigger();
        // Entry e holds slot e - 3, so entry 3 jumps to section 30 and entry 11 to section 22.
        QCOMPARE(currentID(), 30 - (e - 3));
    }
    QVERIFY(messages().shown.empty());
}

void tst_bookmarks::jumpInQueryModeToASectionLeftOut()
{
    state().bookmarks.BookmarkText[0] = "mercy";
    state().bookmarks.BookmarkID[0] = "15";
    state().bookmarks.BookmarkText[1] = "not mercy";
    state().bookmarks.BookmarkID[1] = "2";
    window()->CreateMenu();
    state().flags.QueryActive = true;
    // The query leaves only sections whose body matches mercy; section 15 is among them and
    // section 2 is not.
    window()->datMain.setRecordSource("select * from tblMain where body like \"*mercy*\"");
    window()->datMain.refresh();
    window()->mnuBookMark[3]->trigger();
    QCOMPARE(currentID(), 15);
    QCOMPARE(window()->windowTitle(), QStringLiteral("Quillmere - Section: 14:1  p.8"));
    // A jump to a section outside the query is refused with a message, and the current section
    // stays at 15.
    window()->mnuBookMark[4]->trigger();
    QCOMPARE(messages().texts(), QStringList{"No more text found with your attributes."});
    QCOMPARE(currentID(), 15);
}

void tst_bookmarks::bookmarksDialogWithNoBookmarks()
{
    frmBookMark *edit = openEdit();
    // The message comes first, and the dialog still opens, with every row hidden.
    QCOMPARE(messages().texts(), QStringList{" There are no Bookmarks to edit/remove. Please add at least one."});
    QVERIFY(edit && edit->isVisible());
    for (QLineEdit *row : edit->txtBookmark)
        QVERIFY(!row->isVisibleTo(edit));
    QTest::keyClick(edit, Qt::Key_Escape); // Esc is not Cancel here
    QVERIFY(edit->isVisible());
    QTest::mouseClick(edit->cmdCancel, Qt::LeftButton);
    QVERIFY(!edit->isVisible());
}

void tst_bookmarks::editedDescriptionIsKeptUntrimmed()
{
    addBookmark(1, "old");
    frmBookMark *edit = openEdit();
    // Unlike adding, saving from the edit dialog keeps leading and trailing blanks, and the menu
    // caption shows them too.
    edit->txtBookmark[0]->setText("  new words ");
    QTest::mouseClick(edit->cmdOk, Qt::LeftButton);
    QCOMPARE(state().bookmarks.BookmarkText[0], QStringLiteral("  new words "));
    QCOMPARE(visibleEntries(), QStringList{"3:HOSEA   new words "});
}

QUILL_TEST_MAIN(tst_bookmarks)

#include "tst_bookmarks.moc"
