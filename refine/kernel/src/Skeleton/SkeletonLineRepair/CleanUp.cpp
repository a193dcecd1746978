/*
 * Finishes a repair run on the arc network and turns it into result lines. simplifyRepairLine
 * drives it: dangling arcs go first, then the ends of repaired arcs are straightened and adjusted,
 * one of two short branches meeting at a junction is dropped, and the surviving repaired arcs are
 * copied and simplified. Repaired arcs are told apart by a name ID above 0, which
 * updateTriTopology sets when it inserts a line. The arc lists hold plain pointers into the
 * topology, so they are gathered again after a step that removes or changes arcs.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"

#include <RefineKernel/ArcHook/TopoArcEndAdjust.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <map>
#include <set>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

namespace {

// Angles of the end straightening: 122.4 and 61.2 degrees.
constexpr double kCleanUpRepairEndAngle = 2.136282968;
constexpr double kCleanUpMainLineAngle = 1.068141484;
// End adjustment: rate epsilon and extend mode.
constexpr double kCleanUpAdjustRateEpsilon = 2.0;
constexpr unsigned char kCleanUpAdjustExtendMode = 1;
// The fraction of the end segments the containment test leaves off.
constexpr double kCleanUpShrinkFraction = 0.01;
// Self-intersection test mode.
constexpr unsigned char kCleanUpSelfIntersectMode = 4;

// Two missing nodes compare equal as well, so an arc without nodes also counts as a loop.
bool cleanUpIsLoop(const Algorithm::TopoArc* arc)
{
    return arc->getStartNode() == arc->getEndNode();
}

// A lonely end is a node whose single spoke is this arc. A missing node does not count as one.
bool cleanUpHasLonelyEnd(const Algorithm::TopoArc* arc)
{
    return (arc->getStartNode() && arc->getStartNode()->getArcSpokeSize() == 1) ||
           (arc->getEndNode() && arc->getEndNode()->getArcSpokeSize() == 1);
}

// The update info returned by the removal has to be handed to the post-processing step, so the two
// calls belong together. An empty list leaves the topology untouched.
void cleanUpRemoveArcs(Algorithm::Topology& topology, SkeletonLineRepair::TopoArcList& arcs)
{
    if (arcs.empty())
        return;
    Algorithm::TopoUpdateInfo info = topology.updateRemoveArc(arcs, true);
    topology.updateArcPostProcess(info);
}

} // namespace

std::uint64_t SkeletonLineRepair::cacOtherLayerSpokeCount(const Algorithm::TopoNode* node, int layerId) const
{
    return SkeletonRepairFrame::otherLayerSpokeCount(node, layerId);
}

// Tests the line with its two ends pulled in a little, so that an end point lying on the outline
// does not decide the result. The line is changed during the test and restored before returning,
// whatever the outcome. Fewer than two points count as not contained.
bool SkeletonLineRepair::isContainShrinkLine(Geometries::LineString* line) const
{
    if (!line || line->getPointsCount() < 2)
        return false;
    // Copies, not references: the shrinking overwrites these points in place.
    const Geometries::Point first = line->getPoint(0);
    const Geometries::Point last = line->getPoint(line->getPointsCount() - 1);
    CartoKernel::SkeletonLineRepairAngle::shrinkLineStringNode(
        line, CartoKernel::SkeletonLineRepairAngle::kStart | CartoKernel::SkeletonLineRepairAngle::kEnd,
        kCleanUpShrinkFraction);
    const Algorithm::Topology& topology = *m_frame->topology;
    bool result = false;
    if (!Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(line, topology.getFuzzyTolerance(),
                                                                 topology.getIntersectionEpsilon(),
                                                                 kCleanUpSelfIntersectMode,
                                                                 Algorithm::GeometryAlgorithm::GeoALG_ZERO))
        result = m_frame->polygonContains(line);
    // Putting back the two end points is enough, as the shrinking is asked to move just the start
    // and the end.
    line->getPoint(0) = first;
    line->getPoint(line->getPointsCount() - 1) = last;
    return result;
}

// Returns a new line that the caller has to own, or null when the simplification fails, yields
// something other than a line string, or gives a line that crosses itself or leaves the polygon. A
// rejected geometry is destroyed here.
Geometries::LineString* SkeletonLineRepair::isValidSimplifyLine(const Geometries::LineString* line,
                                                                double tolerance) const
{
    if (!line)
        return nullptr;
    const Algorithm::Topology& topology = *m_frame->topology;
    Geometries::Geometry* simplified = CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(
        line, tolerance, m_simplifyType, true, false, line->isClosed(), topology.getFuzzyTolerance(),
        topology.getIntersectionEpsilon());
    if (!simplified)
        return nullptr;
    Geometries::LineString* result = dynamic_cast<Geometries::LineString*>(simplified);
    if (result && isContainShrinkLine(result))
        return result;
    Geometries::GeometryFactory::destoryGeometry(simplified);
    return nullptr;
}

void SkeletonLineRepair::simplifyRepairLine()
{
    // With no result lines and no arcs inserted during this run there is nothing to clean up.
    if (m_resLines.empty() && !m_topologyGrew)
        return;
    Algorithm::Topology& topology = *m_frame->topology;

    // 1. Dangling arcs.
    TopoArcList dangling;
    // The arcs are collected before any is removed, because the removal changes the list being
    // walked. This looks at the whole topology, not just at repaired arcs.
    for (Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (arc && !cleanUpIsLoop(arc) && cleanUpHasLonelyEnd(arc))
            dangling.push_back(arc);
    cleanUpRemoveArcs(topology, dangling);

    // 2. and 3.
    sortArcs(m_inArcs, m_outArcs, m_outlineArcs);
    // Leaving here keeps the result lists as the passes filled them, since they are rebuilt
    // further down.
    if (m_inArcs.empty())
        return;
    TopoArcList repairable;
    for (Algorithm::TopoArc* arc : m_inArcs)
        if (arc->getNameID() > 0)
            repairable.push_back(arc);

    // 4. End angles.
    if (!m_skeletonLineRepairAngle)
        m_skeletonLineRepairAngle = CartoKernel::SkeletonLineRepairAngle::create();
    m_skeletonLineRepairAngle->reset();
    m_skeletonLineRepairAngle->setTopology(&topology);
    m_skeletonLineRepairAngle->setPreparedSourcePolygon(m_frame->preparedSourcePolygon);
    m_skeletonLineRepairAngle->setInArcs(m_inArcs);
    m_skeletonLineRepairAngle->setCanRepairArcs(repairable);
    m_skeletonLineRepairAngle->setRepairEndAngle(kCleanUpRepairEndAngle);
    m_skeletonLineRepairAngle->setMainLineAngle(kCleanUpMainLineAngle);
    // The return value tells whether arcs were changed. If so, the three lists have to be gathered
    // again before anything reads them.
    const bool angleChanged = m_skeletonLineRepairAngle->process();
    if (angleChanged)
        sortArcs(m_inArcs, m_outArcs, m_outlineArcs);

    // 5. End adjustment.
    if ((m_processMode & 0x8) && (m_processMode & 0x4)) {
        // The repairable list was taken before the angle step, so it is refilled from the fresh
        // inner arcs when that step changed something.
        if (angleChanged) {
            repairable.clear();
            for (Algorithm::TopoArc* arc : m_inArcs)
                if (arc->getNameID() > 0)
                    repairable.push_back(arc);
        }
        if (!m_topoArcEndAdjust)
            m_topoArcEndAdjust = TopoArcEndAdjust::create();
        m_topoArcEndAdjust->reset();
        m_topoArcEndAdjust->setTopology(&topology);
        m_topoArcEndAdjust->setSrsPolygon(m_frame->sourcePolygon);
        for (Algorithm::TopoArc* arc : repairable)
            m_topoArcEndAdjust->addProcessTopoArc(arc);
        // The mean of both lengths: a simplify epsilon of 2 and a branch length of 10 give 6.
        m_topoArcEndAdjust->setDistanceEpsilon((m_simplifyEpsilon + m_branchLength) / 2.0);
        m_topoArcEndAdjust->setRateEpsilon(kCleanUpAdjustRateEpsilon);
        m_topoArcEndAdjust->setExtendEpsilon(m_branchLength);
        m_topoArcEndAdjust->setExtendMode(kCleanUpAdjustExtendMode);
        for (const std::pair<int, int>& ids : m_frame->srsLineIDs)
            m_topoArcEndAdjust->addLineLayerID(ids.first);
        m_topoArcEndAdjust->addPolygonLayerID(m_frame->sourcePolygonLayerID);
        if (m_topoArcEndAdjust->process())
            sortArcs(m_inArcs, m_outArcs, m_outlineArcs);
    }

    // 6. Short branches from the outline and dangling repaired arcs.
    TopoArcList danglingRepaired;
    // Maps a short branch to the node at its far side from the outline, the junction, and to its
    // length.
    std::unordered_map<const Algorithm::TopoArc*, std::pair<const Algorithm::TopoNode*, double>> shortBranches;
    for (Algorithm::TopoArc* arc : m_inArcs) {
        if (arc->getNameID() < 1 || cleanUpIsLoop(arc))
            continue;
        // Dangling arcs are set aside and never enter shortBranches, so the two collections cannot
        // share an arc.
        if (cleanUpHasLonelyEnd(arc)) {
            danglingRepaired.push_back(arc);
            continue;
        }
        // A count of 1 marks that end as the outline side, and the opposite node becomes the
        // junction. If both ends count 1, the end node is taken.
        const std::uint64_t s = cacOtherLayerSpokeCount(arc->getStartNode(), m_frame->sourcePolygonLayerID);
        const std::uint64_t e = cacOtherLayerSpokeCount(arc->getEndNode(), m_frame->sourcePolygonLayerID);
        const double length = arc->getLineString()->getLength();
        if ((s == 1 || e == 1) && length < m_branchLength)
            shortBranches.emplace(arc, std::make_pair(s == 1 ? arc->getEndNode() : arc->getStartNode(), length));
    }

    // 7. Pairs at one junction, visited in the order the arcs were made.
    TopoArcList marked;
    // Both members of a removed pair are noted, so the pair is not judged a second time from its
    // other branch.
    std::set<const Algorithm::TopoArc*> handled;
    // Walking the topology's list instead of the hash map keeps the order independent of pointer
    // values.
    for (Algorithm::TopoArc* b : topology.getTopoArcs()) {
        auto found = b ? shortBranches.find(b) : shortBranches.end();
        if (found == shortBranches.end() || handled.count(b))
            continue;
        const Algorithm::TopoNode* junction = found->second.first;
        const double bLength = found->second.second;
        Algorithm::TopoArc* c = nullptr;
        // A pair needs exactly one other short branch at the junction. With three short branches
        // there, each sees two others and none is marked.
        std::size_t others = 0;
        for (std::size_t i = 0; i < junction->getArcSpokeSize(); ++i) {
            Algorithm::TopoArc* spoke = junction->getSpoke(i);
            if (spoke == b || !shortBranches.count(spoke))
                continue;
            ++others;
            c = spoke;
        }
        if (others != 1)
            continue;
        const double cLength = shortBranches.find(c)->second.second;
        // The longer branch of the pair goes. With a branch length of 10, branches of 6 and 3 add
        // up to 9 and the one of 6 is marked; 6 and 5 add up to 11 and both stay. On equal lengths
        // b is marked.
        if (bLength + cLength < m_branchLength) {
            marked.push_back(bLength >= cLength ? b : c);
            handled.insert(b);
            handled.insert(c);
        }
    }

    // 8.
    if (!marked.empty()) {
        // The dangling repaired arcs are removed along with a marked branch; when no pair was
        // marked they stay.
        marked.insert(marked.end(), danglingRepaired.begin(), danglingRepaired.end());
        cleanUpRemoveArcs(topology, marked);
        sortArcs(m_inArcs, m_outArcs, m_outlineArcs);
    }

    // 9. The result from the topology.
    m_resLines.clear();
    m_resLineIDs.clear();
    for (Algorithm::TopoArc* arc : m_inArcs) {
        if (arc->getNameID() <= 0 || !arc->getLineString())
            continue;
        // The arc's own line stays with the topology, so the result gets a clone that m_ownedLines
        // frees.
        Geometries::LineString* copy = arc->getLineString()->clone();
        m_ownedLines.push_back(copy);
        m_resLines.push_back(copy);
        m_resLineIDs.emplace_back(arc->getLayerID(), arc->getID());
    }

    // 10. Simplification.
    if (m_simplifyEpsilon <= 0.0)
        return;
    // The reference lets a simplified line take the place of the entry, which keeps m_resLines and
    // m_resLineIDs parallel.
    for (Geometries::LineString*& line : m_resLines) {
        // A tolerance that is rejected is halved, at most twice: an epsilon of 4 is tried as 4, 2
        // and 1. If all three fail, the line stays unsimplified.
        Geometries::LineString* simplified = isValidSimplifyLine(line, m_simplifyEpsilon);
        if (!simplified)
            simplified = isValidSimplifyLine(line, m_simplifyEpsilon / 2.0);
        if (!simplified)
            simplified = isValidSimplifyLine(line, m_simplifyEpsilon / 4.0);
        if (simplified) {
            m_ownedLines.push_back(simplified);
            line = simplified;
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
