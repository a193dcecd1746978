#pragma once

// Measures written into text fields by the road selectors: general notation
// with at most 17 significant digits and no trailing zeros after the
// decimal point ("0.29999999999999999" for 0.3, "0.25", "3").

#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {

std::string roadMeasureText(double value);
// The texts joined by commas.
std::string roadMeasureTexts(const std::vector<double>& values);

} // namespace RoadGraphOps
} // namespace Vel
