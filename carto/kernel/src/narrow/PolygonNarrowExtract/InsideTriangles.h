#pragma once

// Steps shared by the splitters that work on the inside triangles of a
// polygon's triangulation: which triangles are inside, the sets of inside
// triangles joined by an edge, and the polygons of a set's union.

#include "UnionFind.h"

#include <CartoKernel/triangle/TriangleUnion.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace InsideTriangles {

// Triangles inside the polygon carry the flag.
inline bool isInside(const Algorithm::TriTopoPolygon* triangle)
{
    return triangle != nullptr && triangle->getFlag();
}

// Joins each member with every inside neighbour that is a member too;
// `position` maps a member to its index in `members` and in `sets`.
inline void uniteNeighbours(const std::vector<Algorithm::TriTopoPolygon*>& members,
                            const std::unordered_map<const Algorithm::TriTopoPolygon*, std::size_t>& position,
                            UnionFind& sets)
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Algorithm::TriTopoPolygon* triangle = members[i];
        for (unsigned long long k = 0; k < triangle->getNeighborPolygonSize(); ++k) {
            const Algorithm::TriTopoPolygon* neighbour = triangle->getNeighborPolygon(k);
            if (!isInside(neighbour))
                continue;
            auto found = position.find(neighbour);
            if (found != position.end())
                sets.unite(i, found->second);
        }
    }
}

// Appends to `small` the triangles with no edge longer than limit and adds
// their area to smallArea and the area of all triangles to allArea.
template <class Triangles, class SmallList>
void collectSmallTriangles(const Triangles& triangles, double limit, SmallList& small, double& smallArea,
                           double& allArea)
{
    for (Algorithm::TriTopoPolygon* triangle : triangles) {
        allArea += triangle->getArea();
        bool isSmall = true;
        for (unsigned long long i = 0; i < 3 && isSmall; ++i) {
            const Algorithm::TriTopoArc* arc = triangle->getArc(i);
            if (arc != nullptr && arc->getArcLength() > limit)
                isSmall = false;
        }
        if (isSmall) {
            small.push_back(triangle);
            smallArea += triangle->getArea();
        }
    }
}

// The union of the triangles, in their order; null when there is none or it
// fails.
template <class Triangles>
Geometries::Geometry* uniteTriangles(const Triangles& triangles)
{
    Geometries::GeoVectorT<Geometries::Polygon*> polygons;
    polygons.reserve(triangles.size());
    for (const Algorithm::TriTopoPolygon* triangle : triangles) {
        Geometries::Polygon* polygon = triangle->toPolygon();
        if (polygon != nullptr)
            polygons.push_back(polygon);
    }
    if (polygons.empty())
        return nullptr;
    std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> members(
        Geometries::GeometryFactory::createMultiPolygon(polygons, true));
    return GeosBridge::GeometryAlgo::unaryUnion(members.get());
}

// The same union traced from the triangles' outline edges (the triangles
// of one triangulation share their corners exactly), without an overlay.
template <class Triangles>
Geometries::Geometry* traceTriangles(const Triangles& triangles)
{
    std::vector<Geometries::Point> corners;
    corners.reserve(triangles.size() * 3);
    for (const Algorithm::TriTopoPolygon* triangle : triangles) {
        if (triangle->getNodesSize() != 3)
            continue;
        for (unsigned long long k = 0; k < 3; ++k) {
            const Geometries::Point& p = triangle->getNode(k)->getPoint();
            corners.push_back(Geometries::Point(p.getX(), p.getY()));
        }
    }
    return TriangleUnion::unite(corners);
}

// Moves the polygons of a union into `polygons`. Triangles that meet only at
// corners unite into several polygons: each is taken on its own, so that no
// area is lost. Any other result stays with `united`.
template <class Holder, class PolygonList>
void takeUnitedPolygons(Holder& united, PolygonList& polygons)
{
    if (!united)
        return;
    if (united->getGeometryType() == Geometries::GeometryType_Polygon) {
        polygons.push_back(static_cast<Geometries::Polygon*>(united.release()));
        return;
    }
    if (united->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        Geometries::MultiPolygon* multi = static_cast<Geometries::MultiPolygon*>(united.get());
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (multi->getPolygon(i) != nullptr)
                polygons.push_back(multi->getPolygon(i));
        multi->clear(false);
    }
}

} // namespace InsideTriangles
} // namespace CartoKernel
} // namespace Vel
