#include "TestSupport.h"
#include "app/frmMain.h"
#include "platform/CaptionFit.h"
#include "store/BookBackup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <optional>

using namespace quill;

namespace {

QString spokenName(QObject *object)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

QString describe(QWidget *widget)
{
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), widget->window()->objectName());
}

// Qt's own parts of a control (a text box's viewport and scroll bars, a combo box's list and
// text box) are announced with the control they belong to.
bool isPartOfAControl(QWidget *widget)
{
    if (const auto *combo = qobject_cast<QComboBox *>(widget->parentWidget()); combo && combo->lineEdit() == widget)
        return true;
    for (QWidget *ancestor = widget; ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
        if (ancestor->objectName().startsWith(QLatin1String("qt_")))
            return true;
    }
    return false;
}

// Widgets that only hold others: a screen reader passes through them.
bool isPlainContainer(QWidget *widget)
{
    const QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    const QAccessible::Role role = accessible ? accessible->role() : QAccessible::NoRole;
    return role == QAccessible::Client || role == QAccessible::Pane;
}

void collectUnnamedEntries(QMenu *menu, const QString &path, QStringList &unnamed)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString name = QString(action->text()).remove(u'&').trimmed();
        if (name.isEmpty())
            unnamed << path + QStringLiteral(" > ") + action->objectName();
        if (action->menu())
            collectUnnamedEntries(action->menu(), path + QStringLiteral(" > ") + name, unnamed);
    }
}

// Every window on show, every control in it and every menu entry of its menu bar.
QStringList unnamedOnShow()
{
    QStringList unnamed;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu *>(top))
            continue;
        if (spokenName(top).trimmed().isEmpty())
            unnamed << QStringLiteral("window ") + top->objectName();
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (widget->isVisible() && !isPartOfAControl(widget) && !isPlainContainer(widget)
                && spokenName(widget).trimmed().isEmpty())
                unnamed << describe(widget);
        }
        for (QMenuBar *bar : top->findChildren<QMenuBar *>()) {
            for (QAction *title : bar->actions()) {
                if (QString(title->text()).remove(u'&').trimmed().isEmpty())
                    unnamed << QStringLiteral("menu ") + title->objectName();
                if (title->menu())
                    collectUnnamedEntries(title->menu(), title->text(), unnamed);
            }
        }
    }
    return unnamed;
}

// The characters of a text that no installed font can draw, named in the text they stand in.
QStringList undrawable(const QString &text, const QFont &font, const QString &where)
{
    const QFontMetrics metrics(font);
    QStringList missing;
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isSpace(character) || QChar::category(character) == QChar::Other_Control)
            continue;
        if (!metrics.inFontUcs4(character))
            missing << QStringLiteral("U+%1 in \"%2\" of %3").arg(uint(character), 4, 16, QLatin1Char('0')).arg(text, where);
    }
    return missing;
}

// The part of a widget that its window shows, in the widget's own coordinates: what lies
// outside its parents is cut off.
QRect partInSight(QWidget *widget)
{
    QRect sight = widget->rect();
    QPoint offset;
    for (QWidget *part = widget; !part->isWindow(); part = part->parentWidget()) {
        offset += part->pos();
        sight &= part->parentWidget()->rect().translated(-offset);
    }
    return sight;
}

// A control the reader cannot see: hidden, or placed wholly outside what its window shows.
bool outOfSight(QWidget *widget)
{
    return !widget->isVisible() || partInSight(widget).isEmpty();
}

// The room a control's caption has in sight, against the room it needs; the text in a message.
std::optional<QString> clippedText(QWidget *widget)
{
    CaptionRoom caption = captionRoom(widget);
    caption.room &= partInSight(widget);
    if (captionShortfall(caption, widget->font()) == 0)
        return std::nullopt;
    const QFontMetrics metrics(widget->font());
    const QSize needed = caption.wraps ? metrics
                                             .boundingRect(QRect(0, 0, caption.room.width(), 100000),
                                                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption.text)
                                             .size()
                                       : QSize(metrics.horizontalAdvance(caption.text), caption.room.height());
    return QStringLiteral("\"%1\" needs %2 x %3 pixels, has %4 x %5")
        .arg(caption.text)
        .arg(needed.width())
        .arg(needed.height())
        .arg(caption.room.width())
        .arg(caption.room.height());
}

// Every control of every window on show, the controls of steps not on show included, as they
// come on show in turn: those whose text does not fit.
QStringList clippedOnShow()
{
    QStringList clipped;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu *>(top))
            continue;
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (isPartOfAControl(widget) || qobject_cast<QMenuBar *>(widget))
                continue;
            if (const auto problem = clippedText(widget))
                clipped << describe(widget) + QStringLiteral(": ") + *problem;
        }
    }
    return clipped;
}

// Tab through every window on show, as the reader's keys do: the controls it reaches that the
// reader cannot see.
QStringList tabbedOutOfSight()
{
    QStringList reached;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu *>(top))
            continue;
        const qsizetype stops = top->findChildren<QWidget *>().size() + 1;
        if (!top->focusWidget())
            QTest::keyClick(top, Qt::Key_Tab);
        QWidget *start = top->focusWidget();
        for (qsizetype i = 0; start && i < stops; ++i) {
            QWidget *before = top->focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            QWidget *now = top->focusWidget();
            if (now && outOfSight(now) && !reached.contains(describe(now)))
                reached << describe(now);
            if (!now || now == before || now == start)
                break;
        }
    }
    return reached;
}

void collectUndrawableEntries(QMenu *menu, QStringList &missing)
{
    for (QAction *action : menu->actions()) {
        if (action->isVisible())
            missing << undrawable(action->text(), menu->font(), QStringLiteral("menu entry ") + action->objectName());
        if (action->menu())
            collectUndrawableEntries(action->menu(), missing);
    }
}

// Every caption of every window on show, of its controls (those of a wizard step not on show
// too) and of its menu bar's entries, in the control's own font: any character that none of
// the installed fonts has.
QStringList undrawableOnShow()
{
    QStringList missing;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu *>(top))
            continue;
        missing << undrawable(top->windowTitle(), top->font(), QStringLiteral("window ") + top->objectName());
        // The controls of a step not on show come on show in their turn.
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (isPartOfAControl(widget))
                continue;
            QStringList captions = {widget->toolTip()};
            if (const auto *button = qobject_cast<QAbstractButton *>(widget))
                captions << button->text();
            else if (const auto *label = qobject_cast<QLabel *>(widget))
                captions << label->text();
            else if (const auto *frame = qobject_cast<QGroupBox *>(widget))
                captions << frame->title();
            else if (const auto *combo = qobject_cast<QComboBox *>(widget)) {
                for (int i = 0; i < combo->count(); ++i)
                    captions << combo->itemText(i);
            } else if (const auto *list = qobject_cast<QListWidget *>(widget)) {
                for (int i = 0; i < list->count(); ++i)
                    captions << list->item(i)->text();
            }
            for (const QString &caption : captions)
                missing << undrawable(caption, widget->font(), describe(widget));
        }
        for (QMenuBar *bar : top->findChildren<QMenuBar *>()) {
            for (QAction *title : bar->actions()) {
                missing << undrawable(title->text(), bar->font(), QStringLiteral("menu ") + title->objectName());
                if (title->menu())
                    collectUndrawableEntries(title->menu(), missing);
            }
        }
    }
    return missing;
}

void triggerEveryEntry(QMenu *menu, const std::function<void()> &afterEach)
{
    for (QAction *action : menu->actions()) {
        if (action->menu())
            triggerEveryEntry(action->menu(), afterEach);
        else if (!action->isSeparator() && action->isVisible() && action->isEnabled()) {
            action->trigger();
            afterEach();
        }
    }
}

} // namespace

class tst_accessibility : public test::ProgramTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyWindowControlAndMenuEntryHasAName();
    void everyCaptionIsInTheInstalledFonts();
    void namesAreTheOnesOnShow_data();
    void namesAreTheOnesOnShow();
    void namesFollowTheTextOnShow();
    void pageTextAndNoteExposeTheirTextAndSelection();
    void tabGoesThroughTheControlsAsTheyStand();
    void everyCaptionFitsItsControl();
    void tabReachesNothingOutOfSight();

private:
    // What faultsOnShow finds in the main window and in every window that its menus (File's
    // aside) and buttons open.
    QStringList faultsInEveryWindow(const std::function<QStringList()> &faultsOnShow);
};

void tst_accessibility::init()
{
    running = std::make_unique<test::RunningProgram>();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void tst_accessibility::cleanup()
{
    running.reset();
}

void tst_accessibility::everyWindowControlAndMenuEntryHasAName()
{
    const QStringList unnamed = faultsInEveryWindow(unnamedOnShow);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u'\n')));
}

// ctest runs this where the only fonts are those the program depends on (fonts-liberation), as on
// a system with nothing else installed: a character none of them has would show as an empty box.
void tst_accessibility::everyCaptionIsInTheInstalledFonts()
{
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QUILL_SKIP_MISSING("the Liberation fonts (fonts-liberation) are not installed");
    QStringList missing = faultsInEveryWindow(undrawableOnShow);
    for (const QString &text : messages().texts())
        missing << undrawable(text, QApplication::font(), QStringLiteral("a message"));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

// ctest runs this with the fonts the program depends on only, as the fonts check above.
void tst_accessibility::everyCaptionFitsItsControl()
{
    if (!QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QUILL_SKIP_MISSING("the Liberation fonts (fonts-liberation) are not installed");
    const QStringList clipped = faultsInEveryWindow(clippedOnShow);
    // The message of a failed check is cut short; each control is named in full here.
    for (const QString &fault : clipped)
        qInfo().noquote() << fault;
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
}

void tst_accessibility::tabReachesNothingOutOfSight()
{
    const QStringList reached = faultsInEveryWindow(tabbedOutOfSight);
    QVERIFY2(reached.isEmpty(), qPrintable(reached.join(u'\n')));
}

QStringList tst_accessibility::faultsInEveryWindow(const std::function<QStringList()> &faultsOnShow)
{
    QStringList faults = faultsOnShow();
    // Open every window the reader can open: every menu entry but the File menu's, which print,
    // save or end the program, and every button of the main window. Some windows close when
    // another one opens, so each is looked at as soon as it is up.
    const auto lookAtWhatIsOnShow = [&] {
        QCoreApplication::processEvents();
        for (const QString &found : faultsOnShow()) {
            if (!faults.contains(found))
                faults << found;
        }
    };
    for (QMenu *menu : window()->mnuMain) {
        if (menu != window()->mnuMain[0])
            triggerEveryEntry(menu, lookAtWhatIsOnShow);
    }
    // File, Restore Notes writes nothing before its OK: opened on a copy with a note that differs.
    window()->datMain.writeNote(3, QStringLiteral("kept in the copy"), std::nullopt);
    backUpBook(window()->datMain.databaseName(), bookBackupFolder());
    window()->datMain.writeNote(3, QStringLiteral("written since"), QStringLiteral("kept in the copy"));
    window()->mnuRestoreNotes->trigger();
    lookAtWhatIsOnShow();
    // Dialogs are the main window's children and go when they close: take its own buttons first.
    QList<QAbstractButton *> buttons = window()->findChildren<QAbstractButton *>();
    buttons.removeIf([this](QAbstractButton *button) { return button->window() != window(); });
    for (QAbstractButton *button : buttons) {
        if (button->isVisible() && button->isEnabled()) {
            button->click();
            lookAtWhatIsOnShow();
        }
    }
    return faults;
}

void tst_accessibility::namesAreTheOnesOnShow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("button without its shortcut mark") << "cmdFind(2)" << "First";
    QTest::newRow("find box") << "txtFind" << "Text to look for";
    QTest::newRow("page text") << "txtMain" << "Page text";
    QTest::newRow("note pane") << "txtNote" << "Note";
    QTest::newRow("printed page bar") << "hsbMain" << "Printed page";
}

void tst_accessibility::namesAreTheOnesOnShow()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QCOMPARE(spokenName(window()->findChild<QWidget *>(control)), name);
}

void tst_accessibility::namesFollowTheTextOnShow()
{
    QCOMPARE(spokenName(window()), window()->windowTitle());
    QScrollBar *pages = window()->hsbMain;
    pages->setSliderDown(true);
    pages->setSliderPosition(12);
    QCOMPARE(window()->cmdLocate->text(), QStringLiteral("Page  12"));
    QCOMPARE(spokenName(window()->cmdLocate), QStringLiteral("Page  12"));
    pages->setSliderDown(false);

    const QString firstCaption = window()->windowTitle();
    window()->datMain.moveLast();
    QVERIFY(window()->windowTitle() != firstCaption);
    QCOMPARE(spokenName(window()), window()->windowTitle());
}

void tst_accessibility::pageTextAndNoteExposeTheirTextAndSelection()
{
    // A find selects the word on the page.
    window()->txtFind->setText(QStringLiteral("Hosea"));
    QTest::mouseClick(window()->findChild<QPushButton *>("cmdFind(2)"), Qt::LeftButton);
    QAccessibleTextInterface *page = QAccessible::queryAccessibleInterface(window()->txtMain)->textInterface();
    QVERIFY(page);
    QCOMPARE(page->text(0, page->characterCount()), window()->txtMain->toPlainText());
    QCOMPARE(page->selectionCount(), 1);
    int start = -1, end = -1;
    page->selection(0, &start, &end);
    QCOMPARE(page->text(start, end), QStringLiteral("Hosea"));

    QPlainTextEdit *note = window()->txtNote;
    note->setFocus();
    note->selectAll();
    QTest::keyClicks(note, QStringLiteral("Read again"));
    QTest::keyClick(note, Qt::Key_Home, Qt::ShiftModifier);
    QAccessibleInterface *noteAccessible = QAccessible::queryAccessibleInterface(note);
    QVERIFY(noteAccessible->editableTextInterface());
    QAccessibleTextInterface *noteText = noteAccessible->textInterface();
    QCOMPARE(noteText->text(0, noteText->characterCount()), QStringLiteral("Read again"));
    noteText->selection(0, &start, &end);
    QCOMPARE(noteText->text(start, end), QStringLiteral("Read again"));
}

void tst_accessibility::tabGoesThroughTheControlsAsTheyStand()
{
    const QStringList expected = {"txtMain",  "cmdBar", "txtNote",  "txtFind",     "optFind(0)", "cmdFind(1)", "cmdFind(0)",
                                  "cmdFind(2)", "cmdFind(3)", "first",     "previous",   "next",       "last",
                                  "hsbMain",  "cmdQuery(0)", "cmdQuery(1)", "cmbGoto",  "cmdGoTo",    "txtMain"};
    // Of the two find options, Tab stops at one; the arrow keys move between them.
    window()->txtMain->setFocus();
    QStringList visited = {QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited.join(u' '), expected.join(u' '));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdGoTo"));
}

QUILL_TEST_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
