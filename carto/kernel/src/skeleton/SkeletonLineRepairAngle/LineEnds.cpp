/*
 * Moves the ends of a line along their first or last segment, either towards the neighbouring
 * vertex or away from it. Flags choose the end, the direction and how the amount is read. On a
 * closed line the first and last vertex are kept equal, and a moved start ends the work, so the
 * shared vertex is not moved twice.
 */
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace CartoKernel {

using Geometries::LineString;
using Geometries::Point;

namespace {

Point along(const Point& from, const Point& to, double t)
{
    // t = 0 gives from, t = 1 gives to, and a larger t goes beyond to.
    return Point(from.getX() + t * (to.getX() - from.getX()), from.getY() + t * (to.getY() - from.getY()));
}

// The new position of an end vertex `end` whose neighbour is `next`, or
// false when the flags move nothing.
bool movedEnd(const Point& end, const Point& next, double amount, unsigned char flags, Point& out)
{
    const double dx = next.getX() - end.getX();
    const double dy = next.getY() - end.getY();
    const double length2 = dx * dx + dy * dy;
    // Written as a negation so that coordinates that are not numbers are rejected along with a
    // segment of zero length, before the division by length.
    if (!(length2 > 0))
        return false;
    const double length = std::sqrt(length2);
    // Inward wins when both direction flags are set.
    if ((flags & SkeletonLineRepairAngle::kInward) != 0) {
        double f = 0;
        if ((flags & SkeletonLineRepairAngle::kAmountIsFraction) != 0) {
            f = amount;
        } else if ((flags & SkeletonLineRepairAngle::kAmountIsDistance) != 0) {
            // A distance of 15 on a segment of length 10 gives 1.5 and is replaced by 0.4, so the
            // end moves by 4. A fraction is used as given, without this cap.
            f = amount / length;
            // An inward move never reaches the neighbour.
            if (f >= 1)
                f = 0.4;
        }
        out = along(end, next, f);
        return true;
    }
    if ((flags & SkeletonLineRepairAngle::kOutward) != 0) {
        double f = 0;
        if ((flags & SkeletonLineRepairAngle::kAmountIsFraction) != 0)
            f = amount;
        else if ((flags & SkeletonLineRepairAngle::kAmountIsDistance) != 0)
            f = amount / length;
        // With next at (10,0), end at (0,0) and f = 0.5 the new end is (-5,0).
        out = along(next, end, 1 + f);
        return true;
    }
    return false;
}

// Only an outward move may add a vertex: an inward one would make the line double back over its
// own end. The test on kInward matches its precedence in movedEnd.
bool addsVertex(unsigned char flags)
{
    return (flags & SkeletonLineRepairAngle::kInward) == 0 && (flags & SkeletonLineRepairAngle::kOutward) != 0 &&
           (flags & SkeletonLineRepairAngle::kAddVertex) != 0;
}

} // namespace

void SkeletonLineRepairAngle::shrinkLineStringNode(LineString* line, unsigned char flags, double fraction)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return;
    Geometries::GeoVectorT<Point>& v = line->getPoints();
    const bool closed = line->isClosed();
    if ((flags & kStart) != 0) {
        v.front() = along(v[0], v[1], fraction);
        if (closed) {
            v.back() = v.front();
            return;
        }
    }
    if ((flags & kEnd) != 0) {
        const std::size_t n = v.size();
        // On a line of two vertices with both ends flagged, this already sees the moved start:
        // (0,0) to (10,0) with 0.25 becomes 2.5 to 8.125.
        v.back() = along(v[n - 1], v[n - 2], fraction);
        if (closed)
            v.front() = v.back();
    }
}

void SkeletonLineRepairAngle::extendLineStringNode(LineString* line, double amount, unsigned char flags)
{
    if (line == nullptr || !(amount > 0) || line->getPointsCount() < 2)
        return;
    Geometries::GeoVectorT<Point>& v = line->getPoints();
    // Read before any move, because moving one end alone opens the line.
    const bool closed = line->isClosed();
    if ((flags & kStart) != 0) {
        Point moved;
        if (movedEnd(v[0], v[1], amount, flags, moved)) {
            if (addsVertex(flags))
                line->insert(std::uint64_t(0), moved);
            else
                v.front() = moved;
            if (closed) {
                v.back() = moved;
                return;
            }
        }
    }
    if ((flags & kEnd) != 0) {
        // Counted again here, since the start may have gained a vertex.
        const std::size_t n = v.size();
        Point moved;
        if (movedEnd(v[n - 1], v[n - 2], amount, flags, moved)) {
            if (addsVertex(flags))
                line->appendPoint(moved);
            else
                v.back() = moved;
            if (closed)
                v.front() = moved;
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
