/*
 * Tests whether a point lies on a line with two GEOS predicates, since contains is false for the
 * end points of an open line, which touches accepts.
 */
#include "PointOnLine.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/LineString.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {
namespace ArcSnap {

bool pointOnLine(const Geometries::Point& point, const Geometries::LineString* line)
{
    if (line == nullptr)
        return false;
    return GeosBridge::GeometryAlgo::touches(&point, line) || GeosBridge::GeometryAlgo::contains(line, &point);
}

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
