// TopoArcProcessor: process units and their snapping.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include <Algorithm/topology/TopoArc.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using ArcSnap::ProcessUnitSet;
using Geometries::Point;

// Groups the positions of the last detection into units, so it has to run after a detection and
// before either snapping method. The units keep arcs and vertex indexes, not coordinates of their
// own to snap.
void TopoArcProcessor::cacProcessUnits()
{
    m_lines.setWorkingCopies(m_speedMode);
    ArcSnap::GroupingRule rule;
    rule.epsilon = m_distanceEpsilon;
    rule.segmentSearchGrown = false;
    rule.nearerOfPair = true;
    m_units.build(m_intersectionInfos, rule);
}

void TopoArcProcessor::processData()
{
    m_lines.setWorkingCopies(m_speedMode);
    snapUnits(false);
}

void TopoArcProcessor::weightProcessData()
{
    m_lines.setWorkingCopies(m_speedMode);
    snapUnits(true);
}

void TopoArcProcessor::calcFittingFirstSecondPoint(std::uint64_t unit, Point& point) const
{
    // A unit number past the end leaves the point as the caller passed it. The result is the plain
    // mean, even when the snapping itself runs weighted.
    if (unit < m_units.units().size())
        point = m_units.meanPoint(static_cast<std::size_t>(unit));
}

Point TopoArcProcessor::fittingPoint(std::size_t unit, bool weighted) const
{
    return weighted ? weightedPoint(unit) : m_units.meanPoint(unit);
}

void TopoArcProcessor::snapUnits(bool weighted)
{
    std::vector<ProcessUnit>& units = m_units.units();
    if (m_units.hasSegmentNode()) {
        // Only the units with segment nodes snap in this pass; the others
        // are found again by the next detection.
        m_units.segmentPass([&](std::size_t u, ProcessUnitSet::SegmentInsertion& insertion) {
            m_units.snapOntoSegment(u, fittingPoint(u, weighted), m_distanceEpsilon, ArcSnap::OnLineTest::SideTest,
                                    insertion);
        });
        return;
    }
    for (std::size_t u = 0; u < units.size(); ++u) {
        const ProcessUnit& unit = units[u];
        // Taken once before anything of this unit moves, so that all its vertices get the same
        // target.
        const Point fit = fittingPoint(u, weighted);
        if (!unit.endNodes.empty() && !unit.innerNodes.empty()) {
            // Inner vertices of arcs that end where an end node of the unit
            // lies take those arc ends along.
            Geometries::GeoVectorT<Point> ends;
            // Mode 0 only reads: it collects where the end nodes lie now. It has to come before
            // the mode 1 call, which looks for arc ends at those old places and moves them to the
            // fit.
            moveDoubtablePos(unit.endNodes, ends, 0, fit);
            moveDoubtablePos(unit.innerNodes, ends, 1, fit);
        }
        // For a unit without end nodes this is the only move; with end nodes, mode 1 has already
        // put these vertices on the same point.
        for (const IntersectionNode& node : unit.innerNodes)
            m_lines.setPoint(node.arc, node.vertexIndex, fit);
        // Mode 2 moves whole nodes, so the other arcs that meet there follow. Mode 1 would move
        // the one vertex and leave their ends behind.
        if (!unit.endNodes.empty())
            move2DoubtablePos(unit.endNodes, 2, fit);
    }
    m_units.clearInsertPoints();
}

void TopoArcProcessor::moveDoubtablePos(const std::vector<IntersectionNode>& nodes,
                                        Geometries::GeoVectorT<Point>& ends, char mode, const Point& target)
{
    for (const IntersectionNode& node : nodes) {
        if (mode == 0) {
            ends.push_back(m_lines.point(node.arc, node.vertexIndex));
            continue;
        }
        // Each collected end is tried on the arc of each inner node. With no ends collected, just
        // the vertex itself moves.
        for (const Point& end : ends)
            m_lines.moveEndsAt(node.arc, end, target);
        m_lines.setPoint(node.arc, node.vertexIndex, target);
    }
}

void TopoArcProcessor::move2DoubtablePos(const std::vector<IntersectionNode>& nodes, char mode, const Point& target)
{
    for (const IntersectionNode& node : nodes) {
        if (mode == 1) {
            m_lines.setPoint(node.arc, node.vertexIndex, target);
            continue;
        }
        m_lines.moveNodeArcs(node.arc, node.vertexIndex, target);
    }
}

} // namespace RefineKernel
} // namespace Vel
