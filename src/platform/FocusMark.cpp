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

// The ring is a dark line along the control with a light one outside it, so that one of them
// stands out from whatever the ring lies over: the window, a control's edge, or a neighbour in
// the reader's colours.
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

// A solid ring, in the window's own colours, around the part of the focused control that is in
// sight, over whatever stands next to it. It lies in the window itself, so that no frame around
// the control cuts it off; at the window's edge it comes inside the control.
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
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
        painter.fillRect(rect().adjusted(LightWidth, LightWidth, -LightWidth, -LightWidth),
                         palette().color(QPalette::Active, QPalette::WindowText));
    }

private:
    void place()
    {
        if (!control || !control->isVisible()) {
            hide();
            return;
        }
        const QRect sight = partInSight(control);
        const QRect around = sight.adjusted(-RingWidth, -RingWidth, RingWidth, RingWidth) & window()->rect();
        setGeometry(around);
        const QRect inside(0, 0, around.width(), around.height());
        setMask(QRegion(inside) - QRegion(inside.adjusted(RingWidth, RingWidth, -RingWidth, -RingWidth)));
        raise();
        show();
    }

    QPointer<QWidget> control;
    QList<QPointer<QWidget>> watched;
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
