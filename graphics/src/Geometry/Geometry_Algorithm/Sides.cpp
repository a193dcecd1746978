#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace GraphicsKit {

int Geometry_Algorithm::cacLeftRightOn(double x1, double y1, double x2, double y2, double x, double y)
{
    const double c = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1);
    if (c > SGA_ZERO)
        return 1;
    if (c < -SGA_ZERO)
        return 2;
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (std::fabs(maxX - minX) <= SGA_ZERO && minY < y && y < maxY)
        return 3;
    if (std::fabs(maxY - minY) <= SGA_ZERO) {
        if (x <= minX)
            return 0;
        if (x < maxX)
            return 3;
    }
    // The ends themselves are not on the open segment.
    if (minX < x && x < maxX && minY < y && y < maxY)
        return 3;
    return 0;
}

int Geometry_Algorithm::cacLeftRightOn(const Point& p1, const Point& p2, const Point& p)
{
    return cacLeftRightOn(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY());
}

// The placements shared with the operators' geometry algorithms, at this
// class's zero tolerance: on-line points before, beyond or between the ends
// (the axis of a vertical or horizontal segment compared exactly), one-axis
// betweenness, and inside, border or outside of a box (a flat box widened
// twice on its flat side).
using GeometryAlgorithmSides = Algorithm::GeometryAlgorithm;

int Geometry_Algorithm::cacPointLeftRightOnLine(double x1, double y1, double x2, double y2, double x, double y)
{
    return GeometryAlgorithmSides::cacPointLeftRightOnLine(x1, y1, x2, y2, x, y, SGA_ZERO);
}

int Geometry_Algorithm::cacPointLeftRightOnLine(const Point& p1, const Point& p2, const Point& p)
{
    return GeometryAlgorithmSides::cacPointLeftRightOnLine(p1, p2, p, SGA_ZERO);
}

bool Geometry_Algorithm::checkPointOnLine(double x1, double y1, double x2, double y2, double x, double y)
{
    return GeometryAlgorithmSides::checkPointOnLine(x1, y1, x2, y2, x, y, SGA_ZERO);
}

bool Geometry_Algorithm::checkPointOnLine(const Point& p1, const Point& p2, const Point& p)
{
    return GeometryAlgorithmSides::checkPointOnLine(p1, p2, p, SGA_ZERO);
}

int Geometry_Algorithm::cacPointInRectangle(const Envelope& envelope, const Point& p)
{
    return GeometryAlgorithmSides::cacPointInRectangle(envelope, p);
}

int Geometry_Algorithm::cacPointInRectangle(const Point& p1, const Point& p2, const Point& p, double tolerance)
{
    return GeometryAlgorithmSides::cacPointInRectangle(p1, p2, p, tolerance);
}

} // namespace GraphicsKit
} // namespace Vel
