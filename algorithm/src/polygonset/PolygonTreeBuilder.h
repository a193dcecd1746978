#pragma once

// Geometries rebuilt from a Clipper result tree, and the cleaning of
// rebuilt polygons that touch themselves.

#include <cstddef>
#include <vector>

#include <Geometries/GeoVectorT.h>

#include "polygonset/PolygonPathStore.h"

namespace Vel {
namespace Geometries {
class Geometry;
}  // namespace Geometries

namespace Algorithm {

class PolygonZLookup;

class PolygonTreeBuilder
{
public:
    using GeometryList = Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*>;
    using IndexLists = Vel::Geometries::GeoVectorT<Vel::Geometries::GeoVectorT<int>>;

    // zLookup, when given, yields the index list of every rebuilt geometry.
    PolygonTreeBuilder(double scale, const PolygonZLookup* zLookup) : m_scale(scale), m_zLookup(zLookup) {}

    // For each node of topNodes in order, with a last-in-first-out stack:
    // an open node becomes a line string (a polygon when its ends meet); a
    // closed node a polygon with one hole per child; the children of the
    // holes (islands) are pushed and become polygons of their own. Appends
    // to out (and to lists, one sorted list of the distinct Z >= 0 of each
    // geometry's vertices, when a Z lookup was given).
    void build(const std::vector<ClipperLib::PolyNode*>& topNodes, GeometryList& out, IndexLists* lists) const;

    // Replaces every geometry of out from position first on that has a
    // repeated vertex by the strictly simple polygons of its non-zero
    // union. When that union is empty: with lists null the geometry stays
    // as it is; with lists it is freed, its place left null and its list
    // emptied. Pieces beyond the first are appended, each with a copy of the
    // list of the geometry they came from.
    static void clean(GeometryList& out, std::size_t first, IndexLists* lists, double scale);

    // True when a line or ring of the geometry holds two vertices with
    // exactly equal x and y (a closed line's closing vertex not counted).
    static bool hasRepeatedVertex(const Vel::Geometries::Geometry* geometry);

private:
    Vel::Geometries::Geometry* buildOpen(const ClipperLib::PolyNode& node, std::vector<int64_t>& zs) const;
    Vel::Geometries::Geometry* buildClosed(const ClipperLib::PolyNode& node, std::vector<int64_t>& zs) const;
    void collectZ(const ClipperLib::Path& contour, bool closed, std::vector<int64_t>& zs) const;

    double m_scale;
    const PolygonZLookup* m_zLookup;
};

}  // namespace Algorithm
}  // namespace Vel
