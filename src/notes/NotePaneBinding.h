#pragma once

#include "store/RecordStore.h"

#include <QObject>

class QPlainTextEdit;

namespace quill {

// Binds the note pane to the note of the record store's current section: the pane shows each
// section's note as it becomes current, and a changed note is written before the store leaves
// its section. An empty pane that loses the focus, or that the mouse passes over, takes a
// single space, written like any change.
class NotePaneBinding final : public QObject, public BoundControl {
    Q_OBJECT

public:
    NotePaneBinding(QPlainTextEdit *pane, RecordStore &store);

    bool leavingRow() override;
    void rowEntered() override;

    // Writes a changed note now, as the program ends. False when the reader chose to stay.
    bool commitPending() { return !store.hasCurrentRow() || leavingRow(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *pane;
    RecordStore &store;
    bool pending = false; // the pane's text differs from the current section's note
    bool filling = false; // the binding itself is putting a note into the pane
};

} // namespace quill
