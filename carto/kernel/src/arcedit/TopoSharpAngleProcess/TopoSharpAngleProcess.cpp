// The driver of the sharp-angle repair: finding the sharp pairs of spokes,
// the three-point straightening and the rebuild of the node-arc structure.
// The distance repair is in DistanceRepair.cpp.

#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>

#include "ArcSegmentCrossings.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// The second point of the arc leaving the node at its start, the
// second-to-last leaving it at its end. A closed arc leaves its node both
// ways: fromEnd picks the second way.
const Point& directionPoint(const TopoArc* arc, const TopoNode* node, bool fromEnd)
{
    const std::size_t n = arc->getPointsCount();
    // For a closed arc of five points both tests on the node hold: fromEnd false gives point 1,
    // true gives point 3. For an open arc fromEnd makes no difference. The checks on n below cover
    // an arc of a single point.
    const bool atStart = arc->getStartNode() == node && !(fromEnd && arc->getEndNode() == node);
    return atStart ? arc->getPoint(n > 1 ? 1 : 0) : arc->getPoint(n > 1 ? n - 2 : 0);
}

double nodeAngle(const TopoNode* node, const TopoArc* a, bool aFromEnd, const TopoArc* b, bool bFromEnd)
{
    return GeometryAlgorithm::cacAngle(node->getPoint(), directionPoint(a, node, aFromEnd),
                                       directionPoint(b, node, bFromEnd), GeometryAlgorithm::GeoALG_ZERO);
}

// The standard arc must come first: StartEnd means that the start of s is the end of o. The order
// of the checks settles closed arcs: if o is closed at the start of s, both startStart and
// startEnd hold, and StartStart is returned.
char commonNodeCode(const TopoArc* s, const TopoArc* o)
{
    const bool startStart = s->getStartNode() == o->getStartNode();
    const bool endEnd = s->getEndNode() == o->getEndNode();
    const bool startEnd = s->getStartNode() == o->getEndNode();
    const bool endStart = s->getEndNode() == o->getStartNode();
    if (startStart)
        return endEnd ? TopoSharpAngleProcess::CommonNode_BothSame : TopoSharpAngleProcess::CommonNode_StartStart;
    if (startEnd)
        return endStart ? TopoSharpAngleProcess::CommonNode_BothReverse : TopoSharpAngleProcess::CommonNode_StartEnd;
    if (endEnd)
        return TopoSharpAngleProcess::CommonNode_EndEnd;
    if (endStart)
        return TopoSharpAngleProcess::CommonNode_EndStart;
    return TopoSharpAngleProcess::CommonNode_None;
}

// Every ring vertex of the polygon, closing vertices left out, inside the
// closed box.
void countRingVerticesIn(const Geometries::LinearRing* ring, const Geometries::Envelope& box,
                         std::vector<Point>& hits)
{
    if (ring == nullptr)
        return;
    const std::size_t n = ring->getPointsCount();
    // The closing vertex repeats the first one. Counting it twice would upset the caller, which
    // compares the number of hits with 3.
    const std::size_t open = n > 1 && ring->getPoint(0) == ring->getPoint(n - 1) ? n - 1 : n;
    for (std::size_t i = 0; i < open; ++i)
        if (box.contain(ring->getPoint(i)))
            hits.push_back(ring->getPoint(i));
}

void replaceLine(TopoArc* arc, const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    arc->setLineString(Geometries::GeometryFactory::createLineString(points), true);
}

} // namespace

TopoSharpAngleProcess::TopoSharpAngleProcess()
    : m_topology(nullptr), m_distanceEpsilon(0.0), m_angleEpsilon(0.0), m_standardLayerId(-1)
{
}

TopoSharpAngleProcess::~TopoSharpAngleProcess() = default;

// Drops the topology and the messages only; the two epsilons and the standard layer stay set for
// the next run.
void TopoSharpAngleProcess::reset()
{
    m_topology = nullptr;
    m_messages.clear();
}

bool TopoSharpAngleProcess::isStandardArc(const TopoArc* arc) const
{
    return arc != nullptr && arc->getLayerID() == m_standardLayerId && arc->getCommonFIDs().empty();
}

// On true, first is the standard arc, swapped with second if needed. When both qualify the order
// stays as it was, and on false neither is touched.
bool TopoSharpAngleProcess::identifyStandardArc(TopoArc*& first, TopoArc*& second) const
{
    if (isStandardArc(first))
        return true;
    if (!isStandardArc(second))
        return false;
    std::swap(first, second);
    return true;
}

// Without a positive angle epsilon no pair is repaired, but the topology is still normalized and
// its node-arc structure rebuilt.
void TopoSharpAngleProcess::process()
{
    m_messages.clear();
    if (m_topology == nullptr)
        return;

    std::vector<TopoArc*> newArcs;
    if (m_angleEpsilon > 0.0) {
        ArcSegmentCrossings crossings(m_topology);
        // The pairs are worked out once, before any line changes, so their codes and angles
        // describe the arcs as they were at the start. The point count in the loop, in contrast,
        // is read from the current line.
        for (const ProcessUnit& unit : calcProcessUnits()) {
            if (unit.other->getPointsCount() == 3 && processThreePointSplitArc(unit.other, unit.standard)) {
                // True can also mean that the arc was left alone; indexing it again then does no
                // harm. On false the pair goes on to the distance repair.
                crossings.lineChanged(unit.other);
                continue;
            }
            processByDistance(unit.standard, unit.other, unit.code, newArcs, crossings);
        }
    }

    m_topology->normalize();
    // New arcs are held back until all pairs are done, so the crossing index, which may be built
    // late in the loop, does not pick them up. They must be added before the rebuild that connects
    // arcs and nodes.
    for (TopoArc* arc : newArcs)
        m_topology->addTopoArc(arc, false, -1, -1);
    m_topology->dealNodeArcTopology(Algorithm::kStepsArcCleanup);
}

std::vector<TopoSharpAngleProcess::ProcessUnit> TopoSharpAngleProcess::calcProcessUnits() const
{
    std::vector<ProcessUnit> units;
    if (m_topology == nullptr)
        return units;
    Algorithm::TopoSerialSet<const TopoNode> marked;
    // With only two spokes, the pairs (0, 1) and (1, 0) would be the same pair, so at least three
    // are needed. Nodes already marked, as the far end of an earlier pair for instance, are passed
    // over.
    for (const TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() <= 2 || marked.count(node) != 0)
            continue;
        // The spokes in their order round the node; a closed arc is listed
        // twice, once for each way it leaves the node.
        const std::size_t s = node->getArcSpokeSize();
        // For spokes A, B, A the flags are false, false, true: the second listing of A is the way
        // out through its end.
        std::vector<bool> secondWay(s, false);
        for (std::size_t i = 0; i < s; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (node->getSpoke(j) == node->getSpoke(i))
                    secondWay[i] = true;
        for (std::size_t c = 0; c < s; ++c) {
            // Wraps round, so three spokes give the pairs (0, 1), (1, 2) and (2, 0).
            const std::size_t d = (c + 1) % s;
            TopoArc* first = node->getSpoke(c);
            TopoArc* second = node->getSpoke(d);
            if (first == nullptr || second == nullptr || first == second)
                continue;
            // At least one arc must have common FIDs. As a standard arc has none, the other arc of
            // an accepted pair is the one that does.
            if (first->getCommonFIDs().empty() && second->getCommonFIDs().empty())
                continue;
            bool firstWay = secondWay[c];
            bool otherWay = secondWay[d];
            if (!identifyStandardArc(first, second))
                continue;
            // identifyStandardArc may have swapped the arcs; the way flags must follow, or a
            // closed arc's angle would be measured on the wrong side.
            if (first != node->getSpoke(c))
                std::swap(firstWay, otherWay);
            // The negated comparison also skips a pair whose angle is not a number.
            if (!(nodeAngle(node, first, firstWay, second, otherWay) < m_angleEpsilon))
                continue;
            // The mark is checked once per node, before its pairs, so further sharp pairs at this
            // same node are still collected.
            marked.insert(node);
            char code = commonNodeCode(first, second);
            if (code == CommonNode_BothSame || code == CommonNode_BothReverse) {
                const bool atStart = first->getStartNode() == node;
                const TopoNode* far = atStart ? first->getEndNode() : first->getStartNode();
                if (far != nullptr && nodeAngle(far, first, false, second, false) > m_angleEpsilon) {
                    // Wide at the far node: repair this node only.
                    if (code == CommonNode_BothSame)
                        code = atStart ? CommonNode_StartStart : CommonNode_EndEnd;
                    else
                        code = atStart ? CommonNode_StartEnd : CommonNode_EndStart;
                }
                // The pair shares this node too, and visiting it later would add the same pair a
                // second time.
                if (far != nullptr)
                    marked.insert(far);
            }
            units.push_back(ProcessUnit{first, second, code});
        }
    }
    return units;
}

// Tries to replace a three-point arc by the straight line between its ends. True means that the
// pair is finished, including when there is nothing to change; false means that the straight line
// would cut off a vertex of the neighbouring face.
bool TopoSharpAngleProcess::processThreePointSplitArc(TopoArc* other, TopoArc* standard)
{
    Algorithm::NetPolygon* left = other->getLeftPolygon();
    Algorithm::NetPolygon* right = other->getRightPolygon();
    Algorithm::NetPolygon* away = nullptr;
    // The face that holds the standard arc lies on one side; the vertices to be checked belong to
    // the face on the other. If neither face holds it, or there is no face opposite, the arc stays
    // as it is.
    if (left != nullptr && left->containArc(standard))
        away = right;
    else if (right != nullptr && right->containArc(standard))
        away = left;
    else
        return true;
    if (away == nullptr)
        return true;

    // Copied by value, since the arc's line is replaced at the end.
    const Point p0 = other->getPoint(0);
    const Point p1 = other->getPoint(1);
    const Point p2 = other->getPoint(2);
    Geometries::Envelope box;
    box.expandToInclude(p0);
    box.expandToInclude(p1);
    box.expandToInclude(p2);
    const Geometries::Polygon* face = away->getPolygonWithIsland();
    std::vector<Point> hits;
    if (face != nullptr) {
        countRingVerticesIn(face->getExteriorRing(), box, hits);
        for (std::uint64_t i = 0; i < face->getInteriorRingsCount(); ++i)
            countRingVerticesIn(face->getInteriorRing(i), box, hits);
    }
    // Exactly three hits are taken to be the corners, which needs no further test. With four hits,
    // a fourth in the box but outside the triangle leaves the count at 3 and the arc is
    // straightened; one inside the triangle makes it 4 and stops it. Without a face there are no
    // hits and the arc is straightened.
    if (hits.size() != 3) {
        // The corners themselves are among the hits: a fourth vertex inside
        // the triangle would be cut off by the straight line.
        std::size_t inside = 0;
        for (const Point& p : hits)
            if (Algorithm::TriTopoPolygon::pointInTriangle(p0, p1, p2, p) && ++inside > 3)
                return false;
    }
    // Only the middle point goes; both ends keep their positions, so the arc still meets its
    // nodes.
    replaceLine(other, p0, p2);
    return true;
}

} // namespace CartoKernel
} // namespace Vel
