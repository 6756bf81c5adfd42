/*
 * Sits between the note pane and the record store, which calls leavingRow, rowEntered and
 * changedElsewhere as its current section changes. The textChanged connection marks the note
 * pending unless fill is filling the pane. commitPending then writes the pane's text for shownID
 * against shownNote, the note the pane started from, and tell reports what the store did.
 * notSaving lasts across writes, so the not-saved notice goes out once and is withdrawn only when
 * nothing waits.
 */
#include "NotePaneBinding.h"

#include "NotesRecovery.h"
#include "platform/BusyPointer.h"
#include "platform/MessageBox.h"
#include "store/OpenBook.h"
#include "reader/PageText.h"

#include <QDir>
#include <QMetaObject>
#include <QPlainTextEdit>

namespace quill {

NotePaneBinding::NotePaneBinding(QPlainTextEdit *pane, RecordStore &store)
    : QObject(pane), pane(pane), paneViewport(pane->viewport()), store(store)
{
    store.bind(this);
    pane->installEventFilter(this);
    // Mouse moves arrive at the viewport, not at the edit, and reach it with no button held only
    // because of mouse tracking.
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

namespace {

// A section as the reader knows it: "1:6 (page 3)".
QString sectionName(const UnsavedNote &note)
{
    QString name = note.roman && !note.roman->isEmpty() ? *note.roman : QStringLiteral("ID %1").arg(note.ID);
    if (note.page)
        name += QStringLiteral(" (page %1)").arg(*note.page);
    return name;
}

} // namespace

void NotePaneBinding::commitPending()
{
    // There is nothing to write without a change, or without a section shown.
    if (!pending || !shownID)
        return;
    pending = false;
    const QString text = pane->toPlainText();
    // An emptied pane erases the note instead of writing an empty one.
    const std::optional<QString> note = text.isEmpty() ? std::nullopt : std::optional<QString>(crlfText(text));
    NotesWritten written;
    {
        BusyPointer busy; // the file may be locked by another program for a moment
        written = store.writeNote(*shownID, note, shownNote, keepBesideTheBook());
    }
    // Later writes are checked against the reader's own note, not the one first shown.
    shownNote = note;
    tell(written);
}

KeepReplacedNote NotePaneBinding::keepBesideTheBook() const
{
    // The book's name is captured now, by value.
    return [book = store.databaseName()](const UnsavedNote &other) { return keepReplacedNote(book, other); };
}

void NotePaneBinding::tell(const NotesWritten &written)
{
    if (written.problem) {
        sayNotSaved(*written.problem);
    } else if (notSaving && store.unsavedNotes().empty() && !store.readOnlyReason()) {
        notSaving = false;
        emit notesSavedAgain();
    }
    QStringList told;
    for (const NotesWritten::Replaced &replaced : written.replaced) {
        told << QStringLiteral("Another program had changed the note of section %1 in the book file after Quillmere "
                               "showed it to you. Your note is now in the book; the other note is kept in the file %2.")
                    .arg(sectionName(replaced.note), QDir::toNativeSeparators(replaced.keptIn));
    }
    for (const NotesWritten::Kept &kept : written.keptFromFile) {
        // The pane is refilled only while the store is still on the shown section.
        if (kept.ID == shownID && store.hasCurrentRow() && store.value(u"ID").toInt() == shownID)
            fill(); // the pane shows the note the book keeps
        if (kept.erased) {
            told << QStringLiteral("Another program had changed the note of section ID %1 in the book file after "
                                   "you emptied it. The book keeps that program's note.")
                        .arg(kept.ID);
        }
    }
    if (told.isEmpty())
        return;
    // Said once the move that wrote the note is over.
    QMetaObject::invokeMethod(
        this, [text = told.join(QStringLiteral("\r\n\r\n"))] { showMessage(text); }, Qt::QueuedConnection);
}

void NotePaneBinding::leavingRow()
{
    commitPending();
}

void NotePaneBinding::sayNotSaved(const QString &reason)
{
    // Set before the signal, so that tell can later send notesSavedAgain.
    notSaving = true;
    emit notesNotSaved(QStringLiteral("Your notes cannot be saved in the book file now, because %1. "
                                      "Quillmere keeps every note you write while it runs, and tries again to save "
                                      "them with each note. Any that it still cannot save when you close it are put "
                                      "in a text file in %2, and you will be told its name.")
                           .arg(reason, QDir::toNativeSeparators(notesRecoveryFolder())));
}

// Returns true when the program may close: nothing failed, nothing waits, or the notes reached the
// text file. It returns false only when the reader answers Yes to keeping the program open.
bool NotePaneBinding::finishForShutDown()
{
    commitPending();
    std::optional<QString> reason;
    {
        BusyPointer busy;
        reason = store.writeWaitingNotes(keepBesideTheBook()).problem;
    }
    const std::vector<UnsavedNote> notes = store.unsavedNotes();
    // What waits and is no note (a placeholder space) loses the reader nothing.
    if (!reason || notes.empty())
        return true;
    // Whatever still waits goes to a text file in the recovery folder.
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
    // Whatever moved the store, nothing typed is dropped.
    commitPending();
    // A book that opens read-only is said from the start, before any note is written.
    if (!notSaving) {
        if (const auto reason = store.readOnlyReason())
            sayNotSaved(*reason);
    }
    store.takeNotesChangedElsewhere();
    fill();
}

void NotePaneBinding::changedElsewhere()
{
    // A pending change is the reader's and is not overwritten; it is written at the next commit.
    if (!pending)
        fill();
}

void NotePaneBinding::fill()
{
    const bool current = store.hasCurrentRow();
    const QVariant note = current ? store.value(u"note") : QVariant();
    // Without a current row, shownID is empty, so commitPending writes nothing.
    shownID = current ? std::optional(store.value(u"ID").toInt()) : std::nullopt;
    shownNote = note.isNull() ? std::nullopt : std::optional(note.toString());
    // filling keeps this setPlainText from marking the note pending.
    filling = true;
    pane->setPlainText(boxText(note.toString()));
    filling = false;
    pending = false;
}

} // namespace quill
