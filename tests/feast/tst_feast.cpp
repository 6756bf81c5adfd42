/*
 * Drives the 19-Day Feast wizard end to end inside a running program, and checks the pure helpers
 * it builds on. init fixes today's date and starts a fresh test::RunningProgram, and cleanup tears
 * it down. openWizard reaches the wizard through the main window's Tools menu, and searchFor and
 * wizardOnStepFive walk it to the selection window or to step 5. The tests then check what ends up
 * in state().feast, in the settings file, in saved files and in PDF printouts. Message boxes and
 * file or print dialogs are recorded rather than shown, and their answers are set in advance
 * through messages().answer and the DialogRecorder, so every question the wizard asks appears in
 * messages().texts() or dialogs.shown.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "app/frmMain.h"
#include "feast/FeastText.h"
#include "feast/frmFeast.h"
#include "feast/frmFeastSelect.h"
#include "platform/ScreenUnits.h"
#include "platform/SettingsFile.h"
#include "platform/Today.h"
#include "search/frmQuery.h"
#include "store/BookBuilder.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quill;

namespace {

// The community box holds this text when nothing has been saved yet. wizardOpensOnStepOne expects
// the caret at its end, so the reader's typing follows it.
const QString DefaultCommunity = QStringLiteral("The Local Spiritual Assembly of the Ormunds of ");

// The step whose frame is on show, read from where the frames stand.
int stepOnShow(const frmFeast *wizard)
{
    // Returns the 1-based number of the only visible frame, 0 when none is visible, and -1 as soon
    // as a second visible frame is found. A wizard that shows two steps at once therefore never
    // compares equal to a real step.
    int shown = 0;
    for (int i = 0; i < FeastStepCount; ++i) {
        if (wizard->famFeast[size_t(i)]->isVisible()) {
            if (shown)
                return -1;
            shown = i + 1;
        }
    }
    return shown;
}

// A real mouse click, not a call to click(), so a disabled or hidden button receives nothing, just
// as it would for the reader.
void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// window(), state(), messages(), running and the book paths used below all come from
// test::ProgramTest.
class tst_feast : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultFeast_data();
    void defaultFeast();
    void proposesTheComingFeast_data();
    void proposesTheComingFeast();
    void wizardOpensOnStepOne();
    void nextAndPreviousWalkTheSteps();
    void keysReachOnlyTheStepOnShow();
    void communityNameIsSavedAtOnceAndAlone_data();
    void communityNameIsSavedAtOnceAndAlone();
    void themeIsRequired();
    void fewerThanRequestedAsks();
    void nothingFound();
    void quoteIsSearchedForAsTyped();
    void unclosedBracketIsRefused();
    void writingText_data();
    void writingText();
    void selectionListsTheFoundSections();
    void selectionCutsAt500Lines();
    void okBuildsWritingsInListOrder();
    void okWithNothingSelected();
    void cancelAndTitleBarClose();
    void mainWindowQueryAndNoteAreUntouched();
    void saveWritesTheWritingsWithMarkers_data();
    void saveWritesTheWritingsWithMarkers();
    void saveThatWritesNothingStillClosesTheWizard_data();
    void saveThatWritesNothingStillClosesTheWizard();
    void printMakesOnePrintoutAWriting();
    void bookGoneSinceOpeningIsTold();
    void printTellsWhatBecameOfTheWritings();

private:
    frmFeast *wizardOnStepFive(const QString &community);
    void startOnTheSampleBook();
    frmFeast *openWizard();
    frmFeastSelect *searchFor(frmFeast *wizard, const QString &theme);
};

void tst_feast::init()
{
    // With today fixed at 2024-03-10 the wizard proposes Splendor (March 21), which is the feast
    // named in every expected heading from okBuildsWritingsInListOrder onward.
    setToday(QDate(2024, 3, 10));
    running = std::make_unique<test::RunningProgram>();
}

void tst_feast::cleanup()
{
    running.reset();
    setToday(QDate());
    // The program is gone by this point, so any busy cursor a search, save or print left set would
    // show here, including one left on a refused or cancelled path.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void tst_feast::startOnTheSampleBook()
{
    running.reset(); // first, so that its message recorder does not outlive the new one's
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Sample);
}

frmFeast *tst_feast::openWizard()
{
    // Returns null when the wizard refused to open, as in bookGoneSinceOpeningIsTold; findChild
    // finds it only because the menu opens it as a child of the main window.
    window()->mnuTools[6]->trigger();
    return window()->findChild<frmFeast *>();
}

// Walks from step 1 to step 4, types the theme and presses Next; the selection window that
// opens, if any.
frmFeastSelect *tst_feast::searchFor(frmFeast *wizard, const QString &theme)
{
    // cmdNext[i] is the Next button of step i + 1, so clicks on 0, 1 and 2 land on step 4. The
    // caller must hand over a wizard still on step 1.
    for (int i = 0; i < 3; ++i)
        click(wizard->cmdNext[size_t(i)]);
    // Several tests call this on the same wizard, so the earlier theme is cleared first; otherwise
    // the new text would be appended to it.
    wizard->txtConcept->clear();
    QTest::keyClicks(wizard->txtConcept, theme);
    click(wizard->cmdNext[3]);
    // Null when a message refused the search or the reader answered No, because no selection
    // window was then created.
    return wizard->findChild<frmFeastSelect *>();
}

void tst_feast::defaultFeast_data()
{
    // Each row pins a boundary of the proposal. From 2023-12-13 to Honour on December 31 is 18
    // days, and Honour is still proposed; one day earlier, Questions falls on today itself. From
    // 2024-01-01, Sovereignty is 18 days ahead. From 2025-03-03, Splendor is 18 days ahead. From
    // the leap day, Loftiness is 2 days ahead. On 2024-02-10, Loftiness is 21 days ahead and is
    // still the entry expected.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("feast");
    QTest::newRow("eleven days before Splendor") << QDate(2024, 3, 10) << "Splendor (March 21)";
    QTest::newRow("Honour's own day") << QDate(2023, 12, 31) << "Honour (December 31)";
    QTest::newRow("none within 18 days") << QDate(2024, 2, 10) << "Loftiness (March 2)";
    QTest::newRow("18 days ahead") << QDate(2023, 12, 13) << "Honour (December 31)";
    QTest::newRow("19 days ahead is too far") << QDate(2023, 12, 12) << "Questions (December 12)";
    QTest::newRow("new year looks ahead") << QDate(2024, 1, 1) << "Sovereignty (January 19)";
    QTest::newRow("day after Loftiness") << QDate(2025, 3, 3) << "Splendor (March 21)";
    QTest::newRow("leap day") << QDate(2024, 2, 29) << "Loftiness (March 2)";
}

void tst_feast::defaultFeast()
{
    QFETCH(QDate, today);
    QFETCH(QString, feast);
    // The entries are the combo texts, "Name (Month Day)", one per feast. QStringList::value gives
    // an empty string for an out-of-range index, so a bad index fails the comparison instead of
    // crashing.
    const QStringList entries = feastListEntries(state().feast.FeastNames, state().feast.FeastDates);
    QCOMPARE(entries.value(defaultFeastIndex(state().feast.FeastDates, today)), feast);
}

void tst_feast::proposesTheComingFeast_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("feast");
    QTest::newRow("March 10") << QDate(2024, 3, 10) << "Splendor (March 21)";
    QTest::newRow("December 31") << QDate(2024, 12, 31) << "Honour (December 31)";
    QTest::newRow("February 10") << QDate(2025, 2, 10) << "Loftiness (March 2)";
}

void tst_feast::proposesTheComingFeast()
{
    QFETCH(QDate, today);
    QFETCH(QString, feast);
    // The proposal is made when the wizard opens, so the date has to be set before the menu item
    // is triggered.
    setToday(today);
    frmFeast *wizard = openWizard();
    QVERIFY(wizard);
    QCOMPARE(wizard->cmbFeastname->currentText(), feast);
}

void tst_feast::wizardOpensOnStepOne()
{
    frmFeast *wizard = openWizard();
    QVERIFY(wizard);
    QVERIFY(wizard->isVisible());
    QCOMPARE(wizard->windowTitle(), QStringLiteral("19-Day Feast Preparation Wizard"));
    QCOMPARE(wizard->lblStep->text(), QStringLiteral("Step"));
    QCOMPARE(wizard->lblStepNumber->text(), QStringLiteral("1 of 5"));
    QCOMPARE(stepOnShow(wizard), 1);
    QCOMPARE(wizard->famFeast[0]->pos(), QPoint(toPixels(1000), toPixels(105)));
    QCOMPARE(wizard->txtCommunityName->toPlainText(), DefaultCommunity);
    // Caret at the end, so whatever the reader types goes after the default text.
    QCOMPARE(wizard->txtCommunityName->textCursor().position(), DefaultCommunity.size());

    // There are 19 feasts and 19 counts. The default count of 5 is why quoteIsSearchedForAsTyped's
    // question reads "requested  5".
    QCOMPARE(wizard->cmbFeastname->count(), 19);
    QCOMPARE(wizard->cmbFeastname->itemText(0), QStringLiteral("Splendor (March 21)"));
    QCOMPARE(wizard->cmbFeastname->itemText(18), QStringLiteral("Loftiness (March 2)"));
    QCOMPARE(wizard->cmbNumber->count(), 19);
    QCOMPARE(wizard->cmbNumber->itemText(0), QStringLiteral("1"));
    QCOMPARE(wizard->cmbNumber->itemText(18), QStringLiteral("19"));
    QCOMPARE(wizard->cmbNumber->currentText(), QStringLiteral("5"));

    // A second opening only brings the open wizard forward, as it stands.
    click(wizard->cmdNext[0]);
    window()->mnuTools[6]->trigger();
    QCOMPARE(window()->findChildren<frmFeast *>().size(), 1);
    // The step is still 2, so the second trigger neither rebuilt nor reset the wizard.
    QCOMPARE(wizard->lblStepNumber->text(), QStringLiteral("2 of 5"));

    // Esc is no cancel key; the title bar's close ends the wizard at any step.
    QTest::keyClick(wizard, Qt::Key_Escape);
    QVERIFY(wizard->isVisible());
    QPointer<frmFeast> watched(wizard);
    wizard->close();
    // The QPointer becomes null only when the wizard object is destroyed. QTRY_VERIFY keeps
    // processing events until it does, so this passes only if closing also deletes the wizard.
    QTRY_VERIFY(!watched);
}

void tst_feast::nextAndPreviousWalkTheSteps()
{
    frmFeast *wizard = openWizard();
    for (int step = 1; step <= 3; ++step) {
        // cmdNext[k] belongs to step k + 1 and cmdPrevious[k] to step k + 2. Step 1 has no
        // Previous, which is why the second loop indexes with step - 2.
        click(wizard->cmdNext[size_t(step - 1)]);
        QCOMPARE(stepOnShow(wizard), step + 1);
        QCOMPARE(wizard->lblStepNumber->text(), QStringLiteral("%1 of 5").arg(step + 1));
    }
    // Reaching step 4 puts the focus in the theme box, so the reader can type the theme at once.
    QCOMPARE(wizard->focusWidget(), wizard->txtConcept);
    for (int step = 4; step >= 2; --step) {
        click(wizard->cmdPrevious[size_t(step - 2)]);
        QCOMPARE(stepOnShow(wizard), step - 1);
    }
    QCOMPARE(wizard->lblStepNumber->text(), QStringLiteral("1 of 5"));
    // Next on step 1 saves the community name, and it does so without any message.
    QVERIFY(messages().shown.empty());
}

// The reader's keys, as a window manager delivers them to the active wizard: Tab stays among the
// controls of the step on show, Enter in a box presses no button, and Alt+N and Alt+P press the
// Next and Previous on show, once.
void tst_feast::keysReachOnlyTheStepOnShow()
{
    // Records every file or print dialog, so a stray Alt+S reaching step 5's Save to Disk would
    // show up as a shown dialog.
    test::DialogRecorder dialogs;
    frmFeast *wizard = openWizard();
    // Keys are sent to QApplication::focusWidget(), which is set only while the wizard is the
    // active window.
    wizard->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(wizard));
    // Buttons kept in arrays carry object names with an index, such as "cmdNext(0)", so a focused
    // name shows which step's button it is.
    const auto focused = [] { return QApplication::focusWidget()->objectName(); };
    const auto press = [](auto key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };

    QCOMPARE(focused(), QStringLiteral("txtCommunityName"));
    QStringList visited;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        visited << focused();
    }
    // Tab alternates between the box and step 1's Next and never reaches a control of a hidden
    // step.
    QCOMPARE(visited, QStringList({"cmdNext(0)", "txtCommunityName", "cmdNext(0)"}));
    const QString feast = wizard->cmbFeastname->currentText();
    // The Down keys go to the community box, which has the focus, not to the hidden feast combo,
    // so the feast stays as proposed.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(wizard->cmbFeastname->currentText(), feast);
    // Save to Disk and Cancel are step 5's: on step 1 their keys do nothing.
    press(Qt::Key_S, Qt::AltModifier);
    press(Qt::Key_C, Qt::AltModifier);

    // Each step takes the keys at its first control.
    const QStringList firstControls = {"cmbFeastname", "cmbNumber", "txtConcept"};
    for (int step = 2; step <= 4; ++step) {
        press(Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(stepOnShow(wizard), step);
        QCOMPARE(focused(), firstControls[step - 2]);
        // A button's shortcut presses it a moment later, in the order pressed: Save to Disk
        // and Cancel would have been pressed before Next.
        QVERIFY(dialogs.shown.empty());
        QVERIFY(wizard->isVisible());
    }
    QCOMPARE(focused(), QStringLiteral("txtConcept"));
    QTest::keyClicks(QApplication::focusWidget(), "mercy");
    // Neither Return nor the keypad's Enter in the theme box starts a search. Nothing opens and no
    // message appears, because no button in the wizard is a default (checked at the end).
    press(Qt::Key_Return);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(stepOnShow(wizard), 4);
    QVERIFY(dialogs.shown.empty());
    QVERIFY(!wizard->findChild<frmFeastSelect *>());
    QVERIFY(messages().shown.empty());

    press(Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(stepOnShow(wizard), 3);
    // On step 3 Tab goes round its list and its two buttons.
    visited.clear();
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        visited << focused();
    }
    // Across three Tab presses, two stops are indexed buttons (names containing "(") and the third
    // is the number list, so Tab goes round exactly step 3's three controls.
    QCOMPARE(visited.join(u' ').count(u'('), 2);
    QVERIFY(visited.contains("cmbNumber"));
    press(Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(stepOnShow(wizard), 2);
    QCOMPARE(focused(), QStringLiteral("cmbFeastname"));
    press(Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(stepOnShow(wizard), 1);
    // Step 1 has no Previous: Alt+P does nothing there, and Next, pressed after it, goes to step 2.
    press(Qt::Key_P, Qt::AltModifier);
    press(Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(stepOnShow(wizard), 2);
    QCOMPARE(focused(), QStringLiteral("cmbFeastname"));
    // No button may be default or autoDefault, otherwise Enter in a box would press one.
    for (QPushButton *button : wizard->findChildren<QPushButton *>())
        QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
}

void tst_feast::communityNameIsSavedAtOnceAndAlone_data()
{
    // The empty row checks that an empty name is kept as typed rather than replaced by the
    // default, and the last row checks that a line break and outer blanks survive.
    QTest::addColumn<QString>("typed");
    QTest::newRow("one line") << "Assembly of Lindenvale";
    QTest::newRow("empty") << "";
    QTest::newRow("two lines, blanks kept") << " Assembly of\nLindenvale ";
}

void tst_feast::communityNameIsSavedAtOnceAndAlone()
{
    QFETCH(QString, typed);
    state().DisplaySettings.FontSize = 20; // a change of the run that only shut-down writes
    frmFeast *wizard = openWizard();
    wizard->txtCommunityName->selectAll();
    QTest::keyClick(wizard->txtCommunityName, Qt::Key_Delete);
    const QStringList lines = typed.split(u'\n');
    // Lines are typed with a Return keypress between them, so the box holds a real line break, as
    // it does when the reader types.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(wizard->txtCommunityName, Qt::Key_Return);
        QTest::keyClicks(wizard->txtCommunityName, lines[i]);
    }
    QCOMPARE(wizard->txtCommunityName->toPlainText(), typed);
    // Next on step 1 is what stores the name, both in the state and in the settings file.
    click(wizard->cmdNext[0]);

    QCOMPARE(state().feast.CommunityName, typed);
    SettingsFile file(settingsFilePath());
    QVERIFY(file.load());
    QCOMPARE(file.value("Settings", "CommunityName"), std::optional<QString>(typed));
    // FontSize is absent from the file, so pressing Next wrote only the community name and not
    // every changed setting of the run.
    QCOMPARE(file.value("Settings", "FontSize"), std::nullopt);

    // The next opening, and the next run, start from it.
    wizard->close();
    QTRY_VERIFY(!window()->findChild<frmFeast *>());
    // The reopened wizard is a new one, so it can only have its text from the saved value.
    QCOMPARE(openWizard()->txtCommunityName->toPlainText(), typed);
}

void tst_feast::themeIsRequired()
{
    frmFeast *wizard = openWizard();
    // A theme of blanks alone counts as no theme, so no selection window opens.
    QVERIFY(!searchFor(wizard, "   "));
    QCOMPARE(messages().texts(), QStringList{"Please enter a concept or theme for this Feast."});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Information);
    QCOMPARE(messages().shown[0].caption, QStringLiteral("Quillmere"));
    QCOMPARE(stepOnShow(wizard), 4);
    // The reader is left on step 4 with the caret back in the theme box to type again.
    QCOMPARE(wizard->focusWidget(), wizard->txtConcept);
}

void tst_feast::fewerThanRequestedAsks()
{
    startOnTheSampleBook();
    messages().answer = MessageAnswer::No;
    frmFeast *wizard = openWizard();
    // Index 18 asks for 19 writings, while the sample book has 17 sections matching the theme.
    wizard->cmbNumber->setCurrentIndex(18);
    QVERIFY(!searchFor(wizard, " mercy "));
    QCOMPARE(messages().texts(),
             QStringList{"Only 17 Writtings were found, while you requested  19\r\n\r\nContinue on?"});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Question);
    QCOMPARE(messages().shown[0].buttons, MessageButtons::YesNo);
    QCOMPARE(messages().shown[0].caption, QStringLiteral("Quillmere"));
    QCOMPARE(stepOnShow(wizard), 4);
    // Answering No keeps the wizard on step 4 without a selection window, but the search result
    // stays loaded in datFeast.
    QCOMPARE(wizard->datFeast.recordCount(), 17); // the found sections stay

    messages().answer = MessageAnswer::Yes;
    // The same search is run again, and with Yes the selection lists all 17 sections.
    click(wizard->cmdNext[3]);
    frmFeastSelect *selection = wizard->findChild<frmFeastSelect *>();
    QVERIFY(selection);
    QCOMPARE(selection->lstFeast->count(), 17);
    QCOMPARE(stepOnShow(wizard), 4);

    // As many as requested, or more: no question.
    messages().shown.clear();
    // Index 16 asks for 17, exactly as many as found, and any number up to the found count asks
    // nothing.
    wizard->cmbNumber->setCurrentIndex(16);
    click(wizard->cmdNext[3]);
    QVERIFY(messages().shown.empty());
}

void tst_feast::nothingFound()
{
    startOnTheSampleBook();
    frmFeast *wizard = openWizard();
    QVERIFY(!searchFor(wizard, "church"));
    QCOMPARE(messages().texts(), QStringList{"Sorry, there were no sections containing your text."});
    QCOMPARE(messages().shown[0].icon, MessageIcon::Information);
    QCOMPARE(stepOnShow(wizard), 4);
    // After an empty result the data source is the whole table again, not the search statement.
    QCOMPARE(wizard->datFeast.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(wizard->focusWidget(), wizard->txtConcept);
}

void tst_feast::quoteIsSearchedForAsTyped()
{
    // The single quote is doubled for the SQL string, and the theme is wrapped in * wildcards so
    // that it matches anywhere in the body.
    QCOMPARE(feastSearchStatement("LORD's"), QStringLiteral("select * from tblMain where body like '*LORD''s*'"));
    frmFeast *wizard = openWizard();
    frmFeastSelect *selection = searchFor(wizard, "LORD's");
    QVERIFY(selection);
    QCOMPARE(selection->FeastSectionIDs, std::vector<int>{26});
    // Only one section matches while 5 are requested by default, so the question appears; the
    // answer given lets the selection open.
    QCOMPARE(messages().texts(), QStringList{"Only 1 Writtings were found, while you requested  5\r\n\r\nContinue on?"});
}

void tst_feast::unclosedBracketIsRefused()
{
    frmFeast *wizard = openWizard();
    QVERIFY(!searchFor(wizard, "[ab"));
    QCOMPARE(messages().texts(),
             QStringList{"The theme \"[ab\" has a \"[\" without its \"]\"; a \"[\" begins a choice of letters, such "
                         "as [ae], which a \"]\" must close. Please enter it again."});
    // The theme is refused before any query runs, so the data source is still the whole table.
    QCOMPARE(wizard->datFeast.recordSource(), QStringLiteral("tblMain"));
    QCOMPARE(stepOnShow(wizard), 4);

    // A closed one is a wildcard of the pattern, as the theme's other wildcards are.
    messages().shown.clear();
    frmFeastSelect *selection = searchFor(wizard, "m[ei]rcy");
    QVERIFY(selection);
    // m[ei]rcy finds the same three sections as mercy, so the brackets acted as a choice of
    // letters.
    QCOMPARE(selection->FeastSectionIDs, (std::vector<int>{3, 15, 25}));
}

void tst_feast::writingText_data()
{
    QTest::addColumn<QString>("community");
    QTest::addColumn<QVariant>("roman");
    QTest::addColumn<QString>("expected");
    // Every expected text ends with two blanks, the body, a blank line and the book name with the
    // page number.
    const QString tail = QStringLiteral("  Seek good.\r\n\r\nQuillmere p.5");
    // For the first row: the community, "  -  The Feast of ", the feast and a blank line, then the
    // label trimmed to "7:1", then the tail.
    QTest::newRow("label trimmed") << "Assembly of Lindenvale" << QVariant(" 7:1 ")
                                   << "Assembly of Lindenvale  -  The Feast of Mercy (June 24)\r\n\r\n7:1" + tail;
    // With a null or empty label nothing precedes the two blanks before the body.
    QTest::newRow("no label") << "Assembly" << QVariant() << "Assembly  -  The Feast of Mercy (June 24)\r\n\r\n" + tail;
    QTest::newRow("empty label") << "Assembly" << QVariant("") << "Assembly  -  The Feast of Mercy (June 24)\r\n\r\n" + tail;
    // The line break inside the community name comes out as CR LF, like every other line break in
    // the writing.
    QTest::newRow("name of two lines") << "Assembly of\nLindenvale" << QVariant("AMOS")
                                       << "Assembly of\r\nLindenvale  -  The Feast of Mercy (June 24)\r\n\r\nAMOS" + tail;
}

void tst_feast::writingText()
{
    QFETCH(QString, community);
    QFETCH(QVariant, roman);
    QFETCH(QString, expected);
    QCOMPARE(quill::writingText(community, "Mercy (June 24)", roman, "Seek good.", QVariant(5)), expected);
}

void tst_feast::selectionListsTheFoundSections()
{
    frmFeast *wizard = openWizard();
    frmFeastSelect *selection = searchFor(wizard, "mercy");
    QVERIFY(selection);
    QVERIFY(selection->isVisible());
    QCOMPARE(selection->windowTitle(), QStringLiteral("Select those Writtings for your Feast"));
    QCOMPARE(selection->famFeast->title(), QStringLiteral("Click on those Writings you would like."));
    QCOMPARE(selection->lstFeast->selectionMode(), QAbstractItemView::MultiSelection);
    QStringList lines;
    for (int i = 0; i < selection->lstFeast->count(); ++i)
        lines << selection->lstFeast->item(i)->text();
    QCOMPARE(lines, (QStringList{"Page: 3    For I desired mercy, and not sacrifice....",
                                 "Page: 8    To do justly, and to love mercy, and to walk humbly....",
                                 "Page: 12    Execute true judgment, and shew mercy...."}));
    QCOMPARE(selection->FeastSectionIDs, (std::vector<int>{3, 15, 25}));
    QCOMPARE(selection->cmdFeastSelect[1]->text(), QStringLiteral("&Ok"));
    QVERIFY(selection->cmdFeastSelect[1]->isDefault());
    QCOMPARE(selection->cmdFeastSelect[0]->text(), QStringLiteral("&Cancel"));

    // The line holds the first 70 characters of the body, then blanks are taken off.
    QCOMPARE(feastSelectLine(QVariant(" 12 "), QString(69, u'a') + QStringLiteral(" tail")),
             QStringLiteral("Page: 12    ") + QString(69, u'a') + QStringLiteral("..."));

    // Closing the wizard closes the selection window with it.
    QPointer<frmFeastSelect> watched(selection);
    wizard->close();
    QTRY_VERIFY(!watched);
}

void tst_feast::selectionCutsAt500Lines()
{
    const QString titlesPath = test::fixturePath("small-divisions.txt");
    QFile titles(titlesPath);
    QVERIFY(titles.open(QIODevice::ReadOnly));
    // The lines become the roman labels of the sections; QStringList::value gives an empty label
    // once the ids run past the lines.
    const QStringList divisions = QString::fromUtf8(titles.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Both books match "unity" in every section, at exactly 500 and at 100 more, so the cut is
    // checked on each side.
    for (const int sections : {500, 600}) {
        const QString folder = running->home.path() + QStringLiteral("/many%1").arg(sections);
        QDir().mkpath(folder);
        QFile source(folder + QStringLiteral("/book.tsv"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("ID\tpage\troman\tbody\n");
        for (int id = 1; id <= sections; ++id)
            source.write(QStringLiteral("%1\t%2\t%3\tA writing on unity, number %1.\n")
                             .arg(id)
                             .arg(1 + id / 10)
                             .arg(divisions.value(id - 1))
                             .toUtf8());
        source.close();
        const QString book = folder + QStringLiteral("/kzrn.mdb");
        QCOMPARE(buildBook(source.fileName(), titlesPath, book), std::nullopt);

        // The wizard needs only the book's file name, not the main window.
        CommonDialog cdlPrint;
        // The wizard is built directly with the book path, the feast state and a local
        // CommonDialog, and with no parent. searchFor still works because it looks for the
        // selection window under the wizard.
        auto *wizard = new frmFeast(book, state().feast, cdlPrint, nullptr);
        wizard->show();
        frmFeastSelect *selection = searchFor(wizard, "unity");
        QVERIFY(selection);
        QCOMPARE(selection->lstFeast->count(), 500);
        QCOMPARE(selection->FeastSectionIDs.back(), 500);
        // The title warns about the cut even at exactly 500 sections.
        QCOMPARE(selection->windowTitle(), QStringLiteral("Only 500 headers can be shown"));
        QPointer<frmFeast> watched(wizard);
        wizard->close();
        // Waiting for the wizard's destruction here means it is gone before cdlPrint leaves scope
        // at the end of the iteration.
        QTRY_VERIFY(!watched);
    }
}

void tst_feast::okBuildsWritingsInListOrder()
{
    frmFeast *wizard = openWizard();
    wizard->txtCommunityName->setPlainText("Assembly of Lindenvale");
    frmFeastSelect *selection = searchFor(wizard, "mercy");
    QVERIFY(selection);
    QTest::mouseClick(selection->lstFeast->viewport(), Qt::LeftButton, {},
                      selection->lstFeast->visualItemRect(selection->lstFeast->item(2)).center());
    QTest::mouseClick(selection->lstFeast->viewport(), Qt::LeftButton, {},
                      selection->lstFeast->visualItemRect(selection->lstFeast->item(0)).center());
    QPointer<frmFeastSelect> watched(selection);
    // Return in the list presses Ok, the selection window's default button.
    QTest::keyClick(selection->lstFeast, Qt::Key_Return);

    QTRY_VERIFY(!watched);
    QCOMPARE(state().feast.FeastWritings,
             (QStringList{"Assembly of Lindenvale  -  The Feast of Splendor (March 21)\r\n\r\n2:1  For I desired mercy, "
                          "and not sacrifice.\r\n\r\nQuillmere p.3",
                          "Assembly of Lindenvale  -  The Feast of Splendor (March 21)\r\n\r\n24:1  Execute true "
                          "judgment, and shew mercy.\r\n\r\nQuillmere p.12"}));
    // Ok closes the selection window and moves the wizard on to step 5.
    QCOMPARE(stepOnShow(wizard), 5);
    QCOMPARE(wizard->lblStepNumber->text(), QStringLiteral("5 of 5"));

    // From step 5, Previous goes back to step 4.
    click(wizard->cmdPrevious[3]);
    QCOMPARE(stepOnShow(wizard), 4);
}

void tst_feast::okWithNothingSelected()
{
    // An earlier writing is planted so that the test can see whether Ok with nothing selected
    // clears it.
    state().feast.FeastWritings = QStringList{"an earlier writing"};
    frmFeast *wizard = openWizard();
    frmFeastSelect *selection = searchFor(wizard, "mercy");
    messages().shown.clear();
    click(selection->cmdFeastSelect[1]);
    QCOMPARE(messages().texts(), QStringList{"Please select at least one item please."});
    QVERIFY(selection->isVisible());
    // The earlier writing is already gone, although Ok refused and the selection window stays
    // open.
    QVERIFY(state().feast.FeastWritings.isEmpty());
    QCOMPARE(stepOnShow(wizard), 4);

    // Closed by its title bar afterwards: nothing more changes.
    QPointer<frmFeastSelect> watched(selection);
    selection->close();
    QTRY_VERIFY(!watched);
    QVERIFY(state().feast.FeastWritings.isEmpty());
    QCOMPARE(stepOnShow(wizard), 4);
}

void tst_feast::cancelAndTitleBarClose()
{
    frmFeast *wizard = openWizard();
    for (const bool byTitleBar : {true, false}) {
        // The earlier writing is planted again on each pass, so each way of closing is judged on
        // its own.
        state().feast.FeastWritings = QStringList{"an earlier writing"};
        frmFeastSelect *selection = searchFor(wizard, "mercy");
        QVERIFY(selection);
        selection->lstFeast->item(0)->setSelected(true);
        QPointer<frmFeastSelect> watched(selection);
        if (byTitleBar)
            selection->close();
        else
            QTest::keyClick(selection->lstFeast, Qt::Key_Escape);
        QTRY_VERIFY(!watched);
        QCOMPARE(state().feast.FeastWritings.isEmpty(), !byTitleBar);
        QCOMPARE(stepOnShow(wizard), 4);
        // These go back to step 1, so the next searchFor's three Next clicks land on step 4 again.
        click(wizard->cmdPrevious[2]);
        click(wizard->cmdPrevious[1]);
        click(wizard->cmdPrevious[0]);
    }
}

void tst_feast::mainWindowQueryAndNoteAreUntouched()
{
    QTest::mouseClick(window()->cmdQuery[0], Qt::LeftButton);
    frmQuery *query = window()->findChild<frmQuery *>();
    QVERIFY(query);
    query->txtQuery[0]->setText("Jonah");
    QTest::mouseClick(query->cmdQuery[0], Qt::LeftButton);
    // A query is active on the main window, and the wizard must leave it so.
    QVERIFY(state().flags.QueryActive);
    messages().shown.clear();

    window()->txtNote->moveCursor(QTextCursor::End);
    // The note is typed but not saved, so a reload of the main window's page by the wizard would
    // lose it.
    QTest::keyClicks(window()->txtNote, " and a note not yet written");
    const QString note = window()->txtNote->toPlainText();
    const QString caption = window()->windowTitle();
    const QString page = window()->txtMain->toPlainText();
    const QString source = window()->datMain.recordSource();
    const int section = currentID();

    frmFeast *wizard = openWizard();
    frmFeastSelect *selection = searchFor(wizard, "mercy");
    QVERIFY(selection);
    // These are the ids the plain "mercy" search finds, so the wizard searched the whole book and
    // not the query's sections.
    QCOMPARE(selection->FeastSectionIDs, (std::vector<int>{3, 15, 25})); // the whole book, not the query's
    selection->lstFeast->item(1)->setSelected(true);
    click(selection->cmdFeastSelect[1]);
    QCOMPARE(state().feast.FeastWritings.size(), 1);

    QCOMPARE(window()->windowTitle(), caption);
    QCOMPARE(window()->txtMain->toPlainText(), page);
    QCOMPARE(window()->datMain.recordSource(), source);
    QCOMPARE(currentID(), section);
    QCOMPARE(window()->txtNote->toPlainText(), note);
    QVERIFY(state().flags.QueryActive);
}

// The wizard on step 5 with the writings of lines 3 and 1 of "mercy", chosen by clicks.
frmFeast *tst_feast::wizardOnStepFive(const QString &community)
{
    frmFeast *wizard = openWizard();
    wizard->txtCommunityName->setPlainText(community);
    frmFeastSelect *selection = searchFor(wizard, "mercy");
    if (!selection)
        return nullptr;
    for (const int line : {2, 0})
        QTest::mouseClick(selection->lstFeast->viewport(), Qt::LeftButton, {},
                          selection->lstFeast->visualItemRect(selection->lstFeast->item(line)).center());
    click(selection->cmdFeastSelect[1]);
    // The "requested  5" question is cleared, so the callers' checks see only the messages of the
    // output step.
    messages().shown.clear();
    // Null unless Ok reached step 5, so a caller's QVERIFY fails at once instead of clicking
    // buttons on the wrong step.
    return stepOnShow(wizard) == 5 ? wizard : nullptr;
}

// Windows-1252 where it holds every letter; otherwise the whole file is UTF-8.
void tst_feast::saveWritesTheWritingsWithMarkers_data()
{
    QTest::addColumn<QString>("community");
    QTest::addColumn<QByteArray>("fileStart");
    QTest::addColumn<QByteArray>("heading");
    QTest::newRow("Windows-1252") << QStringLiteral("Assembl\u00e9e of\nLindenvale") << QByteArray()
                                  << QByteArray("Assembl\xe9" "e of");
    QTest::newRow("Cyrillic") << QStringLiteral("\u0421\u043e\u0431\u0440\u0430\u043d\u0438\u0435 of\nLindenvale")
                              << QByteArray("\xEF\xBB\xBF")
                              << QStringLiteral("\u0421\u043e\u0431\u0440\u0430\u043d\u0438\u0435 of").toUtf8();
}

void tst_feast::saveWritesTheWritingsWithMarkers()
{
    QFETCH(QString, community);
    QFETCH(QByteArray, fileStart);
    QFETCH(QByteArray, heading);
    test::DialogRecorder dialogs;
    frmFeast *wizard = wizardOnStepFive(community);
    QVERIFY(wizard);
    const QString path = running->home.path() + QStringLiteral("/writings.txt");
    dialogs.saveAs(path);
    QPointer<frmFeast> watched(wizard);
    // cmdOutput[1] is Save to Disk; cmdOutput[0] is Print.
    click(wizard->cmdOutput[1]);

    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Save);
    QCOMPARE(dialogs.shown[0].properties.DialogTitle, QStringLiteral("Save Feast Writings"));
    QCOMPARE(dialogs.shown[0].properties.Filter, QStringLiteral("Text File (*.txt)|*.txt"));
    QCOMPARE(dialogs.shown[0].properties.InitDir, QStringLiteral("c:\\"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The second line of the community name, the feast and a blank line complete each writing's
    // heading, with CR LF line ends.
    heading += "\r\nLindenvale  -  The Feast of Splendor (March 21)\r\n\r\n";
    // This marker follows every writing, the last one included.
    const QByteArray marker =
        "\r\n\r\n---------INSERT PAGE BEARK HERE (HIGHLIGHT THIS LINE AND PRESS CTRL+ENTER)---------\r\n\r\n";
    QCOMPARE(saved.readAll(), fileStart + heading + "2:1  For I desired mercy, and not sacrifice.\r\n\r\nQuillmere p.3"
                                  + marker + heading
                                  + "24:1  Execute true judgment, and shew mercy.\r\n\r\nQuillmere p.12" + marker);
    QCOMPARE(messages().texts(),
             QStringList{"Done. Now exit this program and go to your copy of Microsoft Word, or Lotus Word Pro, or "
                         "WordPerfect etc. and load the file: \r\n\r\n"
                         + path + " to edit it."});
    // Unlike printing, a save closes the wizard.
    QTRY_VERIFY(!watched);
    // The save dialog was served by the recorder, and the main window's cdlPrint ends without
    // CancelError set.
    QVERIFY(!window()->cdlPrint.CancelError);
}

void tst_feast::saveThatWritesNothingStillClosesTheWizard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("dialog cancelled") << "cancelled";
    QTest::newRow("overwrite declined") << "declined";
    QTest::newRow("the book chosen, Yes ready") << "book";
}

void tst_feast::saveThatWritesNothingStillClosesTheWizard()
{
    QFETCH(QString, how);
    test::DialogRecorder dialogs;
    frmFeast *wizard = wizardOnStepFive(QStringLiteral("Assembly"));
    QVERIFY(wizard);
    // The "book" case aims the save at the open book file itself; the other two cases use a file
    // written here first.
    const QString path = how == "book" ? running->book : running->home.path() + QStringLiteral("/kept.txt");
    if (how != "book") {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("kept");
    }
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    kept.close();
    if (how == "cancelled")
        dialogs.cancel();
    else
        dialogs.saveAs(path);
    // Yes is made ready in the book case, so the refusal must come from the wizard itself and not
    // from a declined overwrite question.
    messages().answer = how == "book" ? MessageAnswer::Yes : MessageAnswer::No;
    QPointer<frmFeast> watched(wizard);
    click(wizard->cmdOutput[1]);

    const QStringList told = messages().texts();
    if (how == "book") {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(QStringLiteral("Nothing was saved: %1 is the book file that is open").arg(path)),
                 qPrintable(told[0]));
    } else {
        // A cancelled dialog says nothing; an existing file asks before overwriting, and No leaves
        // it alone.
        QCOMPARE(told, how == "cancelled" ? QStringList() : QStringList{"File Exists. Overwrite it?"});
    }
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // In all three cases the target file keeps the bytes it had before.
    QCOMPARE(kept.readAll(), before);
    // Even when nothing was written, the wizard still closes.
    QTRY_VERIFY(!watched);
    QVERIFY(!window()->cdlPrint.CancelError);
}

void tst_feast::printMakesOnePrintoutAWriting()
{
    test::DialogRecorder dialogs;
    frmFeast *wizard = wizardOnStepFive(QStringLiteral("Assembly of Lindenvale"));
    QVERIFY(wizard);
    const QString pdf = running->home.path() + QStringLiteral("/writings.pdf");
    dialogs.printToPdf(pdf);
    click(wizard->cmdOutput[0]);

    QCOMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(dialogs.shown[0].kind, DialogKind::Print);
    // The print request itself asks for CancelError, while the main window's dialog is left
    // without it.
    QVERIFY(dialogs.shown[0].properties.CancelError);
    QCOMPARE(dialogs.shown[0].printer->docName(), QStringLiteral("Quillmere - The Feast of Splendor"));
    QVERIFY(!window()->cdlPrint.CancelError);
    QVERIFY(messages().shown.empty());
    // After printing, the wizard stays open on step 5, unlike after a save.
    QVERIFY(wizard->isVisible());
    QCOMPARE(stepOnShow(wizard), 5);
    // The PDF title is checked only when test::pdfTitle can read one.
    if (const auto title = test::pdfTitle(pdf))
        QCOMPARE(*title, QStringLiteral("Quillmere - The Feast of Splendor"));
    const auto printed = test::pdfText(pdf);
    if (!printed)
        QUILL_SKIP_MISSING("pdftotext (poppler-utils) is not installed: the printed text is not checked");
    // pdftotext gives a run of blanks as one.
    QStringList pages;
    // pdftotext separates pages with form feeds, and simplified() folds the CR LF and blank runs
    // into single blanks, so each writing becomes one line on its own page.
    for (const QString &page : printed->split(u'\f', Qt::SkipEmptyParts))
        pages << page.simplified();
    QCOMPARE(pages,
             (QStringList{"Assembly of Lindenvale - The Feast of Splendor (March 21) 2:1 For I desired mercy, and not "
                          "sacrifice. Quillmere p.3",
                          "Assembly of Lindenvale - The Feast of Splendor (March 21) 24:1 Execute true judgment, and "
                          "shew mercy. Quillmere p.12"}));

    // Cancelling the print dialog prints nothing and says nothing.
    QFile::remove(pdf);
    // With the dialog cancelled, the PDF removed above must not reappear and no message may show.
    dialogs.cancel();
    click(wizard->cmdOutput[0]);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(messages().shown.empty());
    QVERIFY(!window()->cdlPrint.CancelError);
}

void tst_feast::bookGoneSinceOpeningIsTold()
{
    const QString moved = running->book + QStringLiteral(".moved");
    // The book is moved away after the program has started, so whether it exists is checked when
    // the wizard opens, not only at start-up.
    QVERIFY(QFile::rename(running->book, moved));
    QVERIFY(!openWizard());
    QCOMPARE(messages().texts(), QStringList{QStringLiteral("The book file %1 does not exist.").arg(running->book)});
    QVERIFY(QFile::rename(moved, running->book));
    // Once the book is back, the same menu item opens the wizard again.
    QVERIFY(openWizard());
}

void tst_feast::printTellsWhatBecameOfTheWritings()
{
    test::DialogRecorder dialogs;
    frmFeast *wizard = wizardOnStepFive(QStringLiteral("Assembly of Lindenvale"));
    QVERIFY(wizard);
    const QString pdf = running->home.path() + QStringLiteral("/writings.pdf");
    dialogs.printToPdf(pdf);
    // The recorded printer reports itself as stopped, and the message's Cancel answer keeps
    // anything from printing.
    running->printers.answer.stopped = true;
    messages().answer = MessageAnswer::Cancel;
    click(wizard->cmdOutput[0]);
    QCOMPARE(messages().texts(), QStringList{"The printer \"Office\" is stopped; your writings will wait in its queue "
                                             "until the printer is started again."});
    // The reader is offered Print or Cancel, so the job could still go to the queue.
    QCOMPARE(messages().shown[0].buttons, MessageButtons::PrintCancel);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(stepOnShow(wizard), 5);

    // With no printer at all, the writings can go to a PDF named after the Feast.
    running->printers.present = false;
    messages().shown.clear();
    messages().answer = MessageAnswer::Yes;
    dialogs.answer = [](DialogRequest &) { return true; };
    click(wizard->cmdOutput[0]);
    // The proposed name is the print job's document name with .pdf, placed in the home folder.
    const QString proposed = running->home.path() + QStringLiteral("/Quillmere - The Feast of Splendor.pdf");
    QCOMPARE(messages().texts(), (QStringList{"No printer can be found. Save your writings as a PDF file instead?",
                                              "Saved as the PDF file " + proposed}));
    QCOMPARE(dialogs.shown.back().properties.FileName, proposed);
    if (const auto printed = test::pdfText(proposed))
        QCOMPARE(printed->count(u'\f'), 2); // one page a writing
    QCOMPARE(stepOnShow(wizard), 5);
    QVERIFY(!window()->cdlPrint.CancelError);
}

QUILL_TEST_MAIN(tst_feast)
#include "tst_feast.moc"
