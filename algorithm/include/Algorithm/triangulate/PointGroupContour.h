#pragma once

// Outline polygons around groups of points, in the manner of a concave
// hull: the points are triangulated, and triangle sides strictly longer than
// a threshold are eroded from the outside inwards until every outer side is
// at most the threshold long, so that outlines shrink into bays and split
// where the points lie far apart. Points left outside every outline are
// reported, and outline vertices can be mapped back to the input indices.
//
// Results are new and belong to the caller; the input points are only read.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>

namespace Vel {
namespace Geometries {
class MultiPolygon;
} // namespace Geometries

namespace Algorithm {

class PointGroupContour {
public:
    typedef AlgorithmVectorT<unsigned long long> IndexList;

    // A new multi-polygon of outlines (empty when nothing stays, for
    // instance when the points do not triangulate), or null without points.
    // Points that lie on no outline are appended to outside, and points that
    // are outline vertices are taken out of it (also those it held before).
    static Geometries::MultiPolygon* extractContour(const Geometries::GeoVectorT<Geometries::Point>& points,
                                                    double threshold,
                                                    Geometries::GeoVectorT<Geometries::Point>& outside);
    // The same for three-dimensional points, whose z values (truncated to
    // integers) become the attributes of the outline nodes; indices is
    // refilled with the input index of every outline vertex in order.
    static Geometries::MultiPolygon* extractContour(const Geometries::GeoVectorT<Geometries::PointZ>& points,
                                                    double threshold,
                                                    Geometries::GeoVectorT<Geometries::PointZ>& outside,
                                                    IndexList& indices);

    // The index of the input point at exactly the place of each part point,
    // in part order; a part point that matches none adds nothing. The list
    // is refilled; without input points it is left as it was.
    static void extractPartPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                                  const Geometries::GeoVectorT<Geometries::Point>& parts, IndexList& indices);
    static void extractPartPoints(const Geometries::GeoVectorT<Geometries::PointZ>& points,
                                  const Geometries::GeoVectorT<Geometries::Point>& parts, IndexList& indices);
    // Null part pointers add nothing.
    static void extractPartPoints(const Geometries::GeoVectorT<Geometries::PointZ>& points,
                                  const Geometries::GeoVectorT<Geometries::Point*>& parts, IndexList& indices);
    // The matching input points themselves, copied in part order.
    static void extractPartPoints(const Geometries::GeoVectorT<Geometries::PointZ>& points,
                                  const Geometries::GeoVectorT<Geometries::Point>& parts,
                                  Geometries::GeoVectorT<Geometries::PointZ>& matches);
    static void extractPartPoints(const Geometries::GeoVectorT<Geometries::PointZ>& points,
                                  const Geometries::GeoVectorT<Geometries::Point*>& parts,
                                  Geometries::GeoVectorT<Geometries::PointZ>& matches);

private:
    PointGroupContour() = delete;
};

} // namespace Algorithm
} // namespace Vel
