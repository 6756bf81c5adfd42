#include "FocusMark.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace quill {

namespace {

// The ring is a dark line along the control with a light one beside it (outside it, or inside
// where the ring comes inside the control), so that one of them stands out from whatever the
// ring lies over: the window, a control's edge, or a control in the reader's colours.
constexpr int LightWidth = 1; // pixels
constexpr int DarkWidth = 2;
constexpr int RingWidth = LightWidth + DarkWidth;

// The desktop's own style, with the current line of a list marked so that it is seen: the
// style's own mark is a faint line, and only once the keyboard has moved the focus.
class ClearFocusStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // A line in the list's text colour at the edge of the line's room, around the style's
        // highlight of a chosen line, which stops short of that edge.
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractItemView *>(widget)) {
            painter->save();
            painter->setPen(option->palette.color(QPalette::Text));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// A control the ring goes around: not a window itself, a menu or the menu bar, which show
// their own highlight, nor the list of an open combo box.
bool takesTheRing(const QWidget *widget)
{
    return widget && !widget->isWindow() && !qobject_cast<const QMenu *>(widget)
           && !qobject_cast<const QMenuBar *>(widget) && widget->window()->windowType() != Qt::Popup;
}

// The part of a control that its window shows, in the window's coordinates.
QRect partInSight(const QWidget *control)
{
    QRect sight(control->mapTo(control->window(), QPoint(0, 0)), control->size());
    for (const QWidget *holder = control->parentWidget(); holder && !holder->isWindow(); holder = holder->parentWidget())
        sight &= QRect(holder->mapTo(holder->window(), QPoint(0, 0)), holder->size());
    return sight;
}

// The room for a ring around `sight`, the part of `control` in sight: the width of the ring
// outside it, except at the window's edge and on a side where another control stands that
// close, where the ring comes inside the control instead, so that it hides no part of its
// neighbour (a caption, an option's circle, a button's edge). The frames that hold the control
// are no neighbours: the ring goes over their border.
QRect ringRoom(const QWidget *control, const QRect &sight, const QWidget *ring)
{
    const QWidget *window = control->window();
    QRect room = sight.adjusted(-RingWidth, -RingWidth, RingWidth, RingWidth) & window->rect();
    // The ring's four sides; a neighbour that only meets a corner keeps the ring outside.
    const QRect above(QPoint(sight.left(), room.top()), QPoint(sight.right(), sight.top() - 1));
    const QRect below(QPoint(sight.left(), sight.bottom() + 1), QPoint(sight.right(), room.bottom()));
    const QRect before(QPoint(room.left(), sight.top()), QPoint(sight.left() - 1, sight.bottom()));
    const QRect after(QPoint(sight.right() + 1, sight.top()), QPoint(room.right(), sight.bottom()));
    for (const QWidget *other : window->findChildren<QWidget *>()) {
        if (other == control || other == ring || other->window() != window || !other->isVisible()
            || other->isAncestorOf(control) || control->isAncestorOf(other))
            continue;
        // A neighbour that overlaps the control by a pixel or two stands on the side of its middle.
        const QRect place = partInSight(other);
        const QPoint middle = place.center();
        if (place.intersects(above) && middle.y() < sight.top())
            room.setTop(sight.top());
        if (place.intersects(below) && middle.y() > sight.bottom())
            room.setBottom(sight.bottom());
        if (place.intersects(before) && middle.x() < sight.left())
            room.setLeft(sight.left());
        if (place.intersects(after) && middle.x() > sight.right())
            room.setRight(sight.right());
    }
    return room;
}

// A solid ring, in the window's own colours, around the part of the focused control that is in
// sight, over the border of the frames that hold it. It lies in the window itself, so that no
// frame around the control cuts it off; at the window's edge, and where another control stands
// next to it, it comes inside the control.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void surround(QWidget *focused)
    {
        for (const QPointer<QWidget> &holder : std::as_const(watched)) {
            if (holder)
                holder->removeEventFilter(this);
        }
        watched.clear();
        control = focused;
        if (!focused) {
            hide();
            return;
        }
        if (parentWidget() != focused->window())
            setParent(focused->window());
        // The control moves with its frames when the window is laid out again.
        for (QWidget *holder = focused; holder && !holder->isWindow(); holder = holder->parentWidget()) {
            holder->installEventFilter(this);
            watched << holder;
        }
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
            place();
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::WindowText));
        const QColor light = palette().color(QPalette::Active, QPalette::Window);
        painter.fillRect(QRect(lightLine.left(), lightLine.top(), lightLine.width(), LightWidth), light);
        painter.fillRect(QRect(lightLine.left(), lightLine.bottom() + 1 - LightWidth, lightLine.width(), LightWidth), light);
        painter.fillRect(QRect(lightLine.left(), lightLine.top(), LightWidth, lightLine.height()), light);
        painter.fillRect(QRect(lightLine.right() + 1 - LightWidth, lightLine.top(), LightWidth, lightLine.height()), light);
    }

private:
    void place()
    {
        if (!control || !control->isVisible()) {
            hide();
            return;
        }
        const QRect sight = partInSight(control);
        const QRect around = ringRoom(control, sight, this);
        setGeometry(around);
        const QRect inside(0, 0, around.width(), around.height());
        setMask(QRegion(inside) - QRegion(inside.adjusted(RingWidth, RingWidth, -RingWidth, -RingWidth)));
        // The light line goes outside the dark one where the ring is outside the control, and
        // inside it where the ring comes inside, over the control's own colours: against a
        // page in the reader's dark colours the light line stands out, against a white box
        // the dark one.
        const int inward = RingWidth - LightWidth;
        lightLine = inside.adjusted(around.left() == sight.left() - RingWidth ? 0 : inward,
                                    around.top() == sight.top() - RingWidth ? 0 : inward,
                                    around.right() == sight.right() + RingWidth ? 0 : -inward,
                                    around.bottom() == sight.bottom() + RingWidth ? 0 : -inward);
        raise();
        show();
    }

    QPointer<QWidget> control;
    QList<QPointer<QWidget>> watched;
    QRect lightLine; // the outline the light line follows, in the ring's own coordinates
};

// One ring for the program, which follows the focus from control to control and from window
// to window; it goes with the window it is in, and is made again in the next.
class FocusFollower final : public QObject {
public:
    explicit FocusFollower(QApplication &application) : QObject(&application)
    {
        connect(&application, &QApplication::focusChanged, this, &FocusFollower::follow);
    }

private:
    void follow(QWidget *, QWidget *now)
    {
        if (!takesTheRing(now)) {
            if (ring)
                ring->surround(nullptr);
            return;
        }
        if (!ring)
            ring = new FocusRing(now->window());
        ring->surround(now);
    }

    QPointer<FocusRing> ring;
};

} // namespace

void showFocusClearly(QApplication &application)
{
    application.setStyle(new ClearFocusStyle);
    new FocusFollower(application);
}

} // namespace quill
