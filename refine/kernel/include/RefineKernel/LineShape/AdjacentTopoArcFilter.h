#pragma once

// For each arc of a topology, the arcs that run alongside it. Candidates come
// by search mode: 0x01 arcs whose envelopes meet the arc's (those sharing an
// end node left out), 0x02 arcs touching exactly one of its end nodes, 0x04
// arcs with the same two end nodes. A candidate stays when every vertex of
// the arc that finds the candidate within the buffer distance lies closer
// to it than that distance. The object owns nothing: a copy shares the
// topology and the arcs.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

class AdjacentTopoArcFilter {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;

    static constexpr char kNearbyArcs = 0x01;
    static constexpr char kOneNodeArcs = 0x02;
    static constexpr char kSameNodeArcs = 0x04;

    AdjacentTopoArcFilter() = default;
    AdjacentTopoArcFilter(const AdjacentTopoArcFilter&) = default;
    AdjacentTopoArcFilter& operator=(const AdjacentTopoArcFilter&) = default;
    virtual ~AdjacentTopoArcFilter() = default;

    static AdjacentTopoArcFilter* create();
    static void destroy(AdjacentTopoArcFilter*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Only arcs of these layers (by the features they belong to) are examined.
    void setRestrictLayers(const Algorithm::AlgorithmVectorT<int>& layers);
    void setIsClusterMode(bool value) { m_isClusterMode = value; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setSearchMode(char value) { m_searchMode = value; }

    // Adds the neighbours of every examined arc; an arc listed by an earlier
    // run keeps its list. Nothing without a topology.
    void process();

    std::uint64_t getAdjacentArcGroupSize() const { return m_adjacentArcGroups.size(); }
    // A copy of the group; empty beyond the count.
    ArcList getAdjacentArcs(std::uint64_t index) const;
    // The arcs with neighbours, in creation order.
    void getInitialTopoArcs(ArcList& arcs) const;
    void getInitialTopoArcNeighbors(const Algorithm::TopoArc* arc, ArcList& neighbors) const;

    // Forgets the topology, the restrict layers, the groups and the
    // neighbour lists (they point into the topology).
    void reset();

private:
    bool searchAdjacentArcs(const Algorithm::TopoArc* arc, const ArcList& candidates, ArcList& neighbors) const;
    ArcList workList() const;
    ArcList candidatesOf(Algorithm::TopoArc* arc) const;

    Algorithm::Topology* m_topology = nullptr;
    std::set<int> m_restrictLayers;
    std::vector<ArcList> m_adjacentArcGroups;
    bool m_isClusterMode = false;
    double m_bufferDistance = -1.0;
    char m_searchMode = 0;
    std::map<const Algorithm::TopoArc*, ArcList, Algorithm::TopoSerialLess> m_initialArcNeighbors;
};

} // namespace RefineKernel
} // namespace Vel
