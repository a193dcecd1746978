/*
 * Gives tests an owning pointer for factory-made lines and conversions from and to plain point
 * vectors, so whole shapes compare with one equality check.
 */
#pragma once

// Lines made from point lists and read back as point lists, for the tests
// of the topology simplification's repairs.

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>
#include <vector>

namespace CartoTopologyTests {

// Lines come from GeometryFactory and must go back through it, not through delete; unique_ptr
// skips this call for null.
struct TopoSimplifyLineDeleter {
    void operator()(Vel::Geometries::LineString* line) const { Vel::Geometries::GeometryFactory::destoryGeometry(line); }
};
typedef std::unique_ptr<Vel::Geometries::LineString, TopoSimplifyLineDeleter> TopoSimplifyLinePtr;

inline TopoSimplifyLinePtr topoSimplifyLine(const std::vector<Vel::Geometries::Point>& points)
{
    Vel::Geometries::GeoVectorT<Vel::Geometries::Point> vertices;
    for (const Vel::Geometries::Point& p : points)
        vertices.push_back(p);
    return TopoSimplifyLinePtr(Vel::Geometries::GeometryFactory::createLineString(vertices));
}

inline std::vector<Vel::Geometries::Point> topoSimplifyVerticesOf(const Vel::Geometries::LineString* line)
{
    // Null reads as an empty list, so a case can expect "no line" as {}.
    return line != nullptr
               ? std::vector<Vel::Geometries::Point>(line->getPoints().begin(), line->getPoints().end())
               : std::vector<Vel::Geometries::Point>();
}

} // namespace CartoTopologyTests
