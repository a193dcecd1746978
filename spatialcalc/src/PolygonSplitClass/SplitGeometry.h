#pragma once

// Small point helpers shared by the node records and the split-line
// construction of PolygonSplitClass: branch direction points and the angles
// at a junction node.

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

namespace Vel {
namespace SpatialCalc {
namespace SplitGeometry {

typedef Geometries::Point Point;
typedef Geometries::LineString LineString;

inline Point nonePoint() { return Point(ConstValue::MAXVALUE, ConstValue::MAXVALUE); }
inline bool isNone(const Point& p) { return p.getX() == ConstValue::MAXVALUE && p.getY() == ConstValue::MAXVALUE; }

// Whether the branch line touches the node at its start (exact equality).
inline bool startsAtNode(const LineString* line, const Point& node) { return line->getPoints().front() == node; }

// The vertex `offset` places from the node end (1 the near direction point,
// 2 the far one), clamped to the line.
inline Point directionPoint(const LineString* line, const Point& node, std::size_t offset)
{
    const auto& p = line->getPoints();
    if (offset >= p.size())
        offset = p.size() - 1;
    return startsAtNode(line, node) ? p[offset] : p[p.size() - 1 - offset];
}

inline Point nearPoint(const LineString* line, const Point& node) { return directionPoint(line, node, 1); }

// The far direction point for three points or more, else the near one.
inline Point longPoint(const LineString* line, const Point& node)
{
    return directionPoint(line, node, line->getPointsCount() >= 3 ? 2 : 1);
}

inline double pointLineAngle(const Point& node, const Point& p, const LineString* line)
{
    return GeoSpatialCaculation::LinesAngle(node, p, longPoint(line, node));
}

inline double branchesAngle(const LineString* a, const LineString* b, const Point& node)
{
    const Point pa = longPoint(a, node);
    const Point pb = longPoint(b, node);
    if (pa == node || pb == node)
        return 0.0;
    return GeoSpatialCaculation::LinesAngle(node, pa, pb);
}

} // namespace SplitGeometry
} // namespace SpatialCalc
} // namespace Vel
