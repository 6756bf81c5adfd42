#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace quill {

// Shows the busy pointer over the whole screen for as long as it lives, so that no return or
// exception leaves it set.
class BusyPointer {
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace quill
