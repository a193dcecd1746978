// The centralities of a network graph, computed by igraph. igraph's headers
// stay in this file.

#include <Network/NetGraph.h>

#include <igraph.h>

#include <cmath>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace Vel {
namespace Network {

namespace {

// igraph's default error handler aborts the process and its warnings go to
// stderr: a library of ours neither stops its caller nor prints. The ignoring
// handler frees what the failed call had allocated and lets the error code
// come back, which every call below turns into false. The handlers are
// process-wide, so they are installed once, before the first igraph call.
void installQuietHandlers()
{
    static std::once_flag once;
    // Concurrent first callers wait here until both handlers are in place, so no igraph call of
    // this class can run under the default ones.
    std::call_once(once, [] {
        igraph_set_error_handler(igraph_error_handler_ignore);
        igraph_set_warning_handler(igraph_warning_handler_ignore);
    });
}

// On false the mode is left unassigned, so callers must test the result before they use it.
bool toMode(int neiMode, igraph_neimode_t& mode)
{
    switch (neiMode) {
    case NetGraph::kNeiModeOut:
        mode = IGRAPH_OUT;
        return true;
    case NetGraph::kNeiModeIn:
        mode = IGRAPH_IN;
        return true;
    case NetGraph::kNeiModeAll:
        mode = IGRAPH_ALL;
        return true;
    default:
        return false;
    }
}

// Owns one igraph vector of doubles. Since the error handler lets failures return, the init itself
// can fail: ok() must be true before get() is used, and only a vector that was set up is
// destroyed. Copying is off because two copies would free the same storage.
class RealVector {
public:
    RealVector() : m_ok(igraph_vector_init(&m_v, 0) == IGRAPH_SUCCESS) {}
    ~RealVector()
    {
        if (m_ok)
            igraph_vector_destroy(&m_v);
    }
    RealVector(const RealVector&) = delete;
    RealVector& operator=(const RealVector&) = delete;
    bool ok() const { return m_ok; }
    igraph_vector_t* get() { return &m_v; }

private:
    igraph_vector_t m_v;
    bool m_ok;
};

// The integer counterpart of RealVector, needed because igraph_degree writes integers while
// closeness and betweenness write doubles.
class IntVector {
public:
    IntVector() : m_ok(igraph_vector_int_init(&m_v, 0) == IGRAPH_SUCCESS) {}
    ~IntVector()
    {
        if (m_ok)
            igraph_vector_int_destroy(&m_v);
    }
    IntVector(const IntVector&) = delete;
    IntVector& operator=(const IntVector&) = delete;
    bool ok() const { return m_ok; }
    igraph_vector_int_t* get() { return &m_v; }

private:
    igraph_vector_int_t m_v;
    bool m_ok;
};

} // namespace

struct NetGraph::Graph {
    igraph_t graph;
    // A failed igraph_create leaves nothing to destroy.
    bool made = false;
    ~Graph()
    {
        if (made)
            igraph_destroy(&graph);
    }
};

// Deletes only a node that no graph has taken. The caller's pointer becomes null either way; an
// owned node lives on until its graph is destroyed.
void NetNode::destroy(NetNode*& node)
{
    if (node != nullptr && node->m_owner == nullptr)
        delete node;
    node = nullptr;
}

void NetArc::destroy(NetArc*& arc)
{
    if (arc != nullptr && arc->m_owner == nullptr)
        delete arc;
    arc = nullptr;
}

bool NetArc::setStartNode(NetNode* node)
{
    // Once a graph owns the arc, its ends are recorded in the nodes' arc lists and in the igraph
    // edge list, so changing them here would leave those out of step.
    if (m_owner != nullptr)
        return false;
    m_start = node;
    return true;
}

bool NetArc::setEndNode(NetNode* node)
{
    if (m_owner != nullptr)
        return false;
    m_end = node;
    return true;
}

NetGraph::NetGraph() = default;

NetGraph::~NetGraph()
{
    for (NetArc* arc : m_arcs)
        delete arc;
    for (NetArc* arc : m_referenceArcs)
        delete arc;
    for (NetNode* node : m_nodes)
        delete node;
}

// The position is the node's index in m_nodes and also its igraph vertex number, so the list may
// only grow at its end. Marking the igraph form stale is left to the callers.
void NetGraph::adopt(NetNode* node)
{
    node->m_owner = this;
    node->m_position = m_nodes.size();
    m_nodes.push_back(node);
}

bool NetGraph::addNode(NetNode* node)
{
    if (node == nullptr || node->m_owner != nullptr)
        return false;
    adopt(node);
    m_graphStale = true;
    return true;
}

bool NetGraph::addArc(NetArc* arc)
{
    // Every test comes before the first change, so a refused arc leaves the graph, the nodes and
    // their ownership untouched.
    if (arc == nullptr || arc->m_owner != nullptr || arc->m_start == nullptr || arc->m_end == nullptr)
        return false;
    NetNode* start = arc->m_start;
    NetNode* end = arc->m_end;
    if ((start->m_owner != nullptr && start->m_owner != this) || (end->m_owner != nullptr && end->m_owner != this))
        return false;
    if (start->m_owner == nullptr)
        adopt(start);
    // For a closed arc the adoption of the start has already set the owner, so the node enters the
    // list once.
    if (end->m_owner == nullptr)
        adopt(end);
    arc->m_owner = this;
    m_arcs.push_back(arc);
    start->addOutArc(arc);
    end->addInArc(arc);
    start->addAdjacentArc(arc);
    start->addAdjacentNode(end);
    // A closed arc is both an out arc and an in arc of its node, adding 2 to the degree, but is
    // listed once as adjacent. That keeps the k-th adjacent arc paired with the k-th adjacent
    // node.
    if (end != start) {
        end->addAdjacentArc(arc);
        end->addAdjacentNode(start);
    }
    m_graphStale = true;
    return true;
}

// The arc is owned but stays out of m_arcs, so the igraph form need not be rebuilt. It gets no
// matching adjacent node; add it after the node's graph arcs, or later arcs lose their pairing
// with the adjacent nodes.
bool NetGraph::addReferenceArc(NetNode* node, NetArc* arc)
{
    if (node == nullptr || arc == nullptr || node->m_owner != this || arc->m_owner != nullptr)
        return false;
    arc->m_owner = this;
    m_referenceArcs.push_back(arc);
    node->addAdjacentArc(arc);
    return true;
}

// Edges are pairs of indices into ids, one pair per arc id. With ids {7, 8, 9}, edges {0, 1, 1, 2}
// and arcIds {5, 6}, arc 5 runs from node 7 to 8 and arc 6 from 8 to 9. No ids, mismatched lengths
// or an index out of range give null.
std::unique_ptr<NetGraph> NetGraph::build(const std::vector<std::uint64_t>& ids,
                                          const std::vector<std::int64_t>& edges,
                                          const std::vector<std::uint64_t>& arcIds)
{
    if (ids.empty() || edges.size() % 2 != 0 || arcIds.size() != edges.size() / 2)
        return nullptr;
    const std::int64_t count = static_cast<std::int64_t>(ids.size());
    for (std::int64_t end : edges)
        if (end < 0 || end >= count)
            return nullptr;
    std::unique_ptr<NetGraph> graph(new NetGraph());
    graph->m_nodes.reserve(ids.size());
    // Adopting all nodes first makes positions equal the indices in ids and keeps nodes without
    // arcs.
    for (std::uint64_t id : ids)
        graph->adopt(new NetNode(id));
    graph->m_arcs.reserve(arcIds.size());
    for (std::size_t e = 0; e < arcIds.size(); ++e) {
        NetArc* arc = new NetArc();
        arc->setID(arcIds[e]);
        arc->m_start = graph->m_nodes[static_cast<std::size_t>(edges[2 * e])];
        arc->m_end = graph->m_nodes[static_cast<std::size_t>(edges[2 * e + 1])];
        // Cannot be refused: the arc is new and both its ends already belong to this graph.
        graph->addArc(arc);
    }
    // Creating the igraph form now turns its failure into a null result instead of a later failed
    // query.
    if (graph->centralityGraph() == nullptr)
        return nullptr;
    return graph;
}

// Returns the cached igraph form, rebuilt on the first query after an edit. The lock covers the
// check and the rebuild, so concurrent queries share one build; edits do not take it and must not
// overlap queries. The pointer holds until a query that follows an edit.
const NetGraph::Graph* NetGraph::centralityGraph() const
{
    installQuietHandlers();
    std::lock_guard<std::mutex> lock(m_graphMutex);
    if (!m_graphStale)
        return m_graph.get();
    // If the rebuild fails, the stale flag stays set and the next query tries again.
    m_graph.reset();
    if (m_nodes.empty())
        return nullptr;
    std::vector<igraph_integer_t> edges;
    edges.reserve(2 * m_arcs.size());
    for (const NetArc* arc : m_arcs) {
        edges.push_back(static_cast<igraph_integer_t>(arc->m_start->m_position));
        edges.push_back(static_cast<igraph_integer_t>(arc->m_end->m_position));
    }
    // A view: igraph copies the edges into its own index, so the list is
    // not kept.
    igraph_vector_int_t view{};
    igraph_vector_int_view(&view, edges.data(), static_cast<igraph_integer_t>(edges.size()));
    std::unique_ptr<Graph> made(new Graph());
    // The explicit node count keeps nodes that no edge names. The graph is undirected, so igraph
    // ignores the mode and directed arguments of the queries below: out, in and all give equal
    // values.
    made->made = igraph_create(&made->graph, &view, static_cast<igraph_integer_t>(m_nodes.size()),
                               IGRAPH_UNDIRECTED) == IGRAPH_SUCCESS;
    if (!made->made)
        return nullptr;
    m_graph = std::move(made);
    m_graphStale = false;
    return m_graph.get();
}

bool NetGraph::getCentralizationDegree(NetworkVectorT<double>& values, int neiMode) const
{
    // Cleared first, so that a false return leaves an empty list rather than old values.
    values.clear();
    igraph_neimode_t mode;
    const Graph* graph = toMode(neiMode, mode) ? centralityGraph() : nullptr;
    if (graph == nullptr)
        return false;
    IntVector degrees;
    // IGRAPH_LOOPS counts a closed arc twice, in line with NetNode's degree: one plain arc and one
    // closed arc give 3.
    if (!degrees.ok() || igraph_degree(&graph->graph, degrees.get(), igraph_vss_all(), mode, IGRAPH_LOOPS) !=
                             IGRAPH_SUCCESS)
        return false;
    const igraph_integer_t n = igraph_vector_int_size(degrees.get());
    values.reserve(static_cast<std::size_t>(n));
    for (igraph_integer_t i = 0; i < n; ++i)
        values.push_back(static_cast<double>(VECTOR(*degrees.get())[i]));
    return true;
}

bool NetGraph::getCentralizationCloseness(NetworkVectorT<double>& values, int neiMode) const
{
    values.clear();
    igraph_neimode_t mode;
    const Graph* graph = toMode(neiMode, mode) ? centralityGraph() : nullptr;
    if (graph == nullptr)
        return false;
    RealVector closeness;
    // Without weights each arc is one step. Normalized closeness is the inverse of the mean
    // distance to the nodes reached: on a path of three nodes an end has distances 1 and 2, so 1 /
    // 1.5 = 0.667, and the middle has 1.
    if (!closeness.ok() || igraph_closeness(&graph->graph, closeness.get(), nullptr, nullptr, igraph_vss_all(),
                                            mode, nullptr, true) != IGRAPH_SUCCESS)
        return false;
    const igraph_integer_t n = igraph_vector_size(closeness.get());
    values.reserve(static_cast<std::size_t>(n));
    for (igraph_integer_t i = 0; i < n; ++i) {
        // igraph gives NaN to a node that reaches no other; a NaN would make
        // every weight computed from the list NaN.
        const double value = VECTOR(*closeness.get())[i];
        values.push_back(std::isnan(value) ? 0.0 : value);
    }
    return true;
}

bool NetGraph::getCentralizationBetweenness(NetworkVectorT<double>& values, bool directed) const
{
    values.clear();
    const Graph* graph = centralityGraph();
    if (graph == nullptr)
        return false;
    RealVector betweenness;
    // Raw counts, not scaled by graph size: a path of three nodes gives 0, 1, 0, each pair of ends
    // counted once.
    if (!betweenness.ok() || igraph_betweenness(&graph->graph, betweenness.get(), igraph_vss_all(), directed,
                                                nullptr) != IGRAPH_SUCCESS)
        return false;
    const igraph_integer_t n = igraph_vector_size(betweenness.get());
    values.reserve(static_cast<std::size_t>(n));
    for (igraph_integer_t i = 0; i < n; ++i)
        values.push_back(VECTOR(*betweenness.get())[i]);
    return true;
}

} // namespace Network
} // namespace Vel
