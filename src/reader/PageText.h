#pragma once

#include <QString>
#include <optional>

namespace quill {

class RecordStore;

constexpr qsizetype PageTextLimit = 31500;

// The text of one page as composed from the record store: each section's body followed by
// CR LF CR LF, cut at the limit with the warning (limitPageText), and the printed pages the
// page spans.
struct ComposedPage {
    QString text;
    std::optional<int> fromPage; // page of the first section shown
    QString toPage;              // page of the section where the composition stopped
    std::optional<QString> roman; // label of the first section shown
};

// Reads up to `sectionCount` sections from the current one and returns the store to the first
// of them. Stops early at the end of the store, or where a bound control keeps the store on a
// row. Raises StoreError when there is no current section.
ComposedPage composePage(RecordStore &store, int sectionCount);

// Cuts a composition longer than the limit and appends the warning that says so.
QString limitPageText(const QString &composition);

// "Quillmere", " - Section: " and the label when there is one, then "  p.12" or "  pp.12-13".
QString pageCaption(const std::optional<QString> &roman, const std::optional<int> &fromPage,
                    const QString &toPage, bool queryActive);

// Text boxes keep a line break as one LF; positions are counted in the box's own text.
QString boxText(const QString &crlfText);
QString crlfText(const QString &boxText);

// Where the find text first occurs in the page, ignoring letter case, every character standing
// for itself; -1 when it does not occur or is shorter than two characters.
qsizetype findTextOnPage(const QString &pageText, const QString &findText);

} // namespace quill
