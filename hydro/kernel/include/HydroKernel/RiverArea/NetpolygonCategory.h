#pragma once

// Sorts the arcs of a river topology into network arcs and tree arcs. A
// boundary island (the outline of a connected part of the network seen from
// outside) whose area and arc count exceed two thresholds is a network: a
// part of the river system that encloses faces, such as a braided reach.
// Its outline arcs and the arcs inside its faces are network arcs; every
// other arc is a tree arc. The topology is read, never changed, and not
// owned; the results point into it.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class IslandPolygon;
class TopoArc;
class Topology;
class TopologyStandardize;
} // namespace Algorithm

namespace HydroKernel {

class NetpolygonCategory {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;

    NetpolygonCategory() = default;
    // Every field is copied; the arc pointers are shared.
    NetpolygonCategory(const NetpolygonCategory& other) = default;
    NetpolygonCategory& operator=(const NetpolygonCategory& other) = default;
    virtual ~NetpolygonCategory() = default;

    static NetpolygonCategory* create();
    // A new object with every default: no setting is copied.
    virtual NetpolygonCategory* clone() const;
    virtual void dispose();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setAreaEpsilon(double value) { m_areaEpsilon = value; }
    double getAreaEpsilon() const { return m_areaEpsilon; }
    // Stored sign-extended: a negative value lets no island through.
    void setArcsEpsilon(int value) { m_arcsEpsilon = static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }
    std::uint64_t getArcsEpsilon() const { return m_arcsEpsilon; }

    // Appends the arcs of every island whose polygon's absolute area is
    // greater than areaEpsilon and whose arc list has more than arcsEpsilon
    // entries. The result is not emptied first. Nothing without a topology.
    void findBoundaryIslandsAndProcess();
    const TopoArcVector& getNetResult() const { return m_netResult; }
    // Every arc of the topology not in the network result, each once, in
    // the topology's arc order; empty without a topology.
    TopoArcVector getTreeResult();

private:
    // Island and its arc list, in the order of the boundary islands.
    typedef std::vector<std::pair<Algorithm::IslandPolygon*, TopoArcVector> > IslandArcs;

    void getAllBoundaryArcsAndAllNetPolygonArcs(Algorithm::TopologyStandardize& standardize,
                                                const Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*>& islands,
                                                IslandArcs& out);
    void getIslandSingleArc(Algorithm::Topology* topology, TopoArcVector& arcs) const;

    Algorithm::Topology* m_topology = nullptr;
    TopoArcVector m_netResult;
    double m_areaEpsilon = 0.0;
    std::uint64_t m_arcsEpsilon = 0;
    // Copied with the object; nothing fills them.
    Algorithm::AlgorithmVectorT<TopoArcVector> m_arcGroups;
    TopoArcVector m_arcList;
};

} // namespace HydroKernel
} // namespace Vel
