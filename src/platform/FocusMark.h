#pragma once

class QApplication;

namespace quill {

// Makes the focus plain to see in every window: a solid ring in the window's colours around
// whatever control has the focus (a text box in the reader's colours, the scroll bar, a check
// box, a button alike), and a solid line around the current line of a list, whether the focus
// came there by the keyboard or by the mouse.
void showFocusClearly(QApplication &application);

} // namespace quill
