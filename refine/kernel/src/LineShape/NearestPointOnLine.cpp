#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace nearestpoint {
namespace {

// Where a point lies against one segment, before any distance is taken:
// 1 the foot is inside, 2 nearest to a (when the first test fails) or b,
// 0 undefined (NaN coordinates fail every comparison).
enum class SegmentSide { Undefined, Interior, AtStart, AtEnd };

inline SegmentSide segmentSide(double px, double py, double ax, double ay, double bx, double by)
{
    const double dot1 = (px - ax) * (bx - ax) + (py - ay) * (by - ay);
    const double dot2 = (px - bx) * (ax - bx) + (py - by) * (ay - by);
    if (dot1 >= 0 && dot2 >= 0)
        return SegmentSide::Interior;
    if (dot1 < 0)
        return SegmentSide::AtStart;
    if (dot2 < 0)
        return SegmentSide::AtEnd;
    return SegmentSide::Undefined;
}

inline double squared(double ax, double ay, double bx, double by)
{
    return (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
}

// The search radius of the two segment searches: a negative one reaches the
// nearest vertex.
double searchRadius(const Point& point, const LineString* line, double radius)
{
    if (radius >= 0)
        return radius;
    const double nearest = cacVertexDistances(point, line).first;
    return nearest < 0 ? 0.0 : nearest;
}

// The code, distance and foot of a point whose foot falls off the segment.
int nearestEnd(SegmentSide side, const Point& p, const Point& a, const Point& b, double& out, Point* foot)
{
    if (side == SegmentSide::Undefined) {
        out = -1;
        return 0;
    }
    const Point& end = side == SegmentSide::AtStart ? a : b;
    if (foot != nullptr)
        *foot = end;
    out = squared(p.getX(), p.getY(), end.getX(), end.getY());
    return 2;
}

struct SegmentWindow {
    double minX, minY, maxX, maxY;

    // The test an index makes of a segment's box against the window.
    bool meets(double ax, double ay, double bx, double by) const
    {
        return std::fmax(ax, bx) >= minX && std::fmin(ax, bx) <= maxX && std::fmax(ay, by) >= minY &&
               std::fmin(ay, by) <= maxY;
    }
};

SegmentWindow windowAround(const Point& point, double radius)
{
    return SegmentWindow{point.getX() - radius, point.getY() - radius, point.getX() + radius,
                         point.getY() + radius};
}

} // namespace
} // namespace nearestpoint

using namespace nearestpoint;

std::pair<double, std::uint64_t> cacVertexDistances(const Point& point, const LineString* line)
{
    if (line == nullptr || line->getPointsCount() == 0)
        return std::make_pair(-1.0, std::uint64_t(0));
    const auto& v = line->getPoints();
    const double x = point.getX(), y = point.getY();
    double best = squared(x, y, v[0].getX(), v[0].getY());
    std::uint64_t index = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const double d = squared(x, y, v[i].getX(), v[i].getY());
        if (d < best) {
            best = d;
            index = i;
        }
    }
    return std::make_pair(std::sqrt(best), index);
}

int cacPointSegmentDistance(const Point& p, const Point& a, const Point& b, double& out)
{
    const SegmentSide side = segmentSide(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY());
    if (side != SegmentSide::Interior)
        return nearestEnd(side, p, a, b, out, nullptr);
    const double d = GeometryAlgorithm::cacPtDistToLine(a, b, p, true, true, GeometryAlgorithm::GeoALG_ZERO);
    out = d * d;
    return 1;
}

int projectPointToSegment(const Point& p, const Point& a, const Point& b, Point& foot, double& out)
{
    const SegmentSide side = segmentSide(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY());
    if (side != SegmentSide::Interior)
        return nearestEnd(side, p, a, b, out, &foot);
    // The exact foot: the toolbox projection keeps the point's y on steep
    // segments (slope above 600), which is off by centimetres on a contour
    // and would report a farther point than the nearest.
    const double ax = a.getX(), ay = a.getY(), dx = b.getX() - ax, dy = b.getY() - ay;
    const double lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? ((p.getX() - ax) * dx + (p.getY() - ay) * dy) / lengthSquared : 0.0;
    const double fx = ax + t * dx, fy = ay + t * dy;
    foot = Point(fx, fy);
    out = squared(p.getX(), p.getY(), fx, fy);
    return 1;
}

bool cacNearestSegment(const Point& point, const LineString* line, std::uint64_t& segment, double& squaredDistance,
                       double radius)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    const SegmentWindow window = windowAround(point, searchRadius(point, line, radius));
    const auto& v = line->getPoints();
    bool found = false;
    std::uint64_t bestSegment = 0;
    double best = 0;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (!window.meets(v[i].getX(), v[i].getY(), v[i + 1].getX(), v[i + 1].getY()))
            continue;
        double d = -1;
        cacPointSegmentDistance(point, v[i], v[i + 1], d);
        if (d >= 0 && (!found || d < best)) {
            found = true;
            best = d;
            bestSegment = i;
        }
    }
    if (!found)
        return false;
    segment = bestSegment;
    squaredDistance = best;
    return true;
}

bool cacNearestPointOnLine(const Point& point, const LineString* line, std::uint64_t& segment,
                           double& squaredDistance, Point& nearest, bool& interior, double radius)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return false;
    const SegmentWindow window = windowAround(point, searchRadius(point, line, radius));
    const auto& v = line->getPoints();
    struct Hit {
        std::uint64_t segment;
        double squared;
        Point foot;
        int code;
    };
    Hit best{0, 0, Point(), 0};
    Hit follower{0, 0, Point(), 0};
    Hit current{0, 0, Point(), 0};
    bool found = false;
    bool hasFollower = false;
    // True while the last kept hit is the best one: only the hit right after
    // the best in the kept order may take its place (same foot).
    bool bestWasLast = false;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        if (!window.meets(v[i].getX(), v[i].getY(), v[i + 1].getX(), v[i + 1].getY()))
            continue;
        current.code = projectPointToSegment(point, v[i], v[i + 1], current.foot, current.squared);
        if (current.squared < 0)
            continue;
        current.segment = i;
        if (!found || current.squared < best.squared) {
            best = current;
            found = true;
            hasFollower = false;
            bestWasLast = true;
        } else {
            if (bestWasLast && current.foot == best.foot) {
                follower = current;
                hasFollower = true;
            }
            bestWasLast = false;
        }
    }
    if (!found)
        return false;
    const Hit& chosen = hasFollower ? follower : best;
    segment = chosen.segment;
    squaredDistance = chosen.squared;
    nearest = Point(chosen.foot.getX(), chosen.foot.getY());
    interior = chosen.code == 1;
    return true;
}

} // namespace RefineKernel
} // namespace Vel
