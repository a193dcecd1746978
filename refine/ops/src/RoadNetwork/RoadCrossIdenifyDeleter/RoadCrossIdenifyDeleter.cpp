/*
 * Looks for nodes where at least three arc ends meet and two of them leave at a very small angle,
 * then takes the short roads around such nodes out of the topology. process builds a topology only
 * when there is none, gathers the narrow nodes, finds the roads near them through the box tree and
 * selects those whose whole length is within m_distanceEpsilon. The selected arcs go to
 * updateDeleteArc, or to repairProcess when m_isRepair is set. A road is a RoadKey, the pair of
 * layer id and name id. Layers and reader settings belong before the first build, and
 * exportResultData needs the topology to exist already.
 */
#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyEntityBuilder.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <StoreCore/LastError.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using RefineKernel::TopologyArcFilter;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The vertices next to the node along each arc end there. A closed arc is
// one spoke of its node but two ends: it leaves along its start and comes
// back along its end (read from one end only, a loop's other direction
// would never be compared).
void roadCrossNeighbours(const TopoNode* node, std::vector<const Geometries::Point*>& out)
{
    out.clear();
    for (const TopoArc* arc : node->getArcSpokes()) {
        if (arc == nullptr || arc->getPointsCount() < 2)
            continue;
        // The arc has at least two points here, so last - 1 cannot wrap below zero. For a
        // two-point arc last is 1: seen from the start the neighbour is point 1, seen from the end
        // it is point 0. Only addresses are stored, so the result holds no longer than the arcs
        // keep their points.
        const std::size_t last = arc->getPointsCount() - 1;
        if (arc->getStartNode() == node)
            out.push_back(&arc->getPoint(1));
        if (arc->getEndNode() == node)
            out.push_back(&arc->getPoint(last - 1));
    }
}

} // namespace

RoadCrossIdenifyDeleter::RoadCrossIdenifyDeleter() = default;

RoadCrossIdenifyDeleter::~RoadCrossIdenifyDeleter() = default;

// Answers null both when memory runs out and when the frame has no topology reader, so a caller
// needs one test only.
RoadCrossIdenifyDeleter* RoadCrossIdenifyDeleter::create()
{
    auto* op = new (std::nothrow) RoadCrossIdenifyDeleter();
    if (op != nullptr && op->m_frame.getDataSpatialCheck() == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

// The caller's pointer becomes null, so a second call with it deletes nothing.
void RoadCrossIdenifyDeleter::destroy(RoadCrossIdenifyDeleter*& op)
{
    delete op;
    op = nullptr;
}

void RoadCrossIdenifyDeleter::reset()
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck()) {
        check->clearDataStores();
        check->clearTopology(false);
    }
    // Tree and list are emptied together, because the tree holds positions in the list.
    m_arcTree.removeAll();
    m_arcList.clear();
}

void RoadCrossIdenifyDeleter::addLineSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    // The store is noted twice: the frame takes it for the build, and m_sources hands it to the
    // entity builder at export.
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

void RoadCrossIdenifyDeleter::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void RoadCrossIdenifyDeleter::addErrorDataStore(DataStore* store)
{
    if (store != nullptr)
        m_errors.push_back(store);
}

// Goes straight to the reader and is not kept here, so without a reader the call has no effect.
void RoadCrossIdenifyDeleter::setTopoFields(const char* field)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->addNameFields(field);
}

// Each generated setter passes its value on at once and keeps no copy. What counts is the value
// the reader holds when buildTopology runs.
#define VEL_ROADCROSS_READER_SETTER(name, type)                                                                \
    void RoadCrossIdenifyDeleter::name(type value)                                                             \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_ROADCROSS_READER_SETTER(setFuzzyTolerance, double)
VEL_ROADCROSS_READER_SETTER(setIntersectionEpsilon, double)
VEL_ROADCROSS_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_ROADCROSS_READER_SETTER(setMemeoryLinkFIDs, bool)
VEL_ROADCROSS_READER_SETTER(setLinkArcStyle, unsigned char)
VEL_ROADCROSS_READER_SETTER(setTopoProcessType, std::uint64_t)
#undef VEL_ROADCROSS_READER_SETTER

bool RoadCrossIdenifyDeleter::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("topology build", "no source layer was given");
    // A false answer does not end the build: the features that could be read may still have given
    // a topology, and only its absence makes this method fail. setIfNone leaves a reason that is
    // already recorded in place.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    return check->getTopology() != nullptr;
}

// Appends without emptying first. findTouchingRoads clears the tree and the list beforehand,
// otherwise the arcs of an earlier run would still be found.
void RoadCrossIdenifyDeleter::buildTopoArcTree(Topology*& topology)
{
    if (topology == nullptr)
        return;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        const Geometries::Envelope box = arc->getEnvelope();
        const double min[2] = {box.getMinX(), box.getMinY()};
        const double max[2] = {box.getMaxX(), box.getMaxY()};
        // The tree stores the position the arc is about to take: with 5 arcs in the list the next
        // one is entered as 5 and then becomes m_arcList[5]. Inserting after the push would put
        // each lookup one place off.
        m_arcTree.insertRect(min, max, m_arcList.size());
        m_arcList.push_back(arc);
    }
}

// The comparison is strict, so an angle equal to epsilon does not count as small. epsilon has to
// be in the unit that cacAngle answers in.
bool RoadCrossIdenifyDeleter::isSmallAngleNode(const TopoNode* node, double epsilon)
{
    if (node == nullptr || countArcEnds(node) < 3)
        return false;
    std::vector<const Geometries::Point*> neighbours;
    roadCrossNeighbours(node, neighbours);
    // The angle is symmetric in its two legs: each unordered pair once.
    for (std::size_t a = 0; a < neighbours.size(); ++a) {
        // Three neighbours give the pairs (0,1), (0,2) and (1,2). Arcs with fewer than two points
        // are counted as ends but give no neighbour, so there may be no pair at all, and the
        // answer is then false.
        for (std::size_t b = a + 1; b < neighbours.size(); ++b) {
            const double angle = Algorithm::GeometryAlgorithm::cacAngle(
                node->getPoint(), *neighbours[a], *neighbours[b], Algorithm::GeometryAlgorithm::GeoALG_ZERO);
            if (angle < epsilon)
                return true;
        }
    }
    return false;
}

std::size_t RoadCrossIdenifyDeleter::countArcEnds(const TopoNode* node)
{
    if (node == nullptr)
        return 0;
    std::size_t ends = 0;
    // A loop counts twice, matching the two neighbours roadCrossNeighbours takes from it. A node
    // with one loop and one other arc has 2 + 1 = 3 ends and is examined, although it has only two
    // spokes.
    for (const TopoArc* arc : node->getArcSpokes())
        if (arc != nullptr)
            ends += arc->getStartNode() == node && arc->getEndNode() == node ? 2 : 1;
    return ends;
}

// The layer id is part of the key, so the same name id in two layers stands for two roads. The set
// drops repeats, and a road reached through several arcs is measured once.
void RoadCrossIdenifyDeleter::getArcNameIDs(const TopoArcSet& arcs, std::set<RoadKey>& roads)
{
    for (const TopoArc* arc : arcs)
        if (arc != nullptr)
            roads.emplace(arc->getLayerID(), arc->getNameID());
}

// Arcs without a line string add nothing; an empty set gives 0.
double RoadCrossIdenifyDeleter::getArcsLength(const TopoArcSet& arcs)
{
    double total = 0;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && arc->getLineString() != nullptr)
            total += arc->getLineString()->getLength();
    return total;
}

void RoadCrossIdenifyDeleter::collectRoadArcs(const TopologyArcFilter& index, const RoadKey& road,
                                              TopoArcSet& arcs)
{
    TopoArcVector found;
    // The key holds the layer first and the name second, while the search takes the name first,
    // hence the reversed order.
    index.searchTopoArcs(road.second, road.first, found);
    for (TopoArc* arc : found)
        if (arc != nullptr)
            arcs.insert(arc);
}

// Finding nothing is a success: without narrow nodes, nearby roads or short roads the topology
// stays as it is and the answer is true.
bool RoadCrossIdenifyDeleter::process()
{
    LastError::clear();
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr && m_frame.getDataSpatialCheck() != nullptr) {
        buildTopology();
        topology = m_frame.getTopology();
    }
    // The reason buildTopology left is carried into the new text. The clear at the start keeps out
    // a reason from an earlier call.
    if (topology == nullptr)
        return LastError::fail("road crossings", LastError::has() ? LastError::text()
                                                                   : std::string("no topology has been built"));

    std::vector<TopoNode*> candidates;
    findSmallAngleNodes(*topology, candidates);
    if (candidates.empty())
        return true;
    std::set<RoadKey> roads;
    findTouchingRoads(topology, candidates, roads);
    if (roads.empty())
        return true;

    ArcFilterPtr index(TopologyArcFilter::create());
    if (index == nullptr)
        return LastError::fail("road crossings", "the arc index cannot be made");
    // The arcs and the identity setting are given before buildEntityArcInfo, which prepares the
    // lookups that collectRoadArcs makes by name and layer.
    index->addTopoArc(topology->getTopoArcs());
    index->setIdentityWithNameID(true);
    index->buildEntityArcInfo();
    TopoArcVector arcs;
    selectShortRoads(*index, roads, arcs);
    // The selection is already held in arcs, so the index can be emptied. A repair receives it in
    // that state.
    index->reset();
    if (arcs.empty())
        return true;
    if (m_isRepair)
        return repairProcess(topology, arcs, std::move(index));
    topology->updateDeleteArc(arcs, true);
    return true;
}

void RoadCrossIdenifyDeleter::findSmallAngleNodes(Topology& topology, std::vector<TopoNode*>& nodes) const
{
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && countArcEnds(node) >= 3 && isSmallAngleNode(node, m_angleEpsilon))
            nodes.push_back(node);
}

void RoadCrossIdenifyDeleter::findTouchingRoads(Topology*& topology, const std::vector<TopoNode*>& nodes,
                                                std::set<RoadKey>& roads)
{
    m_arcTree.removeAll();
    m_arcList.clear();
    buildTopoArcTree(topology);
    TopoArcSet touching;
    std::vector<std::size_t> found;
    for (const TopoNode* node : nodes) {
        const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
        found.clear();
        // The search rectangle has no extent, so this asks which arc boxes cover the node. An arc
        // that passes by without ending there is found too if its box covers the point.
        m_arcTree.searchRect(at, at, found);
        for (std::size_t position : found)
            touching.insert(m_arcList[position]);
    }
    getArcNameIDs(touching, roads);
}

void RoadCrossIdenifyDeleter::selectShortRoads(const TopologyArcFilter& index, const std::set<RoadKey>& roads,
                                               TopoArcVector& arcs) const
{
    TopoArcSet deletion;
    for (const RoadKey& key : roads) {
        TopoArcSet road;
        collectRoadArcs(index, key, road);
        // The whole road is measured, not just the arcs near the node, and the limit is inclusive.
        // With m_distanceEpsilon at 50, arcs of 20 and 30 are selected together, while arcs of 20
        // and 31 both stay.
        if (getArcsLength(road) <= m_distanceEpsilon)
            deletion.insert(road.begin(), road.end());
    }
    for (TopoArc* arc : deletion)
        arcs.push_back(arc);
}

// Does not build a topology itself. Source and result layers are required, whereas the error
// layers may be left empty.
bool RoadCrossIdenifyDeleter::exportResultData()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("result layers", "no source layer was given");
    if (m_results.empty())
        return LastError::fail("result layers", "no result layer was given");
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    OverlayOps::TopologyEntityBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setExportEntityResults(m_results);
    builder.setExportEntityErrorResults(m_errors);
    builder.setTopology(topology);
    builder.setMixedEntity(true);
    if (!builder.buildEntity()) {
        // The builder's own text comes first, or a general one if it has none, and a recorded
        // store reason follows after a colon.
        const std::string reason = *builder.getLastError() != '\0' ? std::string(builder.getLastError())
                                                                   : std::string("the roads cannot be written");
        return LastError::fail("result layers", LastError::has() ? reason + ": " + LastError::text() : reason);
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
