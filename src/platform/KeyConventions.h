#pragma once

class QApplication;

namespace quill {

// The keyboard rules every window keeps, in one place for the whole program:
// - an Alt+letter that no control on show claims does nothing: it never types its letter into a
//   text box, nor picks an item of a list or combo box by it;
// - Enter presses the focused button, as Space does, in every window;
// - Ctrl+Tab and Ctrl+Shift+Tab leave a text box that keeps Tab for itself.
void keepKeyConventions(QApplication &application);

} // namespace quill
