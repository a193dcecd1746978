/*
 * Finds repairable arcs that leave a three-arc node at a sharp angle and re-attaches their ends to
 * the nearest line, then cleans the topology up. The process method copies the caller's lists into
 * serial-ordered sets, lets collectSharpBranches pick nodes and branches, and moves the ends with
 * the repairEnd lambda, which hands the finishing to repairLineEnd. The lambda takes each line out
 * of the shared nearest-line search while it works on it and puts it back afterwards, so later
 * repairs see earlier results. Topology, polygon and arcs must be set before process runs; reset
 * drops the pointers without freeing what they point to.
 */
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <CartoKernel/line/NearestLineSearch.h>
#include "RepairEndPoint.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <memory>
#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoSerialLess;
using Algorithm::TopoSerialSet;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Bit of the link-arc style that the clean-up after a repair must not follow.
constexpr unsigned char kLinkStyleBitOff = 0x4;

// Deleter for unique_ptr, so that a line made by GeometryFactory also goes back through it on
// every way out of process.
struct LineRelease {
    void operator()(LineString* line) const { Geometries::GeometryFactory::destoryGeometry(line); }
};

// The vertex of the arc next to the node: its second vertex, or its
// second-to-last when the node is its end node.
const Point& nearVertex(const TopoArc* arc, const TopoNode* node)
{
    // The line needs at least two points: the count is unsigned, so n - 2 would wrap round for a
    // shorter one. arcsUsable checks this before the angles are taken.
    const LineString* line = arc->getLineString();
    const std::uint64_t n = line->getPointsCount();
    return arc->getEndNode() == node ? line->getPoint(n - 2) : line->getPoint(1);
}

// Measures the angle from the vertices next to the node, so the first segment of each arc decides
// and not its further course.
double arcAngleAt(const TopoNode* node, const TopoArc* a, const TopoArc* b)
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), nearVertex(a, node), nearVertex(b, node),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

// The spoke that continues the arc most nearly straight through the node
// (the first on equal angles); the arc itself scores 0.
TopoArc* straightestContinuation(const TopoArc* arc, const TopoNode* node)
{
    if (arc == nullptr || node == nullptr || node->getArcSpokeSize() == 0)
        return nullptr;
    // A lone spoke is returned without a test, even when it is the arc itself.
    if (node->getArcSpokeSize() == 1)
        return node->getSpoke(0);
    TopoArc* best = nullptr;
    // Starting at -1 lets even the 0 of the arc itself win over nothing, so a spoke is found
    // although all angles are 0. The strict comparison below keeps the first of equal ones.
    double bestAngle = -1;
    for (TopoArc* spoke : node->getArcSpokes()) {
        const double angle = spoke == arc ? 0 : arcAngleAt(node, arc, spoke);
        if (angle > bestAngle) {
            bestAngle = angle;
            best = spoke;
        }
    }
    return best;
}

// Working sets of one run. They are ordered by serial and not by address, so the order in which
// candidates are repaired does not depend on where the arcs lie in memory.
struct RunSets {
    TopoSerialSet<TopoArc> inArcs;
    TopoSerialSet<TopoArc> repairArcs;
    TopoSerialSet<TopoNode> noRepairNodes;
    TopoSerialSet<TopoNode> repairNodes;
    TopoSerialSet<TopoArc> candidates;
};

// The arc under test is left out of the check, so at a node of three arcs the other two must both
// be input arcs.
bool onlyInputArcs(const TopoNode* node, const TopoArc* arc, const RunSets& sets)
{
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != arc && sets.inArcs.count(spoke) == 0)
            return false;
    return true;
}

// Guards nearVertex, which reads the line of a spoke without a null or length check of its own.
bool arcsUsable(const TopoNode* node)
{
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke == nullptr || spoke->getLineString() == nullptr || spoke->getLineString()->getPointsCount() < 2)
            return false;
    return true;
}

// Records the neighbouring spoke pairs closer than the limit and adds the
// branch of each (the arc that is not on the main line through the node)
// to the candidates when it may be repaired. True when a pair was found.
bool collectSharpBranches(const TopoNode* node, double limit, RunSets& sets)
{
    typedef std::pair<TopoArc*, TopoArc*> Pair;
    // Orders pairs by the serial of the first arc, then of the second. (a, b) and (b, a) count as
    // different pairs.
    auto pairLess = [](const Pair& x, const Pair& y) {
        TopoSerialLess less;
        if (less(x.first, y.first) || less(y.first, x.first))
            return less(x.first, y.first);
        return less(x.second, y.second);
    };
    std::set<Pair, decltype(pairLess)> pairs(pairLess);
    const std::size_t count = node->getArcSpokeSize();
    for (std::size_t i = 0; i < count; ++i) {
        TopoArc* a = node->getSpoke(i);
        // The modulo closes the ring: three spokes give the pairs 0-1, 1-2 and 2-0. Index
        // neighbours are neighbours in direction only because process sorts the spokes by angle
        // first.
        TopoArc* b = node->getSpoke((i + 1) % count);
        if (arcAngleAt(node, a, b) < limit)
            pairs.insert(Pair(a, b));
    }
    for (const Pair& pair : pairs) {
        // The first arc is on the main line when it and its continuation choose each other. Say A
        // and B meet at 175 degrees, B and C at 160, C and A at 25, and the limit is 30. For the
        // pair (C, A), C continues in B but B continues in A, so C is the branch. For (A, C), A
        // and B choose each other, so the second arc, again C, is taken.
        const TopoArc* continuation = straightestContinuation(pair.first, node);
        const bool mainLine =
            continuation != nullptr && straightestContinuation(continuation, node) == pair.first;
        TopoArc* chosen = mainLine ? pair.second : pair.first;
        if (sets.repairArcs.count(chosen) != 0)
            sets.candidates.insert(chosen);
    }
    // The result tells of sharp pairs, not of candidates: a node is reported even when its branch
    // is not a repair arc and nothing was added.
    return !pairs.empty();
}

} // namespace

SkeletonLineRepairAngle::SkeletonLineRepairAngle()
    : m_topology(nullptr), m_polygon(nullptr), m_repairEndAngle(kDefaultRepairEndAngle),
      m_mainLineAngle(kDefaultMainLineAngle)
{
}

SkeletonLineRepairAngle::~SkeletonLineRepairAngle()
{
    reset();
}

SkeletonLineRepairAngle* SkeletonLineRepairAngle::create()
{
    return new SkeletonLineRepairAngle();
}

// Takes the pointer by reference and sets it to null, so a second call deletes nothing.
void SkeletonLineRepairAngle::destroy(SkeletonLineRepairAngle*& repair)
{
    delete repair;
    repair = nullptr;
}

// Forgets the input but keeps the two angle limits, so they hold for the next run as well.
void SkeletonLineRepairAngle::reset()
{
    m_topology = nullptr;
    m_polygon = nullptr;
    m_inArcs.clear();
    m_repairArcs.clear();
    m_noRepairNodes.clear();
}

// Returns true only when an end was really changed. The returns before the search is built leave
// the lines as they were.
bool SkeletonLineRepairAngle::process()
{
    if (m_topology == nullptr || m_polygon == nullptr || m_inArcs.empty() || m_repairArcs.empty())
        return false;

    NodeList nodes = Algorithm::TopologyUtil::getNodesFromArcs(m_repairArcs);
    // Must come before collectSharpBranches, which takes spokes with adjacent indices as
    // neighbours.
    Algorithm::TopologyUtil::sortNodesArcSpokesByAngle(nodes);

    std::unique_ptr<LineString, LineRelease> work(Geometries::GeometryFactory::createLineString());
    LineList others;
    RunSets sets;
    for (TopoArc* arc : m_inArcs) {
        if (arc == nullptr)
            continue;
        others.push_back(arc->getLineString());
        sets.inArcs.insert(arc);
    }
    for (TopoArc* arc : m_repairArcs)
        if (arc != nullptr)
            sets.repairArcs.insert(arc);
    for (TopoNode* node : m_noRepairNodes)
        if (node != nullptr)
            sets.noRepairNodes.insert(node);

    // Nodes of three arcs where a repairable arc meets only input arcs.
    for (TopoArc* arc : m_repairArcs) {
        // A line of two points is left out, as its only segment would be the one to move. An arc
        // that starts and ends in the same node is left out just below.
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getLineString()->getPointsCount() <= 2)
            continue;
        TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
        if (ends[0] == nullptr || ends[1] == nullptr || ends[0] == ends[1])
            continue;
        for (TopoNode* node : ends) {
            // Skips a node already marked through another arc, so its pairs are not collected
            // twice. arcsUsable comes last but still before any angle is computed.
            if (node->getArcSpokeSize() != 3 || sets.noRepairNodes.count(node) != 0 ||
                sets.repairNodes.count(node) != 0 || !onlyInputArcs(node, arc, sets) || !arcsUsable(node))
                continue;
            if (collectSharpBranches(node, m_mainLineAngle, sets))
                sets.repairNodes.insert(node);
        }
    }
    // Without a candidate the run ends here, before the cost of building the index.
    if (sets.candidates.empty())
        return false;

    NearestLineSearch search(others);
    search.buildIndex();
    const double fuzzy = m_topology->getFuzzyTolerance();
    bool changed = false;
    // Re-attaches one end of the arc's line (the start when atStart).
    auto repairEnd = [&](TopoArc* arc, bool atStart) {
        LineString* line = arc->getLineString();
        // The line has to leave the search first, or the nearest line to its own vertex would be
        // itself. It is appended again at the end of the lambda whether or not it was changed.
        search.remove(line);
        Geometries::GeoVectorT<Point>& v = line->getPoints();
        // Taken as a copy, since the vertices are reversed and edited below. The nearest point is
        // sought from this inner vertex, not from the node, so the new last segment is the
        // shortest link to a line.
        const Point q = atStart ? v[1] : v[v.size() - 2];
        Point p;
        LineString* nearLine = nullptr;
        if (search.nearest(q, p, nearLine)) {
            work->clear(true);
            work->appendPoint(p);
            work->appendPoint(GeometryAlgorithm::cacPointOnLine(q, p, 0.01));
            // The end moves only when the test segment, which lies on the link between p and q, is
            // inside the polygon. Otherwise the line stays as it is.
            if (GeosBridge::GeometryPreparedAlgo::preparedcontains(m_polygon, work.get())) {
                // Turning the line round makes the end under repair the last vertex in both cases;
                // it is turned back after the repair.
                if (atStart)
                    line->reverse();
                const Point old = v.back();
                v.back() = p;
                bool closed = false;
                // An end that would land on the line's other end would close the line into a ring,
                // so the old vertex is put back. repairLineEnd still runs on it.
                if (Point::Equal(v.front(), v.back(), fuzzy)) {
                    v.back() = old;
                    closed = true;
                }
                const bool repaired = repairLineEnd(fuzzy, m_polygon, search, nearLine, work.get(), line,
                                                    m_repairEndAngle, m_mainLineAngle, false);
                const TopoNode* node = atStart ? arc->getStartNode() : arc->getEndNode();
                // A move within the tolerance does not count as a change. With a tolerance of
                // 0.001 and p 0.0004 beside the node, the vertex is set to p, but this alone does
                // not trigger the clean-up.
                if (repaired || (!closed && !Point::Equal(p, node->getPoint(), fuzzy)))
                    changed = true;
                if (atStart)
                    line->reverse();
            }
        }
        search.append(line);
    };
    for (TopoArc* arc : sets.candidates) {
        LineString* line = arc->getLineString();
        if (line == nullptr || line->getPointsCount() <= 2)
            continue;
        if (sets.repairNodes.count(arc->getStartNode()) != 0)
            repairEnd(arc, true);
        // The count is read again because the repair of the start has worked on this same line.
        if (line->getPointsCount() > 2 && sets.repairNodes.count(arc->getEndNode()) != 0)
            repairEnd(arc, false);
    }
    work.reset();

    if (changed) {
        const unsigned char style = m_topology->getLinkArcStyle();
        // The bit is cleared just for the clean-up and the saved style is set again afterwards:
        // 0x7 becomes 0x3 and then 0x7 again.
        if ((style & kLinkStyleBitOff) != 0)
            m_topology->setLinkArcStyle(static_cast<unsigned char>(style & ~kLinkStyleBitOff));
        m_topology->normalize();
        m_topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
        m_topology->setLinkArcStyle(style);
    }
    return changed;
}

} // namespace CartoKernel
} // namespace Vel
