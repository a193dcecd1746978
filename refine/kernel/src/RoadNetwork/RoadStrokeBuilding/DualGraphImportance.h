#pragma once

// The importance of the nodes of a road network's dual graph: up to four
// criteria per node (length, degree, closeness, betweenness), weighted by
// the CRITIC method, summed under a mask of criteria.
//
// The criteria are added to the weighting in that order, each only when
// the mode selects it. A mask names criteria by their own bits (0x1 length,
// 0x2 degree, 0x4 closeness, 0x8 betweenness) and is translated to their
// positions among those added; a bit of a criterion not computed counts
// nothing. Shared by the stroke passes (graph over arcs) and the junction
// merge (graph over name ids).

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace CartoKernel {
class CriticMethodWeight;
} // namespace CartoKernel
namespace Network {
class TopologyToNetGraph;
} // namespace Network

namespace RefineKernel {

class TopologyArcFilter;

class DualGraphImportance {
public:
    static constexpr unsigned char kLength = 0x1;
    static constexpr unsigned char kDegree = 0x2;
    static constexpr unsigned char kCloseness = 0x4;
    static constexpr unsigned char kBetweenness = 0x8;

    DualGraphImportance();
    ~DualGraphImportance();
    DualGraphImportance(const DualGraphImportance&) = delete;
    DualGraphImportance& operator=(const DualGraphImportance&) = delete;

    // Forgets the nodes and the weights.
    void reset();

    // Builds the dual graph of the arcs (those given when not empty, else
    // the topology's) through the builder, over arcs or over name ids, and
    // weights the criteria that mode selects. Over name ids a name's length
    // sums the lines of all its arcs, found through the name index (made
    // when null). False, with no nodes, when no graph can be built.
    bool build(Network::TopologyToNetGraph& builder, const RoadArcList& arcs, Algorithm::Topology* topology,
               bool useNameID, unsigned char mode, std::unique_ptr<TopologyArcFilter>& nameIndex);

    // The node keys (arc addresses, or name ids) in the order the seeds
    // are walked: over arcs the arcs' creation order, over name ids
    // ascending.
    const std::vector<std::uint64_t>& getKeys() const { return m_keys; }
    // The weighted sum of the node's criteria under the mask; 0 for a key
    // the graph does not hold.
    double cacImportance(std::uint64_t key, unsigned char mask) const;

private:
    struct WeightRelease {
        void operator()(CartoKernel::CriticMethodWeight* weight) const;
    };

    unsigned char criteriaPositions(unsigned char mask) const;

    std::unique_ptr<CartoKernel::CriticMethodWeight, WeightRelease> m_criticWeight;
    // Node key -> position of the node in the graph's node list.
    std::unordered_map<std::uint64_t, std::uint64_t> m_dualGraphNodeIndex;
    std::vector<std::uint64_t> m_keys;
    // The criteria added to the weighting, by their bits, in order.
    std::vector<unsigned char> m_criteria;
};

} // namespace RefineKernel
} // namespace Vel
