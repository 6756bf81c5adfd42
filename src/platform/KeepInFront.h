#pragma once

#include <functional>

class QWidget;

namespace quill {

enum class KeptInFrontWindows { Ignored, Count };

// Runs `action` whenever a window of this program other than `window` becomes the active
// window; the message boxes and dialogs that `window` opened itself do not count. Windows kept
// in front do not count either unless asked for, so two of those never fight over the front.
void whenAnotherWindowIsActivated(QWidget *window, std::function<void()> action,
                                  KeptInFrontWindows keptInFront = KeptInFrontWindows::Ignored);

// Brings `window` back to the front, with a beep, whenever another window of the program
// becomes active, so that it is left only by one of its own buttons.
void keepInFront(QWidget *window);

} // namespace quill
