#pragma once

// Cuts the outline of an elongated polygon into its two sides at the ends of
// its main skeleton line (the two banks of a river polygon, for example).
//
// The skeleton's first and last points must equal (exactly) vertices of the
// ring; the ring's vertices lo..hi become the first line and hi..n-2, 0..lo
// the second, where lo and hi are the first ring positions of the two ends
// in either order. The lines are new and belong to the caller (release them
// with GeometryFactory::destoryGeometry); the vector never deletes them.

#include <Geometries/GeoVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class Polygon;
} // namespace Geometries

namespace Algorithm {

class PolygonSplitter {
public:
    typedef Geometries::GeoVectorT<Geometries::LineString*> LineStringList;

    // The exterior ring split by the polygon's own main skeleton, or by the
    // given one; empty when a skeleton end is not a ring vertex.
    static LineStringList splitePolygonByMainSkeleton(const Geometries::Polygon* polygon);
    static LineStringList splitePolygonByMainSkeleton(const Geometries::Polygon* polygon,
                                                      const Geometries::LineString* skeleton);

    // With a skeleton end that is not a ring vertex the ring is cut at its
    // vertices 0 and n / 2 instead.
    static LineStringList splitLinearRingByMainSkeleton(const Geometries::LinearRing* ring,
                                                        const Geometries::LineString* skeleton);
    // The ring split by its own main skeleton; empty without one.
    static LineStringList splitLinearRingByMainSkeleton(const Geometries::LinearRing* ring);

    // Every ring of a ring, polygon or multi-polygon split by its own
    // skeleton, in ring order (exterior, then holes).
    static LineStringList splitGeometryByMainSkeleton(const Geometries::Geometry* geometry);
};

} // namespace Algorithm
} // namespace Vel
