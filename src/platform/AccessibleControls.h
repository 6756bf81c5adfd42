#pragma once

#include <QAccessible>
#include <functional>

class QListWidget;
class QWidget;

namespace quill {

// The program's own accessible interfaces, installed once for the whole program, where the
// toolkit's do not tell a screen reader what a control is:
// - a combo box is named by its accessible name, or else by the label that leads to it, and
//   gives its value as its text: the toolkit names it by its value on Linux, so that a screen
//   reader said "HOSEA combo box" and never what the list was for, or lost the value. A value
//   changed from the keyboard is announced, as the toolkit tells a screen reader nothing of it;
// - a widget given a role of its own with setSpokenRole (the bar above the note pane is a
//   separator, not a push button).
void installAccessibleControls();
void setSpokenRole(QWidget *widget, QAccessible::Role role);

// Gives each line of a list what a screen reader says of it: its text without the dots that
// end it on screen, and its place in the list ("3 of 500").
void describeLines(QListWidget *list);

// The events the program sends a screen reader itself, beside those the toolkit sends, go
// through here; tests listen to them, as the toolkit hands them on only while a screen reader
// listens.
void tellScreenReader(QAccessibleEvent &event);
using ScreenReaderListener = std::function<void(const QAccessibleEvent &)>;
void setScreenReaderListener(ScreenReaderListener listener);

// Tells a screen reader something without taking the focus from where the reader is: an
// unseen notification in the window of `where`, shown afresh with each text, which a screen
// reader reads as it comes.
void announce(QWidget *where, const QString &text);

} // namespace quill
