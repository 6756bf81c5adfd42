#include "TestSupport.h"
#include "app/frmMain.h"
#include "platform/AccessibleControls.h"
#include "platform/CaptionFit.h"
#include "store/BookBackup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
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
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <algorithm>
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
// without any focus: the share of the points along the edge of the part of it in sight where,
// within three pixels either side of the edge (outside, or inside where a neighbour or the
// window's edge leaves no room), a pixel has at least the contrast that marks need, 3 to 1.
constexpr int across = 3; // pixels either side of a control's edge where its focus mark lies

double markedShare(QWidget *focused, const QImage &withoutFocus)
{
    QWidget *top = focused->window();
    const QImage withFocus = top->grab().toImage();
    const QRect sight = partInSight(focused).translated(focused->mapTo(top, QPoint(0, 0)));
    const auto standsOut = [&](QPoint point) {
        return top->rect().contains(point) && contrast(withFocus.pixel(point), withoutFocus.pixel(point)) >= 3;
    };
    const auto markedAt = [&](QPoint edge, QPoint outward) {
        for (int d = 1 - across; d <= across; ++d) {
            if (standsOut(edge + d * outward))
                return true;
        }
        return false;
    };
    int points = 0, marked = 0;
    const auto look = [&](QPoint edge, QPoint outward) {
        ++points;
        marked += markedAt(edge, outward) ? 1 : 0;
    };
    for (int x = sight.left(); x <= sight.right(); ++x) {
        look(QPoint(x, sight.top()), QPoint(0, -1));
        look(QPoint(x, sight.bottom()), QPoint(0, 1));
    }
    for (int y = sight.top(); y <= sight.bottom(); ++y) {
        look(QPoint(sight.left(), y), QPoint(-1, 0));
        look(QPoint(sight.right(), y), QPoint(1, 0));
    }
    return points ? double(marked) / points : 0;
}

// Where a control's own caption is drawn, in its window's coordinates: the text of a label or a
// button, the title of a frame; nothing for a control without one.
QRect captionDrawn(QWidget *control)
{
    QRect drawn;
    if (auto *frame = qobject_cast<QGroupBox *>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.textAlignment = frame->alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (!frame->title().isEmpty())
            drawn = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    } else if (const CaptionRoom caption = captionRoom(control); !caption.text.isEmpty()) {
        int flags = Qt::AlignLeft | Qt::AlignVCenter;
        if (const auto *label = qobject_cast<QLabel *>(control))
            flags = int(label->alignment()) | (caption.wraps ? Qt::TextWordWrap : 0);
        else if (qobject_cast<QPushButton *>(control))
            flags = Qt::AlignCenter;
        else if (!qobject_cast<QAbstractButton *>(control))
            return {};
        drawn = QFontMetrics(control->font()).boundingRect(caption.room, flags, caption.text) & caption.room;
    }
    return drawn.translated(control->mapTo(control->window(), QPoint(0, 0)))
           & partInSight(control).translated(control->mapTo(control->window(), QPoint(0, 0)));
}

// The captions in the focused control's window that its focus mark covers: those of other
// controls whose letters near its edge are not as they are in the window without any focus.
// (Further off, the default button of a dialog changes its look as the focus moves.)
std::optional<QString> captionsCovered(QWidget *focused, const QImage &withoutFocus)
{
    QWidget *top = focused->window();
    const QImage withFocus = top->grab().toImage();
    const QRect nearEdge = partInSight(focused)
                               .translated(focused->mapTo(top, QPoint(0, 0)))
                               .adjusted(-across, -across, across, across);
    QStringList covered;
    for (QWidget *other : top->findChildren<QWidget *>()) {
        if (other == focused || !other->isVisible() || other->window() != top || focused->isAncestorOf(other))
            continue;
        // The caption's letters: its pixels that stand out from the control's own background.
        const QRect caption = captionDrawn(other) & nearEdge;
        const QRgb background = other->palette().color(other->backgroundRole()).rgb();
        bool hidden = false;
        for (int y = caption.top(); y <= caption.bottom() && !hidden; ++y) {
            for (int x = caption.left(); x <= caption.right() && !hidden; ++x) {
                const QRgb letter = withoutFocus.pixel(x, y);
                hidden = contrast(letter, background) >= 2 && withFocus.pixel(x, y) != letter;
            }
        }
        if (hidden)
            covered << other->objectName();
    }
    if (covered.isEmpty())
        return std::nullopt;
    return describe(focused) + QStringLiteral(": its mark covers the caption of ") + covered.join(QStringLiteral(", "));
}

// How much of the focused control's edge is marked; a fault below nine tenths.
std::optional<QString> unmarked(QWidget *focused, const QImage &withoutFocus)
{
    if (const double share = markedShare(focused, withoutFocus); share < 0.9)
        return describe(focused) + QStringLiteral(": %1% of its edge marked").arg(int(share * 100));
    return std::nullopt;
}

using FocusFault = std::function<std::optional<QString>(QWidget *focused, const QImage &withoutFocus)>;

// Tab through every window on show that is not in `walked` yet: what `fault` finds at each
// control that takes the focus, against the window as it looks without any focus.
QStringList focusFaultsOnShow(QStringList &walked, const FocusFault &fault)
{
    QStringList faults;
    // Windows close as others come to the front, so each is held by a pointer that knows.
    QList<QPointer<QWidget>> windows;
    for (QWidget *top : QApplication::topLevelWidgets())
        windows << top;
    for (const QPointer<QWidget> &top : std::as_const(windows)) {
        if (!top || !top->isVisible() || qobject_cast<QMenu *>(top) || walked.contains(top->objectName()))
            continue;
        walked << top->objectName();
        // A window that another keeps from the front is looked at when it is in front itself.
        // (A dialog counts as an active window while the window it belongs to is active: wait for
        // the dialog itself.)
        top->activateWindow();
        if (!QTest::qWaitFor([&top] { return !top || QApplication::activeWindow() == top; }) || !top)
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
            if (const auto found = fault(now, withoutFocus))
                faults << *found;
            QTest::keyClick(now, Qt::Key_Tab);
            if (!top || top->focusWidget() == start || top->focusWidget() == now)
                break;
        }
    }
    return faults;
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

// A button pressed by its Alt+letter is down for a moment before it acts.
bool aButtonIsGoingDown()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const auto buttons = top->findChildren<QAbstractButton *>();
        if (std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton *button) { return button->isDown(); }))
            return true;
    }
    return false;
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
        if (QTest::qWaitFor([] { return !aButtonIsGoingDown(); }))
            QCoreApplication::processEvents(); // a window it opened comes to the front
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

// A window, control or menu entry of any window, by its name.
QObject *objectNamed(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible())
            return top;
        if (QObject *inside = top->findChild<QObject *>(name))
            return inside;
    }
    return nullptr;
}

// What the screen shows as the caption of a window or a control: its title, its text with the
// shortcut mark, or the item chosen.
QString captionOf(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow())
        return widget->windowTitle();
    if (const auto *button = qobject_cast<QAbstractButton *>(object))
        return button->text();
    if (const auto *frame = qobject_cast<QGroupBox *>(object))
        return frame->title();
    if (const auto *combo = qobject_cast<QComboBox *>(object))
        return combo->currentText();
    return shownBy(object->objectName()).value_or(QString());
}

// What the program tells a screen reader as it goes. A notification is read as it comes on
// show, which is when the toolkit tells a screen reader of it: its text is caught from the
// widget's Show event. The events the program sends itself are caught where it sends them.
struct HeardEvent {
    QAccessible::Event type;
    QString object;
    QString text;
    int child;
};
std::vector<HeardEvent> &heard()
{
    static std::vector<HeardEvent> events;
    return events;
}

class NotificationSpy final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(watched);
            if (shown && shown->role() == QAccessible::Notification)
                heard().push_back({QAccessible::ObjectShow, watched->objectName(), shown->text(QAccessible::Name), -1});
        }
        return false;
    }
};

void listen(const QAccessibleEvent &event)
{
    heard().push_back({event.type(), event.object() ? event.object()->objectName() : QString(), {}, event.child()});
}

QStringList announcements()
{
    QStringList texts;
    for (const HeardEvent &event : heard()) {
        if (event.type == QAccessible::ObjectShow)
            texts << event.text;
    }
    return texts;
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
    void namesSayWhatEachControlIsFor_data();
    void namesSayWhatEachControlIsFor();
    void namesFollowTheTextOnShow();
    void pageTextAndNoteExposeTheirTextAndSelection();
    void tabGoesThroughTheControlsAsTheyStand();
    void everyCaptionFitsItsControl();
    void fittedButtonsHoldTheirCaptionsInsideTheirBevel();
    void tabReachesNothingOutOfSight();
    void keyboardWalk_data();
    void keyboardWalk();
    void noTwoControlsOfAWindowShareALetter();
    void theFocusIsAlwaysInSight();
    void theFocusMarkCoversNoCaption();
    void whatChangesIsAnnounced_data();
    void whatChangesIsAnnounced();
    void theNotePaneSaysWhoseNoteItIs();
    void aListSaysItsCurrentLineAndItsPlace();

private:
    NotificationSpy notifications;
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
    heard().clear();
    QCoreApplication::instance()->installEventFilter(&notifications);
    setScreenReaderListener(listen);
    running = std::make_unique<test::RunningProgram>();
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void tst_accessibility::cleanup()
{
    running.reset();
    setScreenReaderListener(nullptr);
    QCoreApplication::instance()->removeEventFilter(&notifications);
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

// A button draws its caption inside its bevel, not over its whole rectangle: buttons a few
// pixels either side of the caption's width, once fitted, each hold it where the style draws it.
// The room is asked of the style here, apart from the fitting's own measure.
void tst_accessibility::fittedButtonsHoldTheirCaptionsInsideTheirBevel()
{
    QDialog dialog;
    const QString caption = QStringLiteral("Restore Notes");
    const int needed = QFontMetrics(dialog.font()).horizontalAdvance(caption);
    QList<QPushButton *> buttons;
    for (int extra = -3; extra <= 10; ++extra) {
        auto *button = new QPushButton(caption, &dialog);
        button->setGeometry(10, 10 + 30 * int(buttons.size()), needed + extra, 26);
        buttons << button;
    }
    fitCaptions(&dialog);
    for (QPushButton *button : buttons) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect drawnIn = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QVERIFY2(drawnIn.width() >= needed,
                 qPrintable(QStringLiteral("\"%1\" needs %2 pixels, is drawn in %3").arg(caption).arg(needed).arg(drawnIn.width())));
    }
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
    QTest::newRow("Query: Escape gives the keys back to the control that opened it")
        << "Tab Tab Tab Alt+Q" << "frmQuery" << "txtQuery(0)" << "Escape" << "frmMain" << "txtFind" << QStringList{};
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
    const QStringList faults = faultsInEveryWindow([&walked] { return focusFaultsOnShow(walked, unmarked); });
    // The message of a failed check is cut short; each control is named in full here.
    for (const QString &fault : faults)
        qInfo().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// The mark goes around the control, over what stands next to it: never over a neighbour's
// caption, as Find Your Note's box once did over the colon of "Find what:".
void tst_accessibility::theFocusMarkCoversNoCaption()
{
    QStringList walked;
    const QStringList faults = faultsInEveryWindow([&walked] { return focusFaultsOnShow(walked, captionsCovered); });
    for (const QString &fault : faults)
        qInfo().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// A move of the page, or a value chosen in a combo box, is announced without the focus leaving
// the control the reader is in: the keys from the page text, the last announcement heard, and
// where the focus is then.
void tst_accessibility::whatChangesIsAnnounced_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("focus");
    const QString tabsToNavigatorNext = QStringLiteral("Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab");
    QTest::newRow("navigator's Next")
        << tabsToNavigatorNext + " space" << "Page 3: Go, take unto thee a wife. For I desired mercy, and not "
                                             "sacrifice. The word of the LORD that came to"
        << "next";
    QTest::newRow("find")
        << "Tab Tab Tab 'AMOS' Tab Tab Tab Tab Return"
        << "Section AMOS, page 5: The words of Amos, who was among the herdmen. Seek good, and not evil, that ye may "
           "live. The vision"
        << "txtMain";
    QTest::newRow("printed-page scroll bar")
        << tabsToNavigatorNext + " Tab Tab Right Right Right"
        << "Section JOEL, page 4: The word of the LORD that came to Joel. Hear this, ye old men. The garden of ÉDEN "
           "is before them."
        << "hsbMain";
    QTest::newRow("Goto Page") << "F5 End Shift+Home '7' Return"
                               << "Section 11:1, page 7: But Jonah rose up to flee unto Tarshish. Then Jonah prayed "
                                  "unto the LORD his God. The word of the"
                               << "txtMain";
    QTest::newRow("Headers Index") << "Ctrl+H Down Down Return"
                                   << "Section 2:1, page 3: For I desired mercy, and not sacrifice. The word of the "
                                      "LORD that came to Joel. Hear this, ye old"
                                   << "txtMain";
    QTest::newRow("bookmark, after a move away")
        << "Ctrl+A 'Start' Return F5 End Shift+Home '7' Return Alt+B Up Return"
        << "Section HOSEA, page 3: The word of the LORD that came unto Hosea. Go, take unto thee a wife. For I desired "
           "mercy, and not"
        << "txtMain";
    QTest::newRow("query result") << "Alt+Q 'mercy' Return"
                                  << "Section 2:1, page 3: For I desired mercy, and not sacrifice. To do justly, and "
                                     "to love mercy, and to walk humbly. Execute"
                                  << "txtMain";
    QTest::newRow("a joiner's value") << "Alt+Q Tab Down" << "OR" << "cboAndOr(0)";
    QTest::newRow("Options' sections per page") << "Ctrl+O Up" << "5" << "cboParagraphsPerPage";
}

void tst_accessibility::whatChangesIsAnnounced()
{
    QFETCH(QString, keys);
    QFETCH(QString, announced);
    QFETCH(QString, focus);

    QTRY_COMPARE(focusName(), QStringLiteral("txtMain"));
    QCoreApplication::processEvents(); // the first page is no move, and is not told
    QCOMPARE(announcements(), QStringList());
    press(keys, window());
    QTRY_COMPARE(announcements().value(announcements().size() - 1), announced);
    QCOMPARE(focusName(), focus);
}

void tst_accessibility::theNotePaneSaysWhoseNoteItIs()
{
    QPlainTextEdit *note = window()->txtNote;
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(note);
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Note for section HOSEA, page 3"));
    press(QStringLiteral("Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space"), window()); // navigator's Next
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Note for page 3"));

    press(QStringLiteral("F5 End Shift+Home '7' Return"), window());
    QCOMPARE(spoken->text(QAccessible::Name), QStringLiteral("Note for section 11:1, page 7"));
}

// The Headers Index says, as it opens, its current line without the dots that end it on screen,
// and where the line stands.
void tst_accessibility::aListSaysItsCurrentLineAndItsPlace()
{
    press(QStringLiteral("Ctrl+H"), window());
    QTRY_COMPARE(focusName(), QStringLiteral("lstAll"));
    const auto onLine = [] {
        return std::find_if(heard().begin(), heard().end(), [](const HeardEvent &event) {
            return event.type == QAccessible::Focus && event.object == QLatin1String("lstAll");
        });
    };
    QTRY_VERIFY(onLine() != heard().end());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(objectNamed(QStringLiteral("lstAll")));
    QAccessibleInterface *line = list->child(onLine()->child);
    QVERIFY(line);
    QCOMPARE(line->text(QAccessible::Name), QStringLiteral("Page: 3  The word of the LORD that came unto Hosea."));
    QCOMPARE(line->text(QAccessible::Description), QStringLiteral("1 of 30"));
    QVERIFY(line->state().focused);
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

// What the screen shows and what a screen reader says of a control, over the interface the
// toolkit gives it: the keys that open its window, then its caption (a window's title), role,
// name, value and description. Where the name differs from the caption, it says what the
// control is for, without the caption's decoration; the caption stays as it was.
void tst_accessibility::namesSayWhatEachControlIsFor_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description");
    const int any = QAccessible::NoRole;
    QTest::newRow("find box") << "" << "txtFind" << "" << int(QAccessible::EditableText) << "Text to look for" << ""
                              << "";
    QTest::newRow("page text") << "" << "txtMain" << "" << any << "Page text" << "" << "";
    QTest::newRow("printed page bar") << "" << "hsbMain" << "" << int(QAccessible::ScrollBar) << "Printed page" << "1"
                                      << "";
    QTest::newRow("find bar's Next, apart from the navigator's")
        << "" << "cmdFind(0)" << "&Next" << int(QAccessible::Button) << "Find next" << "" << "";
    QTest::newRow("find bar's Previous") << "" << "cmdFind(1)" << "&Previous" << any << "Find previous" << "" << "";
    QTest::newRow("find bar's First") << "" << "cmdFind(2)" << "F&irst" << any << "Find first" << "" << "";
    QTest::newRow("find bar's Last") << "" << "cmdFind(3)" << "&Last" << any << "Find last" << "" << "";
    QTest::newRow("navigator's Next, its tip as its description")
        << "" << "next" << "" << any << "Next section" << "" << "Next section";
    QTest::newRow("the bar above the note, a separator")
        << "" << "cmdBar" << "Enter note here" << int(QAccessible::Separator) << "Bar above the note" << ""
        << "Up and Down give the note a line more or less room; Enter goes into the note.";
    QTest::newRow("find options") << "" << "optFind(1)" << "Any Part" << int(QAccessible::RadioButton) << "Any Part"
                                  << "" << "How the text is matched: as a whole word or as any part of one; the arrow keys choose.";
    QTest::newRow("division list, named and valued")
        << "" << "cmbGoto" << "HOSEA" << int(QAccessible::ComboBox) << "Division" << "HOSEA" << "";
    QTest::newRow("frame without its dots") << "" << "famGoTo" << "To Section..." << any << "To Section" << "" << "";
    QTest::newRow("Goto Page without its dots") << "F5" << "frmGoto" << "Go to page..." << int(QAccessible::Dialog)
                                                << "Go to page" << "" << "";
    QTest::newRow("Goto Page's box") << "F5" << "cmbPage" << "1" << int(QAccessible::ComboBox) << "Page" << "1" << "";
    QTest::newRow("a joiner of Query") << "Alt+Q" << "cboAndOr(0)" << "AND" << int(QAccessible::ComboBox)
                                       << "Joiner 1" << "AND" << "";
    QTest::newRow("Options' sections per page") << "Ctrl+O" << "cboParagraphsPerPage" << "6"
                                                << int(QAccessible::ComboBox) << "Sections per page" << "6" << "";
    QTest::newRow("Find Your Note's label without its colon")
        << "Ctrl+Y" << "lblNoteSearch" << "Find what:" << int(QAccessible::StaticText) << "Find what" << "" << "";
    QTest::newRow("Headers Index, its purpose first") << "Ctrl+H" << "frmHeaders"
                                                      << "All headers from current page onward (30 displayed)"
                                                      << int(QAccessible::Dialog) << "Headers Index" << ""
                                                      << "All headers from current page onward (30 displayed)";
    QTest::newRow("Headers Index's frame, no mouse in it")
        << "Ctrl+H" << "fraHeaders" << "Double-Click the Paragraph to View" << any << "Paragraph to view" << "" << "";
    QTest::newRow("Headers Index's list") << "Ctrl+H" << "lstAll" << "" << int(QAccessible::List) << "Headers" << ""
                                          << "Enter goes to the section of the chosen line.";
    const QString wizard = QStringLiteral("Alt+T Up Return");
    QTest::newRow("wizard step with its place") << wizard << "famFeast(0)" << "Community Name" << any
                                                << "Step 1 of 5: Community Name" << "" << "";
    QTest::newRow("wizard step's prompt") << wizard << "txtCommunityName" << "" << any << "Community Name" << ""
                                          << "Please enter the name of the Assembly administering this Feast. eg "
                                             "'Local Spiritual Assembly of the Ormunds of London'";
    QTest::newRow("wizard's Next without its arrows") << wizard << "cmdNext(0)" << ">> &Next" << any << "Next" << ""
                                                      << "";
    QTest::newRow("About without its dots") << "Alt+H A" << "frmAbout" << "About..." << any << "About" << "" << "";
}

void tst_accessibility::namesSayWhatEachControlIsFor()
{
    QFETCH(QString, open);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, description);

    press(open, window());
    QObject *found = nullptr;
    QTRY_VERIFY((found = objectNamed(control)));
    if (!caption.isEmpty())
        QCOMPARE(captionOf(found), caption);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(found);
    QVERIFY(spoken);
    if (role != QAccessible::NoRole)
        QCOMPARE(int(spoken->role()), role);
    QCOMPARE(spoken->text(QAccessible::Name), name);
    QCOMPARE(spoken->text(QAccessible::Description), description);
    if (!value.isEmpty()) {
        QCOMPARE(spoken->text(QAccessible::Value), value);
        // A combo box gives its value as its text too, which is where a screen reader reads it.
        if (spoken->role() == QAccessible::ComboBox) {
            QAccessibleTextInterface *text = spoken->textInterface();
            QVERIFY(text);
            QCOMPARE(text->text(0, text->characterCount()), value);
        }
    }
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
    const QStringList expected = {"txtMain",  "cmdBar", "txtNote",  "txtFind",     "optFind(1)", "cmdFind(1)", "cmdFind(0)",
                                  "cmdFind(2)", "cmdFind(3)", "first",     "previous",   "next",       "last",
                                  "hsbMain",  "cmdQuery(0)", "cmdQuery(1)", "cmbGoto",  "cmdGoTo",    "txtMain"};
    // Of the two find options, Tab stops at the chosen one; the arrow keys move between them.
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
