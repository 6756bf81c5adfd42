#include "TestSupport.h"
#include "app/frmMain.h"
#include "platform/CaptionFit.h"
#include "store/BookBackup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <functional>
#include <map>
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

// The Alt+letter of a caption, as the toolkit reads its shortcut mark; nothing without one.
QString altLetter(const QString &caption)
{
    const QKeySequence keys = QKeySequence::mnemonic(caption);
    return keys.isEmpty() ? QString() : keys.toString();
}

void collectSharedLetters(QMenu *menu, const QString &path, QStringList &shared)
{
    std::map<QString, QStringList> holders;
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        if (const QString letter = altLetter(action->text()); !letter.isEmpty())
            holders[letter] << action->objectName();
        if (action->menu())
            collectSharedLetters(action->menu(), path + QStringLiteral(" > ") + action->text(), shared);
    }
    for (const auto &[letter, names] : holders) {
        if (names.size() > 1)
            shared << QStringLiteral("%1: %2 on %3").arg(path, letter, names.join(QStringLiteral(", ")));
    }
}

// Every window on show: the Alt+letters that two of its controls on show share (buttons,
// labels that lead to a control, its menu bar's titles), and those that two entries of one of
// its menus share.
QStringList sharedLettersOnShow()
{
    QStringList shared;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || qobject_cast<QMenu *>(top))
            continue;
        std::map<QString, QStringList> holders;
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->window() != top || isPartOfAControl(widget))
                continue;
            QString caption;
            if (const auto *button = qobject_cast<QAbstractButton *>(widget))
                caption = button->text();
            else if (const auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
                caption = label->text();
            if (const QString letter = altLetter(caption); !letter.isEmpty())
                holders[letter] << widget->objectName();
        }
        for (QMenuBar *bar : top->findChildren<QMenuBar *>()) {
            for (QAction *title : bar->actions()) {
                if (const QString letter = altLetter(title->text()); !letter.isEmpty())
                    holders[letter] << title->objectName();
                if (title->menu())
                    collectSharedLetters(title->menu(), top->objectName() + QStringLiteral(" ") + title->text(), shared);
            }
        }
        for (const auto &[letter, names] : holders) {
            if (names.size() > 1)
                shared << QStringLiteral("%1: %2 on %3").arg(top->objectName(), letter, names.join(QStringLiteral(", ")));
        }
    }
    return shared;
}

double luminance(QRgb colour)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
}

double contrast(QRgb one, QRgb other)
{
    const double first = luminance(one), second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// How much of the edge of the focused control has a mark that stands out from the window
// without any focus: the share of the points along its edge where, within three pixels outside
// the part of it in sight (inside it, at the window's edge), a pixel has at least the contrast
// that marks need, 3 to 1.
double markedShare(QWidget *focused, const QImage &withoutFocus)
{
    constexpr int across = 3;
    QWidget *top = focused->window();
    const QImage withFocus = top->grab().toImage();
    const QRect sight = partInSight(focused).translated(focused->mapTo(top, QPoint(0, 0)));
    const QRect outer = sight.adjusted(-across, -across, across, across) & top->rect();
    const auto standsOut = [&](int x, int y) { return contrast(withFocus.pixel(x, y), withoutFocus.pixel(x, y)) >= 3; };
    int points = 0, marked = 0;
    const auto look = [&](bool found) {
        ++points;
        marked += found ? 1 : 0;
    };
    for (int x = outer.left(); x <= outer.right(); ++x) {
        bool above = false, below = false;
        for (int d = 0; d < across; ++d) {
            above = above || standsOut(x, outer.top() + d);
            below = below || standsOut(x, outer.bottom() - d);
        }
        look(above);
        look(below);
    }
    for (int y = outer.top() + across; y <= outer.bottom() - across; ++y) {
        bool left = false, right = false;
        for (int d = 0; d < across; ++d) {
            left = left || standsOut(outer.left() + d, y);
            right = right || standsOut(outer.right() - d, y);
        }
        look(left);
        look(right);
    }
    return points ? double(marked) / points : 0;
}

// Tab through every window on show that is not in `walked` yet: the controls that take the
// focus without a mark around them that the reader can see.
QStringList focusUnmarkedOnShow(QStringList &walked)
{
    QStringList unmarked;
    // Windows close as others come to the front, so each is held by a pointer that knows.
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    for (const QPointer<QWidget> &top : std::as_const(windows)) {
        if (!top || !top->isVisible() || qobject_cast<QMenu *>(top) || walked.contains(top->objectName()))
            continue;
        walked << top->objectName();
        // A window that another keeps from the front is looked at when it is in front itself.
        top->activateWindow();
        if (!QTest::qWaitForWindowActive(top) || !top || QApplication::activeWindow() != top)
            continue;
        if (!top->focusWidget())
            QTest::keyClick(top, Qt::Key_Tab);
        QWidget *start = top->focusWidget();
        if (!start)
            continue;
        start->clearFocus();
        const QImage withoutFocus = top->grab().toImage();
        start->setFocus(Qt::TabFocusReason);
        const qsizetype stops = top->findChildren<QWidget *>().size() + 1;
        for (qsizetype i = 0; i < stops && top; ++i) {
            QWidget *now = QApplication::focusWidget();
            if (!now || now->window() != top)
                break;
            if (const double share = markedShare(now, withoutFocus); share < 0.9)
                unmarked << describe(now) + QStringLiteral(": %1% of its edge marked").arg(int(share * 100));
            QTest::keyClick(now, Qt::Key_Tab);
            if (!top || top->focusWidget() == start || top->focusWidget() == now)
                break;
        }
    }
    return unmarked;
}

// Where the reader's keys go: an open menu, else the control with the focus, else the active
// window.
QWidget *keyTarget(QWidget *mainWindow)
{
    if (QWidget *menu = QApplication::activePopupWidget())
        return menu;
    if (QWidget *focused = QApplication::focusWidget())
        return focused;
    return QApplication::activeWindow() ? QApplication::activeWindow() : mainWindow;
}

// Presses keys as the reader's hands do: keys as they are written ("Alt+P", "Return",
// "Shift+Tab"), "Enter" for the keypad's, and text between single quotes typed a letter at a
// time; each goes where the focus is at that moment. When a window closes, the main window is
// made active again, as a window manager does for the window that a dialog belonged to.
void press(const QString &keys, QWidget *mainWindow)
{
    static const QRegularExpression token(QStringLiteral("'([^']*)'|(\\S+)"));
    for (const QRegularExpressionMatch &match : token.globalMatch(keys)) {
        if (match.capturedLength(1) > 0) {
            QTest::keyClicks(keyTarget(mainWindow), match.captured(1));
        } else if (match.captured(2) == QLatin1String("Enter")) {
            QTest::keyClick(keyTarget(mainWindow), Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            const QKeyCombination key = QKeySequence::fromString(match.captured(2))[0];
            QTest::keyClick(keyTarget(mainWindow), key.key(), key.keyboardModifiers());
        }
        QCoreApplication::processEvents();
        if (!QApplication::activeWindow() && !QApplication::activePopupWidget()) {
            mainWindow->activateWindow();
            (void)QTest::qWaitForWindowActive(mainWindow);
        }
    }
}

// What a window, control or menu entry shows, by its name.
std::optional<QString> shownBy(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            return top->windowTitle();
        if (const auto *entry = top->findChild<QAction *>(name))
            return (entry->isChecked() ? QStringLiteral("[x] ") : QString()) + entry->text();
        const QWidget *widget = top->findChild<QWidget *>(name);
        if (const auto *line = qobject_cast<const QLineEdit *>(widget))
            return line->text();
        if (const auto *box = qobject_cast<const QPlainTextEdit *>(widget))
            return box->toPlainText();
        if (const auto *combo = qobject_cast<const QComboBox *>(widget))
            return combo->currentText();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            return label->text();
    }
    return std::nullopt;
}

QString activeName()
{
    return QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString();
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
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
    void keyboardWalk_data();
    void keyboardWalk();
    void noTwoControlsOfAWindowShareALetter();
    void theFocusIsAlwaysInSight();

private:
    // What faultsOnShow finds in the main window and in every window that its menus (File's
    // aside) and buttons open.
    QStringList faultsInEveryWindow(const std::function<QStringList()> &faultsOnShow);
    // A backup copy of the book whose note on section 3 differs from the book's, for Restore Notes
    // to show.
    void keepACopyWithADifferingNote();
};

void tst_accessibility::keepACopyWithADifferingNote()
{
    window()->datMain.writeNote(3, QStringLiteral("kept in the copy"), std::nullopt);
    backUpBook(window()->datMain.databaseName(), bookBackupFolder());
    window()->datMain.writeNote(3, QStringLiteral("written since"), QStringLiteral("kept in the copy"));
}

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

// Like every window test, this runs where the only fonts are those that set-up installs, as on a
// system with nothing else: a character none of them has would show as an empty box.
void tst_accessibility::everyCaptionIsInTheInstalledFonts()
{
    QStringList missing = faultsInEveryWindow(undrawableOnShow);
    for (const QString &text : messages().texts())
        missing << undrawable(text, QApplication::font(), QStringLiteral("a message"));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
}

void tst_accessibility::everyCaptionFitsItsControl()
{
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

// One walk a window, by the keyboard alone: the keys that open it from the main window, where
// the focus is when it opens, the keys the reader presses then, and what shows afterwards:
// which window is active, which control has the focus, and texts by the name of the window,
// control or menu entry that shows them ("section" is the section at the top of the page,
// "message" the last message shown during the walk, "messages" how many were shown, "note of 3"
// the note that the book file holds on section 3).
void tst_accessibility::keyboardWalk_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("firstFocus");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("shown");
    const QString community = QStringLiteral("The Local Spiritual Assembly of the Ormunds of ");
    const QString wizard = QStringLiteral("Alt+T Up Return");

    QTest::newRow("find box: Alt+letters that nothing claims type nothing")
        << "" << "frmMain" << "txtMain" << "Tab Tab Tab 'mercy' Alt+Z Alt+K Alt+Shift+K" << "frmMain" << "txtFind"
        << QStringList{"txtFind: mercy"};
    QTest::newRow("main window: Enter presses the focused button")
        << "" << "frmMain" << "txtMain" << "Tab Tab Tab 'AMOS' Tab Tab Tab Tab Return" << "frmMain" << "txtMain"
        << QStringList{"section: 7", "messages: 0"};
    QTest::newRow("main window: Enter presses the navigator's button")
        << "" << "frmMain" << "txtMain" << "Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return Return" << "frmMain"
        << "next" << QStringList{"section: 3"};
    QTest::newRow("main window: Ctrl+Tab leaves the page text and the note pane, Ctrl+Shift+Tab goes back")
        << "" << "frmMain" << "txtMain" << "Ctrl+Tab Tab Ctrl+Tab Shift+Tab Ctrl+Shift+Tab" << "frmMain" << "cmdBar"
        << QStringList{};
    QTest::newRow("main window: Alt+H is the Help menu's every time, Alt+D Headers'")
        << "" << "frmMain" << "txtMain" << "Alt+H Escape Escape Alt+H Escape Escape Alt+H A Escape Alt+D"
        << "frmHeaders" << "lstAll" << QStringList{};
    QTest::newRow("wizard step 1: Alt+letters type nothing, Enter on Next goes on")
        << wizard << "frmFeast" << "txtCommunityName" << "Alt+P Alt+R Alt+X Tab Return" << "frmFeast"
        << "cmbFeastname" << QStringList{"lblStepNumber: 2 of 5", "txtCommunityName: " + community};
    QTest::newRow("wizard: the keypad's Enter presses Previous and Next")
        << wizard << "frmFeast" << "txtCommunityName" << "Tab Return Tab Enter Tab Enter Tab Tab Enter"
        << "frmFeast" << "cmbNumber" << QStringList{"lblStepNumber: 3 of 5"};
    QTest::newRow("wizard step 4: Alt+letters of the steps not on show type nothing")
        << wizard << "frmFeast" << "txtCommunityName" << "Tab Return Tab Tab Return Tab Tab Return 'unity' Alt+R Alt+S Alt+C"
        << "frmFeast" << "txtConcept" << QStringList{"lblStepNumber: 4 of 5", "txtConcept: unity"};
    QTest::newRow("Find Your Note: the box takes the keys, its own Alt+letters find")
        << "Ctrl+Y" << "frmNoteSearch" << "txtNoteSearch" << "'zz' Alt+N Alt+P Alt+F Alt+X" << "frmNoteSearch"
        << "txtNoteSearch"
        << QStringList{"txtNoteSearch: zz", "messages: 6", "message: No more notes contain the text: \n\nzz"};
    QTest::newRow("Find Your Note: Tab goes from the box along the buttons")
        << "Ctrl+Y" << "frmNoteSearch" << "txtNoteSearch" << "Tab Tab Tab Tab Tab" << "frmNoteSearch"
        << "txtNoteSearch" << QStringList{};
    QTest::newRow("Query: the first term takes the keys")
        << "Alt+Q" << "frmQuery" << "txtQuery(0)" << "'mercy' Alt+Z Return" << "frmMain" << "txtMain"
        << QStringList{"txtFind: mercy", "section: 3", "messages: 1"};
    QTest::newRow("Query: Alt+letters pick no joiner")
        << "Alt+Q" << "frmQuery" << "txtQuery(0)" << "Tab Down Alt+A" << "frmQuery" << "cboAndOr(0)"
        << QStringList{"cboAndOr(0): OR"};
    QTest::newRow("Temporary Window: Tab leaves the text for the buttons")
        << "Ctrl+N" << "frmTempWindow" << "txtTempWindow" << "Tab" << "frmTempWindow" << "cmdTemp(1)" << QStringList{};
    QTest::newRow("Temporary Window: Enter on Close closes it")
        << "Ctrl+N" << "frmTempWindow" << "txtTempWindow" << "Tab Tab Tab Return" << "frmMain" << "txtMain"
        << QStringList{};
    QTest::newRow("Goto Page: the page box takes the keys")
        << "F5" << "frmGoto" << "cmbPage" << "End Shift+Home '7' Alt+Q Return" << "frmMain" << "txtMain"
        << QStringList{"section: 12", "messages: 0"};
    QTest::newRow("Headers Index: the list takes the keys")
        << "Ctrl+H" << "frmHeaders" << "lstAll" << "Down Down Return" << "frmMain" << "txtMain"
        << QStringList{"section: 3"};
    QTest::newRow("Add Bookmark: the box takes the keys")
        << "Ctrl+A" << "frmAddBookMark" << "txtAddBookMark" << "'Read' Alt+Z Return" << "frmMain" << "txtMain"
        << QStringList{"mnuBookMark(3): HOSEA Read"};
    QTest::newRow("Options: Alt+letters choose nothing, Enter is Ok")
        << "Ctrl+O" << "frmoptions" << "cboParagraphsPerPage" << "'3' Alt+9 Return" << "frmMain" << "txtMain"
        << QStringList{"mnuPara(3): [x] 3"};
    QTest::newRow("About: Enter on Close closes it")
        << "Alt+H A" << "frmAbout" << "cmdClose" << "Return" << "frmMain" << "txtMain" << QStringList{};
    const QString restore = QStringLiteral("Alt+F R");
    QTest::newRow("Restore Notes: the copies take the keys, Tab to the notes, Space ticks one, its boxes show it")
        << restore << "frmRestoreNotes" << "lstBackups" << "Tab Space Alt+Y" << "frmRestoreNotes" << "txtCopy"
        << QStringList{"lblState: 1 of 1 ticked (Space ticks or unticks). OK takes each ticked note from the copy, "
                       "in place of the book's.",
                       "txtNow: written since", "txtCopy: kept in the copy"};
    QTest::newRow("Restore Notes: Alt+letters press its buttons and leave the focus where it is")
        << restore << "frmRestoreNotes" << "lstBackups" << "Alt+U Alt+A" << "frmRestoreNotes" << "lstBackups"
        << QStringList{"lblState: 1 of 1 ticked (Space ticks or unticks). OK takes each ticked note from the copy, "
                       "in place of the book's.",
                       "messages: 0", "note of 3: written since"};
    QTest::newRow("Restore Notes: Enter on OK takes the note ticked by Space")
        << restore << "frmRestoreNotes" << "lstBackups" << "Tab Space Shift+Tab Shift+Tab Shift+Tab Return" << "frmMain"
        << "txtMain" << QStringList{"messages: 1", "note of 3: kept in the copy"};
    QTest::newRow("Restore Notes: Esc takes nothing")
        << restore << "frmRestoreNotes" << "lstBackups" << "Tab Space Escape" << "frmMain" << "txtMain"
        << QStringList{"messages: 0", "note of 3: written since"};
}

void tst_accessibility::keyboardWalk()
{
    QFETCH(QString, open);
    QFETCH(QString, opened);
    QFETCH(QString, firstFocus);
    QFETCH(QString, keys);
    QFETCH(QString, active);
    QFETCH(QString, focus);
    QFETCH(QStringList, shown);

    QTRY_COMPARE(focusName(), QStringLiteral("txtMain"));
    if (opened == QLatin1String("frmRestoreNotes"))
        keepACopyWithADifferingNote();
    press(open, window());
    QTRY_COMPARE(activeName(), opened);
    QTRY_COMPARE(focusName(), firstFocus);

    const size_t messagesBefore = messages().shown.size();
    press(keys, window());
    QTRY_COMPARE(activeName(), active);
    QTRY_COMPARE(focusName(), focus);
    for (const QString &expected : shown) {
        const QString name = expected.section(QStringLiteral(": "), 0, 0);
        const QString text = expected.section(QStringLiteral(": "), 1);
        // A button pressed by its Alt+letter goes down for a moment before it acts.
        const auto newMessages = [&] { return messages().shown.size() - messagesBefore; };
        if (name == QLatin1String("section"))
            QTRY_COMPARE(QString::number(currentID()), text);
        else if (name == QLatin1String("messages"))
            QTRY_COMPARE(QString::number(newMessages()), text);
        else if (name.startsWith(QLatin1String("note of ")))
            QTRY_COMPARE(test::noteInFile(window()->datMain.databaseName(), name.sliced(8).toInt()), text);
        else if (name == QLatin1String("message"))
            QTRY_COMPARE(newMessages() ? messages().shown.back().text : QString(), text);
        else
            QTRY_COMPARE(shownBy(name).value_or(QStringLiteral("(no %1)").arg(name)), text);
    }
}

void tst_accessibility::noTwoControlsOfAWindowShareALetter()
{
    const QStringList shared = faultsInEveryWindow(sharedLettersOnShow);
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(u'\n')));
}

// The mark is checked against the reader's colours of the page and the note pane (the first
// run's white on blue), the desktop's elsewhere.
void tst_accessibility::theFocusIsAlwaysInSight()
{
    QStringList walked;
    const QStringList unmarked = faultsInEveryWindow([&walked] { return focusUnmarkedOnShow(walked); });
    // The message of a failed check is cut short; each control is named in full here.
    for (const QString &fault : unmarked)
        qInfo().noquote() << fault;
    QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u'\n')));
}

QStringList tst_accessibility::faultsInEveryWindow(const std::function<QStringList()> &faultsOnShow)
{
    QStringList faults = faultsOnShow();
    // Open every window the reader can open: every menu entry but the File menu's, which print,
    // save or end the program, and every button of the main window. Each is looked at alone, as
    // soon as it is up and again once it has come to the front, and closed before the next
    // opens: some windows close when another one becomes active, and some keep others from the
    // front.
    const auto look = [&] {
        for (const QString &found : faultsOnShow()) {
            if (!faults.contains(found))
                faults << found;
        }
    };
    const auto lookAtWhatIsOnShow = [&] {
        look();
        QCoreApplication::processEvents();
        look();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != window() && top->isVisible())
                top->close();
        }
        window()->activateWindow();
        QCoreApplication::processEvents();
    };
    for (QMenu *menu : window()->mnuMain) {
        if (menu != window()->mnuMain[0])
            triggerEveryEntry(menu, lookAtWhatIsOnShow);
    }
    // File, Restore Notes writes nothing before its OK.
    keepACopyWithADifferingNote();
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
