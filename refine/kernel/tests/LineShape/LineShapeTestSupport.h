#pragma once

// Small fixtures of the single-line tests: lines from coordinate lists, and
// the checks they share.

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace LineShapeTest {

// Sanitizer builds run the long cases on a share of the data only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

typedef Algorithm::OwnedGeometry<Geometries::LineString> LinePtr;
typedef std::vector<std::pair<double, double>> XYList;

inline LinePtr lineOf(const XYList& xy)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& p : xy)
        points.push_back(Geometries::Point(p.first, p.second));
    return LinePtr(Geometries::GeometryFactory::createLineString(points));
}

inline XYList coordinatesOf(const Geometries::LineString* line)
{
    XYList out;
    for (const Geometries::Point& p : line->getPoints())
        out.emplace_back(p.getX(), p.getY());
    return out;
}

// Whether every point of part appears in whole, in the same order.
inline bool isSubsequence(const XYList& part, const XYList& whole)
{
    std::size_t k = 0;
    for (const auto& p : whole)
        if (k < part.size() && p == part[k])
            ++k;
    return k == part.size();
}

inline bool allFinite(const Geometries::LineString* line)
{
    for (const Geometries::Point& p : line->getPoints())
        if (!std::isfinite(p.getX()) || !std::isfinite(p.getY()))
            return false;
    return true;
}

} // namespace LineShapeTest
} // namespace RefineKernel
} // namespace Vel
