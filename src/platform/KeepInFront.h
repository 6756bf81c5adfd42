#pragma once

class QWidget;

namespace quill {

// Marks a window that comes back to the front whenever another window of the program becomes
// active. Two such windows leave each other alone, so they never fight over the front.
void markKeptInFront(QWidget *window);

// True when a window of this program other than `window`, and other than the message boxes and
// dialogs `window` opened itself, has just become the active window.
bool anotherProgramWindowBecameActive(const QWidget *window);

// Brings a window back in front of the others, with a beep, as dialogs that must be left by
// one of their own buttons do.
void comeBackToFront(QWidget *window);

} // namespace quill
