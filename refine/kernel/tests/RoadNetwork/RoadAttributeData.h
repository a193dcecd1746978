#ifndef VEL_REFINEKERNEL_TESTS_ROADATTRIBUTEDATA_H
#define VEL_REFINEKERNEL_TESTS_ROADATTRIBUTEDATA_H

// What the road attribute and road width tests and benchmarks read off the
// Liechtenstein roads: a grade rank per highway class, a name id per
// distinct name, and the distance of a road from a building outline, to
// pick the buildings beside a road. Needs the kernel tests' shapefile
// reader on the include path.

#include "support/ShapeLayerReader.h"

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>

namespace Vel {
namespace RefineKernel {
namespace RoadAttributeData {

// The highway classes in the order of their grade ranks; a class not
// listed ranks kUnlisted.
const char* const kHighwayClasses[] = {"motorway",  "trunk",         "primary", "secondary", "tertiary",
                                       "unclassified", "residential", "living_street", "service", "track",
                                       "path",      "footway",       "cycleway"};
const unsigned long long kUnlisted = 999999;

inline unsigned long long gradeRank(const std::string& highway)
{
    for (std::size_t i = 0; i < sizeof(kHighwayClasses) / sizeof(kHighwayClasses[0]); ++i)
        if (highway == kHighwayClasses[i])
            return i;
    return kUnlisted;
}

// Every non-empty name of the layer's "name" field with its position among
// the distinct names in byte order (the empty name is no name, -1).
inline std::map<std::string, int> nameIds(const KernelTest::ShapeLayerReader& layer)
{
    std::map<std::string, int> ids;
    for (int i = 0; i < layer.count(); ++i) {
        const std::string name = layer.text(i, "name");
        if (!name.empty())
            ids.emplace(name, 0);
    }
    int next = 0;
    for (auto& entry : ids)
        entry.second = next++;
    return ids;
}

inline double pointSegmentDistance(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double squared = dx * dx + dy * dy;
    double t = squared > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / squared : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.getX() - (a.getX() + t * dx), p.getY() - (a.getY() + t * dy));
}

// The least distance between the vertices of either and the segments of
// the other: the distance of a line and a ring that do not cross.
inline double lineRingDistance(const Geometries::LineString& line, const Geometries::LineString& ring)
{
    double best = INFINITY;
    const auto sweep = [&](const Geometries::LineString& points, const Geometries::LineString& segments) {
        for (std::size_t i = 0; i < points.getPointsCount(); ++i)
            for (std::size_t j = 0; j + 1 < segments.getPointsCount(); ++j)
                best = std::min(best, pointSegmentDistance(points.getPoint(i), segments.getPoint(j),
                                                           segments.getPoint(j + 1)));
    };
    sweep(line, ring);
    sweep(ring, line);
    return best;
}

} // namespace RoadAttributeData
} // namespace RefineKernel
} // namespace Vel

#endif
