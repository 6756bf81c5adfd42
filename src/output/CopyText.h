#pragma once

class QPlainTextEdit;

namespace quill {

// Puts the box's selection on the clipboard as plain text, in place of whatever was there.
// A selection shorter than two characters is not copied: false, and the clipboard is left.
bool copySelectedText(const QPlainTextEdit &box);

} // namespace quill
