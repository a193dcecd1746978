// Triangle width and height measures of the skeleton extraction.

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>

#include "BranchMeasures.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

namespace {

// The steep-foot limit of the projected width: a foot point outside the
// outline side still counts when the perpendicular is more than tan 75
// degrees times the overshoot.
constexpr double kSteepFootRatio = 3.732;
constexpr unsigned char kModeProjectedWidth = 0x01;

Point arcMidPoint(const TriTopoArc* arc)
{
    return GeometryAlgorithm::cacPointOnLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(), 0.5);
}

double distance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, true);
}

// The triangle's corners in ascending coordinate order: a key that orders the
// triangles of one triangulation the same way in every run, unlike their
// addresses.
std::array<double, 6> cornerKey(const TriTopoPolygon* t)
{
    std::array<Point, 3> corners;
    for (unsigned long long i = 0; i < 3; ++i) {
        const Algorithm::TriTopoNode* node = t->getNode(i);
        corners[i] = node ? node->getPoint() : Point(0.0, 0.0);
    }
    // Sorting by x and then y makes the key independent of node order: (4,1), (0,3), (0,2) becomes
    // 0, 2, 0, 3, 4, 1.
    std::sort(corners.begin(), corners.end(), [](const Point& a, const Point& b) {
        return a.getX() < b.getX() || (a.getX() == b.getX() && a.getY() < b.getY());
    });
    return {corners[0].getX(), corners[0].getY(), corners[1].getX(),
            corners[1].getY(), corners[2].getX(), corners[2].getY()};
}

// Lets a unique_ptr hand the prepared geometry back through the bridge's own destroy, so that
// early returns release it too.
struct PreparedRelease {
    void operator()(GeosBridge::PreparedGeometry* prepared) const { GeosBridge::GeometryPreparedAlgo::destroy(prepared); }
};
typedef std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease> OwnedPrepared;

// The candidates (in list order, flagged ones only when asked) whose outline
// the prepared geometry intersects; work receives the outlines.
void keepIntersected(const GeosBridge::PreparedGeometry* prepared, const SkeletonLineExtract::TriangleList& candidates,
                     bool flaggedOnly, Geometries::LineString* work, SkeletonLineExtract::TriangleList& out)
{
    for (TriTopoPolygon* t : candidates) {
        if (!t || (flaggedOnly && !t->getFlag()))
            continue;
        // The test uses the outline as a line, not the filled triangle, so a geometry lying wholly
        // inside without touching a side does not count. work is overwritten for each candidate.
        cacTriangleOutline(t, work);
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, work))
            out.push_back(t);
    }
}

} // namespace

// Returns the first side of t that p also contains. Null arguments give null, so callers can pass
// a missing neighbour and test just the result.
TriTopoArc* findSharedTriArc(const TriTopoPolygon* t, const TriTopoPolygon* p)
{
    if (!t || !p)
        return nullptr;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* arc = t->getArc(i);
        if (arc && p->containArc(arc))
            return arc;
    }
    return nullptr;
}

// Measures a triangle entered through one side only. It tapers from that side to the tip, so its
// mean width is half the side, and its length runs from the tip to the side's midpoint. A side of
// 6 with the tip 4 away gives width 3 and length 4.
TriTopoArc* cacTriangleWidthHeight(TriTopoPolygon* t, TriTopoPolygon* neighbour, double& width, double& length)
{
    width = 0.0;
    length = 0.0;
    TriTopoArc* shared = findSharedTriArc(neighbour, t);
    // This also covers a null t, which must not be dereferenced below.
    if (!shared)
        return nullptr;
    const Algorithm::TriTopoNode* tip = t->getNodeNotOnArc(shared);
    width = shared->getArcLength() / 2.0;
    if (tip)
        length = distance(tip->getPoint(), arcMidPoint(shared));
    return shared;
}

// Measures a triangle crossed from one neighbour to another. The side shared with neither is the
// outline; the width is taken from the opposite corner to it, and the length joins the midpoints
// of the two shared sides.
void cacTriangleCrossWidth(TriTopoPolygon* t, TriTopoPolygon* first, TriTopoPolygon* second, double& width,
                           double& length, unsigned char mode)
{
    width = 0.0;
    length = 0.0;
    if (!t)
        return;
    TriTopoArc* e1 = findSharedTriArc(first, t);
    TriTopoArc* e2 = findSharedTriArc(second, t);
    // With a single shared side the triangle is measured as an end piece; with none, both outputs
    // stay 0.
    if (!e1 || !e2) {
        if (e1)
            cacTriangleWidthHeight(t, first, width, length);
        else if (e2)
            cacTriangleWidthHeight(t, second, width, length);
        return;
    }
    TriTopoArc* outline = nullptr;
    for (unsigned long long i = 0; i < 3 && !outline; ++i) {
        TriTopoArc* arc = t->getArc(i);
        if (arc && arc != e1 && arc != e2)
            outline = arc;
    }
    const Algorithm::TriTopoNode* apex = outline ? t->getNodeNotOnArc(outline) : nullptr;
    if (!apex)
        return;
    const Point& c = apex->getPoint();
    const Point& o1 = outline->getStartNode()->getPoint();
    const Point& o2 = outline->getEndNode()->getPoint();
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    if (!(mode & kModeProjectedWidth)) {
        width = GeometryAlgorithm::cacPtDistToLine(o1, o2, c, true, true, zero);
    } else {
        Point foot;
        GeometryAlgorithm::cacPrjPoint2Line(o1, o2, c, foot, zero);
        const double d = distance(c, foot);
        // A foot inside the outline side makes the perpendicular the true width. Outside it, the
        // perpendicular counts only while it is steep enough.
        if (GeometryAlgorithm::checkPointOnLine(o1, o2, foot, zero)) {
            width = d;
        } else {
            // The end node wins a tie.
            const Point& nearer = Point::Distance(foot, o1, false) < Point::Distance(foot, o2, false) ? o1 : o2;
            const double overshoot = distance(foot, nearer);
            // With d = 4, an overshoot of 1 gives 4, above 3.732, so the width is 4; an overshoot
            // of 2 gives 2, and the distance to the outline's midpoint is used instead. Testing
            // the overshoot for 0 first avoids the division.
            width = (overshoot <= 0.0 || d / overshoot > kSteepFootRatio) ? d : distance(c, arcMidPoint(outline));
        }
    }
    // Both sides meet at the apex, so this distance is half the outline side: 3 for an outline of
    // 6.
    length = distance(arcMidPoint(e1), arcMidPoint(e2));
}

// Measures a triangle where branches may meet, counting just the flagged neighbours that belong to
// the set. Two of them make it a crossing; three give a mean over the three arms.
void cacTrianglesWidth(const std::set<TriTopoPolygon*>& set, TriTopoPolygon* t, double& width, double& length,
                       unsigned char mode)
{
    width = 0.0;
    length = 0.0;
    if (!t)
        return;
    std::vector<TriTopoPolygon*> inSet;
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoPolygon* neighbour = t->getFlagedNeighborPolygon(i, true);
        if (neighbour && set.count(neighbour))
            inSet.push_back(neighbour);
    }
    if (inSet.size() == 2) {
        cacTriangleCrossWidth(t, inSet[0], inSet[1], width, length, mode);
        return;
    }
    const Point centre = t->getCenter2();
    double weighted = 0.0;
    double distances = 0.0;
    for (TriTopoPolygon* neighbour : inSet) {
        TriTopoArc* shared = findSharedTriArc(neighbour, t);
        if (!shared)
            continue;
        // These values survive the loop when a single neighbour is in the set: the width is then
        // the full shared side and the length runs from its midpoint to the centre. With no
        // neighbour in the set both stay 0.
        width = shared->getArcLength();
        length = distance(arcMidPoint(shared), centre);
        weighted += width * length;
        distances += length;
    }
    // Sides 6, 4 and 5 at distances 2, 1 and 1 from the centre give (12 + 4 + 5) / 4 = 5.25 as
    // width and 4 / 3 as length. The zero test covers sides whose midpoints all coincide with the
    // centre.
    if (inSet.size() == 3) {
        width = distances != 0.0 ? weighted / distances : 0.0;
        length = distances / 3.0;
    }
}

// Replaces the line's points with the triangle's corners. A null argument or fewer than three
// nodes leaves the line untouched.
void cacTriangleOutline(const TriTopoPolygon* t, Geometries::LineString* line)
{
    if (!t || !line || t->getNodesSize() < 3)
        return;
    Geometries::GeoVectorT<Point>& points = line->getPoints();
    points.clear();
    for (unsigned long long i = 0; i < 3; ++i)
        points.push_back(t->getNode(i)->getPoint());
    // The first corner is repeated to close the ring; without it the third side would be missing
    // from the intersection test.
    points.push_back(t->getNode(0)->getPoint());
}

// Finds the flagged triangles whose outline the geometry meets. out is cleared before any check,
// so a false return always comes with an empty list.
bool searchTrianglesOnLine(Geometries::LineString* work, const Geometries::Geometry* geometry,
                           const Algorithm::DelaunayTopology* triangulation, SkeletonLineExtract::TriangleList& out)
{
    out.clear();
    if (!work || !geometry || !triangulation)
        return false;
    // The envelope query narrows the candidates cheaply; the exact test on the prepared geometry
    // follows.
    const SkeletonLineExtract::TriangleList candidates = triangulation->getTriTopoPolygons(geometry->getEnvelope());
    if (candidates.empty())
        return false;
    OwnedPrepared prepared(GeosBridge::GeometryPreparedAlgo::create(geometry));
    if (!prepared)
        return false;
    keepIntersected(prepared.get(), candidates, true, work, out);
    return !out.empty();
}

// Chooses the measure by the number of flagged neighbours. With a null triangle or no such
// neighbour the outputs are not written, so the caller must set them beforehand. The set matters
// only in the three-neighbour case; the other two accept flagged neighbours outside it.
void SkeletonLineExtract::cacTriPolygonHeight(const TriangleSet& set, TriTopoPolygon* t, double& width,
                                              double& length, unsigned char mode)
{
    if (!t)
        return;
    switch (t->getFlagedNeighborPolygonSize(true)) {
    case 1:
        cacTriangleWidthHeight(t, t->getFlagedNeighborPolygon(0, true), width, length);
        break;
    case 2:
        cacTriangleCrossWidth(t, t->getFlagedNeighborPolygon(0, true), t->getFlagedNeighborPolygon(1, true), width,
                              length, mode);
        break;
    case 3:
        cacTrianglesWidth(set, t, width, length, mode);
        break;
    default:
        break;
    }
}

// Averages the widths weighted by length, so long triangles count for more than short ones. Widths
// 3 and 6 with lengths 4 and 2 give (12 + 12) / 6 = 4, not the plain mean of 4.5.
void SkeletonLineExtract::cacTrianglesHeight(const TriangleSet& set, double& meanWidth, double& totalLength,
                                             unsigned char mode)
{
    meanWidth = 0.0;
    totalLength = 0.0;
    if (set.empty())
        return;
    // Summed in corner order so that the sums come out the same in every run.
    std::vector<std::pair<std::array<double, 6>, TriTopoPolygon*>> ordered;
    ordered.reserve(set.size());
    for (TriTopoPolygon* t : set) {
        if (t)
            ordered.emplace_back(cornerKey(t), t);
    }
    // Floating-point sums depend on the order of their terms, so walking the set by address could
    // change the last digits between runs.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    double weighted = 0.0;
    for (const auto& entry : ordered) {
        // A triangle without flagged neighbours has no measure of its own and
        // enters with 0 and 0, leaving both sums as they were.
        double width = 0.0;
        double length = 0.0;
        cacTriPolygonHeight(set, entry.second, width, length, mode);
        weighted += width * length;
        totalLength += length;
    }
    // A total of 0 skips the division and leaves the mean width at 0.
    if (totalLength != 0.0)
        meanWidth = weighted / totalLength;
}

double SkeletonLineExtract::cacTrianglesHeight(const TriangleList& triangles, unsigned char mode)
{
    if (triangles.empty())
        return 0.0;
    // The set drops duplicates, so a triangle listed twice is counted once.
    TriangleSet set(triangles.begin(), triangles.end());
    double meanWidth = 0.0;
    double totalLength = 0.0;
    cacTrianglesHeight(set, meanWidth, totalLength, mode);
    return meanWidth;
}

// Gives the mean triangle width along the part of a point list from index from to index to. Bounds
// are not clamped: an index past the end, or from not below to, gives 0.
double SkeletonLineExtract::cacPartTrianglesHeight(Geometries::LineString* work, const Geometries::GeoVectorT<Point>& points,
                                                   std::uint64_t from, std::uint64_t to, unsigned char mode) const
{
    // Without a triangulation (lines given by the caller) there is no width.
    if (!m_delaunayTopology || points.empty() || from >= to || from >= points.size() || to >= points.size())
        return 0.0;
    Geometries::GeoVectorT<Point> part;
    // Both ends are included: from 2 to 5 copies four points. Since from is below to, the part has
    // at least two.
    for (std::uint64_t i = from; i <= to; ++i)
        part.push_back(points[i]);
    SkeletonBranch::OwnedLine polyline(Geometries::GeometryFactory::createLineString(part));
    const TriangleList candidates = m_delaunayTopology->getTriTopoPolygons(polyline->getEnvelope());
    if (candidates.empty())
        return 0.0;
    OwnedPrepared prepared(GeosBridge::GeometryPreparedAlgo::create(polyline.get()));
    if (!prepared)
        return 0.0;
    // Declared outside the branch so that the fallback line lives until the search below is done
    // with it.
    SkeletonBranch::OwnedLine ownWork;
    if (!work) {
        ownWork.reset(Geometries::GeometryFactory::createLineString());
        work = ownWork.get();
    }
    TriangleList kept;
    // Unflagged triangles are kept as well, unlike in searchTrianglesOnLine, although the measures
    // still step only to flagged neighbours.
    keepIntersected(prepared.get(), candidates, false, work, kept);
    return cacTrianglesHeight(kept, mode);
}

} // namespace RefineKernel
} // namespace Vel
