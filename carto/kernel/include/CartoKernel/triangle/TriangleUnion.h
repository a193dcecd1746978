#pragma once

// The union of a set of triangles taken from one triangulation, without a
// general overlay: two triangles of a triangulation that share an edge share
// both its corners exactly, so the outline of the set is made of the edges
// that exactly one triangle of the set uses. Those edges, oriented with the
// set on their left, are walked into closed rings; a ring that passes a
// corner twice is cut there, so that parts meeting only at a corner come out
// as separate polygons and a hole touching its shell at a corner as a hole.
// Holes go to the smallest shell around them.
//
// The result is the same point set as a general union of the triangles:
// shells run clockwise and holes counter-clockwise; every corner on the
// outline stays (collinear ones too). Triangles that overlap, or corners
// lying on another triangle's edge, are outside what this handles.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class TriangleUnion {
public:
    // Three indices into a shared point array.
    typedef std::array<std::uint32_t, 3> IndexedTriangle;

    // Triangles as indices into points; points at different indices are
    // different corners even when equal. The work grows with the triangles
    // given, not with the point array. A Polygon, a MultiPolygon when the
    // set falls into parts, or null when no triangle has an area (or an
    // index is out of range, or a corner not a number). Owned by the caller.
    static Geometries::Geometry* unite(const std::vector<Geometries::Point>& points,
                                       const std::vector<IndexedTriangle>& triangles);

    // Triangles as three consecutive corners each (a trailing incomplete
    // triangle is ignored); corners equal in both coordinates are one point.
    static Geometries::Geometry* unite(const std::vector<Geometries::Point>& corners);
};

} // namespace CartoKernel
} // namespace Vel
