#pragma once

#include <QString>
#include <functional>

namespace quill {

enum class MessageIcon { Information, Exclamation, Question, Stop, None };
enum class MessageButtons { Ok, YesNo, PrintCancel };
enum class MessageAnswer { Ok, Yes, No, Print, Cancel };

struct MessageRequest {
    QString text;
    MessageIcon icon;
    MessageButtons buttons;
    QString caption;
};

// Every message the program shows goes through here. The caption defaults to the program's
// title.
MessageAnswer showMessage(const QString &text, MessageIcon icon = MessageIcon::Information,
                          MessageButtons buttons = MessageButtons::Ok,
                          const QString &caption = QStringLiteral("Quillmere"));

// Tests answer the messages themselves; an empty answerer brings the real message box back.
using MessageAnswerer = std::function<MessageAnswer(const MessageRequest &)>;
void setMessageAnswerer(MessageAnswerer answerer);

} // namespace quill
