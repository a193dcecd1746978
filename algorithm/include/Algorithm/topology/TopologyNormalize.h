#pragma once

// Picks, inside every outer shell of a built topology, the faces that are
// solid under the even-odd rule: faces nested directly in a shell are
// solid, faces inside those are holes, faces inside holes solid again, and
// so on. The nesting is read from the geometry of the faces' outer rings
// (area, envelope and vertex containment), not from the island links.
// Optionally the faces that head each grouping pass are recorded as layers.
//
// Nothing pointed to is owned: the entities belong to the topology.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>

#include <cstdint>
#include <map>

namespace Vel {
namespace Algorithm {

class IslandPolygon;
class NetPolygon;
class Topology;

class TopologyNormalize {
public:
    typedef std::map<IslandPolygon*, NetPolygon*, TopoSerialLess> IslandMap;

    TopologyNormalize();
    TopologyNormalize(const TopologyNormalize& other) = default;
    TopologyNormalize& operator=(const TopologyNormalize& other) = default;
    ~TopologyNormalize();

    static TopologyNormalize* create();
    static void destroy(TopologyNormalize*& normalize);

    // Clears the topology, the relation flag, the shells, the maps and the
    // layers; the common-arc flag and the valid net polygons stay.
    void reset();

    void setTopology(Topology* topology) { m_topology = topology; }
    void setIsCalcRelation(bool value) { m_isCalcRelation = value; }
    // Only faces whose every vertex lies strictly inside a shell belong to it.
    void setIncludeCommonArc(bool value) { m_includeCommonArc = value; }

    void findBoundaryIslands();
    void mapIslandPolygonAndNetPolygon();
    NetPolygon* findIslandPolygonEqualNetPolygon(const IslandPolygon* island) const;

    // Appends the solid faces of every shell to the valid net polygons.
    void calcValidNetPolygons();
    AlgorithmVectorT<NetPolygon*>& getValidNetPolygons() { return m_validNetPolygons; }
    std::uint64_t getNetPolygonLayerCount() const { return m_netPolygonLayers.size(); }
    // A copy of the layer; an empty list beyond the layers.
    AlgorithmVectorT<NetPolygon*> getValidNetPolygons(std::uint64_t index) const;
    AlgorithmVectorT<IslandPolygon*>& getBoundaryIslands() { return m_boundaryIslands; }

private:
    void classify(const AlgorithmVectorT<NetPolygon*>& candidates);

    Topology* m_topology;
    bool m_isCalcRelation;
    bool m_includeCommonArc;
    AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> > m_netPolygonLayers;
    AlgorithmVectorT<NetPolygon*> m_validNetPolygons;
    AlgorithmVectorT<IslandPolygon*> m_boundaryIslands;
    IslandMap m_boundaryIslandMap;
    IslandMap m_islandMap;
};

} // namespace Algorithm
} // namespace Vel
