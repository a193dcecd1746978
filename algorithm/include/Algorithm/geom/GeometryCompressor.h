#pragma once

// Vertex reduction of lines and polygons (Douglas-Peucker): distances are
// measured to the infinite line through the two ends of each stretch, and a
// vertex exactly at the tolerance is kept. Results are new geometries owned
// by the caller; the input is not changed.

namespace Vel {
namespace Geometries {
class Geometry;
class GeometryCollection;
class LineString;
class LinearRing;
class MultiLineString;
class MultiPolygon;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class GeometryCompressor
{
public:
    // Vertices after the last one that differs from the first are dropped
    // (a closed line loses its closing vertex); null for no vertices.
    static Geometries::LineString* compressLineString(const Geometries::LineString* line, double tolerance);
    // Null when fewer than 4 vertices remain.
    static Geometries::LinearRing* compressLinearRing(const Geometries::LinearRing* ring, double tolerance);
    // Null when the exterior does not survive; holes that do not survive are
    // left out.
    static Geometries::Polygon* compressPolygon(const Geometries::Polygon* polygon, double tolerance);
    static Geometries::MultiLineString* compressMultiLineString(const Geometries::MultiLineString* lines,
        double tolerance);
    static Geometries::MultiPolygon* compressMultiPolygon(const Geometries::MultiPolygon* polygons, double tolerance);
    // By kind; a collection gives a collection of the reduced members (empty
    // when none survives); points, multi-points and the Z kinds give null.
    static Geometries::Geometry* compressGeometry(const Geometries::Geometry* geometry, double tolerance);

private:
    GeometryCompressor() = delete;
};

}  // namespace Algorithm
}  // namespace Vel
