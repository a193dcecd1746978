/*
 * Finds junctions where at least one arc runs in and two or more run out, keeps one outgoing
 * branch as the main one and marks the rest as side branches. process() builds the topology,
 * optionally lifts out arcs inside closed areas, then repeats two steps: getTargetNodes() picks
 * the splits that can be decided now, and checkNode() chooses a winner at them. Losing branches
 * are taken out between passes and kept as clones, so later passes meet simpler junctions. When no
 * target is left the clones go back, and the export writes one code per arc from three sets of
 * serials.
 */
#include <HydroOps/SourceCheck/DataRiverSourceCheck.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <Geometries/LineString.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <new>

namespace Vel {
namespace HydroOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using StoreCore::DataStore;

namespace {

bool sourceIncomingAt(const TopoArc* arc, const TopoNode* node) { return arc->getEndNode() == node; }

// The spokes of the node coming in (loops included) and going out.
void sourceSplitSpokes(const TopoNode* node, std::vector<TopoArc*>& incoming, std::vector<TopoArc*>& outgoing)
{
    for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
        TopoArc* spoke = node->getSpoke(i);
        if (spoke == nullptr)
            continue;
        (sourceIncomingAt(spoke, node) ? incoming : outgoing).push_back(spoke);
    }
}

// A split needs one arc in and two out, hence the early exit below three spokes. Two in and one
// out is a confluence and gives false. A null node is no split either, which lets check() pass an
// end node without testing it.
bool sourceIsSplit(const TopoNode* node)
{
    if (node == nullptr || node->getArcSpokeSize() < 3)
        return false;
    std::vector<TopoArc*> incoming;
    std::vector<TopoArc*> outgoing;
    sourceSplitSpokes(node, incoming, outgoing);
    return !incoming.empty() && outgoing.size() >= 2;
}

// The first node of the chain other than the given one whose spoke count
// is not 2; null when the chain closes on itself.
TopoNode* sourceChainEnd(const TopoArcVector& chain, const TopoNode* from)
{
    // Arcs are scanned in chain order, start node before end node. A dead end with one spoke
    // qualifies just as a junction with three does.
    for (TopoArc* arc : chain)
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && node != from && node->getArcSpokeSize() != 2)
                return node;
    return nullptr;
}

double sourceLengthOf(const TopoArcVector& chain)
{
    double length = 0.0;
    for (const TopoArc* arc : chain)
        length += arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0.0;
    return length;
}

} // namespace

// One candidate branch leaving a split. select() fills it and deal() compares the figures. The
// arcs still belong to the topology, so a chain must not be used after takeOut() has changed it.
struct DataRiverSourceCheck::Chain {
    TopoArcVector arcs;
    // Null when the chain closes on itself; select() then measures the angle to the near end node.
    TopoNode* far = nullptr;
    double length = 0.0;
    // Stays 0 unless the split has a single incoming arc and a known upstream node.
    double angle = 0.0;
    bool dangle = false;
};

DataRiverSourceCheck::DataRiverSourceCheck() : m_builder(RiverTopologyBuilder::Made::atConstruction) {}

DataRiverSourceCheck::~DataRiverSourceCheck() = default;

DataRiverSourceCheck* DataRiverSourceCheck::create() { return new (std::nothrow) DataRiverSourceCheck(); }

void DataRiverSourceCheck::destroy(DataRiverSourceCheck*& object)
{
    delete object;
    object = nullptr;
}

// The result is a newly constructed object: layers and settings of this one are not carried over.
DataRiverSourceCheck* DataRiverSourceCheck::clone() const { return create(); }
// Requires an object made with new, as create() does, and leaves the caller's pointer dangling,
// whereas destroy() also nulls it.
void DataRiverSourceCheck::dispose() { delete this; }

// m_linkMode and m_checkType keep their values, so new layers can be added and run under the same
// rules.
void DataRiverSourceCheck::reset()
{
    m_sources.clear();
    m_results.clear();
    m_builder.reset();
    m_mainArcs.clear();
    m_sideCopies.clear();
    m_loopCopies.clear();
}

void DataRiverSourceCheck::addSourceLayer(DataStore* store)
{
    m_builder.addSource(store);
    m_sources.push_back(store);
}

void DataRiverSourceCheck::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

void DataRiverSourceCheck::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addResultLayer(store);
}

void DataRiverSourceCheck::buildTopology()
{
    // The sets name arcs of the topology the build replaces.
    m_mainArcs.clear();
    m_sideCopies.clear();
    m_loopCopies.clear();
    OverlayOps::DataSpatialCheck* check = m_builder.get();
    if (check == nullptr)
        return;
    // The same bit makes process() run checkTree(). It acts on the build too, so it has to be set
    // beforehand.
    if (m_checkType & 1)
        check->setTopoProcessType(511u);
    // sameRiver() reads a name ID of -1 as a missing name, so arcs without a name have to carry
    // that value.
    check->setVoidNameIDNegativeOne(true);
    m_builder.build();
}

// Names count only when both arcs have one. Modes 5 to 7 fall back to the layer or ID test when a
// name is missing, while mode 4 then says no. With layers 2 and 2 and names 7 and -1, mode 5 gives
// true and mode 4 false. An unlisted mode accepts any pair, which leaves the choice to the angles.
bool DataRiverSourceCheck::sameRiver(const TopoArc* incoming, const TopoArc* outgoing) const
{
    const bool layer = incoming->getLayerID() == outgoing->getLayerID();
    const bool id = incoming->getID() == outgoing->getID();
    const bool named = incoming->getNameID() != -1 && outgoing->getNameID() != -1;
    const bool name = named && incoming->getNameID() == outgoing->getNameID();
    switch (m_linkMode) {
    case 1:
        return layer;
    case 2:
        return id;
    case 3:
        return layer && id;
    case 4:
        return name;
    case 5:
        return named ? layer && name : layer;
    case 6:
        return named ? id && name : id;
    case 7:
        return named ? layer && id && name : layer && id;
    default:
        return true;
    }
}

// Tells whether the node can be decided in this pass and, for a single incoming arc, reports the
// node the river comes from. It is not a pure test, since it may turn an arc round. With several
// incoming arcs upstream stays null, which makes select() compare lengths instead of angles.
bool DataRiverSourceCheck::check(TopoNode* node, TopoNode*& upstream)
{
    upstream = nullptr;
    if (!sourceIsSplit(node))
        return false;
    std::vector<TopoArc*> incoming;
    std::vector<TopoArc*> outgoing;
    sourceSplitSpokes(node, incoming, outgoing);
    if (outgoing.size() == 2) {
        for (TopoArc* arc : outgoing) {
            TopoNode* end = arc->getEndNode();
            if (end == nullptr || end == node || end->getArcSpokeSize() != 2)
                continue;
            TopoArc* other = end->getSpoke(0) == arc ? end->getSpoke(1) : end->getSpoke(0);
            if (other == nullptr || other == arc || other->getEndNode() != end)
                continue;
            // Both arcs flow into the two-arc node: this one runs against
            // its neighbour.
            arc->getLineString()->reverse();
            // The nodes are swapped along with the points so that direction and geometry agree.
            // The arc now flows into this node, which leaves one outgoing arc, so the node is no
            // longer a split.
            arc->setStartNode(end);
            arc->setEndNode(node);
            return false;
        }
    }
    // Splits are settled from downstream up. If an arc runs straight from split A to split B, A
    // has to wait until a later pass finds that B is no longer a split.
    for (const TopoArc* arc : outgoing)
        if (sourceIsSplit(arc->getEndNode()))
            return false;
    if (incoming.size() >= 2)
        return true;
    TopoArc* in = incoming.front();
    TopoNode* start = in->getStartNode();
    if (start == nullptr)
        return false;
    upstream = start;
    // A start node with two spokes is only a joint between arcs, so the chain is followed to a
    // junction or dead end. If it closes on itself, the near start node keeps giving the
    // direction.
    if (start->getArcSpokeSize() != 2)
        return true;
    TopoArcVector chain;
    CartoKernel::TopoArcDelete::getFalseDangleArc(in, start, chain);
    if (TopoNode* far = sourceChainEnd(chain, node))
        upstream = far;
    return true;
}

// Sends the arcs of one winning chain to mainArcs and those of the others to removal. The largest
// angle wins when angles are in use, otherwise the greatest length. The scans compare strictly, so
// a tie keeps the earlier chain: lengths 40, 90 and 90 give index 1.
void DataRiverSourceCheck::deal(std::vector<Chain>& chains, bool angles, SerialArcs& mainArcs,
                                SerialArcs& removal) const
{
    if (chains.empty())
        return;
    std::size_t winner = 0;
    if (chains.size() >= 2 && angles) {
        for (std::size_t i = 1; i < chains.size(); ++i)
            if (chains[i].angle > chains[winner].angle)
                winner = i;
        // Two nearly equal angles cannot decide. A branch without a dead end then beats one with a
        // dead end, and failing that the longer one wins. At equal lengths the second chain is
        // taken.
        if (chains.size() == 2 && std::fabs(chains[0].angle - chains[1].angle) < kNearAngle) {
            if (chains[0].dangle != chains[1].dangle)
                winner = chains[0].dangle ? 1 : 0;
            else
                winner = chains[0].length > chains[1].length ? 0 : 1;
        }
    } else if (chains.size() >= 2) {
        for (std::size_t i = 1; i < chains.size(); ++i)
            if (chains[i].length > chains[winner].length)
                winner = i;
    }
    for (std::size_t i = 0; i < chains.size(); ++i)
        for (TopoArc* arc : chains[i].arcs)
            (i == winner ? mainArcs : removal).emplace(arc->getSerial(), arc);
}

// Sorts the outgoing branches into a preferred and a second group and lets deal() choose. With
// angles, the preferred group is the same river as the incoming arc; without them, it is the
// branches that have no dead end. The second group competes only when the first is empty;
// otherwise it is removed whole.
void DataRiverSourceCheck::select(TopoNode* node, TopoNode* upstream, SerialArcs& mainArcs, SerialArcs& removal)
{
    std::vector<TopoArc*> incoming;
    std::vector<TopoArc*> outgoing;
    sourceSplitSpokes(node, incoming, outgoing);
    const bool angles = incoming.size() == 1 && upstream != nullptr;
    std::vector<Chain> same;
    std::vector<Chain> other;
    for (TopoArc* arc : outgoing) {
        Chain chain;
        TopoNode* end = arc->getEndNode();
        // An end node with two spokes is a joint, so the whole chain is judged, and later kept or
        // removed, as one branch.
        if (end != nullptr && end->getArcSpokeSize() == 2) {
            CartoKernel::TopoArcDelete::getFalseDangleArc(arc, end, chain.arcs);
            chain.far = sourceChainEnd(chain.arcs, node);
        } else {
            chain.arcs.push_back(arc);
            chain.far = end;
        }
        chain.length = sourceLengthOf(chain.arcs);
        for (const TopoArc* piece : chain.arcs)
            for (const TopoNode* at : {piece->getStartNode(), piece->getEndNode()})
                if (at != nullptr && at != node && at->getArcSpokeSize() == 1)
                    chain.dangle = true;
        if (angles) {
            const TopoNode* towards = chain.far != nullptr ? chain.far : end;
            chain.angle = towards != nullptr ? Algorithm::GeometryAlgorithm::cacAngle(
                                                   node->getPoint(), upstream->getPoint(), towards->getPoint(),
                                                   Algorithm::GeometryAlgorithm::GeoALG_ZERO)
                                             : 0.0;
            (sameRiver(incoming.front(), arc) ? same : other).push_back(chain);
        } else {
            (chain.dangle ? other : same).push_back(chain);
        }
    }
    if (!same.empty()) {
        deal(same, angles, mainArcs, removal);
        for (const Chain& chain : other)
            for (TopoArc* arc : chain.arcs)
                removal.emplace(arc->getSerial(), arc);
    } else {
        deal(other, angles, mainArcs, removal);
    }
}

void DataRiverSourceCheck::getTargetNodes(NodeVector& nodes)
{
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr)
        return;
    std::set<std::uint64_t> met;
    // The test may reverse arcs; the node list itself stays.
    const NodeVector all(topology->getTopoNodes());
    for (TopoNode* node : all) {
        if (node == nullptr || node->getArcSpokeSize() < 3 || !met.insert(node->getSerial()).second)
            continue;
        TopoNode* upstream = nullptr;
        if (check(node, upstream))
            nodes.push_back(node);
    }
}

// check() runs again because the list carries no upstream nodes and a reversal may have changed a
// junction since it was listed. Removals are only collected here, so an arc dropped at one node is
// still present for the others in the same pass.
void DataRiverSourceCheck::checkNode(NodeVector& nodes, SerialArcs& mainArcs, SerialArcs& removal)
{
    std::set<std::uint64_t> met;
    for (TopoNode* node : nodes) {
        if (node == nullptr || !met.insert(node->getSerial()).second)
            continue;
        TopoNode* upstream = nullptr;
        if (check(node, upstream))
            select(node, upstream, mainArcs, removal);
    }
}

void DataRiverSourceCheck::takeOut(const SerialArcs& arcs, SerialArcs& copies)
{
    if (arcs.empty())
        return;
    TopoArcVector list;
    for (const auto& entry : arcs) {
        list.push_back(entry.second);
        // An arc that won at one node may lose at another, and losing takes away its main status.
        // For this to work, process() records the winners before it calls takeOut().
        m_mainArcs.erase(entry.first);
        // The clone is made while the arc is still in the topology. It is filed under its own
        // serial, which is what checkValue() looks up after the put-back.
        TopoArc* copy = entry.second->clone();
        Algorithm::TopologyUtil::setTopoNull(copy);
        copies.emplace(copy->getSerial(), copy);
    }
    Algorithm::Topology* topology = m_builder.topology();
    // No merging at the nodes left with two arcs: a merged arc would carry
    // the main branch under the incoming river's feature, and the put-back
    // would split it again into arcs of neither.
    Algorithm::TopoUpdateInfo info = topology->updateDeleteArc(list, false);
    topology->updateArcPostProcess(info);
}

void DataRiverSourceCheck::putBack(const SerialArcs& copies)
{
    if (copies.empty())
        return;
    TopoArcVector list;
    for (const auto& entry : copies)
        list.push_back(entry.second);
    Algorithm::Topology* topology = m_builder.topology();
    Algorithm::TopoUpdateInfo info = topology->updateInsertArc(list, true, 0.2);
    topology->updateArcPostProcess(info);
}

// Reduces each boundary island to its outline: arcs of its net polygons, and arcs lying within
// them, are taken out unless they are on the island's own boundary. Two cells divided by one arc
// lose that arc and keep the ring around them. The clones wait in m_pendingLoops, so the passes do
// not meet these arcs as branches.
void DataRiverSourceCheck::checkTree()
{
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr || topology->getIslandPolygons().empty())
        return;
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(topology);
    standardize.setIncludeHierarchy(true);
    standardize.findBoundaryIslands();
    standardize.mapIslandPolygonAndNetPolygon();
    SerialArcs loops;
    for (Algorithm::IslandPolygon* island : standardize.getBoundaryIslands()) {
        if (island == nullptr)
            continue;
        std::set<std::uint64_t> boundary;
        for (const TopoArc* arc : island->getTopoArcs())
            if (arc != nullptr)
                boundary.insert(arc->getSerial());
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> > levels;
        standardize.getNetPolygonInBoundaryIsland(island, levels);
        for (auto& level : levels)
            for (Algorithm::NetPolygon* polygon : level) {
                if (polygon == nullptr)
                    continue;
                TopoArcVector inner(polygon->getTopoArcs());
                for (TopoArc* arc : topology->getTopoArcsInNetPolygon(polygon, true))
                    inner.push_back(arc);
                for (TopoArc* arc : inner)
                    if (arc != nullptr && boundary.count(arc->getSerial()) == 0)
                        loops.emplace(arc->getSerial(), arc);
            }
    }
    SerialArcs copies;
    takeOut(loops, copies);
    m_pendingLoops.insert(copies.begin(), copies.end());
}

bool DataRiverSourceCheck::process()
{
    if (m_sources.empty() || m_results.empty() || m_builder.get() == nullptr)
        return StoreCore::LastError::fail("river source check", "a source layer and a result layer are needed");
    buildTopology();
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr)
        return StoreCore::LastError::fail("river source check", "no topology was built");
    m_pendingLoops.clear();
    m_pendingSides.clear();
    if (m_checkType & 1)
        checkTree();

    NodeVector targets;
    getTargetNodes(targets);
    // Every pass with nodes takes out at least one arc, so the arcs bound
    // the passes.
    const std::size_t cap = topology->getTopoArcs().size() + 2;
    std::size_t passes = 0;
    bool ended = true;
    do {
        // With 10 arcs left after checkTree() the cap is 12, and entering a thirteenth pass marks
        // the run as failed.
        if (++passes > cap) {
            ended = false;
            break;
        }
        SerialArcs mainArcs;
        SerialArcs removal;
        checkNode(targets, mainArcs, removal);
        for (const auto& entry : mainArcs)
            m_mainArcs.insert(entry.first);
        takeOut(removal, m_pendingSides);
        targets.clear();
        getTargetNodes(targets);
    } while (!targets.empty());

    // The clones go back even when the passes were cut short, so the topology holds them again
    // before the failure is reported.
    putBack(m_pendingLoops);
    for (const auto& entry : m_pendingLoops)
        m_loopCopies.insert(entry.first);
    putBack(m_pendingSides);
    for (const auto& entry : m_pendingSides)
        m_sideCopies.insert(entry.first);
    m_pendingLoops.clear();
    m_pendingSides.clear();
    if (!ended)
        return StoreCore::LastError::fail("river source check", "the split-node passes did not come to an end");
    return exportResultData();
}

// The first match decides, so a serial in m_mainArcs gives 1 whatever the other sets hold. A side
// branch that was removed and put back gives 2, an arc lifted out by checkTree() gives 7, and an
// arc in none of the sets gives 0.
int DataRiverSourceCheck::checkValue(const TopoArc* arc) const
{
    const std::uint64_t serial = arc->getSerial();
    if (m_mainArcs.count(serial) != 0)
        return 1;
    if (m_sideCopies.count(serial) != 0)
        return 2;
    if (m_loopCopies.count(serial) != 0)
        return 7;
    return 0;
}

bool DataRiverSourceCheck::exportResultData()
{
    ArcWiseExport job;
    job.subject = "river source check";
    job.topology = m_builder.topology();
    job.sources = &m_sources;
    job.results = &m_results;
    job.fields = {m_checkField};
    // The first arc speaks for the whole group, so the group must not be empty.
    job.values = [this](const TopoArcVector& arcs, std::vector<double>& values) {
        values[0] = checkValue(arcs.front());
    };
    return exportArcWise(job);
}

} // namespace HydroOps
} // namespace Vel
