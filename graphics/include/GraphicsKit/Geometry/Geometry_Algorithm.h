#pragma once

// Plane geometry of the drawing layer: measures, constructions, side tests,
// simplification, decompositions, hit tests and transforms, all static.
// Angles are radians counter-clockwise from +x in a y-up frame; every zero,
// axis and side test uses SGA_ZERO.

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/Matrix3T.h>

#include <cstdint>

namespace Vel {
namespace GraphicsKit {

struct Location;
class TransformClientImpl;

class Geometry_Algorithm {
public:
    using Point = Geometries::Point;
    using LineString = Geometries::LineString;
    using Geometry = Geometries::Geometry;
    using Envelope = Geometries::Envelope;
    template <class T>
    using GeoVectorT = Geometries::GeoVectorT<T>;

    static double SGA_ZERO;
    static double SGA_MAXZERO;
    static double SGA_M_PI;
    // The marker of a missing value.
    static double SGA_MINVALUE;

    // Distances, projections and mirror points.
    static double cacPtDist(double x1, double y1, double x2, double y2, bool root);
    static double cacPtDist(const Point& p1, const Point& p2, bool root);
    static double cacPtDistToLine(double x1, double y1, double x2, double y2, double x, double y, bool absolute,
                                  bool root);
    static double cacPtDistToLine(const Point& p1, const Point& p2, const Point& p, bool absolute, bool root);
    static void cacPrjPoint2Line(double x1, double y1, double x2, double y2, double x, double y, double& ox,
                                 double& oy);
    static void cacPrjPoint2Line(const Point& p1, const Point& p2, const Point& p, Point& out);
    static void cacSymmetryP2L(double x1, double y1, double x2, double y2, double x, double y, double& ox,
                               double& oy);
    static void cacSymmetryP2L(const Point& p1, const Point& p2, const Point& p, Point& out);
    static void cacSymmetryP2P(double x, double y, double cx, double cy, double& ox, double& oy);
    static void cacSymmetryP2P(const Point& p, const Point& c, Point& out);

    // Points along lines. A walker that finds no point answers
    // (SGA_MINVALUE, SGA_MINVALUE).
    static Point cacPointOnLine(const Point& p1, const Point& p2, double t);
    static void cacPointOnLine(double x1, double y1, double x2, double y2, double t, double& ox, double& oy,
                               bool fromFirst);
    static void cacPointOnLine(const Point& p1, const Point& p2, Point& out, double t, bool fromFirst);
    static double cacPointOnLineRate(const Point& p1, const Point& p2, const Point& p);
    static Point cacPointOnLineString(const LineString* line, double ratio);
    static Point cacPointOnPartLineString(const LineString* line, std::uint64_t start, std::uint64_t end,
                                          double ratio);
    static void cacPPLDN(double x0, double y0, double x1, double y1, double x2, double y2, double d, double& ox,
                         double& oy);
    static void cacPPLDN(const Point& p0, const Point& p1, const Point& p2, Point& out, double d);

    // Lines and intersections.
    static void cacLineThroughP1P2(double x1, double y1, double x2, double y2, double& a, double& b, double& c);
    static void cacLineThroughP1P2(const Point& p1, const Point& p2, double& a, double& b, double& c);
    static bool cacPointOn2Line(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out);
    static bool cacPointOnTwoLine(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out);
    // 0 no meeting point (and for a zero-length segment), 1 one point,
    // 2 collinear segments sharing an end.
    static int cacIntersectPoint(const Point& p1, const Point& p2, const Point& p3, const Point& p4, Point& out);
    static bool cacLineSegmentToCircle(const Point& centre, double radius, const Point& p1, const Point& p2);
    static void cacLineSegmentToCircle(const Point& centre, double radius, const Point& p1, const Point& p2,
                                       GeoVectorT<Point>& points, double angleTolerance);

    // Side and position tests.
    static int cacLeftRightOn(double x1, double y1, double x2, double y2, double x, double y);
    static int cacLeftRightOn(const Point& p1, const Point& p2, const Point& p);
    static int cacPointLeftRightOnLine(double x1, double y1, double x2, double y2, double x, double y);
    static int cacPointLeftRightOnLine(const Point& p1, const Point& p2, const Point& p);
    static bool checkPointOnLine(double x1, double y1, double x2, double y2, double x, double y);
    static bool checkPointOnLine(const Point& p1, const Point& p2, const Point& p);
    static int cacPointInRectangle(const Envelope& envelope, const Point& p);
    static int cacPointInRectangle(const Point& p1, const Point& p2, const Point& p, double tolerance);

    // Angles.
    static double cacOrientationAngle(double x1, double y1, double x2, double y2);
    static double cacOrientationAngle(const Point& p1, const Point& p2);
    static double cacAngle(const Point& p, const Point& a, const Point& b);
    static double cacAngle(const Point& p1, const Point& p2, const Point& p3, const Point& p4);

    // Douglas-Peucker. The array form gives keptIndices as a new array the
    // caller releases with delete[] (null when keptCount is 0).
    static void simplifyLines(double tolerance, std::int32_t count, const double* xs, const double* ys,
                              std::int32_t& keptCount, std::int32_t*& keptIndices);
    static void simplifyLines(double tolerance, Geometry* geometry, bool collapseRings);

    // Decompositions: pointers into the geometry, appended to the container.
    static void geometryMulti2SingleAry(Geometry* geometry, GeoVectorT<Geometry*>& out);
    static void geometryMulti2SingleAryConst(const Geometry* geometry, GeoVectorT<const Geometry*>& out);
    static void geometryPolygon2LineStringAry(Geometry* geometry, GeoVectorT<LineString*>& out);
    static void geometryPolygon2LineStringAryConst(const Geometry* geometry, GeoVectorT<const LineString*>& out);
    static void geometry2LineStringAry(Geometry* geometry, GeoVectorT<LineString*>& out);
    static void geometry2LineStringAryConst(const Geometry* geometry, GeoVectorT<const LineString*>& out);
    static void geometryLineString2PointAry(Geometry* geometry, GeoVectorT<Point*>& out);
    static void geometryLineString2PointAryConst(const Geometry* geometry, GeoVectorT<const Point*>& out);
    static void geometry2PointAry(Geometry* geometry, GeoVectorT<Point*>& out);
    static void geometry2PointAryConst(const Geometry* geometry, GeoVectorT<const Point*>& out);

    static Geometry* getGeometryByIndex(Geometry* geometry, int ring, int part);
    static bool closeRing(Geometry* geometry, bool close);

    // Hit tests. Null outputs are not written; outputs are written only on
    // a hit.
    static bool hitOutline(const LineString* line, const Point& p, double tolerance, Point* out, int* segment,
                           double* distance, bool reverse, bool firstHit, bool root);
    static bool hitOutline(const Geometry* geometry, const Point& p, double tolerance, Point* out, int* part,
                           int* ring, int* segment, bool reverse, bool firstHit);
    static bool hitNode(const LineString* line, const Point& p, double tolerance, Point* out, int* vertex,
                        double* distance, bool reverse, bool firstHit, bool root);
    static bool hitNode(const Geometry* geometry, const Point& p, double tolerance, Point* out, int* part,
                        int* ring, int* vertex, bool reverse, bool firstHit);

    static void convertEllipseToBezier(const Envelope& envelope, Point points[13]);
    static Point cacPointOnEllipse(const Point& centre, double a, double b, double angle);

    // Map and client coordinates through a transform client.
    static void translateGeometry(Geometry* geometry, const TransformClientImpl* client, bool toClient);
    static void translateGeometry(Location* location, const TransformClientImpl* client, bool toClient);
    static void translateGeometry(double& length, const TransformClientImpl* client, bool toClient);
    static double getTransformScale(const TransformClientImpl* client, bool toClient);

    static void transformGeometry(double x, double y, double cx, double cy, double angle, double& ox, double& oy);
    static void transformGeometry(const Mathematics::Matrix3T<double>& matrix, Geometry* geometry);
    static void transformGeometry(const Mathematics::Matrix3T<double>& matrix, Location* location);
};

} // namespace GraphicsKit
} // namespace Vel
