/*
 * Cuts off the part of a polygon that borders a line attached to its boundary by both ends.
 * setSourcePolygon() and setOutPolygonLine() must both have been called before split(), which
 * indexes the ring segments, loads the rings into a topology and draws one cut across the polygon
 * from each end of the line. The cuts and the line then go in as arcs, and the wanted part is
 * found by stepping from the face beside the line over a shared arc. The segment index, the ring
 * list and the prepared polygon all refer to one cloned source polygon, so they are rebuilt or
 * released together with it.
 */
#include <CartoKernel/split/PolygonPartSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::NetPolygon;
using Algorithm::OwnedGeometry;
using Algorithm::TopoArc;
using Algorithm::Topology;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryPreparedAlgo;

namespace {

// Every cleaning step and the building of net and island polygons.
constexpr std::uint16_t kBuildSteps = Algorithm::kStepsArcs | Algorithm::kStepFaces;
// The tolerance of the plane geometry helpers.
constexpr double kZero = 1e-10;
// Ids of the arcs in the topology.
constexpr int kCutId = 0;
constexpr int kOutLineId = 1;
// Interior rings are numbered on from here, so hole 0 gets 3 and hole 1 gets 4. Ids 0 and 1 thus
// stay free for the arcs that split() looks up by id.
constexpr int kExteriorRingId = 2;

// A place where a cut meets the boundary; the ring is a position in m_rings, not a topology id.
struct Crossing {
    Point point;
    std::uint64_t ring;
};

// The caller owns the returned line and has to release it or pass it on.
LineString* segmentLine(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    return GeometryFactory::createLineString(points);
}

// The box is a square with its edges included: with margin 0.5 around (10, 10), the point (10.5,
// 9.5) is in and (10.6, 10) is out.
bool inBox(const Point& point, const Point& centre, double margin)
{
    return point.getX() >= centre.getX() - margin && point.getX() <= centre.getX() + margin
        && point.getY() >= centre.getY() - margin && point.getY() <= centre.getY() + margin;
}

// Null has two meanings here: the arc does not border the face, or it does and no face lies beyond
// it.
NetPolygon* otherSide(const TopoArc* arc, const NetPolygon* face)
{
    if (arc->getLeftPolygon() == face)
        return arc->getRightPolygon();
    if (arc->getRightPolygon() == face)
        return arc->getLeftPolygon();
    return nullptr;
}

// The face's first arc other than the given one, or null.
const TopoArc* firstOtherArc(const NetPolygon* face, const TopoArc* arc)
{
    for (const TopoArc* candidate : face->getTopoArcs())
        if (candidate != nullptr && candidate != arc)
            return candidate;
    return nullptr;
}

} // namespace

void PolygonPartSplit::GeometryRelease::operator()(Polygon* polygon) const
{
    GeometryFactory::destoryGeometry(polygon);
}

void PolygonPartSplit::TopologyRelease::operator()(Topology* topology) const { Topology::destroyTopology(topology); }

PolygonPartSplit::PolygonPartSplit() : m_topology(Topology::createTopology()) {}

// The prepared polygon is freed by an explicit destroy call, which reset() reaches through
// releaseSource().
PolygonPartSplit::~PolygonPartSplit() { reset(); }

PolygonPartSplit* PolygonPartSplit::create() { return new PolygonPartSplit(); }

// The caller's pointer is nulled, so a second call deletes null and does nothing.
void PolygonPartSplit::destroy(PolygonPartSplit*& split)
{
    delete split;
    split = nullptr;
}

void PolygonPartSplit::setFuzzyTolerance(double value) { m_topology->setFuzzyTolerance(value); }

void PolygonPartSplit::setIntersectionEpsilon(double value) { m_topology->setIntersectionEpsilon(value); }

void PolygonPartSplit::setRedundancyVertexTolerance(double value) { m_topology->setRedundancyVertexTolerance(value); }

void PolygonPartSplit::releaseSource()
{
    // The prepared form was created from the polygon copy and m_rings points at that copy's rings,
    // so both go before the copy itself.
    GeometryPreparedAlgo::destroy(m_preparedSourcePolygon);
    m_rings.clear();
    m_sourcePolygon.reset();
}

void PolygonPartSplit::setSourcePolygon(const Polygon* polygon)
{
    // Null is ignored and leaves an earlier polygon in place.
    if (polygon == nullptr)
        return;
    // A second polygon replaces the first: its copy and prepared form go.
    releaseSource();
    m_sourcePolygon.reset(static_cast<Polygon*>(polygon->clone()));
    m_preparedSourcePolygon = GeometryPreparedAlgo::create(m_sourcePolygon.get());
}

void PolygonPartSplit::setOutPolygonLine(const LineString* line)
{
    if (line == nullptr)
        return;
    // Only the pointer is kept, so the caller's line must stay alive until split() has run or
    // another line is set. The result of an earlier line is dropped at once.
    m_outPolygonLine = line;
    m_splitPolygon.reset();
    m_lastMessage.clear();
    m_outLineEnds.clear();
    // A line of one point yields the same end twice, which is why split() also tests the point
    // count and not just the number of ends.
    if (line->getPointsCount() > 0) {
        m_outLineEnds.push_back(line->getPoint(0));
        m_outLineEnds.push_back(line->getPoint(line->getPointsCount() - 1));
    }
}

// Afterwards both the source polygon and the line have to be set again before split() can succeed.
void PolygonPartSplit::reset()
{
    m_outPolygonLine = nullptr;
    m_topology->clear(false);
    m_splitPolygon.reset();
    m_outLineEnds.clear();
    m_segmentRTree.removeAll();
    m_segments.clear();
    releaseSource();
}

// Runs at each split(), so the index, the segment list and the ring list always describe the
// current source polygon.
bool PolygonPartSplit::initialArcSegments()
{
    m_segmentRTree.removeAll();
    m_segments.clear();
    m_rings.clear();
    if (!m_sourcePolygon)
        return false;
    for (std::uint64_t h = 0; h < m_sourcePolygon->getInteriorRingsCount(); ++h)
        m_rings.push_back(m_sourcePolygon->getInteriorRing(h));
    // The exterior ring comes last: with two holes, the holes are rings 0 and 1 and the exterior
    // is ring 2.
    m_rings.push_back(m_sourcePolygon->getExteriorRing());
    for (std::uint64_t r = 0; r < m_rings.size(); ++r)
        initialArcSegments(m_rings[r], r);
    return true;
}

void PolygonPartSplit::initialArcSegments(const LinearRing* ring, std::uint64_t ringIndex)
{
    if (ring == nullptr)
        return;
    const std::uint64_t n = ring->getPointsCount();
    // Writing k + 1 < n instead of k < n - 1 keeps the unsigned count from wrapping on an empty
    // ring. A closed rectangle of five points gives four segments.
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        const Point& a = ring->getPoint(k);
        const Point& b = ring->getPoint(k + 1);
        const double low[2] = {std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY())};
        const double high[2] = {std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())};
        // The id stored in the tree is the position the segment is about to take in m_segments, so
        // the insertion has to come before the push.
        m_segmentRTree.insertRect(low, high, m_segments.size());
        m_segments.push_back(Segment(k, ringIndex));
    }
}

bool PolygonPartSplit::initialize()
{
    if (!initialArcSegments())
        return false;
    m_topology->addGeometry(m_sourcePolygon->getExteriorRing(), kExteriorRingId, 0, 0, -1);
    for (std::uint64_t j = 0; j < m_sourcePolygon->getInteriorRingsCount(); ++j)
        m_topology->addGeometry(m_sourcePolygon->getInteriorRing(j), static_cast<int>(j) + kExteriorRingId + 1, 0,
                                0, -1);
    // Faces are built along with the cleaning because split() reads the net polygons on either
    // side of an arc.
    m_topology->dealNodeArcTopology(kBuildSteps);
    return true;
}

// The reach applies to each side of the foot, so the cut is twice as long; a maximum length of
// zero or less selects kDefaultReach.
LineString* PolygonPartSplit::crossLine(const Point& foot, const Point& a, const Point& b) const
{
    // The ends are the foot moved by the reach along the unit left normal
    // of a -> b and its mirror image across the line, computed without
    // angles so that a cut across an axis-parallel segment stays exactly
    // axis-parallel.
    const double reach = m_maxSplitLineLength > 0 ? m_maxSplitLineLength : kDefaultReach;
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Two equal points give no direction, and the division below would fail; the null makes
    // calcSplitLines() give up.
    if (length == 0)
        return nullptr;
    // For a = (0, 0), b = (4, 0), foot (2, 0) and reach 10, the offset is (0, 10) and the cut runs
    // from (2, 10) to (2, -10).
    const double nx = -dy / length * reach;
    const double ny = dx / length * reach;
    return segmentLine(Point(foot.getX() + nx, foot.getY() + ny), Point(foot.getX() - nx, foot.getY() - ny));
}

// The lower bound keeps the end point matching from asking for exact equality when the tolerance
// is zero.
double PolygonPartSplit::pointMargin() const
{
    return std::max(m_topology->getRedundancyVertexTolerance(), kMinPointMargin);
}

// Mode 0 cuts at right angles to the boundary segment under the point, mode 1 at right angles to
// the line's own first or last segment. Other modes give null. The segment number is filled in by
// mode 0 and stays 0 otherwise.
LineString* PolygonPartSplit::cacInitialSplitLine(const Point& point, std::uint64_t& segment) const
{
    segment = 0;
    if (m_splitMode == 0) {
        const double low[2] = {point.getX() - kSegmentSearchMargin, point.getY() - kSegmentSearchMargin};
        const double high[2] = {point.getX() + kSegmentSearchMargin, point.getY() + kSegmentSearchMargin};
        std::vector<std::uint64_t> ids;
        m_segmentRTree.searchRect(low, high, ids);
        for (std::uint64_t id : ids) {
            const Segment& s = m_segments[id];
            const LinearRing* ring = m_rings[s.second];
            const Point& a = ring->getPoint(s.first);
            const Point& b = ring->getPoint(s.first + 1);
            // A repeated vertex has no direction to cut across: the next
            // segment under the point gives the cut.
            if (a == b)
                continue;
            Point foot(0, 0);
            GeometryAlgorithm::cacPrjPoint2Line(a, b, point, foot, kZero);
            // The search box also returns segments that merely pass nearby. If the projection
            // falls beyond the ends of such a segment, the next candidate is tried.
            if (!GeometryAlgorithm::checkPointOnLine(a, b, foot, kZero))
                continue;
            // This is the segment's number within its ring, not its id in m_segments, so it can be
            // compared with a hit on that ring.
            segment = s.first;
            return crossLine(foot, a, b);
        }
        return nullptr;
    }
    if (m_splitMode == 1 && m_outPolygonLine != nullptr && m_outPolygonLine->getPointsCount() >= 2) {
        const double margin = pointMargin();
        const std::uint64_t n = m_outPolygonLine->getPointsCount();
        const Point& start = m_outPolygonLine->getPoint(0);
        const Point& end = m_outPolygonLine->getPoint(n - 1);
        // The start is tested first, so it decides the direction when both ends lie within the
        // margin of the point.
        if (inBox(start, point, margin))
            return crossLine(start, start, m_outPolygonLine->getPoint(1));
        if (inBox(end, point, margin))
            return crossLine(end, m_outPolygonLine->getPoint(n - 2), end);
    }
    return nullptr;
}

// Needs the segment index and the prepared polygon. The line is taken as straight between its
// first and last points.
bool PolygonPartSplit::calcNearestIntersectPoint(const LineString* line, const Point& point, Point& crossing,
                                                 std::uint64_t& ringIndex) const
{
    const Point& c0 = line->getPoint(0);
    const Point& c1 = line->getPoint(line->getPointsCount() - 1);
    const double low[2] = {std::min(c0.getX(), c1.getX()), std::min(c0.getY(), c1.getY())};
    const double high[2] = {std::max(c0.getX(), c1.getX()), std::max(c0.getY(), c1.getY())};
    std::vector<Crossing> crossings;
    std::vector<std::uint64_t> ids;
    m_segmentRTree.searchRect(low, high, ids);
    for (std::uint64_t id : ids) {
        const Segment& s = m_segments[id];
        const LinearRing* ring = m_rings[s.second];
        Point meet(0, 0);
        if (GeometryAlgorithm::cacIntersectPoint(c0, c1, ring->getPoint(s.first), ring->getPoint(s.first + 1), meet,
                                                 0)
            == 1)
            crossings.push_back(Crossing{meet, s.second});
    }
    // One crossing is the end point's own place on the boundary, so a far side needs at least a
    // second.
    if (crossings.size() < 2)
        return false;
    // Along a straight line x changes steadily unless the line is vertical, so sorting by x, or by
    // y when vertical, puts the crossings in their order along the cut.
    const bool vertical = c0.getX() == c1.getX();
    std::stable_sort(crossings.begin(), crossings.end(), [vertical](const Crossing& a, const Crossing& b) {
        return vertical ? a.point.getY() < b.point.getY() : a.point.getX() < b.point.getX();
    });

    const double margin = pointMargin();
    std::size_t at = crossings.size();
    for (std::size_t i = 0; i < crossings.size(); ++i)
        if (inBox(crossings[i].point, point, margin)) {
            at = i;
            break;
        }
    if (at == crossings.size())
        return false;
    // The neighbour on either side of the crossing at the end point whose
    // midpoint with it lies inside the polygon is the far side.
    const std::size_t tries[2] = {at + 1, at - 1};
    // With crossings at x = 0, 4 and 9 and the point at 4, the midpoint 6.5 is tested first and
    // then 2. For a point at the first crossing at - 1 wraps around, but the check below skips
    // that try before the value is used.
    for (int t = 0; t < 2; ++t) {
        if ((t == 0 && at + 1 >= crossings.size()) || (t == 1 && at == 0))
            continue;
        const Crossing& candidate = crossings[tries[t]];
        OwnedGeometry<Geometries::Point> middle(GeometryFactory::createPoint(
            (candidate.point.getX() + point.getX()) / 2, (candidate.point.getY() + point.getY()) / 2));
        // Neighbouring crossings have no other crossing between them, so one midpoint tells
        // whether the whole stretch lies inside.
        if (GeometryPreparedAlgo::preparedcontains(m_preparedSourcePolygon, middle.get())) {
            crossing = candidate.point;
            ringIndex = candidate.ring;
            return true;
        }
    }
    return false;
}

// On success the caller owns the one or two lines appended; on failure the list is left as it was.
bool PolygonPartSplit::calcSplitLines(std::vector<LineString*>& lines)
{
    if (!m_sourcePolygon || m_outLineEnds.size() < 2)
        return false;
    const Point p0 = m_outLineEnds[0];
    const Point p1 = m_outLineEnds[1];
    std::uint64_t s0 = 0;
    std::uint64_t s1 = 0;
    OwnedGeometry<LineString> c0(cacInitialSplitLine(p0, s0));
    OwnedGeometry<LineString> c1(cacInitialSplitLine(p1, s1));
    if (!c0 || !c1)
        return false;
    Point q0(0, 0);
    Point q1(0, 0);
    std::uint64_t r0 = 0;
    std::uint64_t r1 = 0;
    if (!calcNearestIntersectPoint(c0.get(), p0, q0, r0) || !calcNearestIntersectPoint(c1.get(), p1, q1, r1))
        return false;
    c0.reset();
    c1.reset();
    // Both far ends must lie on the same ring, since the crossing case below looks both up on the
    // single ring r0.
    if (r0 != r1) {
        m_lastMessage = "ringIndex1 != ringIndex2";
        return false;
    }
    const Geometries::LineSegment cut0(p0, q0);
    const Geometries::LineSegment cut1(p1, q1);
    if (Geometries::LineSegment::Intersection(cut0, cut1, kZero).first) {
        // The cuts would cross. When one far end lies on the boundary
        // segment of the other end point, the part is cut off by the line
        // between the end points; else the far ends are exchanged.
        const LinearRing* ring = m_rings[r0];
        // The hit point and distance are discarded; what counts is the number of the segment each
        // far end lies on.
        Point hit(0, 0);
        int hit0 = -1;
        int hit1 = -1;
        double distance = 0;
        const bool found0 =
            GeometryAlgorithm::hitOutline(ring, q0, kHitTolerance, &hit, &hit0, &distance, false, false, true, 0);
        const bool found1 =
            GeometryAlgorithm::hitOutline(ring, q1, kHitTolerance, &hit, &hit1, &distance, false, false, true, 0);
        if (found0 && found1
            && (static_cast<std::uint64_t>(hit1) == s0 || static_cast<std::uint64_t>(hit0) == s1)) {
            lines.push_back(segmentLine(p0, p1));
            return true;
        }
        // With cuts (0, 0)-(4, 4) and (4, 0)-(0, 4), which cross at (2, 2), the exchange gives (0,
        // 0)-(0, 4) and (4, 0)-(4, 4), which no longer meet.
        std::swap(q0, q1);
    }
    lines.push_back(segmentLine(p0, q0));
    lines.push_back(segmentLine(p1, q1));
    return true;
}

// Steps from a face beside the line over its first other arc and accepts the face beyond only if
// it contains every cut. This tells the part between the cuts from other neighbours.
NetPolygon* PolygonPartSplit::isNeighborNetSplit(const NetPolygon* polygon, const std::vector<TopoArc*>& cuts,
                                                 const TopoArc* outLine) const
{
    if (polygon == nullptr)
        return nullptr;
    const TopoArc* across = firstOtherArc(polygon, outLine);
    if (across == nullptr)
        return nullptr;
    NetPolygon* candidate = otherSide(across, polygon);
    if (candidate == nullptr)
        return nullptr;
    for (const TopoArc* cut : cuts)
        if (!candidate->containArc(cut))
            return nullptr;
    return candidate;
}

bool PolygonPartSplit::split()
{
    m_lastMessage.clear();
    // A line of one point has no copy to insert as an arc.
    if (!m_sourcePolygon || m_outPolygonLine == nullptr || m_outPolygonLine->getPointsCount() < 2 ||
        m_outLineEnds.size() < 2 || !initialize())
        return false;
    std::vector<LineString*> lines;
    if (!calcSplitLines(lines))
        return false;

    Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    for (LineString* line : lines) {
        TopoArc* arc = TopoArc::createArc(line, true);
        arc->setID(kCutId);
        arc->setLayerID(0);
        arcs.push_back(arc);
    }
    TopoArc* outArc = TopoArc::createArc(static_cast<LineString*>(m_outPolygonLine->clone()), true);
    // The topology gets a copy, as the line itself belongs to the caller.
    outArc->setID(kOutLineId);
    outArc->setLayerID(0);
    arcs.push_back(outArc);
    Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(arcs, true, 0.2);
    m_topology->updateArcPostProcess(info);

    // The insertion may have cut or replaced the arcs: find them by id.
    std::vector<TopoArc*> cuts;
    const TopoArc* outLine = nullptr;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLayerID() != 0)
            continue;
        // Every piece of a cut is collected, whereas the first arc carrying the line's id is
        // enough to find the faces beside it.
        if (arc->getID() == kCutId)
            cuts.push_back(arc);
        else if (arc->getID() == kOutLineId && outLine == nullptr)
            outLine = arc;
    }
    if (outLine == nullptr)
        return false;

    NetPolygon* left = outLine->getLeftPolygon();
    NetPolygon* right = outLine->getRightPolygon();
    NetPolygon* part = nullptr;
    // Faces on both sides mean the line runs between two of them, as it does across a hole, so
    // both are tried as starting points.
    if (left != nullptr && right != nullptr) {
        // The message is a note about the case and stays set even when a part is found, so the
        // return value decides success.
        m_lastMessage = "outline In interiorRing!";
        NetPolygon* fromLeft = isNeighborNetSplit(left, cuts, outLine);
        NetPolygon* fromRight = isNeighborNetSplit(right, cuts, outLine);
        // If both sides lead to a part, the one with fewer arcs wins: 4 on the right beats 6 on
        // the left, and a tie keeps the left.
        if (fromLeft != nullptr && fromRight != nullptr)
            part = fromRight->getArcsSize() < fromLeft->getArcsSize() ? fromRight : fromLeft;
        else
            part = fromLeft != nullptr ? fromLeft : fromRight;
    } else if (left != nullptr || right != nullptr) {
        // With a face on one side only, that face is the area enclosed between the line and the
        // boundary, and the part lies over its first other arc.
        const NetPolygon* face = left != nullptr ? left : right;
        const TopoArc* across = firstOtherArc(face, outLine);
        if (across != nullptr)
            part = otherSide(across, face);
    }
    if (part == nullptr)
        return false;
    const Polygon* polygon = part->getPolygonWithIsland();
    if (polygon == nullptr)
        return false;
    // The result is a copy, so it does not depend on the topology face it came from.
    m_splitPolygon.reset(static_cast<Polygon*>(polygon->clone()));
    return true;
}

} // namespace CartoKernel
} // namespace Vel
