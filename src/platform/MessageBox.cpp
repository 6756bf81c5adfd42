#include "MessageBox.h"

#include "MouseHold.h"

#include <QApplication>
#include <QMessageBox>

namespace quill {

namespace {

MessageAnswerer &answerer()
{
    static MessageAnswerer current;
    return current;
}

MessageAnswer askTheReader(const MessageRequest &request)
{
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Question,
                                              QMessageBox::Critical, QMessageBox::NoIcon};
    QMessageBox box(icons[int(request.icon)], request.caption, request.text,
                    request.buttons == MessageButtons::Ok ? QMessageBox::Ok : QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    if (request.buttons == MessageButtons::YesNo)
        box.setDefaultButton(QMessageBox::Yes);
    const int answer = box.exec();
    if (request.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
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
