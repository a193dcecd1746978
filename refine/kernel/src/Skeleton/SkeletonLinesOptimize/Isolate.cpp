// Clean-ups callers run on their own: stray isolated arcs per layer, and
// three-spoke junctions straightened along the two spokes that run through.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

// Arc types at a junction.
constexpr unsigned char kIsolateDangleType = 2;
constexpr unsigned char kIsolateClosedType = 3;

// A missing node counts as zero spokes, so callers can compare the result without a null check of
// their own.
std::size_t isolateSpokes(const TopoNode* node)
{
    return node ? node->getArcSpokeSize() : 0;
}

// Free means that this arc is the only spoke at both of its end nodes. An arc lacking a node fails
// the test, because zero is not one, and dealIsolate then counts it as connected.
bool isolateIsFree(const TopoArc* arc)
{
    return isolateSpokes(arc->getStartNode()) == 1 && isolateSpokes(arc->getEndNode()) == 1;
}

double isolateLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    return line ? line->getLength() : 0.0;
}

// Needs an arc of at least two points, which straightenJunction checks first. A node that is not
// the start is taken to be the end: with 5 points that gives index 3. On a two-point arc the
// result is the far end point itself.
const Point& isolateNextVertex(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
}

// The angle at the node between the points of the two arcs' other end nodes.
double cacFarNodesAngle(const TopoArc* a, const TopoNode* node, const TopoArc* b)
{
    // Only node positions enter the angle, so bends along either arc have no influence on it.
    const TopoNode* farA = a->getStartNode() == node ? a->getEndNode() : a->getStartNode();
    const TopoNode* farB = b->getStartNode() == node ? b->getEndNode() : b->getStartNode();
    return GeometryAlgorithm::cacAngle(node->getPoint(), farA->getPoint(), farB->getPoint(),
                                       GeometryAlgorithm::GeoALG_ZERO);
}

// Moves the node onto the segment between the two through arcs' vertices
// next to it: the node point's foot, or the midpoint when the foot falls
// outside.
void straightenJunction(TopoNode* node, const TopoArc* a, const TopoArc* b)
{
    if (!node || !a || !b || a->getPointsCount() < 2 || b->getPointsCount() < 2)
        return;
    const Point pa = isolateNextVertex(a, node);
    const Point pb = isolateNextVertex(b, node);
    Point target;
    // With pa (0,0), pb (10,0) and the node at (4,3), the foot (4,0) lies on the segment and is
    // used. A node at (12,3) has its foot at (12,0), beyond pb, so the midpoint (5,0) is taken
    // instead.
    GeometryAlgorithm::cacPrjPoint2Line(pa, pb, node->getPoint(), target, GeometryAlgorithm::GeoALG_ZERO);
    if (!GeometryAlgorithm::checkPointOnLine(pa, pb, target, GeometryAlgorithm::GeoALG_ZERO))
        target = GeometryAlgorithm::cacPointOnLine(pa, pb, 0.5);
    moveNodePoint(node, target);
}

} // namespace

// Works on one layer of entity arcs at a time and only collects arcs while scanning; the single
// deletion comes at the end, so spoke counts stay stable throughout the scan.
void SkeletonLinesOptimize::dealIsolate()
{
    if (!m_topology || m_topology->getTopoArcsSize() == 0)
        return;
    TopologyArcFilter filter;
    for (TopoArc* arc : m_topology->getTopoArcs())
        filter.addTopoArc(arc);
    // The entity data is built once, after the whole network has been added; the layer queries
    // below read from it.
    filter.buildEntityArcInfo();

    ArcList marked;
    const std::size_t arcs = m_topology->getTopoArcsSize();
    // The first empty layer normally ends the loop. The arc count is an upper bound that stops it
    // in any case.
    for (std::size_t layer = 0; layer < arcs; ++layer) {
        const int layerId = static_cast<int>(layer);
        ArcList group;
        for (int id : filter.getLayerArcIDs(layerId))
            filter.searchTopoArcs(id, layerId, group);
        if (group.empty())
            break;
        ArcList isolated;
        bool connected = false;
        for (TopoArc* arc : group) {
            if (!arc)
                continue;
            if (isolateIsFree(arc))
                isolated.push_back(arc);
            else
                connected = true;
        }
        if (isolated.empty())
            continue;
        // Next to connected arcs, every free arc of the layer is marked, whatever its length.
        if (connected) {
            marked.insert(marked.end(), isolated.begin(), isolated.end());
            continue;
        }
        // With nothing but free arcs, one must survive or the layer would vanish; a lone one is
        // therefore left alone.
        if (isolated.size() < 2)
            continue;
        std::size_t longest = 0;
        // The strict comparison keeps the first of equally long arcs: for lengths 4, 9, 9 index 1
        // stays, and indices 0 and 2 are marked.
        for (std::size_t i = 1; i < isolated.size(); ++i)
            if (isolateLength(isolated[i]) > isolateLength(isolated[longest]))
                longest = i;
        for (std::size_t i = 0; i < isolated.size(); ++i)
            if (i != longest)
                marked.push_back(isolated[i]);
    }
    // When restrict points are set, getNoAttributeArcs decides which of the marked arcs remain up
    // for deletion.
    if (!m_restrictPoints.empty())
        marked = getNoAttributeArcs(marked);
    // An arc listed under two entities is deleted once.
    ArcList unique;
    for (TopoArc* arc : marked)
        if (std::find(unique.begin(), unique.end(), arc) == unique.end())
            unique.push_back(arc);
    if (unique.empty())
        return;
    m_topology->updateDeleteArc(unique, true);
}

// Picks a pair of through spokes at each three-spoke node from the arc types, moves the node
// towards their line, then rebuilds the topology once after all moves.
void SkeletonLinesOptimize::dealIntersectionDir()
{
    if (!m_topology)
        return;
    // Nodes are handled one after another, and a move can shift what a neighbour sees: on a
    // two-point arc the neighbour's next vertex is this node's end. The outcome can thus depend on
    // node order.
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!node || node->getArcSpokes().size() != 3)
            continue;
        TopoArc* spokes[3];
        unsigned char types[3];
        std::size_t dangles = 0;
        std::size_t closed = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            spokes[i] = node->getSpoke(i);
            types[i] = CartoKernel::TopoArcDelete::getTopoArcType(spokes[i]);
            dangles += types[i] == kIsolateDangleType;
            closed += types[i] == kIsolateClosedType;
        }
        // The two spokes not of the type, in spoke order.
        auto others = [&](unsigned char type, TopoArc*& a, TopoArc*& b) {
            // The first match goes to a and the next to b. Callers use this only when exactly one
            // spoke has the type, so both get filled once.
            a = b = nullptr;
            for (std::size_t i = 0; i < 3; ++i) {
                if (types[i] == type)
                    continue;
                (a ? b : a) = spokes[i];
            }
        };
        TopoArc* a = nullptr;
        TopoArc* b = nullptr;
        // The closed count is tested first, so with one closed spoke the other two run through
        // even if they are dangles. From the dangle branches on, no spoke is closed.
        if (closed == 1) {
            others(kIsolateClosedType, a, b);
        } else if (closed >= 2) {
            continue;
        } else if (dangles == 1) {
            others(kIsolateDangleType, a, b);
        } else if (dangles == 2) {
            TopoArc* c = nullptr;
            std::vector<TopoArc*> d;
            for (std::size_t i = 0; i < 3; ++i) {
                if (types[i] == kIsolateDangleType)
                    d.push_back(spokes[i]);
                else
                    c = spokes[i];
            }
            a = c;
            // The one spoke that is no dangle always runs through; its partner is the dangle at
            // the larger angle to it. With angles of 170 and 95 degrees d[0] wins, and a tie goes
            // to d[1].
            b = cacFarNodesAngle(c, node, d[0]) > cacFarNodesAngle(c, node, d[1]) ? d[0] : d[1];
        } else if (dangles == 3) {
            std::vector<TopoArc*> sorted(spokes, spokes + 3);
            // Among three dangles the two longest run through. The stable sort leaves equal
            // lengths in spoke order, so lengths 5, 8, 8 give spokes 1 and 2.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const TopoArc* x, const TopoArc* y) { return isolateLength(x) > isolateLength(y); });
            a = sorted[0];
            b = sorted[1];
        } else {
            // Without a dangle or closed spoke nothing singles out a through pair, so the node
            // stays where it is.
            continue;
        }
        if (a && b)
            straightenJunction(node, a, b);
    }
    m_topology->normalize();
    m_topology->dealNodeArcTopology(255);
}

} // namespace RefineKernel
} // namespace Vel
