// Whole-topology services of the standardizer: cloning a chosen set of arcs
// into a topology of its own, dissolving shared arcs, and rebuilding one
// net polygon whose islands touch its boundary.

#include <Algorithm/topology/TopologyStandardize.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopoUpdateInfo.h>

#include <unordered_map>

namespace Vel {
namespace Algorithm {

Topology* TopologyStandardize::clone(const AlgorithmVectorT<TopoArc*>& arcs, bool buildPolygons)
{
    if (arcs.empty())
        return nullptr;
    Topology* topology = Topology::createTopology();

    // Nodes in the order in which the arcs first meet them.
    std::unordered_map<const TopoNode*, TopoNode*> nodeMap;
    std::vector<const TopoNode*> nodes;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || nodeMap.count(node) != 0)
                continue;
            TopoNode* copy = node->clone();
            nodeMap.emplace(node, copy);
            nodes.push_back(node);
            topology->addTopoNodeDirectly(copy);
        }
    }

    std::unordered_map<const TopoArc*, TopoArc*> arcMap;
    // Arcs without both nodes are linked afresh in the clone.
    std::vector<TopoArc*> unlinked;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || arcMap.count(arc) != 0)
            continue;
        TopoArc* copy = arc->clone();
        copy->setLeftPolygon(nullptr);
        copy->setRightPolygon(nullptr);
        copy->setSearchFlag(SearchFlag_None);
        if (arc->getStartNode() != nullptr && arc->getEndNode() != nullptr) {
            copy->setStartNode(nodeMap[arc->getStartNode()]);
            copy->setEndNode(nodeMap[arc->getEndNode()]);
            arcMap.emplace(arc, copy);
        } else {
            copy->setStartNode(nullptr);
            copy->setEndNode(nullptr);
            unlinked.push_back(copy);
        }
        topology->addTopoArcDirectly(copy);
    }

    for (const TopoNode* node : nodes) {
        TopoNode* copy = nodeMap[node];
        copy->clearArcSpokes();
        for (const TopoArc* spoke : node->getArcSpokes()) {
            auto found = arcMap.find(spoke);
            if (found != arcMap.end())
                copy->addArcSpoke(found->second);
        }
    }
    for (TopoArc* arc : unlinked)
        topology->buildNodeAndArcTopo(arc, -1, -1);

    if (buildPolygons)
        topology->buildTopoPolygon();
    return topology;
}

AlgorithmVectorT<IslandPolygon*> TopologyStandardize::getNoBoundaryIslands() const
{
    AlgorithmVectorT<IslandPolygon*> result;
    for (IslandPolygon* island : m_boundaryIslands)
        if (m_islandMap.count(island) == 0)
            result.push_back(island);
    return result;
}

void TopologyStandardize::mapNetPolygonAndNoBoundaryIslandPolygon()
{
    if (!m_noBoundaryMap.empty() || m_boundaryIslands.size() == m_islandMap.size())
        return;
    // The faces along the ring of each boundary island the island map does
    // not know.
    for (IslandPolygon* island : getNoBoundaryIslands()) {
        if (island == nullptr)
            continue;
        for (const TopoArc* arc : island->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            for (NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                if (side != nullptr && side->containArc(arc))
                    m_noBoundaryMap.emplace(side, island);
        }
    }
}

bool TopologyStandardize::isNoBoundaryIslandsTopoArc(const TopoArc* arc)
{
    if (arc == nullptr || (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr))
        return false;
    mapNetPolygonAndNoBoundaryIslandPolygon();
    if (m_noBoundaryMap.empty())
        return false;
    if (arc->getLeftPolygon() != nullptr && m_noBoundaryMap.count(arc->getLeftPolygon()) != 0)
        return true;
    return arc->getRightPolygon() != nullptr && m_noBoundaryMap.count(arc->getRightPolygon()) != 0;
}

namespace {

// The first arc of the list with a face on both sides (dangles and hole
// rings lying in a face count) that the filter lets through.
template <class Filter>
TopoArc* firstTwoSidedArc(Topology* topology, Filter filter)
{
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr && filter(arc))
            return arc;
    return nullptr;
}

} // namespace

void TopologyStandardize::removeHasLeftRightNetPolygonTopoArc(bool spareIslands)
{
    if (m_topology == nullptr)
        return;
    if (spareIslands) {
        TopologyStandardize scratch;
        auto setUp = [&]() {
            scratch.reset();
            scratch.setTopology(m_topology);
            scratch.findBoundaryIslands();
            scratch.mapIslandPolygonAndNetPolygon();
        };
        setUp();
        // Once the island maps are built every boundary island is known,
        // so in practice this list is empty and the dissolve runs whole.
        if (!scratch.getNoBoundaryIslands().empty()) {
            for (;;) {
                TopoArc* arc = firstTwoSidedArc(
                    m_topology, [&scratch](const TopoArc* a) { return !scratch.isNoBoundaryIslandsTopoArc(a); });
                if (arc == nullptr)
                    return;
                m_topology->updateDeleteArc(arc, true);
                setUp();
            }
        }
    }
    // Each deletion merges the faces on the arc's two sides and may join
    // arcs at the nodes it leaves, so the scan starts over every time.
    while (TopoArc* arc = firstTwoSidedArc(m_topology, [](const TopoArc*) { return true; }))
        m_topology->updateDeleteArc(arc, true);
}

Geometries::Polygon* TopologyStandardize::normalizeNetPolygon(const NetPolygon* polygon)
{
    if (polygon == nullptr)
        return nullptr;
    const Geometries::Polygon* withIslands = polygon->getPolygonWithIsland();
    if (withIslands == nullptr)
        return nullptr;
    if (withIslands->getInteriorRingsCount() == 0)
        return withIslands->clone();

    const AlgorithmVectorT<IslandPolygon*>& islands = polygon->getIslandPolygons();
    bool rebuild = false;
    for (const IslandPolygon* island : islands)
        rebuild = rebuild || hasCommonArcBetweenTopoPolygon(polygon, island);
    if (!rebuild && islands.size() >= 2) {
        // Only islands whose envelopes meet can share an arc.
        RTree<unsigned long long, double, 2, double, 8, 4> index;
        for (std::size_t i = 0; i < islands.size(); ++i) {
            const Geometries::Envelope& e = islands[i]->getEnvelope();
            const double min[2] = {e.getMinX(), e.getMinY()};
            const double max[2] = {e.getMaxX(), e.getMaxY()};
            index.insertRect(min, max, i);
        }
        for (std::size_t i = 0; i < islands.size() && !rebuild; ++i) {
            const Geometries::Envelope& e = islands[i]->getEnvelope();
            const double min[2] = {e.getMinX(), e.getMinY()};
            const double max[2] = {e.getMaxX(), e.getMaxY()};
            for (unsigned long long j : index.searchRect(min, max))
                if (j != i && hasCommonArcBetweenTopoPolygon(islands[i], islands[j])) {
                    rebuild = true;
                    break;
                }
        }
    }
    if (!rebuild)
        return withIslands->clone();

    // Rebuild the face on its own: a full clean and face build of its
    // rings, every shared arc dissolved, then the valid faces by the
    // two-level rule.
    Topology local;
    local.setLinkArcStyle(8);
    local.addGeometry(withIslands, -1, -1, 0, -1);
    local.dealNodeArcTopology(kStepsArcs | kStepFaces);
    TopologyStandardize standardizer;
    standardizer.setTopology(&local);
    standardizer.removeHasLeftRightNetPolygonTopoArc(false);
    standardizer.findBoundaryIslands();
    standardizer.mapIslandPolygonAndNetPolygon();
    AlgorithmVectorT<NetPolygon*> valid;
    AlgorithmVectorT<NetPolygon*> second;
    AlgorithmVectorT<unsigned long long> levels;
    for (IslandPolygon* shell : standardizer.getBoundaryIslands())
        standardizer.getNetPolygonInBoundaryIsland(shell, valid, second, levels);
    for (const NetPolygon* face : valid)
        if (const Geometries::Polygon* rebuilt = face->getPolygonWithIsland())
            return rebuilt->clone();
    return nullptr;
}

} // namespace Algorithm
} // namespace Vel
