/*
 * Measures plain Euclidean distances from point to point and from a point to a line given by its
 * constants A, B and C. The pointer forms dereference their arguments unchecked, so these must not
 * be null.
 */
#include <Algorithm/geom/Distance.h>

#include <cmath>

#include <Geometries/Line.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Algorithm {

double Distance::Point2PointDistance(const Geometries::Point& p1, const Geometries::Point& p2)
{
    const double dx = p1.getX() - p2.getX();
    const double dy = p1.getY() - p2.getY();
    return std::sqrt(dx * dx + dy * dy);
}

double Distance::Point2PointDistance(const Geometries::Point* p1, const Geometries::Point* p2)
{
    return Point2PointDistance(*p1, *p2);
}

double Distance::Point2LineDistance(const Geometries::Point& p, const Geometries::Line& line)
{
    const double a = line.getA();
    const double b = line.getB();
    // Measures to the infinite line, not to a segment. For 3x + 4y - 10 = 0 and the origin this is
    // 10 / 5 = 2.
    return std::fabs(a * p.getX() + b * p.getY() + line.getC()) / std::sqrt(a * a + b * b);
}

double Distance::Point2LineDistance(const Geometries::Point* p, const Geometries::Line* line)
{
    return Point2LineDistance(*p, *line);
}

}  // namespace Algorithm
}  // namespace Vel
