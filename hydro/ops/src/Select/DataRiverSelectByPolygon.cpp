/*
 * Thins a river network to the arcs that meet given polygons or polylines, plus the rivers
 * connected to them. buildTopology makes the arc and node network from the source layers, process
 * marks arcs as selected and deletes the rest, and exportResultData writes what is left; they have
 * to be called in that order. The bits of m_selectType switch the steps of process on one by one.
 * All walks share m_selected, keyed by arc serial, which both records the choice and stops a walk
 * from entering an arc twice.
 */
#include <HydroOps/Select/DataRiverSelectByPolygon.h>

#include "../Wrappers/RiverWrapperWriting.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <Geometries/LineString.h>
#include <HydroOps/Level/DataRiverLevely.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <new>

namespace Vel {
namespace HydroOps {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using StoreCore::DataStore;

namespace {

void selectReleaseTopology(Algorithm::Topology* topology)
{
    Algorithm::Topology::destroyTopology(topology);
}

// An arc without a line counts as length 0, so sums over a chain need no check of their own.
double selectLengthOf(const TopoArc* arc)
{
    return arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0.0;
}

// The first occurrence of the node leaves the list.
void selectDropFirst(DataRiverSelectByPolygon::NodeVector& nodes, const TopoNode* node)
{
    const auto at = std::find(nodes.begin(), nodes.end(), node);
    if (at != nodes.end())
        nodes.erase(at);
}

// Whether either end of the arc is a loose end: the walk or chain ending
// with it runs out at a source or a mouth, whichever way it was digitised.
bool selectHasLooseEnd(const TopoArc* arc)
{
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    return (start != nullptr && start->getArcSpokeSize() == 1) || (end != nullptr && end->getArcSpokeSize() == 1);
}

} // namespace

DataRiverSelectByPolygon::DataRiverSelectByPolygon()
    : m_builder(RiverTopologyBuilder::Made::atConstruction), m_level(DataRiverLevely::create()),
      m_emptyTopology(Algorithm::Topology::createTopology(), selectReleaseTopology)
{
    // Until process has run, the result is an empty topology owned by this object. Later the
    // pointer refers to the builder's topology, which it doesn't own.
    m_resultTopology = m_emptyTopology.get();
}

DataRiverSelectByPolygon::~DataRiverSelectByPolygon() = default;

DataRiverSelectByPolygon* DataRiverSelectByPolygon::create() { return new (std::nothrow) DataRiverSelectByPolygon(); }

void DataRiverSelectByPolygon::destroy(DataRiverSelectByPolygon*& object)
{
    delete object;
    object = nullptr;
}

// Gives a fresh object: neither layers nor settings are carried over.
DataRiverSelectByPolygon* DataRiverSelectByPolygon::clone() const { return create(); }
// Valid only for objects made with new, as create does, and the object must not be touched
// afterwards.
void DataRiverSelectByPolygon::dispose() { delete this; }

void DataRiverSelectByPolygon::reset()
{
    m_sources.clear();
    m_polylines.clear();
    m_polygons.clear();
    m_results.clear();
    m_errors.clear();
    m_touched.clear();
    m_selected.clear();
    m_builder.reset();
    if (m_level != nullptr)
        m_level->reset();
    // The result may still point at the builder's topology, so it is turned back to the empty one
    // along with the builder's reset.
    m_resultTopology = m_emptyTopology.get();
}

// The store is noted twice: the builder makes the network from it, and exportResultData passes the
// m_sources list on for the writing.
void DataRiverSelectByPolygon::addSourceLayer(DataStore* store)
{
    m_builder.addSource(store);
    m_sources.push_back(store);
}

// Adds to the layers already held rather than replacing them; reset is what empties the list.
void DataRiverSelectByPolygon::setSourceLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addSourceLayer(store);
}

void DataRiverSelectByPolygon::setPolylineLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addPolylineLayer(store);
}

void DataRiverSelectByPolygon::setPolygonLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addPolygonLayer(store);
}

void DataRiverSelectByPolygon::setResultLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addResultLayer(store);
}

void DataRiverSelectByPolygon::setResultErrorLayers(const StoreList& stores)
{
    for (DataStore* store : stores)
        addResultErrorLayer(store);
}

void DataRiverSelectByPolygon::buildTopology()
{
    // The sets name arcs of the topology the build replaces.
    m_touched.clear();
    m_selected.clear();
    m_resultTopology = m_emptyTopology.get();
    if (m_builder.get() == nullptr)
        return;
    m_builder.get()->setTopoProcessType(63u);
    m_builder.build();
}

bool DataRiverSelectByPolygon::isSelected(const TopoArc* arc) const
{
    return m_selected.count(arc->getSerial()) != 0;
}

// Selecting an arc again changes nothing, since emplace keeps the existing entry.
void DataRiverSelectByPolygon::select(TopoArc* arc) { m_selected.emplace(arc->getSerial(), arc); }

// Adds the arcs that intersect something in the store to m_touched, with one spatial query per
// arc. An arc met by several stores is entered once.
void DataRiverSelectByPolygon::searchArcFromDataStore(DataStore* store)
{
    Algorithm::Topology* topology = m_builder.topology();
    if (topology == nullptr || store == nullptr)
        return;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLineString() == nullptr)
            continue;
        if (!OverlayOps::DataStoreExtract::spatialFilterQuery(store, arc->getLineString(),
                                                              StoreCore::SpatialOperations_Intersects, true)
                 .empty())
            m_touched.emplace(arc->getSerial(), arc);
    }
}

// Follows a river from arc towards node, selecting as it goes. It ends at a loose end, where there
// is no continuation, or where the continuation is already selected. The first arc isn't tested,
// so a walk may start from a selected one. The node lists are appended to, and passed gets only
// nodes with two or more arcs, the places where side branches can begin.
void DataRiverSelectByPolygon::cacMainRiver(TopoNode* node, TopoArc* arc, TopoArcVector& arcs, NodeVector& reached,
                                            NodeVector& passed)
{
    // Every step selects a new arc, so the walk ends within the arcs.
    while (node != nullptr && arc != nullptr) {
        reached.push_back(node);
        arcs.push_back(arc);
        select(arc);
        if (node->getArcSpokeSize() < 2)
            return;
        passed.push_back(node);
        TopoArc* next = riverContinuation(node, arc);
        if (next == nullptr || isSelected(next))
            return;
        // The far end depends on how the arc was digitised, so the end that isn't the current node
        // is taken.
        TopoNode* far = next->getStartNode() == node ? next->getEndNode() : next->getStartNode();
        arc = next;
        node = far;
    }
}

// Grows outward from the given nodes in rounds: each unselected spoke is walked as a river, and
// the nodes it passes are the starts of the next round. Arcs worth keeping go into keep; selection
// alone doesn't mean that here, because rejected walks stay selected too.
void DataRiverSelectByPolygon::processArcTree(NodeVector& nodes, double minLength, SerialArcs& keep)
{
    std::vector<NodeVector> work;
    work.push_back(nodes);
    // Every walk selects an arc that was not, so the work runs out.
    while (!work.empty()) {
        // A copy, because pop_back destroys the element.
        const NodeVector list = work.back();
        work.pop_back();
        NodeVector next;
        for (TopoNode* node : list) {
            for (std::size_t i = 0; i < node->getArcSpokeSize(); ++i) {
                TopoArc* spoke = node->getSpoke(i);
                if (spoke == nullptr || isSelected(spoke))
                    continue;
                TopoArcVector walked;
                NodeVector reached;
                reached.push_back(node);
                cacMainRiver(spoke->getStartNode() == node ? spoke->getEndNode() : spoke->getStartNode(), spoke,
                             walked, reached, next);
                // A spoke without a far node gives an empty walk, which selects and queues
                // nothing.
                if (walked.empty())
                    continue;
                double length = 0.0;
                for (const TopoArc* arc : walked)
                    length += selectLengthOf(arc);
                // Only short walks that run out are rejected. With a minimum of 100, arcs of 40
                // and 30 ending at a source are dropped, while the same 70 ending between two
                // junctions are kept, as they link rivers. Exactly 100 is kept.
                if (length < minLength && selectHasLooseEnd(walked.back())) {
                    for (const TopoArc* arc : walked) {
                        // The nodes of a rejected river leave the next round, so that its side
                        // branches aren't walked from there.
                        selectDropFirst(next, arc->getStartNode());
                        selectDropFirst(next, arc->getEndNode());
                    }
                    continue;
                }
                for (TopoArc* arc : walked)
                    keep.emplace(arc->getSerial(), arc);
            }
        }
        if (!next.empty())
            work.push_back(next);
    }
}

// Collects chains of arcs that hang on nothing else. It only gathers them, because deleting would
// change the arc list being looped over.
DataRiverSelectByPolygon::SerialArcs DataRiverSelectByPolygon::isolatedPieces(bool lengthTest) const
{
    SerialArcs visited;
    SerialArcs deletion;
    Algorithm::Topology* topology = m_resultTopology;
    for (TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || visited.count(arc->getSerial()) != 0)
            continue;
        TopoNode* start = arc->getStartNode();
        TopoNode* end = arc->getEndNode();
        if (start == nullptr || end == nullptr)
            continue;
        const std::size_t s = start->getArcSpokeSize();
        const std::size_t e = end->getArcSpokeSize();
        // Starts from a loose end and rules out junctions. Spoke counts 1 and 1 are a lone arc and
        // 1 and 2 the start of a chain; 2 and 2 is a middle piece, reached from its loose end
        // instead; 1 and 3 hangs on a junction and isn't isolated.
        if (s > 2 || e > 2 || (s != 1 && e != 1))
            continue;
        TopoArcVector chain;
        CartoKernel::TopoArcDelete::getFalseDangleArc(arc, s == 1 ? end : start, chain);
        if (chain.empty())
            continue;
        // The chain must run out at its other end as well; one that arrives at a junction belongs
        // to the network.
        if (!selectHasLooseEnd(chain.back()))
            continue;
        double length = 0.0;
        for (TopoArc* piece : chain) {
            // Spares the chain a second measuring from its other end.
            visited.emplace(piece->getSerial(), piece);
            length += selectLengthOf(piece);
        }
        // Strictly shorter: a chain of exactly m_selectLength stays.
        if (!lengthTest || m_selectLength > length)
            for (TopoArc* piece : chain)
                deletion.emplace(piece->getSerial(), piece);
    }
    return deletion;
}

void DataRiverSelectByPolygon::deleteArcs(const SerialArcs& arcs)
{
    if (arcs.empty())
        return;
    TopoArcVector list;
    for (const auto& entry : arcs) {
        list.push_back(entry.second);
        // The entries go before the topology is updated, since their arc pointers may not outlive
        // it.
        m_selected.erase(entry.first);
        m_touched.erase(entry.first);
    }
    m_resultTopology->updateDeleteArc(list, true);
}

// Runs the steps whose bits are set in m_selectType; 11, for instance, is 1 + 2 + 8: touched arcs,
// their rivers both ways, then the branches. The topology is changed in place, so a new selection
// from the full network needs buildTopology first.
void DataRiverSelectByPolygon::process()
{
    // A run before this one deleted and merged arcs of these sets.
    m_touched.clear();
    m_selected.clear();
    m_resultTopology = m_builder.topology();
    if (m_resultTopology == nullptr) {
        m_resultTopology = m_emptyTopology.get();
        return;
    }
    Algorithm::Topology* topology = m_resultTopology;
    // Without arcs or without selecting layers nothing is deleted, and the whole network is the
    // result.
    if (topology->getTopoArcs().empty() || (m_polygons.empty() && m_polylines.empty()))
        return;

    if (m_selectType & 1) {
        for (DataStore* store : m_polygons)
            searchArcFromDataStore(store);
        for (DataStore* store : m_polylines)
            searchArcFromDataStore(store);
        for (const auto& entry : m_touched)
            select(entry.second);
    }

    // The arcs in creation order, which the writing follows too.
    TopoArcVector& all = topology->getTopoArcs();
    std::stable_sort(all.begin(), all.end(), Algorithm::TopoSerialLess());
    // Starts with every unselected arc; the steps below take out what they want to keep.
    SerialArcs removal;
    for (TopoArc* arc : all)
        if (arc != nullptr && !isSelected(arc))
            removal.emplace(arc->getSerial(), arc);
    const auto dropSelected = [this, &removal]() {
        for (auto at = removal.begin(); at != removal.end();)
            at = isSelected(at->second) ? removal.erase(at) : std::next(at);
    };

    if (m_selectType & 2) {
        // m_touched is filled under bit 1, so without that bit there is nothing to extend here.
        // Each arc is walked from both ends; only the selection this leaves behind is used.
        for (const auto& entry : m_touched) {
            TopoArc* arc = entry.second;
            TopoArcVector arcs;
            NodeVector reached;
            NodeVector passed;
            cacMainRiver(arc->getStartNode(), arc, arcs, reached, passed);
            arcs.clear();
            cacMainRiver(arc->getEndNode(), arc, arcs, reached, passed);
        }
        dropSelected();
    }

    Algorithm::TopoSerialSet<TopoNode> nodeSet;
    if (m_selectType & 4) {
        NodeVector targets;
        NodeVector sources;
        if (m_level != nullptr)
            m_level->cacTargetToNodes(topology, targets, sources);
        for (TopoNode* mouth : targets) {
            // Accepts only a mouth with a single arc that flows into it and isn't a loop; the walk
            // then goes upstream from the arc's start.
            if (mouth->getArcSpokeSize() != 1)
                continue;
            TopoArc* arc = mouth->getSpoke(0);
            if (arc == nullptr || arc->getEndNode() != mouth || arc->getStartNode() == arc->getEndNode())
                continue;
            nodeSet.insert(mouth);
            TopoArcVector arcs;
            NodeVector reached;
            NodeVector passed;
            cacMainRiver(arc->getStartNode(), arc, arcs, reached, passed);
        }
        dropSelected();
    }

    if ((m_selectType & 8) && m_selectLength > 0) {
        // The seeds for the branches are the ends of all arcs selected so far, beside the mouths
        // of the step before. They are gathered first because processArcTree adds to m_selected.
        for (const auto& entry : m_selected) {
            nodeSet.insert(entry.second->getStartNode());
            nodeSet.insert(entry.second->getEndNode());
        }
        nodeSet.erase(nullptr);
        if (!nodeSet.empty()) {
            NodeVector nodes;
            for (TopoNode* node : nodeSet)
                nodes.push_back(node);
            SerialArcs keep;
            processArcTree(nodes, m_selectLength, keep);
            // dropSelected would be wrong here, as it would also spare the short branches that
            // processArcTree selected but left out of keep.
            for (const auto& entry : keep)
                removal.erase(entry.first);
        }
    }

    // Must come before the search for isolated pieces, which goes by the number of arcs still
    // meeting at a node.
    deleteArcs(removal);
    if ((m_selectType & 16) && m_selectLength > 0)
        deleteArcs(isolatedPieces(true));
    // Takes isolated chains of any length, so it also removes those the length test above has
    // spared.
    if (m_selectType & 32)
        deleteArcs(isolatedPieces(false));
}

bool DataRiverSelectByPolygon::exportResultData()
{
    // Nothing to write counts as success, which is also the outcome when process hasn't run yet.
    if (m_resultTopology == nullptr || m_resultTopology->getTopoArcs().empty())
        return true;
    RiverArcRebuild job;
    job.subject = "river selection by polygon";
    job.topology = m_resultTopology;
    job.sources = m_sources;
    job.results = m_results;
    job.errors = m_errors;
    job.restructEntity = true;
    return riverArcRebuild(job);
}

} // namespace HydroOps
} // namespace Vel
