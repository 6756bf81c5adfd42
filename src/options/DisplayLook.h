#pragma once

#include "DisplayOptions.h"

#include <QFont>

class QWidget;

namespace quill {

// The reader's display font (name, size, bold, italic) laid over a box's own font.
QFont displayFont(QFont font, const DisplaySettingsRecord &display);
// The face a font is shown in: its own family where that is installed, otherwise the family the
// system puts in its place.
QString shownFamily(const QFont &font);
// The reader's display font and colours, given to a text box.
void giveDisplayLook(QWidget *box, const DisplaySettingsRecord &display);

} // namespace quill
