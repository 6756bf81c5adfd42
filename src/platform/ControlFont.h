#pragma once

#include <QFont>

namespace quill {

// The face of the menus, dialogs and messages. The desktop's own choice is kept unless it is
// monospaced, as fontconfig hands out for "sans-serif" on a system whose only fonts are
// Liberation; then a proportional face that covers Greek and Cyrillic as well as Latin takes its
// place (DejaVu Sans, which the program's package depends on). Call once the application object
// is made.
void giveControlsAProportionalFace();

// The controls' face at another size, for the captions that the old platform drew in its dialog
// font ("MS Sans Serif"), which no Linux system has.
QFont controlFont(qreal points);

} // namespace quill
