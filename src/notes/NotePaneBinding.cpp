#include "NotePaneBinding.h"

#include "platform/BusyPointer.h"
#include "platform/MessageBox.h"
#include "reader/PageText.h"

#include <QPlainTextEdit>

namespace quill {

NotePaneBinding::NotePaneBinding(QPlainTextEdit *pane, RecordStore &store) : pane(pane), store(store)
{
    store.bind(this);
}

bool NotePaneBinding::leavingRow()
{
    if (!pane->document()->isModified())
        return true;
    const QString text = pane->toPlainText();
    std::optional<QString> problem;
    {
        BusyPointer busy; // the file may be locked by another program for a moment
        problem = store.writeNote(text.isEmpty() ? std::nullopt : std::optional<QString>(crlfText(text)));
    }
    if (!problem) {
        pane->document()->setModified(false);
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
    pane->document()->setModified(false);
    return true;
}

void NotePaneBinding::rowEntered()
{
    const QVariant note = store.hasCurrentRow() ? store.value(u"note") : QVariant();
    pane->setPlainText(boxText(note.toString()));
    pane->document()->setModified(false);
}

} // namespace quill
