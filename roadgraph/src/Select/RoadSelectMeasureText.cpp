#include <RoadGraphOps/Select/RoadSelectMeasureText.h>

#include <cstdio>

namespace Vel {
namespace RoadGraphOps {

std::string roadMeasureText(double value)
{
    // %g drops the trailing zeros (and a bare decimal point) itself.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string roadMeasureTexts(const std::vector<double>& values)
{
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += roadMeasureText(values[i]);
    }
    return joined;
}

} // namespace RoadGraphOps
} // namespace Vel
