#pragma once

// The elevation classes of a contour layer and the grid test that picks
// the classes on a regular interval, shared by the contour coders and
// selectors.

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// One distinct elevation with the features that hold it.
struct ContourClass {
    double value = 0.0;
    std::vector<int> fids;
};

// The distinct values of the field (a name in the schema's code page),
// ascending; classes of one value keep the order the store gives them.
std::vector<ContourClass> readContourClasses(StoreCore::DataStore* store, const std::string& field);

// Whether the elevation lies on the grid base + k * interval, with 0.1 of
// slack below and 0.5 above (elevations traced a little off their level
// still count as on it).
inline bool onContourGrid(double value, double base, double interval)
{
    const double k = static_cast<double>(static_cast<long long>((value + 0.1 - base) / interval));
    return static_cast<long long>(value - k * interval - base + 0.5) == 0;
}

} // namespace CartoKernel
} // namespace Vel
