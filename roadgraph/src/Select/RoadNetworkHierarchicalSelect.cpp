// Per-stroke betweenness, degree, length and weight of a road network.

#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelect.h>

#include <Algorithm/topology/Topology.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <algorithm>

namespace Vel {
namespace RoadGraphOps {

namespace {

// Measures each stroke of a road network and hands the figures out arc by arc. process groups the
// arcs of the topology by name ID in m_arcFilter, then fills tables keyed by stroke ID: relative
// length, relative betweenness and degree, and from these three a weight. getArcInfos later walks
// the weight table and uses the same filter to find the arcs of each stroke, so it needs a
// finished process and no reset in between.
enum HierarchyCentrality { kHierarchyBetweenness, kHierarchyCloseness, kHierarchyDegree };

} // namespace

void RoadNetworkHierarchicalSelect::FilterRelease::operator()(RefineKernel::TopologyArcFilter* filter) const
{
    RefineKernel::TopologyArcFilter::destroy(filter);
}

RoadNetworkHierarchicalSelect::RoadNetworkHierarchicalSelect() : m_arcFilter(RefineKernel::TopologyArcFilter::create())
{
}

RoadNetworkHierarchicalSelect::~RoadNetworkHierarchicalSelect() { reset(); }

RoadNetworkHierarchicalSelect* RoadNetworkHierarchicalSelect::create() { return new RoadNetworkHierarchicalSelect(); }

void RoadNetworkHierarchicalSelect::destroy(RoadNetworkHierarchicalSelect*& kernel)
{
    delete kernel;
    kernel = nullptr;
}

void RoadNetworkHierarchicalSelect::reset()
{
    releaseRegions();
    // Drops the filter itself, not just its content. Until process creates a new one,
    // cacStrokeLength fails and getArcInfos returns nothing.
    m_arcFilter.reset();
    m_strokeBC.clear();
    m_strokeCC.clear();
    m_strokeDC.clear();
    m_strokeLength.clear();
    m_strokeWeight.clear();
}

// Fetches one centrality for the whole graph and files it under the stroke ID of each node,
// pairing values and nodes by position. When scaled, values are divided by the largest: 2, 8 and 4
// become 0.25, 1 and 0.5. Since emplace does not overwrite, the first node wins if two nodes share
// a stroke ID.
bool RoadNetworkHierarchicalSelect::relativeCentrality(const NodeList& nodes, int kind, bool scaled,
                                                       StrokeTable& table)
{
    if (nodes.empty() || m_netGraph == nullptr)
        return false;
    Network::NetworkVectorT<double> values;
    const bool got = kind == kHierarchyBetweenness ? m_netGraph->getCentralizationBetweenness(values, false)
        : kind == kHierarchyCloseness ? m_netGraph->getCentralizationCloseness(values, Network::NetGraph::kNeiModeAll)
                                      : m_netGraph->getCentralizationDegree(values, Network::NetGraph::kNeiModeAll);
    // The loops below read one value per node, so a shorter list is refused rather than read past
    // its end.
    if (!got || values.size() < nodes.size())
        return false;
    double largest = 1.0;
    if (scaled) {
        largest = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i)
            largest = std::max(largest, values[i]);
        // With no value above 0 there is nothing to divide by. A network where betweenness is 0
        // throughout therefore fails here, and process fails with it.
        if (!(largest > 0))
            return false;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        table.emplace(strokeID(nodes[i]), scaled ? values[i] / largest : values[i]);
    return true;
}

bool RoadNetworkHierarchicalSelect::cacStrokeBC(const NodeList& nodes)
{
    return relativeCentrality(nodes, kHierarchyBetweenness, true, m_strokeBC);
}

bool RoadNetworkHierarchicalSelect::cacStrokeCC(const NodeList& nodes)
{
    return relativeCentrality(nodes, kHierarchyCloseness, true, m_strokeCC);
}

bool RoadNetworkHierarchicalSelect::cacStrokeDC(const NodeList& nodes)
{
    // The degree stays unscaled, as cacStrokeWeight uses it as a plain count in its divisor.
    return relativeCentrality(nodes, kHierarchyDegree, false, m_strokeDC);
}

// Takes two passes, because the longest stroke is known only after all have been measured. Strokes
// of 300 and 1200 are stored as 0.25 and 1.
bool RoadNetworkHierarchicalSelect::cacStrokeLength(const NodeList& nodes)
{
    if (nodes.empty() || m_arcFilter == nullptr)
        return false;
    std::vector<std::pair<int, double> > lengths;
    double longest = 0;
    for (const Network::NetNode* node : nodes) {
        if (node == nullptr)
            continue;
        TopoArcVector arcs;
        strokeArcs(*m_arcFilter, strokeID(node), arcs);
        lengths.emplace_back(strokeID(node), arcsLength(arcs));
        longest = std::max(longest, lengths.back().second);
    }
    if (!(longest > 0))
        return false;
    for (const auto& entry : lengths)
        m_strokeLength.emplace(entry.first, entry.second / longest);
    return true;
}

// Weight is betweenness times length, divided by degree plus one. A stroke with betweenness 0.5,
// length 0.8 and degree 3 gets 0.5 * 0.8 / 4 = 0.1. The added one keeps a node of degree 0 from
// dividing by zero. Strokes missing from one of the three tables get no weight, and so are left
// out of getArcInfos.
bool RoadNetworkHierarchicalSelect::cacStrokeWeight(const NodeList& nodes)
{
    if (nodes.empty())
        return false;
    for (const Network::NetNode* node : nodes) {
        const int id = strokeID(node);
        const auto length = m_strokeLength.find(id);
        const auto bc = m_strokeBC.find(id);
        const auto dc = m_strokeDC.find(id);
        if (length == m_strokeLength.end() || bc == m_strokeBC.end() || dc == m_strokeDC.end())
            continue;
        m_strokeWeight.emplace(id, (bc->second * length->second) / (dc->second + 1.0));
    }
    return true;
}

bool RoadNetworkHierarchicalSelect::process()
{
    if (m_topology == nullptr || m_netGraph == nullptr)
        return false;
    m_strokeBC.clear();
    m_strokeCC.clear();
    m_strokeDC.clear();
    m_strokeLength.clear();
    m_strokeWeight.clear();
    if (m_arcFilter == nullptr)
        m_arcFilter.reset(RefineKernel::TopologyArcFilter::create());
    // The filter is kept from run to run, so it is emptied before the arcs of the current topology
    // go in.
    m_arcFilter->reset();
    m_arcFilter->addTopoArc(m_topology->getTopoArcs());
    m_arcFilter->setIdentityWithNameID(true);
    m_arcFilter->buildEntityArcInfo();
    const NodeList& nodes = m_netGraph->getNodes();
    if (nodes.empty())
        return false;
    // The weight comes last because it reads the other three tables. If one of them fails,
    // m_strokeWeight stays empty and getArcInfos hands out nothing, even though other tables may
    // already be filled.
    if (!cacStrokeLength(nodes) || !cacStrokeBC(nodes) || !cacStrokeDC(nodes))
        return false;
    return cacStrokeWeight(nodes);
}

// Appends to parallel lists: entry i of each filled list belongs to arcs[i], and all arcs of a
// stroke repeat the same figures. The lists are not cleared first, and the unnamed one is left as
// it was passed.
void RoadNetworkHierarchicalSelect::getArcInfos(TopoArcVector& arcs, Algorithm::AlgorithmVectorT<double>& bc,
                                                Algorithm::AlgorithmVectorT<double>&,
                                                Algorithm::AlgorithmVectorT<double>& dc,
                                                Algorithm::AlgorithmVectorT<double>& length,
                                                Algorithm::AlgorithmVectorT<double>& weight) const
{
    if (m_arcFilter == nullptr)
        return;
    for (const auto& entry : m_strokeWeight) {
        const auto len = m_strokeLength.find(entry.first);
        const auto b = m_strokeBC.find(entry.first);
        const auto d = m_strokeDC.find(entry.first);
        if (len == m_strokeLength.end() || b == m_strokeBC.end() || d == m_strokeDC.end())
            continue;
        TopoArcVector found;
        strokeArcs(*m_arcFilter, entry.first, found);
        for (Algorithm::TopoArc* arc : found) {
            arcs.push_back(arc);
            bc.push_back(b->second);
            dc.push_back(d->second);
            length.push_back(len->second);
            weight.push_back(entry.second);
        }
    }
}

} // namespace RoadGraphOps
} // namespace Vel
