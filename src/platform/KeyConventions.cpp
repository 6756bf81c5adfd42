#include "KeyConventions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <optional>

namespace quill {

namespace {

Qt::KeyboardModifiers heldModifiers(const QKeyEvent *key)
{
    return key->modifiers() & ~Qt::KeypadModifier;
}

// A key that reaches a control has been claimed by no shortcut: the window's own Alt+letters
// are shortcuts, and the menu bar's too. An open menu takes its letters as keys, with or
// without Alt, so it keeps them.
bool isUnclaimedAltLetter(const QWidget *receiver, const QKeyEvent *key)
{
    const Qt::KeyboardModifiers held = heldModifiers(key);
    if (!(held & Qt::AltModifier) || (held & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    if (key->text().isEmpty() || !key->text().front().isPrint())
        return false;
    return !qobject_cast<const QMenu *>(receiver) && !qobject_cast<const QMenuBar *>(receiver);
}

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && heldModifiers(key) == Qt::NoModifier;
}

// A button that Enter presses: a push button or a tool button with the focus. A check box or an
// option button leaves Enter to its window's default button.
QAbstractButton *focusedButton(QWidget *receiver)
{
    if (!receiver->hasFocus() || !receiver->isEnabled())
        return nullptr;
    if (auto *push = qobject_cast<QPushButton *>(receiver))
        return push;
    return qobject_cast<QToolButton *>(receiver);
}

// Ctrl+Tab goes on, Ctrl+Shift+Tab back; nothing else.
std::optional<bool> ctrlTabDirection(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers held = heldModifiers(key);
    if (held == Qt::ControlModifier && key->key() == Qt::Key_Tab)
        return true;
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab))
        return false;
    return std::nullopt;
}

bool isTextBox(const QWidget *widget)
{
    return qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// Moves the focus on from `box` as Tab would from a control that does not keep it: the box's
// parent takes the Tab, and its window moves on from the focused control.
void leaveBox(QWidget *box, bool forward)
{
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(box->parentWidget() ? box->parentWidget() : box->window(), &tab);
}

class KeyRules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *receiver = static_cast<QWidget *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isUnclaimedAltLetter(receiver, key))
            return true;
        if (isEnter(key)) {
            if (QAbstractButton *button = focusedButton(receiver)) {
                button->click();
                return true;
            }
        }
        if (const auto forward = ctrlTabDirection(key); forward && isTextBox(receiver)) {
            leaveBox(receiver, *forward);
            return true;
        }
        return false;
    }
};

} // namespace

void keepKeyConventions(QApplication &application)
{
    application.installEventFilter(new KeyRules(&application));
}

} // namespace quill
