#pragma once

// Geometries cut to an axis-parallel rectangle: lines by the line clipper,
// areas by the polygon set operator. Lines and polygons inside the
// rectangle come back as copies, those outside as null; multi-polygons
// always go through the clipping. Results are new and the caller's.

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class LineString;
class MultiLineString;
class MultiPolygon;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class GeometryClipper
{
public:
    // Lines, rings, polygons, multi-lines and multi-polygons; anything else
    // (points, collections) gives null.
    static Geometries::Geometry* clip(const Geometries::Geometry* geometry, const Geometries::Envelope& envelope);
    static Geometries::Geometry* clip(const Geometries::LineString* line, const Geometries::Envelope& envelope);
    static Geometries::Geometry* clip(const Geometries::MultiLineString* lines, const Geometries::Envelope& envelope);
    static Geometries::Geometry* clip(const Geometries::Polygon* polygon, const Geometries::Envelope& envelope);
    static Geometries::Geometry* clip(const Geometries::MultiPolygon* polygons, const Geometries::Envelope& envelope);
    // The intersection of two polygons.
    static Geometries::Geometry* clip(const Geometries::Polygon* polygon, const Geometries::Polygon* clipPolygon);

private:
    GeometryClipper() = delete;
};

}  // namespace Algorithm
}  // namespace Vel
