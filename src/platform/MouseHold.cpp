#include "MouseHold.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace quill {

namespace {

QPointer<QWidget> &holder()
{
    static QPointer<QWidget> widget;
    return widget;
}

} // namespace

void noteMouseEvent(QObject *receiver, const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous() && receiver->isWidgetType())
        holder() = static_cast<QWidget *>(receiver);
}

void releaseHeldMouse()
{
    QWidget *widget = holder();
    if (!widget || QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    holder() = nullptr;
    // Let go outside the control, so that a button does not take it for a click.
    const QPointF outside(-1, -1);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, widget->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace quill
