#pragma once

#include <QString>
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

constexpr int LowestParagraphsPerPage = 1;
constexpr int HighestParagraphsPerPage = 10;
// The sizes the font dialog lists; a stored size outside them would leave a page that cannot
// be read (a size of thousands of points shows nothing at all).
constexpr int SmallestFontSize = 6;
constexpr int LargestFontSize = 72;

// The View menu's Font Size entries, Small to Really too large, in points.
constexpr std::array<int16_t, 5> FontSizeChoices = {10, 14, 17, 24, 30};

// A font size from the font dialog as the whole number of points kept in the settings: the
// nearest, a half going to the even neighbour (10.5 is 10, 11.5 is 12), and at least 1.
int16_t roundedFontSize(double points);

} // namespace quill
