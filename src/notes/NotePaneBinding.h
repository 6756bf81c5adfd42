#pragma once

#include "store/RecordStore.h"

class QPlainTextEdit;

namespace quill {

// Binds the note pane to the note of the record store's current section: the pane shows each
// section's note as it becomes current, and a changed note is written before the store leaves
// its section.
class NotePaneBinding final : public BoundControl {
public:
    NotePaneBinding(QPlainTextEdit *pane, RecordStore &store);

    bool leavingRow() override;
    void rowEntered() override;

    // Writes a changed note now, as the program ends. False when the reader chose to stay.
    bool commitPending() { return !store.hasCurrentRow() || leavingRow(); }

private:
    QPlainTextEdit *pane;
    RecordStore &store;
};

} // namespace quill
