/*
 * Watches a window's activation changes through an event filter and runs an action when the
 * activation has gone to another window of the program. The watcher is the window's child, so it
 * goes with the window. The KeptInFront property marks windows that keepInFront pulls back, so
 * they need not count for one another.
 */
#include "KeepInFront.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quill {

namespace {

const char *const KeptInFront = "quillKeptInFront";

bool anotherProgramWindowBecameActive(const QWidget *window, KeptInFrontWindows keptInFront)
{
    const QWidget *active = QApplication::activeWindow();
    // Nothing counts when no window of the program is active, or while the watched window itself
    // still is.
    if (!active || active == window || window->isActiveWindow())
        return false;
    if (keptInFront == KeptInFrontWindows::Ignored && active->property(KeptInFront).toBool())
        return false;
    // A window whose chain of parents leads to `window` was opened by it, a message box say, and
    // does not count.
    for (const QWidget *owner = active->parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner == window)
            return false;
    }
    return true;
}

class ActivationWatcher final : public QObject {
public:
    ActivationWatcher(QWidget *window, std::function<void()> action, KeptInFrontWindows keptInFront)
        : QObject(window), window(window), action(std::move(action)), keptInFront(keptInFront)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::ActivationChange && anotherProgramWindowBecameActive(window, keptInFront))
            action();
        return false;
    }

private:
    QWidget *window;
    std::function<void()> action;
    KeptInFrontWindows keptInFront;
};

} // namespace

void whenAnotherWindowIsActivated(QWidget *window, std::function<void()> action, KeptInFrontWindows keptInFront)
{
    new ActivationWatcher(window, std::move(action), keptInFront);
}

void keepInFront(QWidget *window)
{
    window->setProperty(KeptInFront, true);
    whenAnotherWindowIsActivated(window, [window] {
        window->show();
        window->raise();
        window->activateWindow();
        QApplication::beep();
    });
}

} // namespace quill
