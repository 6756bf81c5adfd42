#pragma once

class QWidget;

namespace quill {

// The windows are placed in the layout units of the old platform, whose sizes were made for its
// own dialog font. Here every label, button and combo box whose text is wider than the control
// grows to hold it (a label that wraps grows in height), the controls beside or below it move
// along, and the frames and the window grow to keep their margins. Call it once the controls
// are placed, before the window is centred.
void fitCaptions(QWidget *window);

// How many pixels a control lacks to show its caption on one line (a wrapping label: in height);
// 0 when it fits or has no caption.
int captionShortfall(const QWidget *control);

} // namespace quill
