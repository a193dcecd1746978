#include <Algorithm/topology/Topology.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>

#include "index/RTreePacking.h"
#include "topology/EntityPrefetch.h"
#include "topology/Topology/IndexRects.h"
#include "topology/TopologyListSlots.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The progress log; a fixed location in the working folder.
const char* const kTopologyLogFile = "topolog.txt";

void rectOfPoint(const Point& p, TopoIndexRect& rect)
{
    rect.min[0] = rect.max[0] = p.getX();
    rect.min[1] = rect.max[1] = p.getY();
}

template <class Tree, class T>
void insertIndexed(Tree& tree, T* entity, TopoIndexRect& rect)
{
    tree.insertRect(rect.min, rect.max, entity);
    rect.indexed = true;
}

template <class Tree, class T>
void removeIndexed(Tree& tree, T* entity, TopoIndexRect& rect, const TopoIndexRect& current)
{
    // Leave under the rectangle the entity was entered with, so that an
    // entity whose geometry moved meanwhile is still found.
    // Under that rectangle the search follows only the branches that hold
    // it, not every one that touches it.
    if (rect.indexed)
        tree.removeEntered(rect.min, rect.max, entity);
    else
        tree.removeRect(current.min, current.max, entity);
    rect.indexed = false;
}

// A tree's hits as the topology's searches return them.
template <class T>
AlgorithmVectorT<T*> listOfHits(const std::vector<T*>& hits)
{
    AlgorithmVectorT<T*> result;
    result.reserve(hits.size());
    for (T* hit : hits)
        result.push_back(hit);
    return result;
}

template <class T, class Tree>
AlgorithmVectorT<T*> searchTree(Tree& tree, const Envelope& envelope)
{
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    return listOfHits(tree.searchRect(min, max));
}

template <class T>
bool mapEntity(const std::unordered_map<const T*, T*>& map, T* old, T*& copy)
{
    if (old == nullptr) {
        copy = nullptr;
        return true;
    }
    auto found = map.find(old);
    if (found == map.end())
        return false;
    copy = found->second;
    return true;
}

} // namespace

// ---- Creation, copying and clearing ---------------------------------------------

Topology::Topology() : m_topoBuilded(false), m_precisionScale(1.0), m_ringCache(nullptr)
{
}

Topology::~Topology()
{
    dropInputNodes();
    clearNodeArcPolygons(true, true, true);
    m_intersectArcInfos.clear();
}

Topology* Topology::createTopology()
{
    return new Topology();
}

void Topology::destroyTopology(Topology*& topology)
{
    delete topology;
    topology = nullptr;
}

void Topology::resetTopoParameters()
{
    // The precision scale stays as it was: only a precision of 0 or more
    // sets it.
    m_parameters = TopologyParameters();
    m_topoBuilded = false;
}

void Topology::setParameters(const TopologyParameters& parameters)
{
    m_parameters = parameters;
    setPrecision(parameters.precision);
}

void Topology::setPrecision(int precision)
{
    m_parameters.precision = precision;
    if (precision >= 0)
        m_precisionScale = GeometryUtil::getPrecisionScale(precision);
}

void Topology::copyParametersTo(Topology* target) const
{
    target->setParameters(m_parameters);
    target->m_topoBuilded = m_topoBuilded;
}

void Topology::clearNodeArcPolygons(bool arcs, bool nodes, bool simpleNodes)
{
    clearNodeArcPolygons(arcs, nodes, simpleNodes, nullptr);
}

void Topology::clearNodeArcPolygons(bool arcs, bool nodes, bool simpleNodes, AlgorithmVectorT<NetPolygon*>* keptFaces)
{
    closeUpLists();
    const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    if (nodes) {
        dropInputNodes();
        for (std::size_t i = 0; i < m_nodes.size(); ++i) {
            if (fetchAhead)
                EntityPrefetch::nodesAhead(m_nodes, i);
            TopoNode::destroyTopoNode(m_nodes[i]);
        }
        m_nodes.clear();
        std::deque<PendingNodeRemoval>().swap(m_pendingNodeRemovals);
        m_nodeTree.removeAll();
        m_nodeCells.stop();
        m_nodeIndexStale = false;
    }
    if (arcs) {
        for (std::size_t i = 0; i < m_arcs.size(); ++i) {
            if (fetchAhead)
                EntityPrefetch::arcsAhead(m_arcs, i, true);
            TopoArc::destroyArc(m_arcs[i]);
        }
        m_arcs.clear();
        m_arcTree.removeAll();
        m_arcIndexPending = false;
        m_pendingArcOrder = nullptr;
        m_deferredArcMoves.clear();
    }
    if (keptFaces != nullptr) {
        // Out of the topology but allocated, for a record to list as
        // removed; the islands they name go below.
        for (NetPolygon* polygon : m_netPolygons) {
            if (polygon == nullptr)
                continue;
            polygon->m_indexRect.indexed = false;
            polygon->clearIslandPolygons();
            keptFaces->push_back(polygon);
        }
    } else {
        for (std::size_t i = 0; i < m_netPolygons.size(); ++i) {
            if (fetchAhead && i + EntityPrefetch::kStride < m_netPolygons.size())
                EntityPrefetch::touch(m_netPolygons[i + EntityPrefetch::kStride]);
            NetPolygon::destroyNetPolygon(m_netPolygons[i]);
        }
    }
    m_netPolygons.clear();
    m_faceTreeRemovals.clear();
    m_faceTreeInsertionsFirst += static_cast<std::uint32_t>(m_faceTreeInsertions.size());
    m_faceTreeInsertions.clear();
    m_faceTreeInsertionsBefore = 0;
    m_netPolygonTree.removeAll();
    if (!m_islandPolygons.empty())
        ++m_islandListClears;
    for (IslandPolygon*& island : m_islandPolygons)
        IslandPolygon::destroyIslandPolygon(island);
    m_islandPolygons.clear();
    m_islandTreeHeld.clear();
    m_islandPolygonTree.removeAll();
    if (simpleNodes) {
        for (SimpleTopoNode*& node : m_simpleNodes)
            SimpleTopoNode::destroy(node);
        m_simpleNodes.clear();
        m_simpleNodeTree.removeAll();
    }

    // What survives must not point at what was just deleted.
    if (!arcs) {
        for (TopoArc* arc : m_arcs) {
            if (arc == nullptr)
                continue;
            arc->setLeftPolygon(nullptr);
            arc->setRightPolygon(nullptr);
            arc->setSearchFlag(SearchFlag_None);
            if (nodes) {
                arc->setStartNode(nullptr);
                arc->setEndNode(nullptr);
            }
        }
    }
    if (!nodes && arcs) {
        for (TopoNode* node : m_nodes)
            if (node != nullptr)
                node->clearArcSpokes();
    }
    for (SimpleTopoNode* node : m_simpleNodes) {
        if (node == nullptr)
            continue;
        node->setRelatePolygon(nullptr);
        if (arcs)
            node->setRelateArc(nullptr);
    }
    m_topoBuilded = false;
}

void Topology::clear(bool resetParameters)
{
    clearNodeArcPolygons(true, true, true);
    if (resetParameters)
        resetTopoParameters();
    m_intersectArcInfos.clear();
}

Topology* Topology::clone() const
{
    Topology* copy = createTopology();
    if (!clone(copy))
        destroyTopology(copy);
    return copy;
}

bool Topology::clone(Topology* target) const
{
    if (target == nullptr)
        return false;
    closeUpLists();
    std::unordered_map<const TopoNode*, TopoNode*> nodeMap;
    std::unordered_map<const TopoArc*, TopoArc*> arcMap;
    std::unordered_map<const NetPolygon*, NetPolygon*> netMap;
    std::unordered_map<const IslandPolygon*, IslandPolygon*> islandMap;

    for (const TopoNode* node : m_nodes) {
        if (node == nullptr)
            continue;
        TopoNode* copy = node->clone();
        target->addTopoNodeDirectly(copy);
        nodeMap[node] = copy;
    }
    for (const TopoArc* arc : m_arcs) {
        if (arc == nullptr)
            continue;
        TopoNode* start = nullptr;
        TopoNode* end = nullptr;
        if (!mapEntity(nodeMap, arc->getStartNode(), start) || !mapEntity(nodeMap, arc->getEndNode(), end))
            return false;
        TopoArc* copy = arc->clone();
        copy->setStartNode(start);
        copy->setEndNode(end);
        target->addTopoArcDirectly(copy);
        arcMap[arc] = copy;
    }
    for (const NetPolygon* polygon : m_netPolygons) {
        if (polygon == nullptr)
            continue;
        NetPolygon* copy = NetPolygon::createNetPolygon();
        copy->setFlag(polygon->getFlag());
        for (TopoArc* arc : polygon->getTopoArcs()) {
            TopoArc* mapped = nullptr;
            if (!mapEntity(arcMap, arc, mapped)) {
                NetPolygon::destroyNetPolygon(copy);
                return false;
            }
            copy->addArc(mapped);
        }
        target->addNetPolygonDirectly(copy);
        netMap[polygon] = copy;
    }
    for (const IslandPolygon* island : m_islandPolygons) {
        if (island == nullptr)
            continue;
        IslandPolygon* copy = IslandPolygon::createIslandPolygon();
        copy->setFlag(island->getFlag());
        NetPolygon* outer = nullptr;
        bool consistent = mapEntity(netMap, island->getOuterPolygon(), outer);
        for (TopoArc* arc : island->getTopoArcs()) {
            TopoArc* mapped = nullptr;
            consistent = consistent && mapEntity(arcMap, arc, mapped);
            copy->addArc(mapped);
        }
        if (!consistent) {
            IslandPolygon::destroyIslandPolygon(copy);
            return false;
        }
        copy->setOuterPolygon(outer);
        target->addIslandPolygonDirectly(copy);
        islandMap[island] = copy;
    }
    for (const auto& entry : nodeMap) {
        AlgorithmVectorT<TopoArc*>& spokes = entry.second->getArcSpokes();
        spokes.clear();
        for (TopoArc* arc : entry.first->getArcSpokes()) {
            auto found = arcMap.find(arc);
            if (found != arcMap.end())
                spokes.push_back(found->second);
        }
    }
    for (const auto& entry : arcMap) {
        NetPolygon* left = nullptr;
        NetPolygon* right = nullptr;
        if (!mapEntity(netMap, entry.first->getLeftPolygon(), left) ||
            !mapEntity(netMap, entry.first->getRightPolygon(), right))
            return false;
        entry.second->setLeftPolygon(left);
        entry.second->setRightPolygon(right);
    }
    for (const auto& entry : netMap) {
        NetPolygon* copy = entry.second;
        for (IslandPolygon* island : entry.first->getIslandPolygons()) {
            IslandPolygon* mapped = nullptr;
            if (!mapEntity(islandMap, island, mapped))
                return false;
            copy->getIslandPolygons().push_back(mapped);
        }
    }
    for (const SimpleTopoNode* node : m_simpleNodes) {
        if (node == nullptr)
            continue;
        SimpleTopoNode* copy = node->clone();
        copy->clearArcSpokes();
        // A link to an entity that is no longer in the topology cannot be
        // copied; the copy is left unrelated on that side.
        TopoArc* arc = nullptr;
        NetPolygon* polygon = nullptr;
        copy->setRelateArc(mapEntity(arcMap, node->getRelateArc(), arc) ? arc : nullptr);
        copy->setRelatePolygon(mapEntity(netMap, node->getRelatePolygon(), polygon) ? polygon : nullptr);
        target->addSimpleTopoNodeDirectly(copy);
    }
    copyParametersTo(target);
    return true;
}

// ---- Access and search ------------------------------------------------------------

void Topology::deferNodeIndex()
{
    if (m_parameters.fuzzyTolerance == 0.0)
        m_nodeIndexStale = true;
}

void Topology::ensureNodeIndex()
{
    if (!m_nodeIndexStale)
        return;
    m_nodeIndexStale = false;
    // The marked nodes in list order, put in curve order by their
    // rectangles, and the leaves made from the nodes as the tree takes
    // them: a list of leaf branches beside the tree (five times the size of
    // the nodes' addresses) was, after a mosaic's build, the largest memory
    // of its last step.
    // Room for every listed node, not counted first: a pass over the nodes
    // of a large topology is a pass over memory, and the room past the
    // marked nodes is never written.
    std::vector<TopoNode*> indexed;
    indexed.reserve(m_nodes.size());
    // The centres for the curve, taken while each node is at hand.
    curve::CurveCentres centres(m_nodes.size());
    curve::CurveCentres::Taker taker = centres.taker();
    for (TopoNode* node : m_nodes)
        if (node != nullptr && node->m_indexRect.indexed) {
            indexed.push_back(node);
            addToCentres(node->m_indexRect, taker);
        }
    centres.taken(taker);
    packNodeIndex(indexed, centres);
}

void Topology::packNodeIndex(std::vector<TopoNode*>& indexed, curve::CurveCentres& centres)
{
    applyNodeRemovals();
    restartNodeCells();
    // Without a census (no fuzzy tolerance) the nodes are not read for it.
    for (std::size_t i = 0; i < indexed.size() && m_nodeCells.active(); ++i) {
        const TopoNode* node = indexed[i];
        const TopoIndexRect& rect = node->m_indexRect;
        if (rect.min[0] != rect.max[0] || rect.min[1] != rect.max[1]) {
            m_nodeCells.stop();
            break;
        }
        m_nodeCells.add(rect.min[0], rect.min[1], reinterpret_cast<std::uintptr_t>(node));
    }
    packInCurveOrder(m_nodeTree, indexed, centres);
}

void Topology::restartNodeCells()
{
    // Cells far wider than a lookup's window (twice the tolerance), so that
    // most windows meet one cell; narrow enough that nodes apart from one
    // another (a mosaic's vertices) seldom share one.
    const double f = m_parameters.fuzzyTolerance;
    if (f > 0.0)
        m_nodeCells.start(16.0 * f);
    else
        m_nodeCells.stop();
}

int Topology::nodeCensus(const double min[2], const double max[2], TopoNode*& sole) const
{
    std::uintptr_t id = 0;
    const int count = m_nodeCells.count(min, max, id);
    if (count != 1)
        return count;
    // The one node the cells hold, tested as the tree tests its entries:
    // its entered rectangle against the window.
    sole = reinterpret_cast<TopoNode*>(id);
    const RTreeRect window{{min[0], min[1]}, {max[0], max[1]}};
    return RTreeMeasure::overlap(window, treeRectOf(sole->m_indexRect)) ? 1 : 0;
}

AlgorithmVectorT<TopoNode*> Topology::searchTopoNodes(const Envelope& envelope)
{
    ensureNodeIndex();
    applyNodeRemovals();
    return searchTree<TopoNode>(m_nodeTree, envelope);
}

AlgorithmVectorT<TopoArc*> Topology::searchTopoArcs(const Envelope& envelope)
{
    ensureArcIndex();
    return searchTree<TopoArc>(m_arcTree, envelope);
}

void Topology::searchTopoArcs(const Envelope& envelope, std::vector<TopoArc*>& arcs)
{
    ensureArcIndex();
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_arcTree.searchRect(min, max, arcs);
}

void Topology::searchTopoArcEntries(const Envelope& envelope, std::vector<std::pair<RTreeRect, TopoArc*> >& entries)
{
    ensureArcIndex();
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_arcTree.searchRectEntries(min, max, entries);
}

Topology::TopoArcRTree::SearchStart Topology::searchStartOfTopoArcs(const Envelope& envelope)
{
    ensureArcIndex();
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    return m_arcTree.searchStart(min, max);
}

void Topology::searchTopoArcs(const TopoArcRTree::SearchStart& start, const Envelope& envelope,
                              std::vector<TopoArc*>& arcs)
{
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_arcTree.searchRect(start, min, max, arcs);
}

void Topology::searchTopoArcEntries(const TopoArcRTree::SearchStart& start, const Envelope& envelope,
                                    std::vector<std::pair<RTreeRect, TopoArc*> >& entries)
{
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_arcTree.searchRectEntries(start, min, max, entries);
}

void Topology::searchTopoArcEntries(const TopoArcRTree::SearchStart& start, TopoArcRTree::ManySearch& search,
                                    std::vector<std::pair<RTreeRect, TopoArc*> >& entries, std::size_t* ends)
{
    m_arcTree.searchRectEntriesMany(start, search, entries, ends);
}

void Topology::searchTopoNodeEntries(const Envelope& envelope,
                                     std::vector<std::pair<RTreeRect, TopoNode*> >& entries)
{
    ensureNodeIndex();
    applyNodeRemovals();
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    m_nodeTree.searchRectEntries(min, max, entries);
}

bool Topology::hasTopoNodeIn(const Envelope& envelope)
{
    ensureNodeIndex();
    applyNodeRemovals();
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    TopoNode* found = nullptr;
    return m_nodeTree.findFirst(min, max, [](const TopoNode*) { return true; }, found);
}

// The face and island searches list their hits in creation order, not in
// the order of the tree's branches: callers that take the first hit of a
// kind, or keep ties in the order found, then give the same answer whether
// the tree was grown one face at a time or packed at once.
AlgorithmVectorT<NetPolygon*> Topology::searchNetPolygons(const Envelope& envelope)
{
    const double min[2] = {envelope.getMinX(), envelope.getMinY()};
    const double max[2] = {envelope.getMaxX(), envelope.getMaxY()};
    AlgorithmVectorT<NetPolygon*> hits = listOfHits(searchFaceEntries(min, max));
    std::sort(hits.begin(), hits.end(), TopoSerialLess());
    return hits;
}

AlgorithmVectorT<IslandPolygon*> Topology::searchIslandPolygons(const Envelope& envelope)
{
    packHeldIslands();
    AlgorithmVectorT<IslandPolygon*> hits = searchTree<IslandPolygon>(m_islandPolygonTree, envelope);
    std::sort(hits.begin(), hits.end(), TopoSerialLess());
    return hits;
}

AlgorithmVectorT<SimpleTopoNode*> Topology::searchSimpleTopoNodes(const Envelope& envelope)
{
    return searchTree<SimpleTopoNode>(m_simpleNodeTree, envelope);
}

void Topology::nodesInSquare(const Point& point, double distance, std::vector<TopoNode*>& found)
{
    const double min[2] = {point.getX() - distance, point.getY() - distance};
    const double max[2] = {point.getX() + distance, point.getY() + distance};
    found.clear();
    applyNodeRemovals();
    TopoNode* sole = nullptr;
    const int census = nodeCensus(min, max, sole);
    if (census == 1)
        found.push_back(sole);
    if (census >= 0 && census <= 1)
        return;
    m_nodeTree.searchRect(min, max, found);
}

void Topology::prefetchNodeLookups(const AlgorithmVectorT<TopoNode*>& nodes, std::size_t i, double distance) const
{
    // The cells of a large build's lookups are far apart in memory, and the
    // lookups of such a pass do not wait for one another: the cells are
    // asked for kCellsAhead positions on, the nodes (whose points give the
    // cells) twice as far on.
    constexpr std::size_t kCellsAhead = 8;
    if (!m_nodeCells.active())
        return;
    if (i + 2 * kCellsAhead < nodes.size() && nodes[i + 2 * kCellsAhead] != nullptr)
        __builtin_prefetch(&nodes[i + 2 * kCellsAhead]->getPoint());
    if (i + kCellsAhead >= nodes.size() || nodes[i + kCellsAhead] == nullptr)
        return;
    const Point& point = nodes[i + kCellsAhead]->getPoint();
    const double min[2] = {point.getX() - distance, point.getY() - distance};
    const double max[2] = {point.getX() + distance, point.getY() + distance};
    m_nodeCells.prefetch(min, max);
}

AlgorithmVectorT<TopoNode*> Topology::findTopoNode(const Point& point, double distance)
{
    const Envelope square(point.getX() - distance, point.getY() - distance, point.getX() + distance,
                          point.getY() + distance);
    return searchTopoNodes(square);
}

AlgorithmVectorT<TopoArc*> Topology::getSurburbanTopoArcs()
{
    AlgorithmVectorT<TopoArc*> arcs;
    for (TopoArc* arc : m_arcs)
        if (arc != nullptr && arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
            arcs.push_back(arc);
    return arcs;
}

AlgorithmVectorT<TopoArc*> Topology::getTopoArcsInNetPolygon(NetPolygon* polygon, bool flag)
{
    if (polygon == nullptr)
        return flag ? AlgorithmVectorT<TopoArc*>() : getSurburbanTopoArcs();
    AlgorithmVectorT<TopoArc*> inside;
    for (TopoArc* arc : searchTopoArcs(polygon->getEnvelope()))
        if (arc != nullptr && arc->getLeftPolygon() == polygon && arc->getRightPolygon() == polygon)
            inside.push_back(arc);
    return inside;
}

// ---- Deferred closing of the entity lists ----------------------------------------------

Topology::ListEditScope::ListEditScope(Topology* topology)
    : m_topology(topology)
{
    if (m_topology != nullptr)
        ++m_topology->m_listEditDepth;
}

Topology::ListEditScope::~ListEditScope()
{
    if (m_topology != nullptr && --m_topology->m_listEditDepth == 0)
        m_topology->closeUpLists();
}

void Topology::closeUpHoles() const
{
    // Drops the empty slots, keeping the order: the entries from the lowest
    // slot a removal emptied move up, those before it stay where they are.
    // A short tail of moved entries takes its new slots; a long one keeps
    // the slots it had, which still rise along the list and lie at or past
    // each entry's place, so that a removal finds its entity by a binary
    // search (takeOutOfList): a single edit early in a list of a million
    // entries then no longer writes to every entity behind it. Should the
    // slots behind that one not hold every hole counted (a step that moved
    // the list itself), the whole list is closed up and, inside a scope,
    // renumbered.
    const bool renumber = m_listEditDepth > 0;
    const auto closeUp = [renumber](auto& list, std::size_t& holes, std::size_t& first) {
        if (holes == 0) {
            first = kNoHole;
            return;
        }
        auto* data = list.data();
        const std::size_t size = list.size();
        std::size_t kept = std::min(first, size);
        std::size_t dropped = 0;
        if (size - kept <= kRenumberedTail) {
            // Past the slot of the entry before, should an earlier long
            // close-up have left that one behind its place.
            std::size_t floor = kept > 0 && data[kept - 1] != nullptr ? data[kept - 1]->m_listSlot + 1 : 0;
            for (std::size_t i = kept; i < size; ++i) {
                if (i + kSlotsAhead < size && data[i + kSlotsAhead] != nullptr)
                    __builtin_prefetch(&data[i + kSlotsAhead]->m_listSlot, 1, 3);
                if (data[i] == nullptr) {
                    ++dropped;
                    continue;
                }
                if (kept != i) {
                    data[kept] = data[i];
                    data[kept]->m_listSlot = std::max(kept, floor);
                }
                floor = static_cast<std::size_t>(data[kept]->m_listSlot) + 1;
                ++kept;
            }
        } else {
            for (std::size_t i = kept; i < size; ++i) {
                if (data[i] == nullptr)
                    ++dropped;
                else
                    data[kept++] = data[i];
            }
        }
        list.resize(kept);
        if (dropped != holes) {
            list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
            if (renumber)
                numberSlots(list);
        }
        holes = 0;
        first = kNoHole;
    };
    closeUp(m_nodes, m_nodeHoles, m_nodeFirstHole);
    closeUp(m_arcs, m_arcHoles, m_arcFirstHole);
    closeUp(m_netPolygons, m_netPolygonHoles, m_netPolygonFirstHole);
    closeUp(m_islandPolygons, m_islandPolygonHoles, m_islandPolygonFirstHole);
}

// ---- Adding entities as they are ------------------------------------------------------

void Topology::addTopoNodeDirectly(TopoNode* node)
{
    if (node == nullptr)
        return;
    appendToList(m_nodes, node);
    addToTopoNodeTree(node);
}

void Topology::addSimpleTopoNodeDirectly(SimpleTopoNode* node)
{
    if (node == nullptr)
        return;
    m_simpleNodes.push_back(node);
    addToSimpleTopoNodeTree(node);
}

void Topology::addTopoArcDirectly(TopoArc* arc)
{
    if (arc == nullptr)
        return;
    appendToList(m_arcs, arc);
    addToTopoArcTree(arc);
}

void Topology::addNetPolygonDirectly(NetPolygon* polygon)
{
    if (polygon == nullptr)
        return;
    appendToList(m_netPolygons, polygon);
    addToNetPoygonTree(polygon);
}

void Topology::addIslandPolygonDirectly(IslandPolygon* island)
{
    if (island == nullptr)
        return;
    appendToList(m_islandPolygons, island);
    if (m_unlistedIslands != nullptr)
        m_unlistedIslands->erase(island);
    addToIslandPolygonTree(island);
}

void Topology::addIntersectArcInfo(int id, int layerId, int otherId, int otherLayerId)
{
    std::set<IdLayerPair>& restricted = m_intersectArcInfos[IdLayerPair(id, layerId)];
    if (otherId != -1 && otherLayerId != -1)
        restricted.insert(IdLayerPair(otherId, otherLayerId));
}

// ---- Index maintenance ---------------------------------------------------------------

void Topology::addToTopoNodeTree(TopoNode* node)
{
    const bool twice = node->m_indexRect.indexed;
    rectOfPoint(node->getPoint(), node->m_indexRect);
    if (m_nodeIndexStale) {
        node->m_indexRect.indexed = true;
        return;
    }
    applyNodeRemovals();
    // An empty tree is counted exactly by empty cells.
    if (!m_nodeCells.active() && m_parameters.fuzzyTolerance > 0.0 && m_nodeTree.empty())
        restartNodeCells();
    insertIndexed(m_nodeTree, node, node->m_indexRect);
    // A second entry of one node would leave a cell counting an entry
    // under a rectangle the node no longer holds.
    if (twice)
        m_nodeCells.stop();
    else
        m_nodeCells.add(node->m_indexRect.min[0], node->m_indexRect.min[1], reinterpret_cast<std::uintptr_t>(node));
}

void Topology::removeFromTopoNodeTree(TopoNode* node)
{
    // The table of the build input cannot forget a node.
    if (m_inputNodes != nullptr)
        dropInputNodes();
    if (m_nodeIndexStale) {
        node->m_indexRect.indexed = false;
        return;
    }
    TopoIndexRect& entered = node->m_indexRect;
    const bool underEntered = entered.indexed;
    const bool enteredPoint = entered.min[0] == entered.max[0] && entered.min[1] == entered.max[1];
    // The cells count what the tree holds once this removal is made. A node
    // not marked as entered is looked for under its point, where the cells
    // cannot tell whether the tree holds it: they are dropped.
    if (underEntered && enteredPoint)
        m_nodeCells.remove(entered.min[0], entered.min[1], reinterpret_cast<std::uintptr_t>(node));
    else
        m_nodeCells.stop();
    if (!underEntered || enteredPoint) {
        // Put off: the tree is only read through the calls that apply the
        // removals first.
        const Point& at = node->getPoint();
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(node);
        m_pendingNodeRemovals.push_back({underEntered ? entered.min[0] : at.getX(),
                                         underEntered ? entered.min[1] : at.getY(),
                                         address | (underEntered ? 1u : 0u)});
        entered.indexed = false;
        return;
    }
    applyNodeRemovals();
    TopoIndexRect current;
    rectOfPoint(node->getPoint(), current);
    removeIndexed(m_nodeTree, node, entered, current);
}

void Topology::applyNodeRemovals()
{
    if (m_pendingNodeRemovals.empty())
        return;
    static_assert(alignof(TopoNode) >= 2, "the low bit of a node's address is free");
    for (const PendingNodeRemoval& removal : m_pendingNodeRemovals) {
        const double at[2] = {removal.x, removal.y};
        TopoNode* node = reinterpret_cast<TopoNode*>(removal.node & ~std::uintptr_t(1));
        // removeIndexed's two ways, as it would have taken them then.
        if (removal.node & 1u)
            m_nodeTree.removeEntered(at, at, node);
        else
            m_nodeTree.removeRect(at, at, node);
    }
    std::deque<PendingNodeRemoval>().swap(m_pendingNodeRemovals);
}

void Topology::addToTopoArcTree(TopoArc* arc)
{
    if (m_arcIndexSuspended || (m_arcBatch && m_arcIndexPending)) {
        arc->m_indexRect.indexed = true;
        return;
    }
    ensureArcIndex();
    rectOfEnvelope(arc->getEnvelope(), arc->m_indexRect);
    insertIndexed(m_arcTree, arc, arc->m_indexRect);
}

void Topology::removeFromArcTree(TopoArc* arc)
{
    if (m_arcIndexSuspended || (m_arcBatch && m_arcIndexPending)) {
        arc->m_indexRect.indexed = false;
        return;
    }
    ensureArcIndex();
    // The current envelope is read only when the entered rectangle is not
    // known; an arc's envelope is worked out from its vertices.
    TopoIndexRect current;
    if (!arc->m_indexRect.indexed)
        rectOfEnvelope(arc->getEnvelope(), current);
    removeIndexed(m_arcTree, arc, arc->m_indexRect, current);
}

void Topology::beginArcBatch()
{
    if (m_arcBatch || m_arcIndexSuspended || m_pendingArcOrder != nullptr || !m_deferredArcMoves.empty())
        return;
    if (!m_arcIndexPending) {
        // The listed arcs carry their marks: the tree's contents are packed
        // again from them.
        m_arcTree.removeAll();
        m_arcIndexPending = true;
    }
    m_arcBatch = true;
}

void Topology::endArcBatch()
{
    m_arcBatch = false;
}

namespace {

// Pending insertions or removals past this many are made at once, so that
// a topology edited long without a face search holds no more of them.
const std::size_t kFaceTreeEditsHeld = std::size_t(1) << 16;

// A search reads the insertions held beside the tree while there are no
// more than this many of them (dropped ones included); else it enters them
// first. An edit holds the face it has just made, which it is about to
// search for and take out again; faces made in numbers between searches go
// into the tree as they did.
const std::size_t kFaceTreeInsertionsSearched = 4;

// A packed face tree fills its nodes this far: an edit takes faces out and
// enters new ones where they were, and into full nodes nearly every one of
// those insertions would split a node (and often its parents).
const int kFaceTreePackedPerNode = 6;

} // namespace

void Topology::addToNetPoygonTree(NetPolygon* polygon)
{
    if (polygon->m_indexRect.indexed) {
        // Entered again without leaving: the tree holds it twice, and a
        // removal takes out whichever entry the tree meets first. Both
        // entries are made in the tree, so that no held one stands in for
        // it.
        applyFaceTreeEdits();
        rectOfEnvelope(polygon->getEnvelope(), polygon->m_indexRect);
        insertIndexed(m_netPolygonTree, polygon, polygon->m_indexRect);
        return;
    }
    rectOfEnvelope(polygon->getEnvelope(), polygon->m_indexRect);
    // As insertIndexed, later.
    if (m_faceTreeInsertions.empty() && m_faceTreeRemovals.empty())
        m_faceTreeEditsFillEmpty = m_netPolygonTree.empty();
    polygon->m_heldInsertion = m_faceTreeInsertionsFirst + static_cast<std::uint32_t>(m_faceTreeInsertions.size());
    m_faceTreeInsertions.push_back(FaceTreeEdit{polygon, treeRectOf(polygon->m_indexRect), FaceTreeEdit::Insert});
    polygon->m_indexRect.indexed = true;
    // Faces entering the empty tree wait however many come (a face build
    // enters all of its faces before a search needs them): they are packed
    // at once, and the list held is about the size of the tree it becomes.
    if (!m_faceTreeEditsFillEmpty && m_faceTreeInsertions.size() >= kFaceTreeEditsHeld)
        applyFaceTreeEdits();
}

void Topology::removeFromNetPoygonTree(NetPolygon* polygon)
{
    // Faces held for the empty tree are packed before a removal follows
    // them, rather than made one by one with it.
    if (m_faceTreeEditsFillEmpty)
        applyFaceTreeEdits();
    const bool entered = polygon->m_indexRect.indexed;
    polygon->m_indexRect.indexed = false;
    const std::size_t held = polygon->m_heldInsertion - m_faceTreeInsertionsFirst;
    if (entered && held < m_faceTreeInsertions.size() && m_faceTreeInsertions[held].polygon == polygon &&
        m_faceTreeInsertions[held].kind == FaceTreeEdit::Insert) {
        // Its insertion is still held: the face never reaches the tree. No
        // other entry can name it (a face entered again while entered is
        // not held), so the tree is left as the pair would have left it.
        m_faceTreeInsertions[held].kind = FaceTreeEdit::Dropped;
        // The list never ends with a dropped one, so it is empty when all are.
        while (!m_faceTreeInsertions.empty() && m_faceTreeInsertions.back().kind == FaceTreeEdit::Dropped)
            m_faceTreeInsertions.pop_back();
        m_faceTreeInsertionsBefore = std::min(m_faceTreeInsertionsBefore, m_faceTreeInsertions.size());
        return;
    }
    // As removeIndexed, later: under the rectangle entered, or under the
    // current one when the face is not marked as entered.
    TopoIndexRect current;
    if (!entered)
        rectOfEnvelope(polygon->getEnvelope(), current);
    const TopoIndexRect& rect = entered ? polygon->m_indexRect : current;
    m_faceTreeRemovals.push_back(
        FaceTreeEdit{polygon, treeRectOf(rect), entered ? FaceTreeEdit::RemoveEntered : FaceTreeEdit::RemoveUnder});
    m_faceTreeInsertionsBefore = m_faceTreeInsertions.size();
    if (m_faceTreeRemovals.size() >= kFaceTreeEditsHeld)
        applyFaceTreeEdits();
}

void Topology::enterHeldFaces(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const FaceTreeEdit& edit = m_faceTreeInsertions[i];
        if (edit.kind == FaceTreeEdit::Insert)
            m_netPolygonTree.insertRect(edit.rect.m_min, edit.rect.m_max, edit.polygon);
    }
    m_faceTreeInsertions.erase(m_faceTreeInsertions.begin(),
                               m_faceTreeInsertions.begin() + static_cast<std::ptrdiff_t>(count));
    m_faceTreeInsertionsFirst += static_cast<std::uint32_t>(count);
    m_faceTreeInsertionsBefore -= std::min(m_faceTreeInsertionsBefore, count);
}

// The tree keeps the faces' addresses only, never reading a face: a removal
// naming a face deleted since is made as it would have been. The removals
// go before the insertions held: a face is taken out before it is deleted,
// so no insertion held names the address of a face a removal held takes
// out (and a removal of the face itself drops its insertion instead).
void Topology::makeFaceTreeRemovals()
{
    for (const FaceTreeEdit& edit : m_faceTreeRemovals) {
        if (edit.kind == FaceTreeEdit::RemoveEntered)
            m_netPolygonTree.removeEntered(edit.rect.m_min, edit.rect.m_max, edit.polygon);
        else
            m_netPolygonTree.removeRect(edit.rect.m_min, edit.rect.m_max, edit.polygon);
    }
    m_faceTreeRemovals.clear();
    if (m_faceTreeInsertionsBefore != 0)
        enterHeldFaces(m_faceTreeInsertionsBefore);
}

void Topology::applyFaceTreeEdits()
{
    if (m_faceTreeEditsFillEmpty && !m_faceTreeInsertions.empty()) {
        // Every edit enters a face into the empty tree: one packing instead
        // of an insertion each. The searches list their hits by creation,
        // so the tree's other shape changes no answer.
        std::vector<NetPolygonRTree::Branch> branches(m_faceTreeInsertions.size());
        for (std::size_t i = 0; i < m_faceTreeInsertions.size(); ++i) {
            const FaceTreeEdit& edit = m_faceTreeInsertions[i];
            branches[i].m_rect = edit.rect;
            branches[i].m_data = edit.polygon;
        }
        m_faceTreeInsertionsFirst += static_cast<std::uint32_t>(m_faceTreeInsertions.size());
        std::vector<FaceTreeEdit>().swap(m_faceTreeInsertions);
        m_faceTreeInsertionsBefore = 0;
        m_faceTreeEditsFillEmpty = false;
        RTreePacking::loadBranches(m_netPolygonTree, branches, kFaceTreePackedPerNode);
        return;
    }
    m_faceTreeEditsFillEmpty = false;
    makeFaceTreeRemovals();
    enterHeldFaces(m_faceTreeInsertions.size());
}

std::vector<NetPolygon*> Topology::searchFaceEntries(const double min[2], const double max[2])
{
    if (m_faceTreeEditsFillEmpty) {
        applyFaceTreeEdits();
    } else {
        if (!m_faceTreeRemovals.empty() || m_faceTreeInsertionsBefore != 0)
            makeFaceTreeRemovals();
        if (m_faceTreeInsertions.size() > kFaceTreeInsertionsSearched)
            enterHeldFaces(m_faceTreeInsertions.size());
    }
    std::vector<NetPolygon*> hits = m_netPolygonTree.searchRect(min, max);
    if (m_faceTreeInsertions.empty())
        return hits;
    // The tree lists an entry exactly when its rectangle overlaps the
    // window (every node covers the entries below it), so the held
    // insertions are tested as its leaves are.
    const RTreeRect window{{min[0], min[1]}, {max[0], max[1]}};
    for (const FaceTreeEdit& edit : m_faceTreeInsertions)
        if (edit.kind == FaceTreeEdit::Insert && RTreeMeasure::overlap(window, edit.rect))
            hits.push_back(edit.polygon);
    // Faces a search has met go into the tree at the next one, so that
    // faces entered one by one between searches are not read again and
    // again beside it.
    m_faceTreeInsertionsBefore = m_faceTreeInsertions.size();
    return hits;
}

void Topology::addToIslandPolygonTree(IslandPolygon* island)
{
    rectOfEnvelope(island->getEnvelope(), island->m_indexRect);
    if (!m_islandTreeHeld.empty() || m_islandPolygonTree.empty()) {
        // Into the empty tree: held, and packed with the others at the
        // first search or removal.
        island->m_indexRect.indexed = true;
        m_islandTreeHeld.push_back(branchOf<IslandPolygonRTree::Branch>(island->m_indexRect, island));
        return;
    }
    insertIndexed(m_islandPolygonTree, island, island->m_indexRect);
}

void Topology::packHeldIslands()
{
    if (m_islandTreeHeld.empty())
        return;
    RTreePacking::loadBranches(m_islandPolygonTree, m_islandTreeHeld);
    std::vector<IslandPolygonRTree::Branch>().swap(m_islandTreeHeld);
}

void Topology::removeFromIslandPolygonTree(IslandPolygon* island)
{
    packHeldIslands();
    TopoIndexRect current;
    rectOfEnvelope(island->getEnvelope(), current);
    removeIndexed(m_islandPolygonTree, island, island->m_indexRect, current);
}

void Topology::addToSimpleTopoNodeTree(SimpleTopoNode* node)
{
    rectOfPoint(node->getPoint(), node->m_indexRect);
    insertIndexed(m_simpleNodeTree, node, node->m_indexRect);
}

void Topology::removeFromSimpleTopoNodeTree(SimpleTopoNode* node)
{
    TopoIndexRect current;
    rectOfPoint(node->getPoint(), current);
    removeIndexed(m_simpleNodeTree, node, node->m_indexRect, current);
}

void Topology::buildTopoArcTree(const AlgorithmVectorT<TopoArc*>& arcs, TopoArcRTree& tree, bool checkPresent)
{
    for (TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const Envelope e = arc->getEnvelope();
        const double min[2] = {e.getMinX(), e.getMinY()};
        const double max[2] = {e.getMaxX(), e.getMaxY()};
        if (checkPresent) {
            const std::vector<TopoArc*> hits = tree.searchRect(min, max);
            if (std::find(hits.begin(), hits.end(), arc) != hits.end())
                continue;
        }
        tree.insertRect(min, max, arc);
    }
}

// ---- Progress log ---------------------------------------------------------------------

void Topology::writeLog(const char* text, bool restart) const
{
    if (!m_parameters.writeLog || text == nullptr)
        return;
    FILE* file = std::fopen(kTopologyLogFile, restart ? "w" : "a+");
    if (file == nullptr)
        return;
    std::fputs(text, file);
    std::fclose(file);
}

void Topology::writeLogArc(const TopoArc* arc, const char* heading) const
{
    if (!m_parameters.writeLog)
        return;
    if (arc == nullptr) {
        writeLog("arc=0");
        return;
    }
    if (heading != nullptr)
        writeLog(heading);
    char line[512];
    const bool hasPoints = arc->getPointsCount() > 0;
    const Point first = hasPoints ? arc->getStartPoint() : Point(0.0, 0.0);
    const Point last = hasPoints ? arc->getEndPoint() : Point(0.0, 0.0);
    std::snprintf(line, sizeof(line), "  topoArcID:(%d,%d),firstNode:(%lf,%lf),endNode(%lf,%lf)\n",
                  arc->getLayerID(), arc->getID(), first.getX(), first.getY(), last.getX(), last.getY());
    writeLog(line);
    writeLog("\n");
}

void Topology::writeLogNode(const TopoNode* node) const
{
    if (!m_parameters.writeLog)
        return;
    if (node == nullptr) {
        writeLog("node=0");
        return;
    }
    char line[256];
    std::snprintf(line, sizeof(line), "  topoNode:(%lf,%lf)\n", node->getPoint().getX(), node->getPoint().getY());
    writeLog(line);
    writeLog("\n");
}

} // namespace Algorithm
} // namespace Vel
