#pragma once

#include <QRect>
#include <QSizeF>

class QWidget;

namespace quill {

// Sizes and places are given in layout units of 1/1440 inch; this is the one place that turns
// them into pixels and back.
int toPixels(double units);
double toUnits(int pixels);
QRect unitRect(double left, double top, double width, double height);
void placeInUnits(QWidget *widget, double left, double top, double width, double height);

// The primary screen's whole size in layout units, task bars included.
QSizeF screenSizeInUnits();

// Centres a window, frame included, on the screen, without regard to task bars.
void CenterForm(QWidget *window);

// Places a window, frame included, at the screen's top right corner.
void placeAtTopRight(QWidget *window);

// Gives a window an outer size, frame included, at the screen's top left corner.
void placeWithFrame(QWidget *window, QSize outerSize);

} // namespace quill
