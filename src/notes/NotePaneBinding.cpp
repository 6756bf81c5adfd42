#include "NotePaneBinding.h"

#include "platform/BusyPointer.h"
#include "platform/MessageBox.h"
#include "reader/PageText.h"

#include <QEvent>
#include <QPlainTextEdit>

namespace quill {

NotePaneBinding::NotePaneBinding(QPlainTextEdit *pane, RecordStore &store) : QObject(pane), pane(pane), store(store)
{
    store.bind(this);
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
    pane->viewport()->setMouseTracking(true);
    // Any change of the text, typed or set by the program, makes the note pending.
    connect(pane, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling)
            pending = true;
    });
}

bool NotePaneBinding::eventFilter(QObject *watched, QEvent *event)
{
    const bool focusLeft = watched == pane && event->type() == QEvent::FocusOut;
    const bool mouseOver = watched == pane->viewport() && event->type() == QEvent::MouseMove;
    if ((focusLeft || mouseOver) && pane->document()->isEmpty())
        pane->setPlainText(QStringLiteral(" "));
    return QObject::eventFilter(watched, event);
}

bool NotePaneBinding::leavingRow()
{
    if (!pending)
        return true;
    const QString text = pane->toPlainText();
    std::optional<QString> problem;
    {
        BusyPointer busy; // the file may be locked by another program for a moment
        problem = store.writeNote(text.isEmpty() ? std::nullopt : std::optional<QString>(crlfText(text)));
    }
    if (!problem) {
        pending = false;
        return true;
    }
    const MessageAnswer answer = showMessage(
        QStringLiteral("Your note could not be saved, because %1.\r\n\r\n"
                       "Stay on this section, with your note kept in the note pane?\r\n"
                       "Choose No to move on without the changes to this note.")
            .arg(*problem),
        MessageIcon::Question, MessageButtons::YesNo);
    if (answer == MessageAnswer::Yes)
        return false;
    pending = false;
    return true;
}

void NotePaneBinding::rowEntered()
{
    const QVariant note = store.hasCurrentRow() ? store.value(u"note") : QVariant();
    filling = true;
    pane->setPlainText(boxText(note.toString()));
    filling = false;
    pending = false;
}

} // namespace quill
