#pragma once

#include "ScreenUnits.h"

#include <QDialog>
#include <QPushButton>
#include <QString>

namespace quill {

// A control placed in layout units, with its name as objectName (for tests) and a name a screen
// reader can announce.
template <typename Widget>
Widget *placedControl(QWidget *parent, const QString &name, const QString &spokenName, double left, double top,
                      double width, double height)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(name);
    widget->setAccessibleName(spokenName);
    placeInUnits(widget, left, top, width, height);
    return widget;
}

// A button whose caption, without its shortcut mark, is also its spoken name; the name is left
// to the button so that it follows the caption when that changes.
inline QPushButton *placedButton(QWidget *parent, const QString &name, const QString &caption, double left,
                                 double top, double width, double height)
{
    auto *button = placedControl<QPushButton>(parent, name, QString(), left, top, width, height);
    button->setText(caption);
    return button;
}

// A dialog of a fixed size in layout units, which lives only while it is open.
inline void setUpDialog(QDialog *dialog, const QString &name, const QString &title, double width, double height)
{
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setFixedSize(toPixels(width), toPixels(height));
}

// Shows a window in front of the others, with the keys, so that the reader can type at once: a
// window manager may leave a window that opens (a tool window, say) behind the one that opened
// it without the keys, and a window already open may lie behind another.
inline void showActive(QWidget *window)
{
    if (window->isVisible())
        window->raise();
    window->show();
    window->activateWindow();
}

// The name of one member of a control array, as in "cmdFind(0)".
inline QString controlName(const char *array, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

} // namespace quill
