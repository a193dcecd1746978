/*
 * Supplies the basic plane measures: distances, projections, reflections and angles. Distances and
 * point reflections go to the shared algorithms, with SGA_ZERO passed along for distances to a
 * line, while projections and angles are worked out here. The Point overloads unpack coordinates
 * or forward them, and line reflection builds on projection. Angles are in radians.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Mathematics/MathT.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

// These are plain variables, not constants: assigning to SGA_ZERO at run time changes what later
// calls treat as coincident, horizontal or vertical.
double Geometry_Algorithm::SGA_ZERO = 1e-6;
double Geometry_Algorithm::SGA_MAXZERO = 0.001;
double Geometry_Algorithm::SGA_M_PI = 3.141592653589793;
double Geometry_Algorithm::SGA_MINVALUE = -999999.0;

// The measures shared with the operators' geometry algorithms, at this
// class's zero tolerance.
using GeometryAlgorithmShared = Algorithm::GeometryAlgorithm;

double Geometry_Algorithm::cacPtDist(double x1, double y1, double x2, double y2, bool root)
{
    return GeometryAlgorithmShared::cacPtDist(x1, y1, x2, y2, root);
}

double Geometry_Algorithm::cacPtDist(const Point& p1, const Point& p2, bool root)
{
    return GeometryAlgorithmShared::cacPtDist(p1, p2, root);
}

// A coincident p1 and p2 give the plain distance to p1 whatever the flags
// ask; with absolute, values just below zero stay: they count as on the line.
double Geometry_Algorithm::cacPtDistToLine(double x1, double y1, double x2, double y2, double x, double y,
                                           bool absolute, bool root)
{
    return GeometryAlgorithmShared::cacPtDistToLine(x1, y1, x2, y2, x, y, absolute, root, SGA_ZERO);
}

double Geometry_Algorithm::cacPtDistToLine(const Point& p1, const Point& p2, const Point& p, bool absolute, bool root)
{
    return GeometryAlgorithmShared::cacPtDistToLine(p1, p2, p, absolute, root, SGA_ZERO);
}

// Projects onto the infinite line, so the foot may lie beyond either point. Lines within SGA_ZERO
// of an axis direction are handled apart, which also keeps dx away from zero in the slope.
void Geometry_Algorithm::cacPrjPoint2Line(double x1, double y1, double x2, double y2, double x, double y, double& ox,
                                          double& oy)
{
    // Horizontal first, so a single point projects to (x, y1).
    if (std::fabs(y1 - y2) < SGA_ZERO) {
        ox = x;
        oy = y1;
        return;
    }
    if (std::fabs(x1 - x2) < SGA_ZERO) {
        ox = x1;
        oy = y;
        return;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double k = dy / dx;
    const double m = y1 - k * x1;
    // Solves y = m + k x together with the condition that the way from (x, y) to the foot is
    // perpendicular to (dx, dy). For the line (0, 0)-(4, 4) and the point (4, 0): k = 1, m = 0, ox
    // = 16 / 8 = 2 and oy = 2.
    ox = (dx * x + dy * y - m * dy) / (dx + k * dy);
    oy = m + k * ox;
}

void Geometry_Algorithm::cacPrjPoint2Line(const Point& p1, const Point& p2, const Point& p, Point& out)
{
    double ox = 0.0, oy = 0.0;
    cacPrjPoint2Line(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), ox, oy);
    // Written after the inputs have been read, so out may be the same object as p, p1 or p2.
    out = Point(ox, oy);
}

void Geometry_Algorithm::cacSymmetryP2L(double x1, double y1, double x2, double y2, double x, double y, double& ox,
                                        double& oy)
{
    double fx = 0.0, fy = 0.0;
    cacPrjPoint2Line(x1, y1, x2, y2, x, y, fx, fy);
    // The foot is the midpoint between the point and its mirror image: (4, 0) with foot (2, 2)
    // goes to (0, 4).
    ox = 2.0 * fx - x;
    oy = 2.0 * fy - y;
}

void Geometry_Algorithm::cacSymmetryP2L(const Point& p1, const Point& p2, const Point& p, Point& out)
{
    double ox = 0.0, oy = 0.0;
    cacSymmetryP2L(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), ox, oy);
    out = Point(ox, oy);
}

void Geometry_Algorithm::cacSymmetryP2P(double x, double y, double cx, double cy, double& ox, double& oy)
{
    GeometryAlgorithmShared::cacSymmetryP2P(x, y, cx, cy, ox, oy);
}

void Geometry_Algorithm::cacSymmetryP2P(const Point& p, const Point& c, Point& out)
{
    GeometryAlgorithmShared::cacSymmetryP2P(p, c, out);
}

// Direction from the first point to the second, counted from the positive x axis towards positive
// y, from 0 up to 2 pi. Coincident points give 0, which cannot be told from a true direction of 0.
double Geometry_Algorithm::cacOrientationAngle(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const bool dxZero = std::fabs(dx) <= SGA_ZERO;
    const bool dyZero = std::fabs(dy) <= SGA_ZERO;
    // atan covers only -pi/2 to pi/2, so the branches below shift it by the signs of dx and dy.
    // For (-1, 1) a is -pi/4 and the result 3 pi/4; for (1, -1) it is 7 pi/4.
    const double a = (!dxZero && !dyZero) ? std::atan(dy / dx) : 0.0;
    if (dxZero && dyZero)
        return 0.0;
    if (dxZero)
        return dy > 0.0 ? SGA_M_PI / 2.0 : 3.0 * SGA_M_PI / 2.0;
    if (dx > 0.0) {
        if (dyZero || dy > 0.0)
            return a;
        return 2.0 * SGA_M_PI + a;
    }
    if (dyZero)
        return SGA_M_PI;
    return SGA_M_PI + a;
}

double Geometry_Algorithm::cacOrientationAngle(const Point& p1, const Point& p2)
{
    return cacOrientationAngle(p1.getX(), p1.getY(), p2.getX(), p2.getY());
}

namespace {

// Unsigned angle between two vectors, from 0 to pi, so swapping them changes nothing. A vector
// shorter than SGA_ZERO has no usable direction and gives pi, which also prevents a division by
// zero.
double geometryAlgorithmVectorAngle(double ux, double uy, double vx, double vy)
{
    const double lu = std::sqrt(ux * ux + uy * uy);
    const double lv = std::sqrt(vx * vx + vy * vy);
    if (lu < Geometry_Algorithm::SGA_ZERO || lv < Geometry_Algorithm::SGA_ZERO)
        return Geometry_Algorithm::SGA_M_PI;
    return Mathematics::MathT<double>::ArcCos((ux * vx + uy * vy) / (lu * lv));
}

} // namespace

// The angle at p between the directions to a and b: p = (0, 0), a = (1, 0) and b = (0, 3) give
// pi/2.
double Geometry_Algorithm::cacAngle(const Point& p, const Point& a, const Point& b)
{
    return geometryAlgorithmVectorAngle(a.getX() - p.getX(), a.getY() - p.getY(), b.getX() - p.getX(),
                                        b.getY() - p.getY());
}

// Compares the directions p2 to p1 and p4 to p3, so swapping the points of one pair turns an angle
// t into pi - t.
double Geometry_Algorithm::cacAngle(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    return geometryAlgorithmVectorAngle(p1.getX() - p2.getX(), p1.getY() - p2.getY(), p3.getX() - p4.getX(),
                                        p3.getY() - p4.getY());
}

} // namespace GraphicsKit
} // namespace Vel
