#include "KeepInFront.h"

#include <QApplication>
#include <QWidget>

namespace quill {

namespace {

const char *const KeptInFront = "quillKeptInFront";

} // namespace

void markKeptInFront(QWidget *window)
{
    window->setProperty(KeptInFront, true);
}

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

void comeBackToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::beep();
}

} // namespace quill
