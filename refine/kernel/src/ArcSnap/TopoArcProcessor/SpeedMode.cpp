// TopoArcProcessor: the speed-mode loop and the weighted fitting point.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The share of all arcs up to which (and the count below which) a pass
// hands its copies back through the incremental update; the new arcs are
// inserted with the same share as the update's face rebuild limit.
const std::size_t kIncrementalShareDivisor = 20; // 5 %
const std::size_t kIncrementalArcsBelow = 1000;
const double kIncrementalRebuildRatio = 0.05;

} // namespace

bool TopoArcProcessor::takesIncrementalUpdate(std::size_t changed, std::size_t arcs)
{
    // changed / arcs < 5 %, kept in integers so that exactly 5 % is no less.
    return changed * kIncrementalShareDivisor < arcs && changed < kIncrementalArcsBelow;
}

void TopoArcProcessor::processDoubtablePos2()
{
    detect(true);
}

bool TopoArcProcessor::dealProcessUnits2()
{
    m_lines.setWorkingCopies(true);
    bool ended = true;
    while (!m_intersectionInfos.empty()) {
        const std::size_t before = m_intersectionInfos.size();
        m_bound.countPass();
        if (eraseDelVertices()) {
            cacProcessUnits();
            snapUnits(m_weightProcess);
        }
        handSettingsToTopology();
        handBackWorkingLines();
        reset();
        processDoubtablePos2();
        if (!m_bound.mayFollow(before, m_intersectionInfos.size(), kPositionsName, m_error)) {
            ended = false;
            break;
        }
    }
    m_lines.setWorkingCopies(false);
    return ended;
}

void TopoArcProcessor::handBackWorkingLines()
{
    const std::size_t arcs = m_topology->getTopoArcsSize();
    const bool incremental = takesIncrementalUpdate(m_lines.workingLineCount(), arcs);
    const std::vector<std::pair<TopoArc*, LineString*> > copies = m_lines.takeWorkingLines();
    if (incremental) {
        Algorithm::AlgorithmVectorT<TopoArc*> changed;
        Geometries::GeoVectorT<LineString*> lines;
        for (const auto& entry : copies) {
            changed.push_back(entry.first);
            lines.push_back(entry.second);
        }
        // The topology takes the copies over, destroying one it can make no
        // arc of, and gives each new arc the properties (flag 5 included)
        // of the arc it replaces.
        Algorithm::TopoUpdateInfo info =
            m_topology->updateModifyArc(changed, lines, true, false, kIncrementalRebuildRatio);
        m_topology->updateArcPostProcess(info);
        ++m_incrementalUpdates;
        return;
    }
    for (const auto& entry : copies)
        entry.first->setLineString(entry.second, true);
    rebuildTopology();
}

Point TopoArcProcessor::weightedPoint(std::size_t unit) const
{
    const ProcessUnit& u = m_units.units()[unit];
    const IntersectionNode* chosen = ArcSnap::lowestLayerNode(u.endNodes, u.innerNodes);
    if (chosen == nullptr)
        return m_units.meanPoint(unit);
    return m_lines.point(chosen->arc, chosen->vertexIndex);
}

} // namespace RefineKernel
} // namespace Vel
