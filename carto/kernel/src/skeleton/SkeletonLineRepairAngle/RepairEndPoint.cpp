/*
 * Straightens the last part of a line that ends on another line with a hook or a sharp junction.
 * Each pass removes the last two vertices and joins the remaining end to the nearest point of the
 * candidate lines, provided that the new segment stays inside the polygon. A pass that fails puts
 * the removed vertices back. The repair always works on the last vertex, so repairEndPoint2
 * reverses the line when its start is meant.
 */
#include "RepairEndPoint.h"

#include <CartoKernel/line/NearestLineSearch.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The work line from just beyond the point toward the target to the
// target, inside the polygon: the end of a re-attachment must not leave it.
bool attachmentInside(GeosBridge::PreparedGeometry* polygon, LineString* work, const Point& from, const Point& to)
{
    // work is scratch space: whatever it held is lost with each test.
    work->clear(true);
    work->appendPoint(GeometryAlgorithm::cacPointOnLine(from, to, 0.01));
    work->appendPoint(to);
    return GeosBridge::GeometryPreparedAlgo::preparedcontains(polygon, work);
}

// True when the straight end of the line meets nearLine at an angle of at
// least the junction angle on both sides: the junction is not sharp. False
// as well when the end is not on nearLine (then `off` is set).
bool openJunction(const LineString* nearLine, const Geometries::GeoVectorT<Point>& v, double tolerance,
                  double junctionAngle, bool& off)
{
    const std::size_t n = v.size();
    int k = -1;
    Point hit;
    off = nearLine == nullptr ||
          !GeometryAlgorithm::hitOutline(nearLine, v[n - 1], tolerance, &hit, &k, nullptr, false, false, true,
                                         GeometryAlgorithm::GeoALG_ZERO) ||
          k < 0 || static_cast<std::uint64_t>(k) + 1 >= nearLine->getPointsCount();
    if (off)
        return false;
    // If the end sits on vertex k itself, the arm to that vertex would have no length, so the one
    // before it is used: a hit on vertex 2 compares with vertices 1 and 3, a hit inside segment 2
    // with vertices 2 and 3.
    int j = k;
    if (k >= 1 && Point::Equal(v[n - 1], nearLine->getPoint(k), tolerance))
        j = k - 1;
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    if (GeometryAlgorithm::cacAngle(v[n - 1], nearLine->getPoint(j), v[n - 2], zero) < junctionAngle)
        return false;
    return GeometryAlgorithm::cacAngle(v[n - 1], nearLine->getPoint(k + 1), v[n - 2], zero) >= junctionAngle;
}

} // namespace

// nearLine goes in as the line on which the end now lies and is updated by the searches. work must
// be a different line from line, because it is cleared during the tests.
bool repairLineEnd(double tolerance, GeosBridge::PreparedGeometry* polygon, NearestLineSearch& lines,
                   LineString*& nearLine, LineString* work, LineString* line, double endAngle, double junctionAngle,
                   bool extend)
{
    if (line == nullptr || work == nullptr)
        return false;
    Geometries::GeoVectorT<Point>& v = line->getPoints();
    bool result = false;
    bool left = false;   // the loop was left with two vertices taken off
    bool found = false;  // the last pass found a nearest point
    Point d, e, q;
    // A successful pass removes two vertices and adds one, so 5 vertices become 4, then 3, then 2,
    // and the loop ends.
    while (v.size() >= 3) {
        const std::size_t n = v.size();
        const double alpha = GeometryAlgorithm::cacAngle(v[n - 2], v[n - 1], v[n - 3], GeometryAlgorithm::GeoALG_ZERO);
        if (alpha > endAngle) {
            bool off = false;
            // openJunction must be called first, since it sets off. A straight end is left alone
            // if its junction is open or if it lies on no known line; a straight end with a sharp
            // junction is still repaired.
            if (openJunction(nearLine, v, tolerance, junctionAngle, off) || off)
                return result;
        }
        d = v[n - 1];
        e = v[n - 2];
        v.pop_back();
        v.pop_back();
        // Stays true if the loop breaks below, which tells the code after it that d and e still
        // have to be dealt with.
        left = true;
        found = lines.nearest(v.back(), q, nearLine);
        if (!found || !attachmentInside(polygon, work, v.back(), q))
            break;
        v.push_back(q);
        // The new end falls onto the start and the line would shrink to a point, so the three
        // vertices from the start of this pass are restored.
        if (v.size() == 2 && Point::Equal(v[0], v[1], tolerance)) {
            v.pop_back();
            v.push_back(e);
            v.push_back(d);
            return false;
        }
        result = true;
        left = false;
    }
    if (!left)
        return result;

    // Only the first vertex is left, and joining from it failed. A second attempt keeps e and
    // joins from there, giving three vertices again. near2 keeps nearLine unchanged unless this
    // succeeds.
    if (v.size() == 1) {
        Point q2;
        LineString* near2 = nearLine;
        if (lines.nearest(e, q2, near2) && attachmentInside(polygon, work, e, q2)) {
            nearLine = near2;
            v.push_back(e);
            v.push_back(q2);
            return true;
        }
    }
    // e before d, the reverse of how they were taken off.
    v.push_back(e);
    v.push_back(d);
    // A nearest point was found but the way to it left the polygon. The last two vertices become
    // the point of the line nearest to q, and q itself. The line has to be complete again before
    // that point is searched for.
    if (extend && found) {
        Point onLine;
        if (LineStringDistance::cacGeoNearestPoint(q, line, onLine, false)) {
            v[v.size() - 2] = onLine;
            v[v.size() - 1] = q;
        }
    }
    return result;
}

bool SkeletonLineRepairAngle::repairEndPoint(double tolerance, GeosBridge::PreparedGeometry* polygon, LineList& lines,
                                             LineString*& nearLine, LineString* work, LineString* line,
                                             double endAngle, double junctionAngle, bool extend)
{
    // No index is built here, so each query scans the list. For many repairs on the same lines,
    // the overload taking a NearestLineSearch can share one index.
    NearestLineSearch search(lines);
    return repairLineEnd(tolerance, polygon, search, nearLine, work, line, endAngle, junctionAngle, extend);
}

bool SkeletonLineRepairAngle::repairEndPoint(double tolerance, GeosBridge::PreparedGeometry* polygon,
                                             NearestLineSearch& lines, LineString*& nearLine, LineString* work,
                                             LineString* line, double endAngle, double junctionAngle, bool extend)
{
    return repairLineEnd(tolerance, polygon, lines, nearLine, work, line, endAngle, junctionAngle, extend);
}

bool SkeletonLineRepairAngle::repairEndPoint2(double tolerance, GeosBridge::PreparedGeometry* polygon,
                                              LineList& lines, LineString*& nearLine, LineString* work,
                                              LineString* line, const Point& endPoint, double endAngle,
                                              double junctionAngle, bool extend)
{
    if (line == nullptr || line->getPointsCount() == 0)
        return false;
    const Point& start = line->getStart();
    // The comparison is exact, without tolerance. An endPoint that differs from the start, even
    // slightly, means that the last vertex is repaired.
    if (start.getX() == endPoint.getX() && start.getY() == endPoint.getY()) {
        line->reverse();
        const bool result =
            repairEndPoint(tolerance, polygon, lines, nearLine, work, line, endAngle, junctionAngle, extend);
        // Restores the original direction whether or not the repair changed anything.
        line->reverse();
        return result;
    }
    return repairEndPoint(tolerance, polygon, lines, nearLine, work, line, endAngle, junctionAngle, extend);
}

} // namespace CartoKernel
} // namespace Vel
