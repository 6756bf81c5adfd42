#include "ScreenUnits.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace quill {

namespace {

constexpr double UnitsPerInch = 1440.0;

double dotsPerInch()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

} // namespace

int toPixels(double units)
{
    return int(std::lround(units * dotsPerInch() / UnitsPerInch));
}

double toUnits(int pixels)
{
    return pixels * UnitsPerInch / dotsPerInch();
}

QRect unitRect(double left, double top, double width, double height)
{
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}

void placeInUnits(QWidget *widget, double left, double top, double width, double height)
{
    widget->setGeometry(unitRect(left, top, width, height));
}

QSizeF screenSizeInUnits()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize(1024, 768);
    return {toUnits(pixels.width()), toUnits(pixels.height())};
}

void CenterForm(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QSize size = window->frameGeometry().size();
    window->move(whole.left() + (whole.width() - size.width()) / 2, whole.top() + (whole.height() - size.height()) / 2);
}

} // namespace quill
