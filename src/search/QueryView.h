#pragma once

#include <QString>

namespace quill {

// What the query dialog asks of the reading view whose record store it narrows; the main window
// implements it. The calls are direct, so that a StoreError they raise reaches the dialog's own
// handler.
class QueryView {
public:
    // Puts the text in the find box, whose text every composed page selects.
    virtual void setFindText(const QString &text) = 0;
    // Opens the headers index on the record store as it stands.
    virtual void showHeaders() = 0;
    // Shows the reading view, painted at once, and composes its page again.
    virtual void showPage() = 0;
    // Opens the query dialog afresh.
    virtual void openQuery() = 0;
    // Gives the reading view back the front and the keyboard.
    virtual void returnToReading() = 0;

protected:
    ~QueryView() = default;
};

} // namespace quill
