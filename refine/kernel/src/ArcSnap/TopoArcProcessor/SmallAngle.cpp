// TopoArcProcessor: the small-angle passes, spikes inside arcs and sharp
// wedges between two arcs at a node.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>

#include <string>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Sets the vertex to the point; true when a coordinate changed.
bool moveSpikeVertex(LineString& line, std::size_t index, const Point& to)
{
    Point& vertex = line.getPoint(index);
    if (vertex == to)
        return false;
    vertex = to;
    return true;
}

} // namespace

// ---- Spikes inside arcs ---------------------------------------------------------------------

bool TopoArcProcessor::dealSelfArcSmallAngle()
{
    m_error.clear();
    m_spikeSweeps = 0;
    if (m_topology == nullptr) {
        m_error = "small angles: no topology";
        return false;
    }
    if (m_smallAngleEpsilon <= 0.0)
        return true;
    // A spike flattened in one sweep leaves a zero angle that every later
    // sweep finds again; it counts as no change, so the sweeps end. The
    // bound holds all the same: a clean-up that undid a sweep's work would
    // otherwise keep them going.
    for (;;) {
        ++m_spikeSweeps;
        const bool changed = spikeSweep();
        handSettingsToTopology();
        rebuildTopology();
        if (!changed)
            return true;
        if (m_spikeSweeps >= kMaxPasses) {
            m_error = "small angles: the spike sweeps stopped at the bound of " + std::to_string(kMaxPasses) +
                " sweeps while still changing arcs";
            return false;
        }
    }
}

bool TopoArcProcessor::spikeSweep()
{
    bool changed = false;
    for (TopoArc* arc : m_topology->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr &&
            flattenSpike(*arc->getLineString(), m_smallAngleEpsilon))
            changed = true;
    return changed;
}

bool TopoArcProcessor::flattenSpike(LineString& line, double angle)
{
    if (line.getPointsCount() < 3)
        return false;
    const std::size_t n = line.getPointsCount();
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    // The last sharp inner vertex only: one vertex of an arc a sweep.
    for (std::size_t d = n - 2; d >= 1; --d) {
        const Point p = line.getPoint(d);
        const Point next = line.getPoint(d + 1);
        const Point previous = line.getPoint(d - 1);
        if (!(GeometryAlgorithm::cacAngle(p, next, previous, zero) < angle))
            continue;
        Point foot(0.0, 0.0);
        if (GeometryAlgorithm::cacPtDist(p, next, false) < GeometryAlgorithm::cacPtDist(p, previous, false)) {
            GeometryAlgorithm::cacPrjPoint2Line(p, previous, next, foot, zero);
            if (d + 2 == n) {
                // The end vertex stays: the foot goes in before it, unless
                // it lies there already (a copy of it would change nothing).
                if (foot == next)
                    return false;
                line.insert(d + 1, foot);
                return true;
            }
            return moveSpikeVertex(line, d + 1, foot);
        }
        GeometryAlgorithm::cacPrjPoint2Line(p, next, previous, foot, zero);
        if (d == 1) {
            // The first vertex stays as the second: the foot goes in before
            // it, and the clean-up nodes the arc where it passes its old end.
            if (foot == previous)
                return false;
            line.insert(0, foot);
            return true;
        }
        return moveSpikeVertex(line, d - 1, foot);
    }
    return false;
}

// ---- Wedges at nodes ------------------------------------------------------------------------

bool TopoArcProcessor::dealArcSmallAngle()
{
    m_error.clear();
    if (m_topology == nullptr) {
        m_error = "small angles: no topology";
        return false;
    }
    if (m_smallAngleEpsilon <= 0.0)
        return true;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() < 2)
            continue;
        Algorithm::TopologyUtil::sortArcSpokesByAngle(node);
        // A copy: the pairs are those of the sorted list, whatever a move
        // does to the spokes of other nodes.
        const Algorithm::AlgorithmVectorT<TopoArc*> spokes(node->getArcSpokes());
        const std::size_t count = spokes.size();
        for (std::size_t j = 0; j < count; ++j)
            dealDoubleArcSmallAngle(spokes[j], spokes[(j + 1) % count], node, m_smallAngleEpsilon);
    }
    return true;
}

void TopoArcProcessor::dealDoubleArcSmallAngle(TopoArc* first, TopoArc* second, TopoNode* node, double angle)
{
    if (first == nullptr || second == nullptr || node == nullptr || first->getPointsCount() < 2 ||
        second->getPointsCount() < 2)
        return;
    // The vertex next to the node: the one before the last when the arc
    // ends there.
    auto besideNode = [node](const TopoArc* arc) -> std::size_t {
        return arc->getEndNode() == node ? arc->getPointsCount() - 2 : 1;
    };
    const Point p = node->getPoint();
    const std::size_t i1 = besideNode(first);
    const std::size_t i2 = besideNode(second);
    const Point q1 = first->getPoint(i1);
    const Point q2 = second->getPoint(i2);
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    if (GeometryAlgorithm::cacAngle(p, q1, q2, zero) > angle)
        return;
    const bool firstShorter = GeometryAlgorithm::cacPtDist(q1, p, false) < GeometryAlgorithm::cacPtDist(q2, p, false);
    TopoArc* moved = firstShorter ? first : second;
    const std::size_t index = firstShorter ? i1 : i2;
    Point foot(0.0, 0.0);
    GeometryAlgorithm::cacPrjPoint2Line(p, firstShorter ? q2 : q1, firstShorter ? q1 : q2, foot, zero);
    // Own lines: the nodes move with the arc ends.
    ArcSnap::ArcLines own;
    if (moved->getPointsCount() > 2) {
        own.setPoint(moved, index, foot);
        return;
    }
    // A two-vertex arc moves its far end, and every arc at the far node
    // moves its end there too: the node stays at the ends of its arcs.
    own.moveNodeArcs(moved, moved->getEndNode() == node ? 0 : 1, foot);
}

} // namespace RefineKernel
} // namespace Vel
