#pragma once

// The nearest searches under the point distances: squared distances only,
// with a flag telling whether any candidate was met. Searches start at +inf
// so that a segment at any distance qualifies (national data in metres puts
// segments farther than the square root of MAXVALUE); the public functions
// turn "no candidate" into MAXVALUE.

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <cmath>
#include <limits>

namespace Vel {
namespace SpatialCalc {
namespace NearestSearch {

typedef GeoSpatialCaculation::PointVector PointVector;
typedef Geometries::Point Point;

constexpr double kNone = std::numeric_limits<double>::infinity();

// Squared distance from (px, py) to the segment (ax, ay)-(bx, by), with the
// nearest point: A before the start, B past the end, else the foot. A
// degenerate segment gives A.
inline double segment(double px, double py, double ax, double ay, double bx, double by, double& nx, double& ny)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double dot = (px - ax) * dx + (py - ay) * dy;
    if (dot <= 0) {
        nx = ax;
        ny = ay;
    } else {
        const double length2 = dx * dx + dy * dy;
        if (dot >= length2) {
            nx = bx;
            ny = by;
        } else {
            const double t = dot / length2;
            nx = ax + t * dx;
            ny = ay + t * dy;
        }
    }
    const double ex = px - nx;
    const double ey = py - ny;
    return ex * ex + ey * ey;
}

// The nearest segment of a vertex list: false, nothing written, below two
// vertices (or when every distance is NaN). Ties go to the lower segment;
// the search stops at an exact hit.
inline bool vertices(const Point& p, const PointVector& points, double& best2, Point& nearest, int& segmentIndex)
{
    const std::size_t n = points.size();
    best2 = kNone;
    bool found = false;
    const double px = p.getX();
    const double py = p.getY();
    for (std::size_t i = 1; i < n; ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        double nx = 0;
        double ny = 0;
        const double d2 = segment(px, py, a.getX(), a.getY(), b.getX(), b.getY(), nx, ny);
        if (best2 > d2) {
            best2 = d2;
            nearest.setX(nx);
            nearest.setY(ny);
            segmentIndex = static_cast<int>(i - 1);
            found = true;
            if (d2 == 0)
                break;
        }
    }
    return found;
}

// A squared, possibly negative distance made real: the root of its size with
// its sign kept (a -0 stays -0).
inline double finish(double signed2, bool real)
{
    if (!real)
        return signed2;
    return std::signbit(signed2) ? -std::sqrt(-signed2) : std::sqrt(signed2);
}

// The result of a search without any candidate.
inline double nothing(bool real)
{
    return real ? std::sqrt(ConstValue::MAXVALUE) : ConstValue::MAXVALUE;
}

} // namespace NearestSearch
} // namespace SpatialCalc
} // namespace Vel
