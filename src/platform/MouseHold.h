#pragma once

class QObject;
class QEvent;

namespace quill {

// Keeps track of the control that holds a pressed mouse button. A message box opened while a
// button is held would leave that control repeating under it (a scroll bar's trough runs on
// and asks again), so every message first lets go of the control.
void noteMouseEvent(QObject *receiver, const QEvent *event);
void releaseHeldMouse();

} // namespace quill
