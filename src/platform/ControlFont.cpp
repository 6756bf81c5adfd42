/*
 * Replaces the application font's family with a proportional one when the default font is fixed
 * pitch. It tries the listed faces first, then the first installed proportional family with Latin.
 * controlFont builds its sized fonts from the application font, so it picks up the change only
 * when called after giveControlsAProportionalFace.
 */
#include "ControlFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

namespace quill {

namespace {

// In order of choice: the first covers Latin, Greek with its accents, and Cyrillic.
const char *const ProportionalFaces[] = {"DejaVu Sans", "Liberation Sans"};

QString proportionalFamily()
{
    const QStringList families = QFontDatabase::families();
    for (const char *face : ProportionalFaces) {
        if (families.contains(QLatin1String(face)))
            return QLatin1String(face);
    }
    for (const QString &family : families) {
        if (!QFontDatabase::isFixedPitch(family)
            && QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            return family;
    }
    return {};
}

} // namespace

void giveControlsAProportionalFace()
{
    QFont controls = QApplication::font();
    if (!QFontInfo(controls).fixedPitch())
        return;
    const QString family = proportionalFamily();
    // With no proportional family installed, the fixed-pitch font stays.
    if (family.isEmpty())
        return;
    controls.setFamilies({family});
    QApplication::setFont(controls);
}

QFont controlFont(qreal points)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    return font;
}

} // namespace quill
