/*
 * Tests the Options dialog and the main window's font-size and sections-per-page menus against a
 * program running on the fixture book. Font and colour dialogs are answered by a
 * test::DialogRecorder: its answer function edits the DialogRequest's properties and returns true,
 * as OK would. Changes made in the Options dialog stay in a working copy shown on txtSample until
 * OK. Cancel, Esc, or another window becoming active drops them. The tests also check that font
 * sizes are rounded half to even and limited to sizes that load, and that colours are written to
 * the settings file on close and read back after a restart.
 */
#include "TestSupport.h"
#include "app/ProgramState.h"
#include "app/Settings.h"
#include "options/frmoptions.h"
#include "reader/frmGoto.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

using namespace quill;

namespace {

// The font dialog's answer: the reader picks this font and presses OK.
std::function<bool(DialogRequest &)> pickFont(const QString &name, double size, bool bold = false)
{
    // The lambda captures name, size and bold by value, so it can be stored in the recorder and
    // called after this function returns; returning true makes the dialog count as accepted.
    return [=](DialogRequest &request) {
        request.properties.FontName = name;
        request.properties.FontSize = size;
        request.properties.FontBold = bold;
        return true;
    };
}

// Colours are packed with red in the lowest byte, so 0x00FFFF is red 255, green 255, blue 0, and
// the sample shows QColor(255, 255, 0).
std::function<bool(DialogRequest &)> pickColour(uint32_t colour)
{
    return [=](DialogRequest &request) {
        request.properties.Color = colour;
        return true;
    };
}

} // namespace

class tst_options : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fontSizeMenu();
    void noteTypedBeforeAFontSizeChangeIsKept();
    void sectionsPerPageMenu();
    void okCommitsTheWorkingCopy();
    void cancelAndEscDropTheWorkingCopy_data();
    void cancelAndEscDropTheWorkingCopy();
    void anotherWindowBecomingActiveClosesIt_data();
    void anotherWindowBecomingActiveClosesIt();
    void fontSizeIsRoundedHalfToEven_data();
    void fontSizeIsRoundedHalfToEven();
    void fontDialogKeepsTheFaceAndTheSizesThatLoad_data();
    void fontDialogKeepsTheFaceAndTheSizesThatLoad();
    void cancelledFontAndColourDialogsChangeNothing();
    void coloursComeBackAfterARestart();

private:
    frmoptions *openOptions();
    QAction *action(const QString &name) const { return window()->findChild<QAction *>(name); }
    QList<int> checkedFontSizes() const;
    QList<int> checkedSectionCounts() const;
    int sectionsOnPage() const;
};

void tst_options::init()
{
    // Each test gets a new running program on the fixture book, and cleanup ends it, so one test's
    // menu or dialog changes are not carried into the next test's window.
    running = std::make_unique<test::RunningProgram>(test::RunningProgram::Book::Fixture);
}

void tst_options::cleanup()
{
    running.reset();
}

frmoptions *tst_options::openOptions()
{
    // The dialog is made by the Tools menu action and found as a child of the main window. It is
    // made active here because it closes when another window becomes active; null comes back if no
    // dialog was made.
    action(QStringLiteral("mnuTools(1)"))->trigger();
    auto *options = window()->findChild<frmoptions *>();
    if (options)
        QApplication::setActiveWindow(options);
    return options;
}

QList<int> tst_options::checkedFontSizes() const
{
    QList<int> checked;
    // The five font-size entries are indexed 0 to 4, matching the captions checked in
    // fontSizeMenu.
    for (int i = 0; i < 5; ++i) {
        if (window()->mnuFont[i]->isChecked())
            checked << i;
    }
    return checked;
}

QList<int> tst_options::checkedSectionCounts() const
{
    QList<int> checked;
    // The sections-per-page entries are indexed 1 to 10, so an index equals the number of sections
    // per page it sets.
    for (int i = 1; i <= 10; ++i) {
        if (window()->mnuPara[i]->isChecked())
            checked << i;
    }
    return checked;
}

int tst_options::sectionsOnPage() const
{
    // Each section is followed by an empty line.
    return int(window()->txtMain->toPlainText().count(QLatin1String("\n\n")));
}

void tst_options::fontSizeMenu()
{
    QVERIFY(checkedFontSizes().isEmpty()); // no mark after start-up, whatever FontSize is
    const QStringList captions = {"&Small", "&Medium", "&Large", "&Extra Large", "&Really too large"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(window()->mnuFont[i]->text(), captions[i]);

    // Index 2, captioned Large, sets 17 points. Index 3 gives 24 and index 4 gives 30, as the
    // later checks show, and the page and the note pane both take the size.
    action(QStringLiteral("mnuFont(2)"))->trigger();
    QCOMPARE(state().DisplaySettings.FontSize, int16_t(17));
    QCOMPARE(window()->txtMain->font().pointSize(), 17);
    QCOMPARE(window()->txtNote->font().pointSize(), 17);
    QCOMPARE(checkedFontSizes(), QList<int>{2});
    action(QStringLiteral("mnuFont(2)"))->trigger(); // a second click keeps the mark
    QCOMPARE(checkedFontSizes(), QList<int>{2});
    action(QStringLiteral("mnuFont(4)"))->trigger();
    QCOMPARE(window()->txtMain->font().pointSize(), 30);
    QCOMPARE(checkedFontSizes(), QList<int>{4});

    // A size chosen in the Options dialog leaves the menu's mark where it was.
    test::DialogRecorder dialogs;
    dialogs.answer = pickFont(QStringLiteral("Liberation Serif"), 12);
    frmoptions *options = openOptions();
    QTest::mouseClick(options->cmdChangeFont, Qt::LeftButton);
    // cmdOptions[0] is OK and cmdOptions[1] is Cancel, as the Cancel row of
    // cancelAndEscDropTheWorkingCopy shows.
    QTest::mouseClick(options->cmdOptions[0], Qt::LeftButton);
    QCOMPARE(window()->txtMain->font().pointSize(), 12);
    QCOMPARE(checkedFontSizes(), QList<int>{4});
}

void tst_options::noteTypedBeforeAFontSizeChangeIsKept()
{
    // The note is typed and not saved when the size changes, so the menu action must write it to
    // the book file before the panes are redrawn, and the record must stay on section 1.
    window()->txtNote->setFocus();
    QTest::keyClicks(window()->txtNote, "Typed, then the size changed");
    action(QStringLiteral("mnuFont(3)"))->trigger();
    QCOMPARE(test::noteInFile(running->book, 1), QStringLiteral("Typed, then the size changed"));
    QCOMPARE(window()->txtNote->toPlainText(), QStringLiteral("Typed, then the size changed"));
    QCOMPARE(window()->txtNote->font().pointSize(), 24);
    QCOMPARE(currentID(), 1);
}

void tst_options::sectionsPerPageMenu()
{
    // The fixture's stored setting gives six sections per page, and the matching entry is the one
    // marked at start.
    QCOMPARE(checkedSectionCounts(), QList<int>{6});
    QCOMPARE(sectionsOnPage(), 6);
    // Moving to section 2 first lets the check after Shift+F11 prove that the page still starts at
    // the current section, whose text begins "Go, take unto thee a wife.".
    window()->datMain.moveNext(); // the page now starts at section 2
    // The window is made active and the page focused so that the Shift+function-key clicks reach
    // the window's shortcuts.
    QApplication::setActiveWindow(window());
    window()->txtMain->setFocus();

    // Shift+F11 sets 10 sections and Shift+F2 sets 2, moving the menu mark each time.
    QTest::keyClick(window(), Qt::Key_F11, Qt::ShiftModifier);
    QCOMPARE(state().DisplaySettings.ParagraphsPerPage, int16_t(10));
    QCOMPARE(sectionsOnPage(), 10);
    QVERIFY(window()->txtMain->toPlainText().startsWith(QLatin1String("Go, take unto thee a wife.")));
    QCOMPARE(checkedSectionCounts(), QList<int>{10});

    QTest::keyClick(window(), Qt::Key_F10, Qt::ShiftModifier); // not one of these entries
    QCOMPARE(state().DisplaySettings.ParagraphsPerPage, int16_t(10));
    QTest::keyClick(window(), Qt::Key_F2, Qt::ShiftModifier);
    QCOMPARE(sectionsOnPage(), 2);
    QCOMPARE(checkedSectionCounts(), QList<int>{2});
    action(QStringLiteral("mnuPara(2)"))->trigger(); // choosing the checked entry keeps its mark
    QCOMPARE(checkedSectionCounts(), QList<int>{2});
    // None of the count changes moves the current record off section 2.
    QCOMPARE(currentID(), 2);
    QVERIFY(messages().shown.empty());
}

void tst_options::okCommitsTheWorkingCopy()
{
    QCOMPARE(action(QStringLiteral("mnuTools(1)"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    frmoptions *options = openOptions();
    QVERIFY(options && options->isVisible());
    QCOMPARE(options->windowTitle(), QStringLiteral("Options"));
    // The combo offers ten counts and opens on the stored value, 6.
    QCOMPARE(options->cboParagraphsPerPage->count(), 10);
    QCOMPARE(options->cboParagraphsPerPage->currentText(), QStringLiteral("6"));
    QCOMPARE(options->txtSample->text(), QStringLiteral("Sample"));
    QCOMPARE(options->txtSample->font().family(), state().DisplaySettings.FontName);

    test::DialogRecorder dialogs;
    dialogs.answer = pickFont(QStringLiteral("Liberation Sans"), 14, true);
    QTest::mouseClick(options->cmdChangeFont, Qt::LeftButton);
    const DialogRequest &fontAsked = dialogs.shown.at(0);
    QCOMPARE(fontAsked.kind, DialogKind::Font);
    QCOMPARE(fontAsked.properties.Flags, 3);
    // The stored face is not installed; the dialog opens on the one the page shows.
    QCOMPARE(fontAsked.properties.FontName, QFontInfo(window()->txtMain->font()).family());
    // The request carries the stored size, 12, the size the page still shows until OK.
    QCOMPARE(fontAsked.properties.FontSize, 12.0);
    QCOMPARE(options->txtSample->font().family(), QStringLiteral("Liberation Sans"));
    QVERIFY(options->txtSample->font().bold());
    QCOMPARE(window()->txtMain->font().pointSize(), 12); // nothing committed yet

    options->cboParagraphsPerPage->setFocus();
    // Three Up presses from 6 reach 3, yet the stored setting stays 6 until OK.
    QTest::keyClick(options->cboParagraphsPerPage, Qt::Key_Up);
    QTest::keyClick(options->cboParagraphsPerPage, Qt::Key_Up);
    QTest::keyClick(options->cboParagraphsPerPage, Qt::Key_Up);
    QCOMPARE(options->cboParagraphsPerPage->currentText(), QStringLiteral("3"));
    QCOMPARE(state().DisplaySettings.ParagraphsPerPage, int16_t(6));
    QTest::mouseClick(options->cmdOptions[0], Qt::LeftButton);

    // Posted deferred deletes are run so the closed dialog is gone from the window's children
    // before findChild looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window()->findChild<frmoptions *>());
    QCOMPARE(state().DisplaySettings.ParagraphsPerPage, int16_t(3));
    QCOMPARE(sectionsOnPage(), 3);
    QCOMPARE(checkedSectionCounts(), QList<int>{3});
    QCOMPARE(window()->txtMain->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(window()->txtMain->font().pointSize(), 14);
    QVERIFY(window()->txtNote->font().bold());
    // The title is rebuilt for the three sections now on the page, so it names the new page span.
    QCOMPARE(window()->windowTitle(), QStringLiteral("Quillmere - Section: HOSEA  pp.3-4"));
}

void tst_options::cancelAndEscDropTheWorkingCopy_data()
{
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void tst_options::cancelAndEscDropTheWorkingCopy()
{
    QFETCH(bool, byEsc);
    // The settings are copied before the dialog opens, so the checks below can show that neither
    // the font nor the count survived.
    const DisplaySettingsRecord before = state().DisplaySettings;
    test::DialogRecorder dialogs;
    dialogs.answer = pickFont(QStringLiteral("Liberation Mono"), 20);
    frmoptions *options = openOptions();
    QTest::mouseClick(options->cmdChangeFont, Qt::LeftButton);
    // The combo is set to its first entry so that a count change is also in the working copy that
    // gets dropped.
    options->cboParagraphsPerPage->setCurrentIndex(0);
    QCOMPARE(options->txtSample->font().family(), QStringLiteral("Liberation Mono"));
    if (byEsc)
        QTest::keyClick(options, Qt::Key_Escape);
    else
        QTest::mouseClick(options->cmdOptions[1], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window()->findChild<frmoptions *>());
    QCOMPARE(state().DisplaySettings.FontName, before.FontName);
    QCOMPARE(state().DisplaySettings.ParagraphsPerPage, before.ParagraphsPerPage);
    QCOMPARE(window()->txtMain->font().family(), before.FontName);

    // A reopened dialog shows the stored values again, not the font and count picked before Cancel
    // or Esc.
    options = openOptions(); // loaded afresh from the settings
    QCOMPARE(options->txtSample->font().family(), before.FontName);
    QCOMPARE(options->cboParagraphsPerPage->currentText(), QStringLiteral("6"));
}

void tst_options::anotherWindowBecomingActiveClosesIt_data()
{
    QTest::addColumn<bool>("keptInFront");
    QTest::newRow("the main window") << false;
    QTest::newRow("a window that keeps itself in front") << true;
}

void tst_options::anotherWindowBecomingActiveClosesIt()
{
    QFETCH(bool, keptInFront);
    // The stored back colour is kept so it can be compared after the dialog closes without OK.
    const uint32_t backColour = state().DisplaySettings.BackColor;
    test::DialogRecorder dialogs;
    dialogs.answer = pickColour(0x00FFFF);
    frmoptions *options = openOptions();
    // The colour dialog's answer, 0x00FFFF, shows on the sample as yellow, read with red in the
    // lowest byte.
    QTest::mouseClick(options->cmdBackColor, Qt::LeftButton); // its own colour dialog does not close it
    QVERIFY(options->isVisible());
    QCOMPARE(options->txtSample->palette().color(QPalette::Base), QColor(255, 255, 0));

    if (keptInFront) {
        // A Go To window stands for a window that keeps itself in front; in both rows the Options
        // dialog closes and its colour change is dropped.
        auto *go = new frmGoto(window()->datMain, state().flags, window());
        go->show();
        QApplication::setActiveWindow(go);
    } else {
        QApplication::setActiveWindow(window());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window()->findChild<frmoptions *>());
    QCOMPARE(state().DisplaySettings.BackColor, backColour);
    QCOMPARE(window()->txtMain->palette().color(QPalette::Base), colourOf(backColour));
}

void tst_options::fontSizeIsRoundedHalfToEven_data()
{
    QTest::addColumn<double>("chosen");
    QTest::addColumn<int>("stored");
    // Halves go to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12, while 12.4 and 12.6
    // round to the nearest, 12 and 13.
    QTest::newRow("10.5") << 10.5 << 10;
    QTest::newRow("11.5") << 11.5 << 12;
    QTest::newRow("12.4") << 12.4 << 12;
    QTest::newRow("12.6") << 12.6 << 13;
}

void tst_options::fontSizeIsRoundedHalfToEven()
{
    QFETCH(double, chosen);
    QFETCH(int, stored);
    test::DialogRecorder dialogs;
    dialogs.answer = pickFont(QStringLiteral("Liberation Serif"), chosen);
    frmoptions *options = openOptions();
    QTest::mouseClick(options->cmdChangeFont, Qt::LeftButton);
    // The sample already shows the rounded size before OK commits it to the settings.
    QCOMPARE(options->txtSample->font().pointSize(), stored);
    QTest::mouseClick(options->cmdOptions[0], Qt::LeftButton);
    QCOMPARE(int(state().DisplaySettings.FontSize), stored);
}

void tst_options::fontDialogKeepsTheFaceAndTheSizesThatLoad_data()
{
    QTest::addColumn<QString>("picked"); // empty: the face the dialog opened on
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<int>("storedSize");
    // In the first row only the size changes, so the stored face stays "Times New Roman". The last
    // two rows expect 96 to be kept as 72 and 4 as 6.
    QTest::newRow("only the size changed") << "" << 20.0 << "Times New Roman" << 20;
    QTest::newRow("another face") << "Liberation Mono" << 12.0 << "Liberation Mono" << 12;
    QTest::newRow("too large to load") << "" << 96.0 << "Times New Roman" << 72;
    QTest::newRow("too small to load") << "" << 4.0 << "Times New Roman" << 6;
}

// The stored "Times New Roman" is not installed here. The reader opens Options and its Font
// button from the keyboard; the face survives a dialog that only changed the size, and a size
// is kept only where the next start reads it back.
void tst_options::fontDialogKeepsTheFaceAndTheSizesThatLoad()
{
    QFETCH(QString, picked);
    QFETCH(double, size);
    QFETCH(QString, storedName);
    QFETCH(int, storedSize);
    // The test needs the stored face to be missing, because only then does the dialog open on the
    // face the page shows instead of the stored one.
    if (QFontDatabase::families().contains(QStringLiteral("Times New Roman")))
        QUILL_SKIP_MISSING("Times New Roman is installed here");
    QCOMPARE(state().DisplaySettings.FontName, QStringLiteral("Times New Roman"));
    test::DialogRecorder dialogs;
    QString offered;
    // The face the dialog was offered is recorded, and replaced only in the row that picks another
    // face.
    dialogs.answer = [&](DialogRequest &request) {
        offered = request.properties.FontName;
        if (!picked.isEmpty())
            request.properties.FontName = picked;
        request.properties.FontSize = size;
        return true;
    };
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    // Ctrl+O opens Options, Alt+F presses its Font button, and Return accepts the dialog as OK.
    QTest::keyClick(window(), Qt::Key_O, Qt::ControlModifier);
    auto *options = window()->findChild<frmoptions *>();
    QVERIFY(options);
    QApplication::setActiveWindow(options); // as a window manager would
    QTest::keyClick(options, Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(dialogs.shown.size(), size_t(1));
    QCOMPARE(offered, QFontInfo(window()->txtMain->font()).family());
    QCOMPARE(options->txtSample->font().pointSize(), storedSize);
    QTest::keyClick(options, Qt::Key_Return);
    QTRY_VERIFY(!window()->findChild<frmoptions *>());
    QCOMPARE(state().DisplaySettings.FontName, storedName);
    QCOMPARE(int(state().DisplaySettings.FontSize), storedSize);
    QCOMPARE(window()->txtMain->font().family(), storedName);
}

void tst_options::cancelledFontAndColourDialogsChangeNothing()
{
    test::DialogRecorder dialogs; // cancels
    frmoptions *options = openOptions();
    const QFont font = options->txtSample->font();
    const QPalette colours = options->txtSample->palette();
    QTest::mouseClick(options->cmdChangeFont, Qt::LeftButton);
    QTest::mouseClick(options->cmdColor, Qt::LeftButton);
    QTest::mouseClick(options->cmdBackColor, Qt::LeftButton);
    // Three requests are made, one for the font, one for the text colour and one for the back
    // colour. Each colour request carries the stored colour it would replace.
    QCOMPARE(dialogs.shown.size(), size_t(3));
    QCOMPARE(dialogs.shown[1].kind, DialogKind::Color);
    QCOMPARE(dialogs.shown[1].properties.Color, state().DisplaySettings.ForeColor);
    QCOMPARE(dialogs.shown[2].properties.Color, state().DisplaySettings.BackColor);
    QCOMPARE(options->txtSample->font(), font);
    QCOMPARE(options->txtSample->palette().color(QPalette::Text), colours.color(QPalette::Text));
    QCOMPARE(options->txtSample->palette().color(QPalette::Base), colours.color(QPalette::Base));
    // OK after three cancelled dialogs must commit nothing new, so the stored font and colours are
    // compared with this copy.
    const DisplaySettingsRecord before = state().DisplaySettings;
    QTest::mouseClick(options->cmdOptions[0], Qt::LeftButton);
    QCOMPARE(state().DisplaySettings.FontName, before.FontName);
    QCOMPARE(state().DisplaySettings.FontSize, before.FontSize);
    QCOMPARE(state().DisplaySettings.ForeColor, before.ForeColor);
    QCOMPARE(state().DisplaySettings.BackColor, before.BackColor);
    QVERIFY(messages().shown.empty());
}

void tst_options::coloursComeBackAfterARestart()
{
    test::DialogRecorder dialogs;
    frmoptions *options = openOptions();
    dialogs.answer = pickColour(0x0000FF); // red, in the lowest byte
    QTest::mouseClick(options->cmdColor, Qt::LeftButton);
    // With red in the lowest byte, 0xE0F0FF is red 0xFF, green 0xF0 and blue 0xE0, the colour
    // checked on the note pane.
    dialogs.answer = pickColour(0xE0F0FF);
    QTest::mouseClick(options->cmdBackColor, Qt::LeftButton);
    QTest::mouseClick(options->cmdOptions[0], Qt::LeftButton);
    QCOMPARE(window()->txtMain->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(window()->txtNote->palette().color(QPalette::Base), QColor(0xFF, 0xF0, 0xE0));

    window()->close(); // the settings are written as the program ends
    QFile settings(settingsFilePath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    // The settings file stores colours in decimal: 0x0000FF is 255, and 0xE0F0FF is 224×65536 +
    // 240×256 + 255 = 14741759.
    QVERIFY2(stored.contains("ForeColor=255\n") && stored.contains("BackColor=14741759\n"), stored.constData());

    // The restarted program reads the colours back from the settings file and paints both panes
    // with them.
    running->restart();
    QCOMPARE(state().DisplaySettings.ForeColor, 0x0000FFu);
    QCOMPARE(state().DisplaySettings.BackColor, 0xE0F0FFu);
    QCOMPARE(window()->txtMain->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(window()->txtMain->palette().color(QPalette::Base), QColor(0xFF, 0xF0, 0xE0));
}

QUILL_TEST_MAIN(tst_options)
#include "tst_options.moc"
