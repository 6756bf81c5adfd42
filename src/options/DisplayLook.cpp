/*
 * Applies the saved display settings, font and colours, to a widget, and reports which font family
 * is really shown for a font.
 */
#include "DisplayLook.h"

#include "platform/CommonDialog.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

namespace quill {

QFont displayFont(QFont font, const DisplaySettingsRecord &display)
{
    // Bold, size, family and italic come from the record; every other property of the passed font
    // is kept.
    font.setBold(display.FontBold);
    font.setPointSize(display.FontSize);
    font.setFamily(display.FontName);
    font.setItalic(display.FontItalic);
    return font;
}

QString shownFamily(const QFont &font)
{
    // A family the font database lists is reported as asked; otherwise QFontInfo gives the family
    // the system matched in its place.
    if (QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive))
        return font.family();
    return QFontInfo(font).family();
}

void giveDisplayLook(QWidget *box, const DisplaySettingsRecord &display)
{
    // It starts from the box's own font, so its other properties stay as they were.
    box->setFont(displayFont(box->font(), display));
    QPalette colours = box->palette();
    colours.setColor(QPalette::Text, colourOf(display.ForeColor));
    colours.setColor(QPalette::Base, colourOf(display.BackColor));
    box->setPalette(colours);
}

} // namespace quill
