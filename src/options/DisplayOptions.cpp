#include "DisplayOptions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quill {

int16_t roundedFontSize(double points)
{
    if (!std::isfinite(points))
        return 1;
    const double whole = std::nearbyint(points); // the default rounding takes a half to even
    return int16_t(std::clamp<double>(whole, 1, std::numeric_limits<int16_t>::max()));
}

} // namespace quill
