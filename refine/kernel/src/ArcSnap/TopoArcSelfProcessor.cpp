/*
 * Finds vertices that come within the distance epsilon of their own arc or of another arc of the
 * same feature, and snaps them together. dealProcessUnits drives the passes: detection fills the
 * position list, the positions are grouped into units, the units are snapped, the topology is
 * cleaned up, and detection runs again until it finds nothing or the pass bound ends the run.
 * Detection first sorts the topology's own arc list, because the searches work on runs of
 * neighbouring arcs of one feature. Positions and units refer to arcs by pointer and to vertices
 * by index, so they are dropped after a clean-up.
 */
#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Whether the line, closed by its first vertex when it is open, turns one
// way only: with the ring put counter-clockwise, no corner turns right by a
// cross product below -tolerance. A clockwise ring is tested as its
// reversed copy would be: reversing negates every corner's cross product
// exactly, so the signs are flipped instead of the ring copied.
bool selfLineIsConvex(const LineString& line, double tolerance)
{
    const Geometries::GeoVectorT<Point>& own = line.getPoints();
    if (own.size() < 3)
        return true;
    // Declared outside the branch because ring may point to it until the end of the loop. It is
    // filled for an open line only; a closed one is read in place.
    Geometries::GeoVectorT<Point> closed;
    const Geometries::GeoVectorT<Point>* ring = &own;
    if (!line.isClosed()) {
        closed.reserve(own.size() + 1);
        closed = own;
        closed.push_back(own.front());
        ring = &closed;
    }
    const Geometries::GeoVectorT<Point>& r = *ring;
    // Example: the clockwise square (0,0), (0,1), (1,1), (1,0) has the cross product 0*0 - 1*1 =
    // -1 at (0,1). The sign -1 turns it into 1, so the corner passes.
    const double sign = Geometries::LinearRing::isCounterclockwise(r) ? 1.0 : -1.0;
    const std::size_t n = r.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The last point repeats the first, so the neighbour before index 0 is n - 2 and the one
        // after n - 1 is 1. Taking n - 1 and 0 instead would give a segment of no length and hide
        // the corner at the seam.
        const Point& previous = i == 0 ? r[n - 2] : r[i - 1];
        const Point& next = i + 1 == n ? r[1] : r[i + 1];
        const Point& current = r[i];
        const double ax = current.getX() - previous.getX();
        const double ay = current.getY() - previous.getY();
        const double bx = next.getX() - current.getX();
        const double by = next.getY() - current.getY();
        // Vertices on a straight line give 0 and pass. The product is not divided by the segment
        // lengths, so the same turn weighs more between long segments than between short ones.
        if (sign * (ax * by - ay * bx) < -tolerance)
            return false;
    }
    return true;
}

bool selfSameFeature(const TopoArc* a, const TopoArc* b)
{
    // Compares the same two keys that sortArcsByFeature sorts by; if one changes, the other has to
    // follow, or a feature's arcs no longer form one run.
    return a->getLayerID() == b->getLayerID() && a->getID() == b->getID();
}

// The closed box of half side `grow` round the point meets the envelope.
bool selfBoxMeets(const Point& p, double grow, const Geometries::Envelope& box)
{
    // Touching counts as meeting: with p at x = 9 and grow 1, a box that starts at x = 10 is still
    // met.
    return p.getX() + grow >= box.getMinX() && p.getX() - grow <= box.getMaxX() && p.getY() + grow >= box.getMinY() &&
        p.getY() - grow <= box.getMaxY();
}

} // namespace

TopoArcSelfProcessor* TopoArcSelfProcessor::create()
{
    return new TopoArcSelfProcessor();
}

void TopoArcSelfProcessor::destroy(TopoArcSelfProcessor*& processor)
{
    // The pointer is taken by reference and set to null, so a second call with the same variable
    // deletes null, which does nothing.
    delete processor;
    processor = nullptr;
}

void TopoArcSelfProcessor::reset()
{
    m_intersectionInfos.clear();
    m_units.clear();
}

void TopoArcSelfProcessor::getIntersectInformation(Geometries::GeoVectorT<Point>& points) const
{
    points.clear();
    // One point for each position, in list order. The coordinates are read from the lines at the
    // time of the call, so the arcs named by the positions must still exist.
    for (const IntersectionInformation& position : m_intersectionInfos)
        points.push_back(m_lines.point(position.arc, position.vertexIndex));
}

// ---- The run --------------------------------------------------------------------------------

bool TopoArcSelfProcessor::dealProcessUnits()
{
    m_error.clear();
    m_bound.start();
    if (m_topology == nullptr) {
        m_error = "self positions: no topology";
        return false;
    }
    // The first detection stands before the loop: a topology without positions returns true with
    // no snapping and no clean-up.
    processDoubtablePos();
    while (!m_intersectionInfos.empty()) {
        // Kept now because reset empties the list; the bound compares it with the count that the
        // next detection finds.
        const std::size_t before = m_intersectionInfos.size();
        m_bound.countPass();
        cacProcessUnits();
        processData();
        // Snapping only moves or inserts vertices. The topology has to be brought in line with
        // them before the next detection reads its arcs, and the old positions have to go with
        // reset because their arcs may be gone.
        ArcSnap::cleanUpTopology(*m_topology, m_cleanUp, Algorithm::kStepsPlanarArcs);
        reset();
        processDoubtablePos();
        if (!m_bound.mayFollow(before, m_intersectionInfos.size(), kPositionsName, m_error))
            return false;
    }
    return true;
}

// ---- Detection ------------------------------------------------------------------------------

bool TopoArcSelfProcessor::processDoubtablePos()
{
    // Positions of an earlier detection name arcs a clean-up since may have
    // freed: a detection replaces them.
    m_intersectionInfos.clear();
    if (m_topology == nullptr)
        return false;
    // Must come before the runs are formed: the loop below compares an arc with its successors
    // only, so unsorted arcs of one feature would be split into several runs.
    sortArcsByFeature();
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    std::size_t first = 0;
    while (first < arcs.size()) {
        // The run is half open. With the features A, A, B the first run is 0 to 2 and the second 2
        // to 3; the second has a single arc and so no pair to test.
        std::size_t last = first + 1;
        while (last < arcs.size() && selfSameFeature(arcs[first], arcs[last]))
            ++last;
        detectInsideArcs(first, last);
        if (last - first >= 2)
            detectBetweenArcs(first, last);
        first = last;
    }
    // Neighbouring segments share a vertex and both may report it for the same tested vertex, so
    // repeats are taken out before the positions are grouped.
    ArcSnap::removeDuplicateDoubtablePos(m_intersectionInfos);
    return true;
}

void TopoArcSelfProcessor::sortArcsByFeature()
{
    // A reference, so the topology's own list is reordered. The first and last indexes handed to
    // the detection methods are places in this order and hold only while it stays unchanged.
    Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    // Stable: the arcs of one feature keep the order they had.
    std::stable_sort(arcs.begin(), arcs.end(), [](const TopoArc* a, const TopoArc* b) {
        if (a->getLayerID() != b->getLayerID())
            return a->getLayerID() < b->getLayerID();
        return a->getID() < b->getID();
    });
}

void TopoArcSelfProcessor::detectInsideArcs(std::size_t first, std::size_t last)
{
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    const double epsilon2 = m_distanceEpsilon * m_distanceEpsilon;
    // A feature made of one closed convex arc is left out at once, before the arc loop.
    if (last - first == 1) {
        const TopoArc* single = arcs[first];
        if (ArcSnap::closedByNodes(single) && single->getLineString() != nullptr &&
            selfLineIsConvex(*single->getLineString(), m_cleanUp.fuzzyTolerance * m_cleanUp.fuzzyTolerance))
            return;
    }
    ArcSnap::SegmentIndex index;
    std::vector<std::uint64_t> hits;
    for (std::size_t i = first; i < last; ++i) {
        TopoArc* arc = arcs[i];
        const LineString* line = arc->getLineString();
        // With two vertices there is a single segment, and both vertices are its ends, so there is
        // nothing else for them to come near.
        if (line == nullptr || line->getPointsCount() <= 2)
            continue;
        const bool closed = ArcSnap::closedByNodes(arc);
        // An open convex line can still close on itself: a C whose ends
        // meet within epsilon.
        const bool endsMeet = !closed && Point::Distance(line->getStart(), line->getEnd(), false) <= epsilon2;
        // Convexity alone does not rule a line out when its ends meet. With epsilon 0.5, ends 0.4
        // apart give 0.16 against 0.25, so the line is tested even if it is convex.
        if (!endsMeet && selfLineIsConvex(*line, m_cleanUp.fuzzyTolerance))
            continue;
        index.clear();
        // The index holds this one arc's segments, so a hit's segment number applies directly to
        // the arc's own vertices.
        index.addLine(arc, line);
        index.build();
        const std::uint64_t n = line->getPointsCount();
        // The last vertex of a closed arc is its first.
        const std::uint64_t tested = closed ? n - 1 : n;
        // For a closed arc of 5 points, k runs from 0 to 3.
        for (std::uint64_t k = 0; k < tested; ++k)
            testOwnVertex(arc, k, index, hits);
    }
}

void TopoArcSelfProcessor::testOwnVertex(TopoArc* arc, std::uint64_t k, const ArcSnap::SegmentIndex& index,
                                         std::vector<std::uint64_t>& hits)
{
    const double epsilon2 = m_distanceEpsilon * m_distanceEpsilon;
    const LineString* line = arc->getLineString();
    const std::uint64_t last = line->getPointsCount() - 1;
    const Point p = line->getPoint(k);
    hits.clear();
    index.search(p, m_distanceEpsilon, hits);
    for (std::uint64_t id : hits) {
        const std::uint64_t g = index.segments()[id].first;
        const Point& v0 = line->getPoint(g);
        const Point& v1 = line->getPoint(g + 1);
        // Squared distances, to match epsilon2. The skip that follows goes by coordinates and not
        // by index: at vertex 0 of a closed arc it also leaves out the last segment, which ends at
        // the same point.
        const double d0 = Point::Distance(p, v0, false);
        const double d1 = Point::Distance(p, v1, false);
        // The segments that end at the vertex.
        if (d0 == 0.0 || d1 == 0.0)
            continue;
        // The second case takes a segment with both ends inside the circle, for example squared
        // distances 0.25 and 0.49 with epsilon 1. It is recorded with both its vertices, but only
        // for the first or last vertex of the line; around an inner vertex such short segments are
        // passed over.
        if (GeometryAlgorithm::checkLineSegmentToCircle(p, m_distanceEpsilon, v0, v1, GeometryAlgorithm::GeoALG_ZERO))
            recordCrossing(arc, k, arc, g, d0, d1);
        else if (d0 < epsilon2 && d1 < epsilon2 && (k == 0 || k == last))
            record(arc, k, arc, g, g + 1);
    }
}

void TopoArcSelfProcessor::detectBetweenArcs(std::size_t first, std::size_t last)
{
    const Algorithm::AlgorithmVectorT<TopoArc*>& arcs = m_topology->getTopoArcs();
    Algorithm::RTree<std::uint64_t> envelopes;
    for (std::size_t i = first; i < last; ++i) {
        const Geometries::Envelope box = arcs[i]->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        // Stored relative to the run: a hit h stands for arcs[first + h].
        envelopes.insertRect(low, high, i - first);
    }
    // Both (A, B) and (B, A): the inner vertices of each against the other.
    std::vector<std::pair<std::size_t, std::size_t> > pairs;
    std::vector<std::uint64_t> hits;
    for (std::size_t i = first; i < last; ++i) {
        Geometries::Envelope box = arcs[i]->getEnvelope();
        // Only the searching box grows. One epsilon on one side is enough to reach a line that
        // lies within epsilon of this arc.
        box.expandBy(m_distanceEpsilon);
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        hits.clear();
        envelopes.searchRect(low, high, hits);
        for (std::uint64_t h : hits)
            if (first + h != i)
                pairs.emplace_back(i, first + h);
    }
    ArcSnap::SegmentIndex index;
    // The pairs are collected in full before this loop because testPair clears and refills the
    // same hits vector; calling it while the hits are being walked would destroy the list under
    // the loop.
    for (const auto& pair : pairs)
        testPair(arcs[pair.first], arcs[pair.second], index, hits);
}

void TopoArcSelfProcessor::testPair(TopoArc* a, TopoArc* b, ArcSnap::SegmentIndex& index,
                                    std::vector<std::uint64_t>& hits)
{
    const LineString* lineA = a->getLineString();
    const LineString* lineB = b->getLineString();
    // The two limits differ because the roles do: a must have an inner vertex, so at least 3
    // points, while b needs just one segment.
    if (lineA == nullptr || lineB == nullptr || lineA->getPointsCount() <= 2 || lineB->getPointsCount() < 2)
        return;
    const double epsilon2 = m_distanceEpsilon * m_distanceEpsilon;
    const Geometries::Envelope boxB = b->getEnvelope();
    index.clear();
    index.addLine(b, lineB);
    index.build();
    // The end vertices of a are left out. With 5 points j takes 1, 2 and 3.
    for (std::uint64_t j = 1; j + 1 < lineA->getPointsCount(); ++j) {
        const Point p = lineA->getPoint(j);
        // A cheap test first: a vertex further than epsilon from the box of b cannot be near its
        // segments, so the index search is saved.
        if (!selfBoxMeets(p, m_distanceEpsilon, boxB))
            continue;
        hits.clear();
        index.search(p, m_distanceEpsilon, hits);
        for (std::uint64_t id : hits) {
            // The index was built from b alone, so t is the first vertex of the hit segment on b
            // and t + 1 its far end.
            const std::uint64_t t = index.segments()[id].first;
            const Point& q0 = lineB->getPoint(t);
            const Point& q1 = lineB->getPoint(t + 1);
            const double d0 = Point::Distance(p, q0, false);
            const double d1 = Point::Distance(p, q1, false);
            if (GeometryAlgorithm::checkLineSegmentToCircle(p, m_distanceEpsilon, q0, q1,
                                                            GeometryAlgorithm::GeoALG_ZERO))
                recordCrossing(a, j, b, t, d0, d1);
            else if (d0 <= epsilon2 && d1 <= epsilon2)
                record(a, j, b, t, t + 1);
        }
    }
}

void TopoArcSelfProcessor::recordCrossing(TopoArc* arc, std::uint64_t vertex, TopoArc* near, std::uint64_t w,
                                          double d0, double d1)
{
    std::uint64_t nearIndex1 = 0;
    std::uint64_t nearIndex2 = 0;
    // d0 and d1 are squared distances from the vertex to the segment's ends, so epsilon goes in
    // squared too. The kind of hit and the segment's first vertex w then give the near indexes;
    // when none result, nothing is recorded.
    const ArcSnap::CircleHit hit =
        ArcSnap::classifyCrossingSegment(d0, d1, m_distanceEpsilon * m_distanceEpsilon);
    if (ArcSnap::nearIndexesOf(hit, w, nearIndex1, nearIndex2))
        record(arc, vertex, near, nearIndex1, nearIndex2);
}

void TopoArcSelfProcessor::record(TopoArc* arc, std::uint64_t vertex, TopoArc* near, std::uint64_t nearIndex1,
                                  std::uint64_t nearIndex2)
{
    // For a find inside one arc, arc and nearArc are the same pointer. The position does not own
    // its arcs.
    IntersectionInformation position;
    position.arc = arc;
    position.vertexIndex = vertex;
    position.nearArc = near;
    position.nearIndex1 = nearIndex1;
    position.nearIndex2 = nearIndex2;
    m_intersectionInfos.push_back(position);
}

// ---- Units and snapping ---------------------------------------------------------------------

void TopoArcSelfProcessor::cacProcessUnits()
{
    // The rule has the same values as in TopoArcProcessor::cacProcessUnits, so both processors
    // group alike for the same epsilon.
    ArcSnap::GroupingRule rule;
    rule.epsilon = m_distanceEpsilon;
    rule.segmentSearchGrown = false;
    rule.nearerOfPair = true;
    m_units.build(m_intersectionInfos, rule);
}

void TopoArcSelfProcessor::calcFittingFirstSecondPoint(std::uint64_t unit, Point& point) const
{
    // An unknown unit leaves the point unchanged. The mean given here can differ from where the
    // unit lands, since processData puts a unit with end nodes onto one of those nodes.
    if (unit < m_units.units().size())
        point = m_units.meanPoint(static_cast<std::size_t>(unit));
}

void TopoArcSelfProcessor::processData()
{
    if (m_units.hasSegmentNode()) {
        // Only the units with segment nodes snap in this pass; the others
        // are found again by the next detection.
        m_units.segmentPass([&](std::size_t u, ArcSnap::ProcessUnitSet::SegmentInsertion& insertion) {
            m_units.snapOntoSegment(u, m_units.meanPoint(u), m_distanceEpsilon, ArcSnap::OnLineTest::GeosPredicates,
                                    insertion);
        });
        return;
    }
    const std::vector<IntersectionNode> none;
    for (std::size_t u = 0; u < m_units.units().size(); ++u) {
        const ProcessUnit& unit = m_units.units()[u];
        if (unit.endNodes.empty()) {
            // Computed before the loop that moves the vertices, so that they all go to one point.
            const Point mean = m_units.meanPoint(u);
            for (const IntersectionNode& node : unit.innerNodes)
                m_lines.setPoint(node.arc, node.vertexIndex, mean);
            continue;
        }
        // End vertices are nodes other arcs may share: the unit goes onto
        // one of them, the one of the lowest layer id, rather than its mean.
        const IntersectionNode* chosen = ArcSnap::lowestLayerNode(unit.endNodes, none);
        // Held as a copy because the chosen node is itself among the end nodes handled below. The
        // end node list is not empty here, so there is a node to choose from; the empty list
        // passed beside it keeps inner vertices out of the choice.
        const Point target = m_lines.point(chosen->arc, chosen->vertexIndex);
        for (const IntersectionNode& node : unit.innerNodes)
            m_lines.setPoint(node.arc, node.vertexIndex, target);
        // End vertices move by node and not singly, so that other arcs which share the node stay
        // joined to it.
        for (const IntersectionNode& node : unit.endNodes)
            m_lines.moveNodeArcs(node.arc, node.vertexIndex, target);
    }
    m_units.clearInsertPoints();
}

} // namespace RefineKernel
} // namespace Vel
