#include "NotePaneBinding.h"

#include "NotesRecovery.h"
#include "platform/BusyPointer.h"
#include "platform/MessageBox.h"
#include "reader/PageText.h"

#include <QDir>
#include <QPlainTextEdit>

namespace quill {

NotePaneBinding::NotePaneBinding(QPlainTextEdit *pane, RecordStore &store)
    : QObject(pane), pane(pane), paneViewport(pane->viewport()), store(store)
{
    store.bind(this);
    pane->installEventFilter(this);
    paneViewport->installEventFilter(this);
    paneViewport->setMouseTracking(true);
    // Any change of the text, typed or set by the program, makes the note pending.
    connect(pane, &QPlainTextEdit::textChanged, this, [this] {
        if (!filling)
            pending = true;
    });
}

NotePaneBinding::~NotePaneBinding()
{
    // The pane is going too: no more of its events, and no more notices from the store.
    pane->removeEventFilter(this);
    paneViewport->removeEventFilter(this);
    store.unbind(this);
}

bool NotePaneBinding::eventFilter(QObject *watched, QEvent *event)
{
    const bool focusLeft = watched == pane && event->type() == QEvent::FocusOut;
    const bool mouseOver = watched == paneViewport && event->type() == QEvent::MouseMove;
    if ((focusLeft || mouseOver) && pane->document()->isEmpty())
        pane->setPlainText(QStringLiteral(" "));
    return QObject::eventFilter(watched, event);
}

void NotePaneBinding::commitPending()
{
    if (!pending || !store.hasCurrentRow())
        return;
    pending = false;
    const QString text = pane->toPlainText();
    std::optional<QString> problem;
    {
        BusyPointer busy; // the file may be locked by another program for a moment
        problem = store.writeNote(text.isEmpty() ? std::nullopt : std::optional<QString>(crlfText(text)));
    }
    if (problem) {
        sayNotSaved(*problem);
    } else if (notSaving && store.unsavedNotes().empty() && !store.readOnlyReason()) {
        notSaving = false;
        emit notesSavedAgain();
    }
}

void NotePaneBinding::leavingRow()
{
    commitPending();
}

void NotePaneBinding::sayNotSaved(const QString &reason)
{
    notSaving = true;
    emit notesNotSaved(QStringLiteral("Your notes cannot be saved in the book file now, because %1. "
                                      "Quillmere keeps every note you write while it runs, and tries again to save "
                                      "them with each note. Any that it still cannot save when you close it are put "
                                      "in a text file in %2, and you will be told its name.")
                           .arg(reason, QDir::toNativeSeparators(notesRecoveryFolder())));
}

bool NotePaneBinding::finishForShutDown()
{
    commitPending();
    std::optional<QString> reason;
    {
        BusyPointer busy;
        reason = store.writeWaitingNotes();
    }
    if (!reason)
        return true;
    const std::vector<UnsavedNote> notes = store.unsavedNotes();
    const RecoveryFile saved = saveUnsavedNotes(store.databaseName(), notes, notesRecoveryFolder());
    const QString path = QDir::toNativeSeparators(saved.path);
    if (!saved.problem) {
        showMessage(QStringLiteral("%1 could not be saved in the book file, because %2.\r\n\r\n"
                                   "They have been saved to the text file %3")
                        .arg(notes.size() == 1 ? QStringLiteral("One note")
                                               : QStringLiteral("%1 notes").arg(notes.size()),
                             *reason, path));
        return true;
    }
    // Staying open is the answer that loses nothing, so it is the default one.
    return showMessage(QStringLiteral("Your notes could not be saved in the book file, because %1, nor in the text "
                                      "file %2, because %3.\r\n\r\nKeep Quillmere open, so that you can make room "
                                      "or copy your notes elsewhere, and then close it again?\r\n"
                                      "Choose No to close it now and lose these notes.")
                           .arg(*reason, path, *saved.problem),
                       MessageIcon::Question, MessageButtons::YesNo)
           == MessageAnswer::No;
}

void NotePaneBinding::rowEntered()
{
    // A book that opens read-only is said from the start, before any note is written.
    if (!notSaving) {
        if (const auto reason = store.readOnlyReason())
            sayNotSaved(*reason);
    }
    const QVariant note = store.hasCurrentRow() ? store.value(u"note") : QVariant();
    filling = true;
    pane->setPlainText(boxText(note.toString()));
    filling = false;
    pending = false;
}

} // namespace quill
