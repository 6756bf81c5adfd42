#pragma once

#include <QRect>
#include <QString>

class QFont;
class QWidget;

namespace quill {

// The windows are placed in the layout units of the old platform, whose sizes were made for its
// own dialog font. Here every label, button and combo box whose text is wider than the control
// grows to hold it (a label that wraps grows in height), the controls beside or below it move
// along, and the frames and the window grow to keep their margins. Call it once the controls
// are placed, before the window is centred.
void fitCaptions(QWidget *window);

// The caption a control shows (shortcut marks taken out; for a combo box, its widest item) and
// the room the control gives it, in the control's own coordinates; a label that wraps fills
// its room in height. No text for a control without a caption.
struct CaptionRoom {
    QString text;
    QRect room;
    bool wraps = false;
};
CaptionRoom captionRoom(const QWidget *control);

// The pixels the caption needs beyond the room: in width, or in height for a label that wraps;
// 0 when it fits or there is no text.
int captionShortfall(const CaptionRoom &caption, const QFont &font);

} // namespace quill
