#pragma once

#include <functional>

class QWidget;

namespace quill {

// Runs `action` whenever a window of this program other than `window` becomes the active
// window; the message boxes and dialogs that `window` opened itself do not count, nor do
// windows kept in front, so two of those never fight over the front.
void whenAnotherWindowIsActivated(QWidget *window, std::function<void()> action);

// Brings `window` back to the front, with a beep, whenever another window of the program
// becomes active, so that it is left only by one of its own buttons.
void keepInFront(QWidget *window);

} // namespace quill
