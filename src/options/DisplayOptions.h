#pragma once

#include <array>
#include <cstdint>

namespace quill {

// The View menu's Font Size entries, Small to Really too large, in points.
constexpr std::array<int16_t, 5> FontSizeChoices = {10, 14, 17, 24, 30};

// A font size from the font dialog as the whole number of points kept in the settings: the
// nearest, a half going to the even neighbour (10.5 is 10, 11.5 is 12), and at least 1.
int16_t roundedFontSize(double points);

} // namespace quill
