#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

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

namespace {

// Where e lies against the step d along one axis: 1 before, 2 beyond, 3 on.
int geometryAlgorithmAxisPlace(double d, double e)
{
    if (d > 0.0)
        return e > d ? 2 : (e < 0.0 ? 1 : 3);
    if (d < 0.0)
        return e < d ? 2 : (e > 0.0 ? 1 : 3);
    return 3;
}

} // namespace

int Geometry_Algorithm::cacPointLeftRightOnLine(double x1, double y1, double x2, double y2, double x, double y)
{
    const double dx = x2 - x1, dy = y2 - y1, ex = x - x1, ey = y - y1;
    if (std::fabs(dx) < SGA_ZERO)
        return geometryAlgorithmAxisPlace(dy, ey);
    if (std::fabs(dy) < SGA_ZERO)
        return geometryAlgorithmAxisPlace(dx, ex);
    const double tx = ex / dx, ty = ey / dy;
    if (tx > 1.0 && ty > 1.0)
        return 2;
    if (tx < -SGA_ZERO && ty < -SGA_ZERO)
        return 1;
    return 3;
}

int Geometry_Algorithm::cacPointLeftRightOnLine(const Point& p1, const Point& p2, const Point& p)
{
    return cacPointLeftRightOnLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY());
}

bool Geometry_Algorithm::checkPointOnLine(double x1, double y1, double x2, double y2, double x, double y)
{
    if (std::fabs(x1 - x2) > 0.0)
        return std::fabs(x - x1) + std::fabs(x - x2) - std::fabs(x1 - x2) <= SGA_ZERO;
    return std::fabs(y - y1) + std::fabs(y - y2) - std::fabs(y1 - y2) <= SGA_ZERO;
}

bool Geometry_Algorithm::checkPointOnLine(const Point& p1, const Point& p2, const Point& p)
{
    return checkPointOnLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY());
}

int Geometry_Algorithm::cacPointInRectangle(const Envelope& envelope, const Point& p)
{
    if (!envelope.contain(p))
        return -1;
    const double x = p.getX(), y = p.getY();
    if (envelope.getMinX() < x && x < envelope.getMaxX() && envelope.getMinY() < y && y < envelope.getMaxY())
        return 1;
    return 0;
}

int Geometry_Algorithm::cacPointInRectangle(const Point& p1, const Point& p2, const Point& p, double tolerance)
{
    Envelope box(p1, p1);
    box.expandToInclude(p2);
    // A degenerate side is widened twice: once here, once with the rest.
    if (box.getMinX() == box.getMaxX()) {
        box.setMinX(box.getMinX() - tolerance);
        box.setMaxX(box.getMaxX() + tolerance);
    }
    if (box.getMinY() == box.getMaxY()) {
        box.setMinY(box.getMinY() - tolerance);
        box.setMaxY(box.getMaxY() + tolerance);
    }
    box.expandBy(tolerance);
    return cacPointInRectangle(box, p);
}

} // namespace GraphicsKit
} // namespace Vel
