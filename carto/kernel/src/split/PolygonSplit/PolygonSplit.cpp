// PolygonSplit: configuration, split nodes, node-count condition, split
// polygons and the object's life cycle. The skeleton computation is in
// SkeletonComputation.cpp.

#include <CartoKernel/split/PolygonSplit.h>

#include "BoundaryArcs.h"

#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TopoPolygon;
using Algorithm::Topology;
using Geometries::Geometry;
using Geometries::GeometryFactory;

namespace {

// Frees the geometries and then empties the list, so no dangling pointer stays behind and a second
// call on the same list does nothing. The lists passed here must therefore own their geometries.
void destroyGeometries(PolygonSplit::GeometryList& list)
{
    for (Geometry* geometry : list)
        GeometryFactory::destoryGeometry(geometry);
    list.clear();
}

// An arc counts as closed when it starts and ends at the same node object; node identity is
// compared, not coordinates. A null arc is not closed.
bool isClosed(const TopoArc* arc)
{
    return arc != nullptr && arc->getStartNode() == arc->getEndNode();
}

// The vector is read as consecutive pairs, and the first value of each is looked up among the
// layers. With pairs 7, 100, 9, 200 only 7 and 9 are tested. The bound i + 1 < size ignores an
// unpaired last value and makes an empty vector return false.
bool pairsInLayers(const Algorithm::AlgorithmVectorT<int>& pairs, const std::set<int>& layers)
{
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (layers.count(pairs[i]) != 0)
            return true;
    return false;
}

} // namespace

// The defaults for m_splitNodeCount and m_splitNodeCountCondition together mean "more than one
// split node", so two nodes meet the condition and one does not.
PolygonSplit::PolygonSplit()
    : m_sourcePolygon(nullptr), m_skeletonTopology(nullptr), m_splitTopology(nullptr),
      m_delaunayTopology(nullptr), m_splitNodeNaN(false), m_splitNodeTreeFilled(0),
      m_fuzzyTolerance(1e-6), m_intersectionEpsilon(1e-9),
      m_redundancyVertexTolerance(0), m_tinyTriangleAreaScale(0.0001), m_splitPsudoNode(false),
      m_updateBoundaryEntityProperty(false), m_directExtend(false), m_trimSameArcTriangle(false),
      m_needSplit(true), m_checkNodeOnSourcePolygon(true), m_boudarySkeletonSplit(false),
      m_polylineSplitPolygon(false), m_distinguishTrueSplitArc(false), m_trueSplitSkeletonEnable(true),
      m_smallAngleRepair(false), m_optimizeSplitArc(false), m_weightSplitArc(false), m_splitEntityLayerID(-1),
      m_splitEntityFeatureID(-1), m_originBoudaryStartIndex(0), m_angleRepairer(nullptr), m_splitNodeCount(1),
      m_splitNodeCountCondition(kCountGreater)
{
}

PolygonSplit::~PolygonSplit()
{
    // Emptying comes first because reset() still calls into the topologies and the angle repairer,
    // which are destroyed just below.
    PolygonSplit::reset();
    Topology::destroyTopology(m_skeletonTopology);
    Topology::destroyTopology(m_splitTopology);
    Algorithm::DelaunayTopology::destroy(m_delaunayTopology);
    SkeletonLineRepairAngle::destroy(m_angleRepairer);
}

PolygonSplit* PolygonSplit::create()
{
    return new PolygonSplit();
}

void PolygonSplit::destroy(PolygonSplit*& split)
{
    delete split;
    split = nullptr;
}

// Drops the results of a run but keeps the configuration: the source polygon, tolerances, split
// layer IDs and node-count condition survive. The topologies and the angle repairer are emptied
// rather than destroyed, so the next run can use the same objects.
void PolygonSplit::reset()
{
    m_messages.clear();
    m_splitNodes.clear();
    m_splitNodeAt.clear();
    m_splitNodeNaN = false;
    m_splitNodeOrder.clear();
    m_splitNodeTreeFilled = 0;
    m_splitNodeRTree.removeAll();
    destroyGeometries(m_skeletonLines);
    m_lineMatchIDs.clear();
    if (m_skeletonTopology != nullptr)
        m_skeletonTopology->clear(false);
    destroyGeometries(m_splitedPolygons);
    m_polygonMatchIDs.clear();
    if (m_splitTopology != nullptr)
        m_splitTopology->clear(false);
    if (m_delaunayTopology != nullptr)
        m_delaunayTopology->clear(true);
    destroyGeometries(m_commonLineGeos);
    m_commonLineMatchIDs.clear();
    m_trueSplitSkeletonIndex.clear();
    m_needSplit = true;
    m_originBoudaryStartIndex = 0;
    m_trueSplitSkeletonEnable = true;
    if (m_angleRepairer != nullptr)
        m_angleRepairer->reset();
    m_neighborPolygonWeights.clear();
}

void PolygonSplit::addNeighborPolygonWeight(const NetPolygon* polygon, double weight)
{
    // An insert does not overwrite, so the first weight given for a polygon stays: adding 2.0 and
    // then 5.0 leaves 2.0.
    if (polygon != nullptr)
        m_neighborPolygonWeights.insert(std::make_pair(polygon, weight));
}

double PolygonSplit::getNeighborPolygonWeight(const NetPolygon* polygon) const
{
    const auto found = m_neighborPolygonWeights.find(polygon);
    // -1 reports a polygon with no entry, so a stored weight of -1 could not be told apart from a
    // missing one.
    return found == m_neighborPolygonWeights.end() ? -1 : found->second;
}

void PolygonSplit::addSplitLayerID(int layerId)
{
    // -1 is never stored. This matters because a non-empty set switches on the layer filtering in
    // getNeighborNodes().
    if (layerId != -1)
        m_splitLayerIDs.insert(layerId);
}

// Judges the split nodes as they currently stand, so getNeighborNodes() has to run first; after
// reset() the count is 0. An unknown condition value gives false.
bool PolygonSplit::isSplitInNodeCountCondition() const
{
    const std::uint64_t n = m_splitNodes.size();
    const std::uint64_t k = m_splitNodeCount;
    switch (m_splitNodeCountCondition) {
    case kCountLess:
        return n < k;
    case kCountEqual:
        return n == k;
    case kCountGreater:
        return n > k;
    case kCountLessOrEqual:
        return n <= k;
    case kCountGreaterOrEqual:
        return n >= k;
    default:
        return false;
    }
}

// Appends to the list without clearing it, so a caller that reuses a list keeps its earlier
// entries.
void PolygonSplit::getSplitNodes(NodeList& out) const
{
    for (const TopoNode* node : m_splitNodes)
        out.push_back(node);
}

// Three or more spokes always qualify and fewer than two never do. With exactly two, both arcs
// must be closed, or just one of them when m_polylineSplitPolygon is set. Two open arcs merely
// pass through the node, so it is rejected.
bool PolygonSplit::passesSplitNodeFilter(const TopoNode* node) const
{
    const std::size_t spokes = node->getArcSpokeSize();
    if (spokes > 2)
        return true;
    if (spokes != 2)
        return false;
    const bool first = isClosed(node->getSpoke(0));
    const bool second = isClosed(node->getSpoke(1));
    if (first && second)
        return true;
    return m_polylineSplitPolygon && first != second;
}

// One match is enough, whether it is the arc's own layer or a layer listed in its common or link
// pairs.
bool PolygonSplit::arcInSplitLayers(const TopoArc* arc) const
{
    if (arc == nullptr)
        return false;
    return m_splitLayerIDs.count(arc->getLayerID()) != 0 || pairsInLayers(arc->getCommonFIDs(), m_splitLayerIDs) ||
        pairsInLayers(arc->getLinkFIDs(), m_splitLayerIDs);
}

// Rebuilds the split nodes from the outer ring and the islands, then thins them by layer. The
// source polygon must be set, as it is read without a check.
void PolygonSplit::getNeighborNodes()
{
    m_splitNodes.clear();
    const Algorithm::AlgorithmVectorT<TopoNode*> ringNodes = m_sourcePolygon->getTopoNodes();
    // Gathered with their serials and sorted, then entered in order at the
    // set's end: the set's comparisons read no node.
    std::vector<std::pair<std::uint64_t, const TopoNode*> > gathered;
    auto collect = [this, &gathered](const Algorithm::AlgorithmVectorT<TopoNode*>& nodes) {
        for (const TopoNode* node : nodes)
            if (node != nullptr && (m_splitPsudoNode || passesSplitNodeFilter(node)))
                gathered.push_back(std::make_pair(node->getSerial(), node));
    };
    collect(ringNodes);
    if (m_sourcePolygon->getTopoPolygonType() == TopoPolygon::TopoPolygonType_NetPolygon) {
        const NetPolygon* net = static_cast<const NetPolygon*>(m_sourcePolygon);
        for (const Algorithm::IslandPolygon* island : net->getIslandPolygons()) {
            if (island == nullptr)
                continue;
            const Algorithm::AlgorithmVectorT<TopoNode*> nodes = island->getTopoNodes();
            // Skips an island made of one arc whose only node has a single spoke. The node filter
            // would reject that node anyway, so this test takes effect when m_splitPsudoNode
            // bypasses the filter.
            if (island->getArcsSize() == 1 && nodes.size() == 1 && nodes[0]->getArcSpokeSize() == 1)
                continue;
            collect(nodes);
        }
    }
    for (const TopoNode* node : SplitArcs::inCreationOrder(gathered))
        m_splitNodes.insert(m_splitNodes.end(), node);
    if (!m_splitLayerIDs.empty()) {
        for (auto it = m_splitNodes.begin(); it != m_splitNodes.end();) {
            const TopoNode* node = *it;
            bool allInLayers = true;
            bool anyClosed = false;
            for (const TopoArc* arc : node->getArcSpokes()) {
                if (!arcInSplitLayers(arc))
                    allInLayers = false;
                if (isClosed(arc))
                    anyClosed = true;
            }
            // A node is dropped only if it has exactly three spokes, all in the split layers and
            // none closed. Four spokes in those layers, or three with one outside them, keep it.
            const bool keep = !allInLayers || node->getArcSpokeSize() != 3 || anyClosed;
            // erase() returns the following iterator, which keeps the loop valid after a removal.
            it = keep ? std::next(it) : m_splitNodes.erase(it);
        }
    }
    // Falls back to every ring node, unfiltered, when nothing was gathered or the layer step
    // removed everything. Island nodes are not brought back.
    if (m_splitNodes.empty() && !m_polylineSplitPolygon)
        for (const TopoNode* node : ringNodes)
            if (node != nullptr)
                m_splitNodes.insert(node);
}

void PolygonSplit::calcSplitedPolygons()
{
    if (m_sourcePolygon == nullptr)
        return;
    // Existing skeleton lines are reused, so a changed setting affects them only after reset().
    if (m_skeletonLines.empty())
        calcSkeletonLines();
    destroyGeometries(m_splitedPolygons);
    if (m_splitTopology == nullptr)
        m_splitTopology = Topology::createTopology();
    m_splitTopology->setFuzzyTolerance(m_fuzzyTolerance);
    m_splitTopology->setIntersectionEpsilon(m_intersectionEpsilon);
    m_splitTopology->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    // The build below intersects the arcs, and that step rebuilds the arc
    // index that the input would otherwise fill one arc at a time.
    m_splitTopology->beginBuildInput();
    // Skeleton lines carry -1 where the source arcs below carry their own ID, which keeps the two
    // origins distinguishable.
    for (const Geometry* line : m_skeletonLines)
        m_splitTopology->addGeometry(line, -1, -1, 0, -1);
    for (const TopoArc* arc : m_sourcePolygon->getTopoArcs())
        if (arc != nullptr && arc->getLineString() != nullptr)
            m_splitTopology->addGeometry(arc->getLineString(), arc->getID(), -1, 0, -1);
    m_splitTopology->endBuildInput();
    // Must follow the end of the input, and comes before the loop below because that loop reads
    // the resulting net polygons.
    m_splitTopology->dealNodeArcTopology(0x1FF);
    // The pieces' faces are read later through their arcs only (the piece
    // entity lists), never through their shapes: each shape is handed over
    // rather than copied.
    for (std::size_t i = 0; i < m_splitTopology->getNetPolygonsSize(); ++i) {
        NetPolygon* polygon = m_splitTopology->getNetPolygon(i);
        Geometries::Polygon* shape = polygon != nullptr ? polygon->takePolygonWithIsland() : nullptr;
        // The list now owns the shape, and destroyGeometries() frees it on the next calculation or
        // reset.
        if (shape != nullptr)
            m_splitedPolygons.push_back(shape);
    }
}

} // namespace CartoKernel
} // namespace Vel
