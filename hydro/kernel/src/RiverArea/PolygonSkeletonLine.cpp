/*
 * Replaces areas in a topology by their skeleton lines. findBoundaryIslandsAndProcess() removes
 * the arcs inside the boundary islands, groups neighbouring islands by common nodes, computes
 * skeleton lines from the islands, swaps the outline arcs for them and hands the new arcs and
 * clones of the old ones to the entity repairer, group by group. getAllNetPolygonSingleString() is
 * a separate pass for faces bounded by one arc. Both passes change m_topology in place and return
 * at once when it is null; the helpers that gather arcs and group islands rely on that check.
 */
#include <HydroKernel/RiverArea/PolygonSkeletonLine.h>

#include <HydroKernel/Identity/RepairAfterSingleEntity.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <CartoKernel/split/PolygonSplit.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace HydroKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;

// The repairer lives as long as the object and is destroyed with it; reset() and the island pass
// use it without a null test.
PolygonSkeletonLine::PolygonSkeletonLine() : m_entityRepairer(RepairAfterSingleEntity::create()) {}

PolygonSkeletonLine::~PolygonSkeletonLine()
{
    RepairAfterSingleEntity::destroy(m_entityRepairer);
}

PolygonSkeletonLine* PolygonSkeletonLine::create()
{
    return new PolygonSkeletonLine();
}

void PolygonSkeletonLine::destroy(PolygonSkeletonLine*& object)
{
    delete object;
    object = nullptr;
}

// Lets go of the topology without freeing it and empties the void names, the repairer and the
// groups of the last run.
void PolygonSkeletonLine::reset()
{
    m_topology = nullptr;
    m_voidNames = VoidNamePairs();
    m_entityRepairer->reset();
    m_lastGroups.clear();
}

void PolygonSkeletonLine::getAllBoundaryArcsAndAllNetPolygonArcs(IslandVector& islands, TopoArcVector& innerArcs)
{
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology);
    standardize.setIncludeHierarchy(true);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    // The outlines of all islands are collected before the filter below runs, so an arc met inside
    // one island but lying on the outline of another is not reported as inner. An arc between two
    // faces of one island appears in both face lists, is on no outline and is reported once.
    std::unordered_set<const TopoArc*> outline;
    TopoArcVector inner;
    for (IslandPolygon* island : standardize.getBoundaryIslands()) {
        if (island == nullptr)
            continue;
        islands.push_back(island);
        for (TopoArc* arc : island->getTopoArcs())
            outline.insert(arc);
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<NetPolygon*> > levels;
        standardize.getNetPolygonInBoundaryIsland(island, levels);
        for (const Algorithm::AlgorithmVectorT<NetPolygon*>& level : levels)
            for (NetPolygon* polygon : level) {
                if (polygon == nullptr)
                    continue;
                for (TopoArc* arc : m_topology->getTopoArcsInNetPolygon(polygon, true))
                    inner.push_back(arc);
                for (TopoArc* arc : polygon->getTopoArcs())
                    inner.push_back(arc);
            }
    }
    std::unordered_set<const TopoArc*> taken;
    for (TopoArc* arc : inner)
        if (arc != nullptr && outline.count(arc) == 0 && taken.insert(arc).second)
            innerArcs.push_back(arc);
}

// Grows a group from one island: an island that joins is searched again with its own envelope, and
// islands sharing a node are pulled in. The caller passes the same visited set for all groups, so
// an island ends up in one group. The island and m_topology must not be null.
void PolygonSkeletonLine::searchJointIsland(IslandPolygon* island, IslandVector& group,
                                            std::set<IslandPolygon*>& visited)
{
    group.push_back(island);
    visited.insert(island);
    // With fewer than two islands in the envelope there is no pair to compare, so the group stays
    // at this one island.
    if (m_topology->searchIslandPolygons(island->getEnvelope()).size() <= 1)
        return;
    std::vector<IslandPolygon*> stack(1, island);
    while (!stack.empty()) {
        IslandPolygon* current = stack.back();
        stack.pop_back();
        const Algorithm::AlgorithmVectorT<IslandPolygon*> found = m_topology->searchIslandPolygons(current->getEnvelope());
        if (found.size() <= 1)
            continue;
        for (std::size_t i = 0; i < found.size(); ++i)
            for (std::size_t j = i + 1; j < found.size(); ++j) {
                if (found[i] == nullptr || found[j] == nullptr ||
                    !Algorithm::TopologyUtil::hasCommonNode(found[i], found[j]))
                    continue;
                for (IslandPolygon* member : {found[i], found[j]})
                    if (visited.insert(member).second) {
                        group.push_back(member);
                        stack.push_back(member);
                    }
            }
    }
}

void PolygonSkeletonLine::findBoundaryIslandsAndProcess()
{
    m_lastGroups.clear();
    if (m_topology == nullptr)
        return;
    IslandVector islands;
    TopoArcVector innerArcs;
    getAllBoundaryArcsAndAllNetPolygonArcs(islands, innerArcs);
    // The inner arcs go before the islands are grouped and split, so both steps work on a topology
    // without them.
    if (!innerArcs.empty())
        m_topology->updateDeleteArc(innerArcs, false);

    // An island pulled into an earlier group is already in the set and starts no group of its own.
    std::set<IslandPolygon*> visited;
    for (IslandPolygon* island : islands) {
        if (visited.count(island) != 0)
            continue;
        IslandVector group;
        searchJointIsland(island, group, visited);
        m_lastGroups.push_back(group);
    }

    // One splitter serves all islands with the tolerances of the topology; it is reset before each
    // island, so the lines of one do not reach the next.
    CartoKernel::PolygonSplit splitter;
    splitter.setFuzzyTolerance(m_topology->getFuzzyTolerance());
    splitter.setIntersectionEpsilon(m_topology->getIntersectionEpsilon());
    splitter.setRedundancyVertexTolerance(m_topology->getRedundancyVertexTolerance());
    splitter.setSplitPsudoNode(false);

    TopoArcVector outlineArcs;
    TopoArcVector allNewArcs;
    // The new and old arc lists run parallel to m_lastGroups: a group adds an entry to both even
    // when it yields no arcs, so index g means the same group in all three.
    std::vector<TopoArcVector> groupNewArcs;
    std::vector<TopoArcVector> groupOldArcs;
    std::unordered_set<const TopoArc*> outlineTaken;
    for (const IslandVector& group : m_lastGroups) {
        TopoArcVector newArcs;
        TopoArcVector oldArcs;
        for (IslandPolygon* island : group) {
            const Geometries::Polygon* polygon = island->getPolygonWithIsland();
            // An island without a polygon or with area exactly 0 is passed over, and its outline
            // arcs are not put up for deletion on its account.
            if (polygon == nullptr || polygon->getAera() == 0.0)
                continue;
            // (layer ID, ID) -> total outline length, first met first.
            std::vector<std::tuple<int, int, double> > keys;
            // Maps an identity to its place in keys, so lengths add up while the first-met order
            // is kept. Outline arcs (1, 7) of length 3, (1, 8) of length 4 and (1, 7) of length 2
            // give totals 5 and 4. The ascending sort puts (1, 8) in front, and the new arcs take
            // that identity; on equal totals the first met stays ahead.
            std::map<std::pair<int, int>, std::size_t> keyIndex;
            for (TopoArc* arc : island->getTopoArcs()) {
                if (arc == nullptr)
                    continue;
                const std::pair<int, int> key(arc->getLayerID(), arc->getID());
                const double length = arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
                auto found = keyIndex.find(key);
                if (found == keyIndex.end()) {
                    keyIndex[key] = keys.size();
                    keys.push_back(std::make_tuple(key.first, key.second, length));
                } else {
                    std::get<2>(keys[found->second]) += length;
                }
                // An arc met on two islands of the group is deleted once.
                if (outlineTaken.insert(arc).second)
                    outlineArcs.push_back(arc);
                // The repairer needs the old arcs after the outlines have been deleted from the
                // topology, so it gets clones. This method owns them and destroys them at the end.
                oldArcs.push_back(arc->clone());
            }
            std::stable_sort(keys.begin(), keys.end(),
                             [](const std::tuple<int, int, double>& x, const std::tuple<int, int, double>& y) {
                                 return std::get<2>(x) < std::get<2>(y);
                             });
            // An island with no outline arcs leaves its new arcs with -1 for both IDs.
            const int layerId = keys.empty() ? -1 : std::get<0>(keys.front());
            const int id = keys.empty() ? -1 : std::get<1>(keys.front());
            splitter.reset();
            splitter.setSourcePolygon(island);
            splitter.calcSkeletonLines();
            for (Geometries::Geometry* geometry : splitter.getSkeletonLines()) {
                const Geometries::LineString* line = dynamic_cast<const Geometries::LineString*>(geometry);
                if (line == nullptr || line->getPointsCount() < 2)
                    continue;
                // The line is cloned because the splitter is reset for the next island while the
                // arc lives on in the topology.
                TopoArc* arc = TopoArc::createArc(static_cast<Geometries::LineString*>(line->clone()), true);
                arc->setLayerID(layerId);
                arc->setID(id);
                Algorithm::TopologyUtil::setTopoArcFlag(arc, 1);
                newArcs.push_back(arc);
                allNewArcs.push_back(arc);
            }
        }
        groupNewArcs.push_back(newArcs);
        groupOldArcs.push_back(oldArcs);
    }
    if (!outlineArcs.empty())
        m_topology->updateDeleteArc(outlineArcs, true);
    if (!allNewArcs.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(allNewArcs, false, 0.2);
        // Cleaning may replace a new arc by its pieces; the replaced arcs are
        // freed by the post-processing, so the groups drop them first.
        if (info.removedArcs != nullptr && !info.removedArcs->empty()) {
            const std::unordered_set<const TopoArc*> removed(info.removedArcs->begin(), info.removedArcs->end());
            for (TopoArcVector& arcs : groupNewArcs)
                arcs.erase(std::remove_if(arcs.begin(), arcs.end(),
                                          [&removed](const TopoArc* arc) { return removed.count(arc) != 0; }),
                           arcs.end());
        }
        m_topology->updateArcPostProcess(info);
    }
    m_entityRepairer->setAngleEpsilon(1.57);
    m_entityRepairer->setVoidNameIDs(m_voidNames.ids());
    // Repair comes after insertion and clean-up, so it sees the arcs that survived them. A group
    // with no new or no old arcs has nothing to match and is skipped.
    for (std::size_t g = 0; g < groupNewArcs.size(); ++g)
        if (!groupNewArcs[g].empty() && !groupOldArcs[g].empty())
            m_entityRepairer->repairskeletonArcsEntity(groupNewArcs[g], groupOldArcs[g]);
    for (TopoArcVector& oldArcs : groupOldArcs)
        for (TopoArc*& arc : oldArcs)
            TopoArc::destroyArc(arc);
}

void PolygonSkeletonLine::getIslandSingleArc(Algorithm::Topology* topology, TopoArcVector& arcs) const
{
    if (topology == nullptr)
        return;
    // Finds arcs that run inside one face, with that face on both sides. Arcs with no face at all
    // are kept out by the null test, since two null sides would compare equal. Results are
    // appended to the vector.
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getRightPolygon() != nullptr && arc->getRightPolygon() == arc->getLeftPolygon())
            arcs.push_back(arc);
}

// Replaces each usable ring, a face bounded by a single arc, with skeleton lines. Changes to the
// topology wait until the loop has ended, so the list of faces is not altered while it is being
// read.
void PolygonSkeletonLine::getAllNetPolygonSingleString()
{
    if (m_topology == nullptr)
        return;
    typedef std::vector<Geometries::LineString*> LineList;
    LineList linesA, linesB;
    TopoArcVector deleteA, deleteB;
    std::unordered_set<const TopoArc*> taken;
    for (NetPolygon* polygon : m_topology->getNetPolygons()) {
        if (polygon == nullptr || polygon->getTopoArcs().size() != 1)
            continue;
        TopoArc* arc = polygon->getTopoArcs().front();
        if (arc == nullptr || arc->getLineString() == nullptr || !taken.insert(arc).second)
            continue;
        // One spoke at the end nodes means no other arc meets the ring, so one main skeleton line
        // is taken straight from the polygon. Other rings go on to be cut in two below.
        if (arc->getStartNode()->getArcSpokeSize() == 1 && arc->getEndNode()->getArcSpokeSize() == 1) {
            Geometries::LineString* line =
                Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine(polygon->getPolygon(), true);
            if (line != nullptr)
                linesB.push_back(line);
            deleteB.push_back(arc);
            continue;
        }
        const auto& points = arc->getLineString()->getPoints();
        // A line of fewer than three points cannot enclose an area, so the arc is left as it is.
        if (points.size() < 3)
            continue;
        // Looks for the vertex farthest from the start, comparing squared distances to save the
        // square root. For the ring (0,0), (4,0), (4,3), (0,3), (0,0) these are 0, 16, 25, 9 and
        // 0, so far is 2. On a tie the earlier vertex stays.
        std::size_t far = 0;
        double best = -1.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double dx = points[i].getX() - points[0].getX();
            const double dy = points[i].getY() - points[0].getY();
            if (dx * dx + dy * dy > best) {
                best = dx * dx + dy * dy;
                far = i;
            }
        }
        // The far vertex goes into both halves, so they still meet there and close the ring
        // together with the start point.
        Geometries::GeoVectorT<Geometries::Point> first, second;
        for (std::size_t i = 0; i <= far; ++i)
            first.push_back(points[i]);
        for (std::size_t i = far; i < points.size(); ++i)
            second.push_back(points[i]);
        // A temporary topology built from the halves turns the one-arc ring into a face whose
        // outline has a node at the far vertex as well as at the start.
        Algorithm::Topology* halves = Algorithm::Topology::createTopology();
        for (Geometries::GeoVectorT<Geometries::Point>* part : {&first, &second}) {
            Geometries::LineString* line = Geometries::GeometryFactory::createLineString(*part);
            halves->addGeometry(line, -1, -1, 0, -1);
            Geometries::GeometryFactory::destoryGeometry(line);
        }
        halves->buildTopoPolygon();
        CartoKernel::PolygonSplit splitter;
        for (NetPolygon* half : halves->getNetPolygons()) {
            if (half == nullptr)
                continue;
            splitter.reset();
            splitter.setSourcePolygon(half);
            splitter.calcSkeletonLines();
            // The lines are cloned because they have to outlive the splitter, which ends with this
            // ring.
            for (Geometries::Geometry* geometry : splitter.getSkeletonLines())
                if (const Geometries::LineString* line = dynamic_cast<const Geometries::LineString*>(geometry))
                    linesA.push_back(static_cast<Geometries::LineString*>(line->clone()));
        }
        Algorithm::Topology::destroyTopology(halves);
        deleteA.push_back(arc);
    }
    // The lines become arcs at once (inserted and post-processed), not raw
    // geometries left for a later build, so a caller reading the arcs sees
    // them.
    TopoArcVector newArcs;
    for (LineList* lines : {&linesA, &linesB})
        for (Geometries::LineString* line : *lines) {
            // A line that cannot form an arc is still owned here, so it is destroyed rather than
            // dropped.
            if (line->getPointsCount() < 2) {
                Geometries::GeometryFactory::destoryGeometry(line);
                continue;
            }
            TopoArc* arc = TopoArc::createArc(line, true);
            // The new arcs carry -1 for all three IDs; nothing is taken over from the ring they
            // replace.
            arc->setID(-1);
            arc->setLayerID(-1);
            arc->setNameID(-1);
            newArcs.push_back(arc);
        }
    // The rings are removed before the insertion, so the skeleton arcs do not meet the outlines
    // they stand in for.
    if (!deleteA.empty())
        m_topology->updateDeleteArc(deleteA, true);
    if (!deleteB.empty())
        m_topology->updateDeleteArc(deleteB, true);
    if (!newArcs.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(newArcs, false, 0.2);
        m_topology->updateArcPostProcess(info);
    }
}

} // namespace HydroKernel
} // namespace Vel
