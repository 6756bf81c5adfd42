#pragma once

namespace quill {

// The flags that tie the reading view to whatever moves the record store, all clear at start.
// The main window's reposition handler reads them; it is the one place that shows a page again.
struct ReadingFlags {
    bool Rendering = false;          // a page is being composed, or the headers index walks the store
    bool QuietFind = false;          // a go-to search runs: a find that fails stays silent
    bool LastFindMatched = false;    // the last find did not fail quietly
    bool IgnoreSectionCombo = false; // the program sets the division combo: its click does nothing
    bool QueryActive = false;        // the record store holds a query's results
};

// Sets a flag for as long as the scope lasts, so that no return or exception leaves it set.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : flag(flag) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag;
};

} // namespace quill
