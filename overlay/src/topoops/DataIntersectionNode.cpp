/*
 * Picks the nodes of a topology where enough arcs meet, optionally just those reaching given
 * layers, and writes them as points. buildTopology() hands the settings to m_frame, process()
 * filters the nodes by layer, by whether a shared arc touches them and by their number of spokes,
 * and exportResultData() writes the survivors. The setters act on the spatial check that the frame
 * builds with, so they belong before the build. The selection points into the topology, so it has
 * to be exported before reset().
 */
#include <OverlayOps/topoops/DataIntersectionNode.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace OverlayOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

DataIntersectionNode::DataIntersectionNode()
    : m_resultStore(nullptr)
    , m_spokeArcSize(0)
    , m_selectMethod(2)
    , m_anyOfIntersectionLayer(false)
    , m_arcSplit(true)
    , m_processMode(0)
{
}

DataIntersectionNode::~DataIntersectionNode()
{
    reset();
}

DataIntersectionNode* DataIntersectionNode::create()
{
    return new DataIntersectionNode();
}

void DataIntersectionNode::destroy(DataIntersectionNode*& op)
{
    delete op;
    op = nullptr;
}

void DataIntersectionNode::setFuzzyTolerance(double value)
{
    getDataSpatialCheck()->setFuzzyTolerance(value);
}

double DataIntersectionNode::getFuzzyTolerance() const
{
    return getDataSpatialCheck()->getFuzzyTolerance();
}

void DataIntersectionNode::setIntersectionEpsilon(double value)
{
    getDataSpatialCheck()->setIntersectionEpsilon(value);
}

double DataIntersectionNode::getIntersectionEpsilon() const
{
    return getDataSpatialCheck()->getIntersectionEpsilon();
}

void DataIntersectionNode::setRedundancyVertexTolerance(double value)
{
    getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

double DataIntersectionNode::getRedundancyVertexTolerance() const
{
    return getDataSpatialCheck()->getRedundancyVertexTolerance();
}

void DataIntersectionNode::setSplitArcCheckDuplicate(bool value)
{
    getDataSpatialCheck()->setSplitArcCheckDuplicate(value);
}

void DataIntersectionNode::setPrecision(int value)
{
    getDataSpatialCheck()->setPrecision(value);
}

void DataIntersectionNode::setTesselationMode(bool value)
{
    getDataSpatialCheck()->setTesselationMode(value);
}

// Nulls and repeats are dropped here, so process() looks up each store's layer id once.
void DataIntersectionNode::addIntersectionLayer(StoreCore::DataStore* store)
{
    if (store != nullptr
        && std::find(m_intersectionLayers.begin(), m_intersectionLayers.end(), store) == m_intersectionLayers.end())
        m_intersectionLayers.push_back(store);
}

void DataIntersectionNode::buildTopology()
{
    TopologyOperatorFrame::BuildSettings settings;
    // Without arc splitting the build gets no step flags at all, so the nodes are those the
    // imported lines bring with them.
    settings.stepFlags = m_arcSplit ? 63 : 0;
    settings.memoryLinkFIDs = true;
    settings.linkArcStyle = 7;
    m_frame.buildTopology(settings);
}

// Collects the layer ids found on the node's spokes, counting the common and linked features of an
// arc as well as its own. With layers {0,2} and spokes reaching {0,1}, the any-of mode passes on
// layer 0, while the default mode fails because 2 is not reached.
bool DataIntersectionNode::reachesLayers(TopoNode* node, const std::set<int>& layers) const
{
    std::set<int> reached;
    for (TopoArc* arc : node->getArcSpokes()) {
        if (arc == nullptr)
            continue;
        reached.insert(arc->getLayerID());
        for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
            for (std::size_t i = 0; i + 1 < list->size(); i += 2)
                reached.insert((*list)[i]);
    }
    if (m_anyOfIntersectionLayer) {
        for (int layer : layers)
            if (reached.count(layer) != 0)
                return true;
        return false;
    }
    // std::includes needs both ranges sorted; std::set gives that, so neither container can be
    // swapped for an unordered one.
    return std::includes(reached.begin(), reached.end(), layers.begin(), layers.end());
}

void DataIntersectionNode::process()
{
    // A selection is made anew, so that a second call does not write every
    // node twice.
    m_selectedNodes.clear();
    Topology* topology = getDataSpatialCheck()->getTopology();
    if (topology == nullptr || !m_frame.isBuilt())
        return;
    const std::uint64_t storeCount = getDataSpatialCheck()->getOriginDataStoreCount();
    // The builder's layer ids: positions among the non-null origin stores.
    std::set<int> layers;
    for (StoreCore::DataStore* store : m_intersectionLayers) {
        const int layerId = m_frame.layerIdOf(store);
        // A negative id marks a store that the frame does not hold; it takes no part in the test.
        if (layerId >= 0)
            layers.insert(layerId);
    }
    // The layer test is off with a single origin store or when no layer id was resolved. Otherwise
    // an empty set would pass all nodes in the default mode and none in the any-of mode.
    const bool layerTest = storeCount > 1 && !layers.empty();
    for (TopoNode* node : topology->getTopoNodes()) {
        if (node == nullptr)
            continue;
        if (layerTest && !reachesLayers(node, layers))
            continue;
        // Bit 0x1 keeps nodes touched by at least one shared arc, bit 0x2 those touched by none.
        // With neither bit set the spokes are not searched.
        if (m_processMode & 0x3) {
            bool shared = false;
            for (TopoArc* arc : node->getArcSpokes())
                if (arc != nullptr && !arc->getCommonFIDs().empty())
                    shared = true;
            if ((m_processMode & 0x1) && !shared)
                continue;
            if ((m_processMode & 0x2) && shared)
                continue;
        }
        if (TopologyOperatorFrame::passesSelectMethod(m_selectMethod, node->getArcSpokeSize(), m_spokeArcSize))
            m_selectedNodes.push_back(node);
    }
}

bool DataIntersectionNode::exportResultData()
{
    std::vector<Geometries::Geometry*> points;
    points.reserve(m_selectedNodes.size());
    for (TopoNode* node : m_selectedNodes)
        if (node != nullptr)
            points.push_back(&node->getPoint());
    // The points are addresses inside the nodes, so the topology has to stay alive until this call
    // returns.
    return TopologyOperatorFrame::exportGeometries(m_resultStore, points, "intersection nodes");
}

void DataIntersectionNode::reset()
{
    m_frame.reset();
    m_resultStore = nullptr;
    m_intersectionLayers.clear();
    m_selectedNodes.clear();
}

} // namespace OverlayOps
} // namespace Vel
