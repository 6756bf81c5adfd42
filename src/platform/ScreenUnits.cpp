/*
 * Turns layout units of 1/1440 inch into pixels and back by the primary screen's logical dots per
 * inch, and places top-level windows with their frames counted. Each placement is a function
 * handed to placeOnce, which removes the window's earlier FramePlacement child and attaches a new
 * one. That object runs the function at once and again whenever a show, move or resize brings a
 * different frame, and deletes itself once it has placed with a frame that is not empty.
 */
#include "ScreenUnits.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <functional>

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
    // Rounded to the nearest pixel: 270 units at 96 dpi give 270 * 96 / 1440 = 18, and at 120 dpi
    // 22.5 rounds to 23.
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

namespace {

QRect wholeScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QMargins frameOf(const QWidget *window)
{
    // How far the frame reaches beyond the client area on each side; all zero until the window
    // system gives the window a frame, since both rects are then the same.
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The window system gives a window its frame only once it is shown (on X11 a moment later),
// so a placement that counts the frame is made again whenever the frame changes.
class FramePlacement final : public QObject {
public:
    FramePlacement(QWidget *window, std::function<void(QWidget *)> place)
        : QObject(window), window(window), place(std::move(place))
    {
        window->installEventFilter(this);
        this->place(window);
        placedFrame = frameOf(window);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto type = event->type();
        // A move or resize that leaves the frame as it was is let through, so the placement's own
        // move does not set off another run.
        if (watched == window && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)
            && frameOf(window) != placedFrame) {
            placedFrame = frameOf(window);
            place(window);
            // Placed with its frame; what the reader does with the window from now on is theirs.
            if (!placedFrame.isNull())
                deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *window;
    std::function<void(QWidget *)> place;
    QMargins placedFrame;
};

void placeOnce(QWidget *window, std::function<void(QWidget *)> place)
{
    // A window placed again replaces its earlier placement.
    const QObjectList children = window->children();
    // The list is copied first because each delete takes a child out of window->children();
    // dynamic_cast yields nullptr for other children, and deleting nullptr does nothing.
    for (QObject *child : children)
        delete dynamic_cast<FramePlacement *>(child);
    new FramePlacement(window, std::move(place));
}

} // namespace

void CenterForm(QWidget *window)
{
    placeOnce(window, [](QWidget *placed) {
        const QRect whole = wholeScreen();
        // A 1920 x 1080 screen at 0,0 and an 800 x 600 framed window give a position of 560, 240.
        const QSize size = placed->frameGeometry().size();
        placed->move(whole.left() + (whole.width() - size.width()) / 2,
                     whole.top() + (whole.height() - size.height()) / 2);
    });
}

void placeAtTopRight(QWidget *window)
{
    placeOnce(window, [](QWidget *placed) {
        const QRect whole = wholeScreen();
        placed->move(whole.right() + 1 - placed->frameGeometry().width(), whole.top());
    });
}

void placeWithFrame(QWidget *window, QSize outerSize)
{
    placeOnce(window, [outerSize](QWidget *placed) {
        const QMargins frame = frameOf(placed);
        placed->move(wholeScreen().topLeft());
        // The outer size less the frame: 800 x 600 with margins of 1, 30, 1 and 1 gives 798 x 569.
        // Before the frame exists the client gets the whole size, and the later run with the frame
        // corrects it.
        placed->resize(outerSize.shrunkBy(frame));
    });
}

} // namespace quill
