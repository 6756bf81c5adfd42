#include "KeepInFront.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quill {

namespace {

const char *const KeptInFront = "quillKeptInFront";

bool anotherProgramWindowBecameActive(const QWidget *window)
{
    const QWidget *active = QApplication::activeWindow();
    if (!active || active == window || window->isActiveWindow() || active->property(KeptInFront).toBool())
        return false;
    for (const QWidget *owner = active->parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner == window)
            return false;
    }
    return true;
}

class ActivationWatcher final : public QObject {
public:
    ActivationWatcher(QWidget *window, std::function<void()> action)
        : QObject(window), window(window), action(std::move(action))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::ActivationChange && anotherProgramWindowBecameActive(window))
            action();
        return false;
    }

private:
    QWidget *window;
    std::function<void()> action;
};

} // namespace

void whenAnotherWindowIsActivated(QWidget *window, std::function<void()> action)
{
    new ActivationWatcher(window, std::move(action));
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
