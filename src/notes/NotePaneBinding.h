#pragma once

#include "store/RecordStore.h"

#include <QObject>

class QPlainTextEdit;

namespace quill {

// Binds the note pane to the note of the record store's current section: the pane shows each
// section's note as it becomes current, and a changed note is written before the store leaves
// its section. An empty pane that loses the focus, or that the mouse passes over, takes a
// single space, written like any change. The note goes to the section the pane was showing,
// by its ID, and only over the note the pane showed: where another program has written another
// note there meanwhile, that one is kept in a file beside the book first and the reader told
// (or, where the pane held no note, it stays in the book and is shown).
//
// A note the book file will not take is kept by the store and tried again with every later
// note. The window is told, with the reason, from the first failed write (or from opening, for a
// book that opens read-only) until the notes are saved again, so that it can say so without
// taking the reader's keys; at the end of the run whatever still waits is saved to a text file.
class NotePaneBinding final : public QObject, public BoundControl {
    Q_OBJECT

public:
    NotePaneBinding(QPlainTextEdit *pane, RecordStore &store);
    ~NotePaneBinding() override;

    void leavingRow() override;
    void rowEntered() override;
    void changedElsewhere() override;

    // As the program ends: writes a changed note and the waiting ones, saves to a text file
    // what the book file would still not take, and tells the reader where. False only when
    // not even that file could be written and the reader chose to keep the program open.
    bool finishForShutDown();
    // Writes a changed note now, as the store would when it moves on.
    void commitPending();

signals:
    // Notes cannot be saved in the book file now: why, and what becomes of them, in the reader's
    // words.
    void notesNotSaved(const QString &notice);
    // The book file takes the notes again, the waiting ones included.
    void notesSavedAgain();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    // Another program's note that the reader's goes over is kept in a file beside the book.
    KeepReplacedNote keepBesideTheBook() const;
    void tell(const NotesWritten &written);
    void sayNotSaved(const QString &reason);

    QPlainTextEdit *pane;
    QWidget *paneViewport;
    RecordStore &store;
    bool pending = false; // the pane's text differs from the note it was filled with
    std::optional<int> shownID; // the section whose note the pane holds
    std::optional<QString> shownNote; // the note it was filled with, or the reader's own once written
    bool filling = false; // the binding itself is putting a note into the pane
    bool notSaving = false; // the window says that notes are being kept
};

} // namespace quill
