#pragma once

// Static measures of how two lines, or a line and a polygon, lie to each
// other, and simple shape tests of one line. Point equality is exact; results
// that are new geometries belong to the caller (GeometryFactory::destoryGeometry).

#include <SpatialCalc/GeoSpatialCaculation.h>

namespace Vel {
namespace SpatialCalc {

class GeoSpatialCaculationComplex {
public:
    typedef Geometries::Point Point;
    typedef Geometries::GeoVectorT<Geometries::Point> PointVector;
    typedef Geometries::LineString LineString;
    typedef Geometries::Polygon Polygon;

    GeoSpatialCaculationComplex() = delete;

    // The vertices turn back on the x or the y axis: the smaller of the
    // forward and backward travels along an axis exceeds ratio times the
    // larger (equal non-zero travels always count). Ratio 0: both travels of
    // an axis are positive. An empty list gives false.
    static bool IsSunken(const PointVector& points, double ratio);

    // Index of the first vertex of the first longest segment; -1 for null or
    // fewer than two vertices.
    static int LineFirstIndexOfMaxSegment(const LineString* line);

    // A and B share an end point where B continues A straight on: the angle
    // at the joint between the two neighbouring vertices is at least
    // PI - tolerance. angle receives the angle of the last joint tested and
    // is untouched when no joint is tested (null lines, the same line, fewer
    // than two vertices).
    static bool IsLineExistExtention(const LineString* a, const LineString* b, double tolerance, double& angle);
    static bool IsLineExistExtention(const LineString* a, const LineString* b, double tolerance);

    // Mean signed distance (negative inside the area, positive outside or in
    // a hole) of samples at fractions start, start + 1/count, ... <= end of
    // the line's length to the polygon's nearest ring vertices. insideOnly
    // keeps only the negative samples. 0 without samples or for end < start.
    static double AverageDistanceLine2Polygon(const LineString* line, const Polygon* polygon, double start,
                                              double end, int count, bool insideOnly);

    // Mean distance of A's vertices and segment midpoints to B (densified by
    // A's feet); samples whose nearest point is an end of B count only when
    // they are the point of A nearest to that end. 0 for bad input or when
    // no sample counts. B must not be null.
    static double LineAverageDistance(const LineString* a, const LineString* b);

    // The most frequent distance from count + 1 samples along A to B, binned
    // by width (a bin keeps the value of its first sample). -1 for bad input
    // or without samples.
    static double LineMainDistance(const LineString* a, const LineString* b, double width, int count);

    // The share (0 to 1) of A's length (densified by B's feet) whose runs of
    // consecutive vertices lie within distance of B. 0 for bad input.
    static double LineNearPartPercent(const LineString* a, const LineString* b, double distance);

    // Pulls the vertices of A and B that lie within distance of each other
    // onto their middle points. The out lists receive both lines densified by
    // each other's feet, merged where near; true when some vertex merged.
    // Bad input gives false with the outputs untouched.
    static bool LineNearPartMerge(const LineString* a, const LineString* b, double distance, PointVector& outA,
                                  PointVector& outB);
    // Out lines: an existing line has its vertices replaced, a null pointer
    // receives a new line owned by the caller; untouched when false.
    static bool LineNearPartMerge(const LineString* a, const LineString* b, double distance, LineString*& outA,
                                  LineString*& outB);
    // In place: the lines' vertices are replaced when true.
    static bool LineNearPartMerge(LineString*& a, LineString*& b, double distance);
};

} // namespace SpatialCalc
} // namespace Vel
