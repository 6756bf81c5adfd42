#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace quill {

// The display settings the reader chooses; kept in the settings file between runs.
struct DisplaySettingsRecord {
    QString FontName = QStringLiteral("Times New Roman");
    int16_t FontSize = 12;
    bool FontBold = false;
    bool FontItalic = false;
    int16_t ParagraphsPerPage = 6;
    uint32_t ForeColor = 16777215; // red in the lowest byte
    uint32_t BackColor = 16711680;
    int16_t NoteHeight = 500;      // layout units
    bool ViewNote = true;
};

constexpr int BookmarkSlotCount = 10;
constexpr int QueryTermCount = 7;
constexpr int LowestParagraphsPerPage = 1;
constexpr int HighestParagraphsPerPage = 10;
// The sizes the font dialog lists; a stored size outside them would leave a page that cannot
// be read (a size of thousands of points shows nothing at all).
constexpr int SmallestFontSize = 6;
constexpr int LargestFontSize = 72;

// What the whole program shares: the settings, the bookmark slots, the fixed tables and the
// flags that tie the reading view to whatever moves the record store.
struct ProgramState {
    DisplaySettingsRecord DisplaySettings;
    QString CommunityName = QStringLiteral("The Local Spiritual Assembly of the Ormunds of ");
    std::array<QString, BookmarkSlotCount> BookmarkText;
    std::array<QString, BookmarkSlotCount> BookmarkSection;
    std::array<QString, BookmarkSlotCount> BookmarkPage;
    std::array<QString, BookmarkSlotCount> BookmarkID;

    std::array<QString, QueryTermCount> QueryTerms; // the query dialog's boxes, kept for the run
    QStringList FeastWritings; // the writings last chosen for a Feast, in the order of their list

    QStringList FeastNames;    // month n of the calendar at n - 1
    QStringList FeastDates;    // the date month n begins, at n - 1
    QStringList SectionTitles; // division n's title at n - 1, from the opened book

    bool Rendering = false;
    bool QuietFind = false;
    bool LastFindMatched = false;
    bool IgnoreSectionCombo = false;
    bool QueryActive = false;
};

extern ProgramState program;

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

// Clears IgnoreSectionCombo and QuietFind and fills the feast tables.
void InitTables();

} // namespace quill
