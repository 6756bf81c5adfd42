#pragma once

#include "feast/FeastText.h"
#include "notes/Bookmarks.h"
#include "options/DisplayOptions.h"
#include "reader/ReadingFlags.h"
#include "search/SearchText.h"

#include <QString>
#include <QStringList>
#include <array>

namespace quill {

// What the whole program shares, each part declared beside the code that owns it. The main
// window holds it; the settings file is read into it at start and written from it at the end.
struct ProgramState {
    DisplaySettingsRecord DisplaySettings;
    BookmarkSlots bookmarks;
    std::array<QString, QueryTermCount> QueryTerms; // the query dialog's boxes, kept for the run
    FeastState feast;
    QStringList SectionTitles; // division n's title at n - 1, from the opened book
    ReadingFlags flags;
};

// Clears IgnoreSectionCombo and QuietFind and fills the feast tables.
void InitTables(ProgramState &state);

} // namespace quill
