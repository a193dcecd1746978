// The centralities of a network graph, computed by igraph. igraph's headers
// stay in this file.

#include <Network/NetGraph.h>

#include <igraph.h>

#include <cmath>
#include <cstddef>
#include <mutex>
#include <type_traits>

namespace Vel {
namespace Network {

namespace {

static_assert(std::is_same<igraph_integer_t, std::int64_t>::value, "the edge list is handed to igraph as it stands");

// igraph's default error handler aborts the process and its warnings go to
// stderr: a library of ours neither stops its caller nor prints. The ignoring
// handler frees what the failed call had allocated and lets the error code
// come back, which every call below turns into false. The handlers are
// process-wide, so they are installed once, before the first igraph call.
void installQuietHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        igraph_set_error_handler(igraph_error_handler_ignore);
        igraph_set_warning_handler(igraph_warning_handler_ignore);
    });
}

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

NetGraph::NetGraph() = default;

NetGraph::~NetGraph() = default;

std::unique_ptr<NetGraph> NetGraph::build(const std::vector<std::uint64_t>& ids,
                                          const std::vector<std::int64_t>& edges)
{
    installQuietHandlers();
    if (ids.empty() || edges.size() % 2 != 0)
        return nullptr;
    const std::int64_t count = static_cast<std::int64_t>(ids.size());
    for (std::int64_t end : edges)
        if (end < 0 || end >= count)
            return nullptr;
    std::unique_ptr<NetGraph> graph(new NetGraph());
    graph->m_nodeStore.reserve(ids.size());
    for (std::uint64_t id : ids)
        graph->m_nodeStore.emplace_back(id);
    graph->m_nodes.reserve(ids.size());
    for (NetNode& node : graph->m_nodeStore)
        graph->m_nodes.push_back(&node);
    // A view: igraph copies the edges into its own index, so the list is
    // neither copied here nor kept.
    igraph_vector_int_t view{};
    igraph_vector_int_view(&view, edges.data(), static_cast<igraph_integer_t>(edges.size()));
    graph->m_graph.reset(new Graph());
    graph->m_graph->made = igraph_create(&graph->m_graph->graph, &view, count, IGRAPH_UNDIRECTED) == IGRAPH_SUCCESS;
    if (!graph->m_graph->made)
        return nullptr;
    return graph;
}

bool NetGraph::getCentralizationDegree(NetworkVectorT<double>& values, int neiMode) const
{
    values.clear();
    igraph_neimode_t mode;
    if (m_graph == nullptr || !toMode(neiMode, mode))
        return false;
    IntVector degrees;
    if (!degrees.ok() || igraph_degree(&m_graph->graph, degrees.get(), igraph_vss_all(), mode, IGRAPH_LOOPS) !=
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
    if (m_graph == nullptr || !toMode(neiMode, mode))
        return false;
    RealVector closeness;
    if (!closeness.ok() || igraph_closeness(&m_graph->graph, closeness.get(), nullptr, nullptr, igraph_vss_all(),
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
    if (m_graph == nullptr)
        return false;
    RealVector betweenness;
    if (!betweenness.ok() || igraph_betweenness(&m_graph->graph, betweenness.get(), igraph_vss_all(), directed,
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
