// Dual graphs of a topology's arcs: over the arcs themselves and over the
// name ids they carry.

#include <Network/TopologyToNetGraph.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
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

// Links each two distinct members of a node's list; the list is a scratch
// buffer of node positions.
void linkAll(const std::vector<std::int64_t>& members, std::vector<std::int64_t>& edges)
{
    for (std::size_t i = 0; i < members.size(); ++i)
        for (std::size_t j = i + 1; j < members.size(); ++j)
            if (members[i] != members[j]) {
                edges.push_back(members[i]);
                edges.push_back(members[j]);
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
        return false;
    return m_useNameID ? buildNameGraph() : buildArcGraph();
}

bool TopologyToNetGraph::buildArcGraph()
{
    const TopoArcVector& arcs = getTopoArcs();
    std::vector<std::uint64_t> ids;
    ids.reserve(arcs.size());
    std::unordered_map<const TopoArc*, std::int64_t> position;
    position.reserve(arcs.size());
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && position.emplace(arc, static_cast<std::int64_t>(ids.size())).second)
            ids.push_back(reinterpret_cast<std::uint64_t>(arc));
    if (ids.empty())
        return false;

    // Each topology node once, in the order its arcs come; spokes outside
    // the arcs given take no part.
    std::vector<std::int64_t> edges;
    edges.reserve(4 * ids.size());
    std::unordered_set<const TopoNode*> visited;
    visited.reserve(ids.size());
    std::vector<std::int64_t> members;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || !visited.insert(node).second)
                continue;
            members.clear();
            for (const TopoArc* spoke : node->getArcSpokes()) {
                const auto found = position.find(spoke);
                if (found != position.end())
                    members.push_back(found->second);
            }
            linkAll(members, edges);
        }
    }
    m_graph = NetGraph::build(ids, edges);
    return m_graph != nullptr;
}

bool TopologyToNetGraph::buildNameGraph()
{
    const TopoArcVector& arcs = getTopoArcs();
    std::vector<int> names;
    std::unordered_set<const TopoArc*> given;
    given.reserve(arcs.size());
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || !given.insert(arc).second)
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
    std::unordered_set<const TopoNode*> visited;
    visited.reserve(arcs.size());
    std::vector<std::int64_t> members;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || !visited.insert(node).second)
                continue;
            members.clear();
            for (const TopoArc* spoke : node->getArcSpokes())
                if (given.count(spoke) != 0)
                    forEachName(spoke, [&](int name) { members.push_back(positionOf(name)); });
            std::sort(members.begin(), members.end());
            members.erase(std::unique(members.begin(), members.end()), members.end());
            linkAll(members, edges);
        }
    }
    m_graph = NetGraph::build(ids, edges);
    return m_graph != nullptr;
}

} // namespace Network
} // namespace Vel
