/*
 * Sends every message through one function. It either hands the message to an installed answerer
 * or shows a modal QMessageBox over the active window and maps the button pressed to a
 * MessageAnswer. Before that, any mouse button still held on a control is let go, and afterwards
 * the keys go back to the window that was active.
 */
#include "MessageBox.h"

#include "MouseHold.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace quill {

namespace {

MessageAnswerer &answerer()
{
    // A function-local static, holding an empty answerer until setMessageAnswerer gives it one.
    static MessageAnswerer current;
    return current;
}

// Once a message is answered, the window that showed it has the keys again: a window manager
// may hand them to another window of the program instead.
class KeysGoBack {
public:
    explicit KeysGoBack(QWidget *window) : window(window) {}
    ~KeysGoBack()
    {
        if (window && window->isVisible())
            window->activateWindow();
    }
    Q_DISABLE_COPY_MOVE(KeysGoBack)

private:
    QPointer<QWidget> window;
};

MessageAnswer askTheReader(const MessageRequest &request)
{
    // Indexed in MessageIcon's order: Information, Exclamation, Question, Stop, None.
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Question,
                                              QMessageBox::Critical, QMessageBox::NoIcon};
    QWidget *shower = QApplication::activeWindow();
    // Made before the box, so on each return its destructor runs after the box is gone.
    const KeysGoBack keysGoBack(shower);
    QMessageBox box(icons[int(request.icon)], request.caption, request.text, QMessageBox::NoButton, shower);
    switch (request.buttons) {
    case MessageButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
    case MessageButtons::PrintCancel: {
        QPushButton *print = box.addButton(QStringLiteral("&Print"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(print);
        box.exec();
        // Any way of closing the box other than Print counts as Cancel.
        return box.clickedButton() == print ? MessageAnswer::Print : MessageAnswer::Cancel;
    }
    }
    return MessageAnswer::Ok;
}

} // namespace

MessageAnswer showMessage(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &caption)
{
    releaseHeldMouse();
    const MessageRequest request{text, icon, buttons, caption};
    return answerer() ? answerer()(request) : askTheReader(request);
}

void setMessageAnswerer(MessageAnswerer newAnswerer)
{
    answerer() = std::move(newAnswerer);
}

} // namespace quill
