// Graphs of a topology's arcs: the primal graph of its nodes and arcs, and
// the dual graphs over the arcs themselves and over the name ids they carry.

#include <Network/TopologyToNetGraph.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Network {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

namespace {

// A name id as a node id: sign-extended, so that the id read back as an int
// is the name id again.
std::uint64_t nameKey(int name) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(name)); }

// The name ids an arc carries: its own and the second of every (layer id,
// name id) pair of its shared list (an odd trailing entry is no pair); -1 is
// no name.
template <class Visit>
void forEachName(const TopoArc* arc, Visit visit)
{
    if (arc->getNameID() != -1)
        visit(arc->getNameID());
    const auto& shared = arc->getSharedNameIDs();
    for (std::size_t i = 1; i < shared.size(); i += 2)
        if (shared[i] != -1)
            visit(shared[i]);
}

// Positions of topology entities, looked up by their creation serial
// numbers: a table over the serials' range when that range is at most a
// few times the count (a topology built in one go, where arcs and nodes
// take turns), else a hash map. Serials are unique among live entities, so
// an entity that was not inserted is never found.
class SerialPositions {
public:
    template <class Entities>
    void prepare(const Entities& entities)
    {
        std::uint64_t low = UINT64_MAX;
        std::uint64_t high = 0;
        std::size_t count = 0;
        for (const auto* entity : entities) {
            if (entity == nullptr)
                continue;
            low = std::min(low, entity->getSerial());
            high = std::max(high, entity->getSerial());
            ++count;
        }
        m_dense = count != 0 && high - low <= 4 * static_cast<std::uint64_t>(count) + 1024;
        if (m_dense) {
            m_base = low;
            m_slots.assign(static_cast<std::size_t>(high - low) + 1, -1);
        } else {
            m_map.reserve(count);
        }
    }
    std::int64_t find(std::uint64_t serial) const
    {
        if (m_dense)
            return serial < m_base || serial - m_base >= m_slots.size() ? -1 : m_slots[serial - m_base];
        const auto found = m_map.find(serial);
        return found == m_map.end() ? -1 : found->second;
    }
    // False when the serial has a position already.
    bool insert(std::uint64_t serial, std::int64_t position)
    {
        if (!m_dense)
            return m_map.emplace(serial, position).second;
        std::int64_t& slot = m_slots[serial - m_base];
        if (slot >= 0)
            return false;
        slot = position;
        return true;
    }

private:
    bool m_dense = false;
    std::uint64_t m_base = 0;
    std::vector<std::int64_t> m_slots;
    std::unordered_map<std::uint64_t, std::int64_t> m_map;
};

// The distinct end nodes of the arcs, each once, in the order the arcs meet
// them.
std::vector<const TopoNode*> endNodes(const TopologyToNetGraph::TopoArcVector& arcs)
{
    std::vector<const TopoNode*> ends;
    ends.reserve(2 * arcs.size());
    for (const TopoArc* arc : arcs)
        if (arc != nullptr) {
            ends.push_back(arc->getStartNode());
            ends.push_back(arc->getEndNode());
        }
    SerialPositions seen;
    seen.prepare(ends);
    std::vector<const TopoNode*> nodes;
    nodes.reserve(arcs.size());
    for (const TopoNode* node : ends)
        if (node != nullptr && seen.insert(node->getSerial(), 0))
            nodes.push_back(node);
    return nodes;
}

// Links each two distinct members of a topology node's list by an arc that
// takes the node's address as its id; the list is a scratch buffer of graph
// node positions.
void linkAll(const TopoNode* node, const std::vector<std::int64_t>& members, std::vector<std::int64_t>& edges,
             std::vector<std::uint64_t>& arcIds)
{
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (members[i] != members[j]) {
                edges.push_back(members[i]);
                edges.push_back(members[j]);
                arcIds.push_back(reinterpret_cast<std::uint64_t>(node));
            }
}

} // namespace

TopologyToNetGraph::TopologyToNetGraph() = default;

TopologyToNetGraph::~TopologyToNetGraph() = default;

TopologyToNetGraph* TopologyToNetGraph::create() { return new TopologyToNetGraph(); }

void TopologyToNetGraph::destroy(TopologyToNetGraph*& converter)
{
    delete converter;
    converter = nullptr;
}

void TopologyToNetGraph::reset()
{
    m_graph.reset();
    m_arcs.clear();
    m_topology = nullptr;
    m_dualGraph = false;
    m_useNameID = false;
}

void TopologyToNetGraph::addTopoArc(const TopoArcVector& arcs)
{
    m_arcs.reserve(m_arcs.size() + arcs.size());
    for (TopoArc* arc : arcs)
        m_arcs.push_back(arc);
}

const TopologyToNetGraph::TopoArcVector& TopologyToNetGraph::getTopoArcs() const
{
    if (m_arcs.empty() && m_topology != nullptr)
        return m_topology->getTopoArcs();
    return m_arcs;
}

bool TopologyToNetGraph::buildNetGraph()
{
    m_graph.reset();
    if (!m_dualGraph)
        return buildPrimalGraph();
    return m_useNameID ? buildNameGraph() : buildArcGraph();
}

bool TopologyToNetGraph::buildPrimalGraph()
{
    const TopoArcVector& arcs = getTopoArcs();
    // Over a whole topology its node list comes first, so that nodes that
    // no arc reaches are kept; then the ends of the arcs, in the order the
    // arcs meet them, that the list lacks.
    std::vector<const TopoNode*> nodes;
    if (m_arcs.empty() && m_topology != nullptr)
        for (const TopoNode* node : m_topology->getTopoNodes())
            if (node != nullptr)
                nodes.push_back(node);
    const std::vector<const TopoNode*> ends = endNodes(arcs);
    nodes.insert(nodes.end(), ends.begin(), ends.end());
    SerialPositions nodeAt;
    nodeAt.prepare(nodes);
    std::vector<std::uint64_t> ids;
    ids.reserve(nodes.size());
    for (const TopoNode* node : nodes)
        if (nodeAt.insert(node->getSerial(), static_cast<std::int64_t>(ids.size())))
            ids.push_back(node->getSerial());
    if (ids.empty())
        return false;

    std::vector<std::int64_t> edges;
    std::vector<std::uint64_t> arcIds;
    edges.reserve(2 * arcs.size());
    arcIds.reserve(arcs.size());
    SerialPositions seen;
    seen.prepare(arcs);
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || arc->getStartNode() == nullptr || arc->getEndNode() == nullptr ||
            !seen.insert(arc->getSerial(), 0))
            continue;
        edges.push_back(nodeAt.find(arc->getStartNode()->getSerial()));
        edges.push_back(nodeAt.find(arc->getEndNode()->getSerial()));
        arcIds.push_back(arc->getSerial());
    }
    m_graph = NetGraph::build(ids, edges, arcIds);
    return m_graph != nullptr;
}

bool TopologyToNetGraph::buildArcGraph()
{
    const TopoArcVector& arcs = getTopoArcs();
    std::vector<std::uint64_t> ids;
    ids.reserve(arcs.size());
    SerialPositions position;
    position.prepare(arcs);
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && position.insert(arc->getSerial(), static_cast<std::int64_t>(ids.size())))
            ids.push_back(reinterpret_cast<std::uint64_t>(arc));
    if (ids.empty())
        return false;

    // Spokes outside the arcs given take no part.
    std::vector<std::int64_t> edges;
    std::vector<std::uint64_t> arcIds;
    edges.reserve(4 * ids.size());
    arcIds.reserve(2 * ids.size());
    std::vector<std::int64_t> members;
    for (const TopoNode* node : endNodes(arcs)) {
        members.clear();
        for (const TopoArc* spoke : node->getArcSpokes()) {
            const std::int64_t at = spoke == nullptr ? -1 : position.find(spoke->getSerial());
            if (at >= 0)
                members.push_back(at);
        }
        linkAll(node, members, edges, arcIds);
    }
    m_graph = NetGraph::build(ids, edges, arcIds);
    return m_graph != nullptr;
}

bool TopologyToNetGraph::buildNameGraph()
{
    const TopoArcVector& arcs = getTopoArcs();
    std::vector<int> names;
    SerialPositions given;
    given.prepare(arcs);
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || !given.insert(arc->getSerial(), 0))
            continue;
        forEachName(arc, [&names](int name) { names.push_back(name); });
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty())
        return false;
    std::vector<std::uint64_t> ids;
    ids.reserve(names.size());
    for (int name : names)
        ids.push_back(nameKey(name));
    const auto positionOf = [&names](int name) {
        return static_cast<std::int64_t>(std::lower_bound(names.begin(), names.end(), name) - names.begin());
    };

    // The names met at each topology node, each once, linked pairwise.
    std::vector<std::int64_t> edges;
    std::vector<std::uint64_t> arcIds;
    std::vector<std::int64_t> members;
    for (const TopoNode* node : endNodes(arcs)) {
        members.clear();
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && given.find(spoke->getSerial()) >= 0)
                forEachName(spoke, [&](int name) { members.push_back(positionOf(name)); });
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        linkAll(node, members, edges, arcIds);
    }
    m_graph = NetGraph::build(ids, edges, arcIds);
    return m_graph != nullptr;
}

} // namespace Network
} // namespace Vel
