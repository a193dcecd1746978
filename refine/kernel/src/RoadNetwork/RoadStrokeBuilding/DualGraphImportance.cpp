// The dual-graph criteria of the stroke builder and their CRITIC weights.

#include "DualGraphImportance.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <CartoKernel/network/CriticMethodWeight.h>
#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using CartoKernel::CriticMethodWeight;

namespace {

// Scores arcs or names by their place in a dual graph, whose nodes stand for arcs or, with
// useNameID, for name ids. build creates the graph, gathers length and centralities as columns
// with one row per graph node, and passes them to the CRITIC weighting. cacImportance then finds
// the row of a key and translates the caller's mask into column positions. The key index,
// m_criteria and the columns in the weight object describe one build and must change together.
double lineLength(const TopoArc* arc)
{
    const Geometries::LineString* line = arc == nullptr ? nullptr : arc->getLineString();
    return line == nullptr ? 0.0 : line->getLength();
}

// An empty list stays empty, which build later takes as a sign to leave the criterion out.
CriticMethodWeight::Scores scoresOf(const Network::NetworkVectorT<double>& values)
{
    CriticMethodWeight::Scores scores;
    scores.reserve(values.size());
    for (double v : values)
        scores.push_back(v);
    return scores;
}

} // namespace

// The weight object comes from create, so it goes back through the matching destroy and not
// through delete.
void DualGraphImportance::WeightRelease::operator()(CriticMethodWeight* weight) const
{
    CriticMethodWeight::destroy(weight);
}

DualGraphImportance::DualGraphImportance() : m_criticWeight(CriticMethodWeight::create()) {}

DualGraphImportance::~DualGraphImportance() = default;

// Keeps the weight object but empties it along with the tables, so that rows and columns of two
// builds cannot mix.
void DualGraphImportance::reset()
{
    m_dualGraphNodeIndex.clear();
    m_keys.clear();
    m_criteria.clear();
    if (m_criticWeight != nullptr)
        m_criticWeight->reset();
}

// Returns false if there are no arcs, no graph or no weight object. The tables are empty by then,
// so cacImportance gives 0 for any key.
bool DualGraphImportance::build(Network::TopologyToNetGraph& builder, const RoadArcList& arcs,
                                Algorithm::Topology* topology, bool useNameID, unsigned char mode,
                                std::unique_ptr<TopologyArcFilter>& nameIndex)
{
    reset();
    builder.reset();
    builder.setDualGraph(true);
    builder.setUseNameID(useNameID);
    // A given arc list takes precedence, and the topology is used only when the list is empty.
    if (!arcs.empty())
        builder.addTopoArc(arcs);
    else if (topology != nullptr)
        builder.setTopology(topology);
    builder.buildNetGraph();
    const Network::NetGraph* graph = builder.getNetGraph();
    if (builder.getTopoArcs().empty() || graph == nullptr || m_criticWeight == nullptr)
        return false;

    // A centrality the graph cannot give leaves its list empty: that
    // criterion is then not added.
    Network::NetworkVectorT<double> degree;
    Network::NetworkVectorT<double> closeness;
    Network::NetworkVectorT<double> betweenness;
    if ((mode & kDegree) != 0)
        graph->getCentralizationDegree(degree, Network::NetGraph::kNeiModeAll);
    if ((mode & kCloseness) != 0)
        graph->getCentralizationCloseness(closeness, Network::NetGraph::kNeiModeAll);
    if ((mode & kBetweenness) != 0)
        graph->getCentralizationBetweenness(betweenness, false);

    if (useNameID) {
        // The index belongs to the caller and is reused by later builds, hence the reset before it
        // is filled.
        if (nameIndex == nullptr)
            nameIndex.reset(TopologyArcFilter::create());
        nameIndex->reset();
        nameIndex->setIdentityWithNameID(true);
        nameIndex->setIdentityWithNameIDRefLayerID(true);
        nameIndex->addTopoArc(builder.getTopoArcs());
        nameIndex->buildEntityArcInfo();
    }

    const Network::NetworkVectorT<Network::NetNode*>& nodes = graph->getNodes();
    CriticMethodWeight::Scores length;
    RoadArcList named;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::uint64_t key = nodes[i]->getID();
        // The position i is also the row in the score columns. A repeated key keeps its first row
        // and enters m_keys once.
        if (m_dualGraphNodeIndex.emplace(key, i).second)
            m_keys.push_back(key);
        if ((mode & kLength) == 0)
            continue;
        if (!useNameID) {
            // Without names the key is the arc's address. A length is added for each node,
            // repeated keys included, so that the rows stay level with the centralities.
            length.push_back(lineLength(reinterpret_cast<const TopoArc*>(key)));
            continue;
        }
        double sum = 0.0;
        // A name can occur in several layers, and its pieces are added up: 120 in one layer and 80
        // in another give 200.
        for (std::size_t l = 0; l < nameIndex->getLayerCount(); ++l) {
            named.clear();
            nameIndex->searchTopoArcs(static_cast<int>(key), nameIndex->getLayerID(l), named);
            for (const TopoArc* arc : named)
                sum += lineLength(arc);
        }
        length.push_back(sum);
    }
    // Serial numbers give an order that does not depend on where the arcs lie in memory. The rows
    // are untouched, since the index stores them apart from m_keys.
    if (!useNameID)
        std::sort(m_keys.begin(), m_keys.end(), [](std::uint64_t a, std::uint64_t b) {
            return reinterpret_cast<const TopoArc*>(a)->getSerial() < reinterpret_cast<const TopoArc*>(b)->getSerial();
        });

    const CriticMethodWeight::Scores centralities[] = {scoresOf(degree), scoresOf(closeness), scoresOf(betweenness)};
    // This sequence fixes the order of the columns.
    const std::pair<unsigned char, const CriticMethodWeight::Scores*> criteria[] = {
        {kLength, &length}, {kDegree, &centralities[0]}, {kCloseness, &centralities[1]},
        {kBetweenness, &centralities[2]}};
    for (const auto& criterion : criteria) {
        if (criterion.second->empty())
            continue;
        m_criticWeight->addSourceScores(*criterion.second, true);
        // Records which flag each column stands for, as skipped criteria shift the later ones:
        // with length and closeness alone, closeness is column 1.
        m_criteria.push_back(criterion.first);
    }
    // Runs after the last column is in, since CRITIC weights compare the criteria with one
    // another.
    m_criticWeight->process();
    return true;
}

// Turns criterion flags into column bits. If the columns are length and closeness, a mask of
// kCloseness gives 1 << 1, which is 2. Flags without a column are dropped.
unsigned char DualGraphImportance::criteriaPositions(unsigned char mask) const
{
    unsigned char positions = 0;
    for (std::size_t p = 0; p < m_criteria.size(); ++p)
        if ((mask & m_criteria[p]) != 0)
            positions = static_cast<unsigned char>(positions | (1u << p));
    return positions;
}

// A key outside the graph gets 0, so callers can ask about any arc without checking first.
double DualGraphImportance::cacImportance(std::uint64_t key, unsigned char mask) const
{
    const auto found = m_dualGraphNodeIndex.find(key);
    if (found == m_dualGraphNodeIndex.end() || m_criticWeight == nullptr)
        return 0.0;
    return m_criticWeight->cacImportance(found->second, criteriaPositions(mask));
}

} // namespace RefineKernel
} // namespace Vel
