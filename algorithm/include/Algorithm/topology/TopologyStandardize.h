#pragma once

// Reads the faces of a built topology as nested polygons: finds the outer
// shells (boundary islands: islands of non-zero area that no face holds),
// pairs every island ring with the face that exactly fills it, collects the
// faces inside each shell and sorts them into the valid ones and the rest,
// by a two-level rule or as a hierarchy of nesting levels checked against
// the source features of their arcs.
//
// It also clones a chosen set of arcs into a new topology, dissolves a
// topology by deleting every arc with a face on both sides, and rebuilds a
// clean polygon for a net polygon whose islands touch its boundary.
//
// Nothing pointed to is owned: the entities belong to the topology. The
// invalid mark is bit 0 of a net polygon's flag.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class IslandPolygon;
class NetPolygon;
class TopoArc;
class TopoPolygon;
class Topology;

class TopologyStandardize {
public:
    typedef std::map<IslandPolygon*, NetPolygon*, TopoSerialLess> IslandMap;
    typedef std::map<NetPolygon*, IslandPolygon*, TopoSerialLess> NoBoundaryMap;
    typedef TopoSerialSet<TopoArc> ArcSet;
    // Faces by the source feature (layer id, feature id) they stand for.
    typedef std::map<std::pair<int, int>, std::vector<NetPolygon*> > RingMap;

    TopologyStandardize();
    TopologyStandardize(const TopologyStandardize& other) = default;
    TopologyStandardize& operator=(const TopologyStandardize& other) = default;
    virtual ~TopologyStandardize();

    static TopologyStandardize* create();
    static void destroy(TopologyStandardize*& standardizer);

    // Clears the topology, the shells, the maps, the level lists and the
    // layer kinds; the two flags stay.
    virtual void reset();

    void setTopology(Topology* topology) { m_topology = topology; }
    Topology* getTopology() const { return m_topology; }
    AlgorithmVectorT<IslandPolygon*>& getBoundaryIslands() { return m_boundaryIslands; }
    void setIncludeHierarchy(bool value) { m_includeHierarchy = value; }
    bool getIncludeHierarchy() const { return m_includeHierarchy; }
    void setCheckValidHierarchy(bool value) { m_checkValidHierarchy = value; }
    bool getCheckValidHierarchy() const { return m_checkValidHierarchy; }
    // Geometry kind of each layer (0 point, 1 line, 2 polygon); lists of
    // different lengths, or empty ones, leave no kinds.
    void setLayerIDGeometryType(const AlgorithmVectorT<unsigned long long>& layerIds,
                                const AlgorithmVectorT<int>& kinds);

    // ---- Shells and the island maps ------------------------------------------

    // Runs only while no boundary island is known.
    void findBoundaryIslands();
    void mapIslandPolygonAndNetPolygon();
    NetPolygon* findIslandPolygonEqualNetPolygon(const IslandPolygon* island) const;
    static NetPolygon* findIslandPolygonEqualNetPolygon(Topology* topology, const IslandPolygon* island);
    static IslandPolygon* findNetPolygonEqualIslandPolygon(Topology* topology, const NetPolygon* polygon);
    NetPolygon* getIslandPolygonEqualNetPolygon(const IslandPolygon* island) const;

    // ---- Faces in shells ------------------------------------------------------

    // The face equal to the island, or the faces that fill it and are
    // connected to its ring through shared arcs, in the order found.
    AlgorithmVectorT<NetPolygon*> getIslandPolygonContainNetPolygons(IslandPolygon* island, bool boundary);
    // The face and every face nested in it, with their nesting depths.
    void classifyContainNetPolygons(NetPolygon* polygon, AlgorithmVectorT<NetPolygon*>& valid,
                                    AlgorithmVectorT<unsigned long long>& levels);
    // Faces whose holes hold faces without holes of their own go to valid,
    // the others to second; true when second stays empty.
    bool classifyContainNetPolygonsLessTwoLevel(const AlgorithmVectorT<NetPolygon*>& polygons,
                                                AlgorithmVectorT<NetPolygon*>& valid,
                                                AlgorithmVectorT<NetPolygon*>& second);
    bool getNetPolygonLessTwoLevel(const NetPolygon* polygon) const;
    static bool findNetPolygonLessTwoLevel(Topology* topology, const NetPolygon* polygon);
    bool getNetPolygonInBoundaryIsland(IslandPolygon* island, AlgorithmVectorT<NetPolygon*>& valid,
                                       AlgorithmVectorT<NetPolygon*>& second,
                                       AlgorithmVectorT<unsigned long long>& levels);
    void getNetPolygonInBoundaryIsland(IslandPolygon* island, AlgorithmVectorT<NetPolygon*>& valid,
                                       AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> >& levelLists);
    void getNetPolygonInBoundaryIsland(IslandPolygon* island,
                                       AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> >& levelLists);
    // For every boundary island; appends, clears nothing.
    void getValidNetPolygons(AlgorithmVectorT<NetPolygon*>& valid, AlgorithmVectorT<NetPolygon*>& second);
    std::uint64_t getNetPolygonLayerCount() const { return m_levelLists.size(); }
    // The faces of one hierarchy level; an empty list beyond the levels.
    const AlgorithmVectorT<NetPolygon*>& getValidNetPolygons(std::uint64_t level) const;

    // ---- Arc sharing and entities ---------------------------------------------

    static bool hasCommonArcBetweenTopoPolygon(const TopoPolygon* polygon, const TopoPolygon* other);
    static bool hasCommonArcBetweenTopoPolygon(const ArcSet& arcs, const TopoPolygon* polygon);
    static bool hasCommonArcBetweenTopoPolygon(const ArcSet& arcs, const ArcSet& other);
    // The own id and layer id shared by every arc of the face; common FIDs
    // play no part.
    static bool searchNetPolygonEntityInfoNoCommonArc(const NetPolygon* polygon, int& featureId, int& layerId);

    // ---- Clone, dissolve and normalise ----------------------------------------

    // A new topology (owned by the caller) holding clones of the arcs and
    // of their nodes, with faces built when asked; null for an empty list.
    static Topology* clone(const AlgorithmVectorT<TopoArc*>& arcs, bool buildPolygons);
    // Deletes arcs with a face on both sides until none is left, so that
    // adjacent faces merge. Quadratic in the number of arcs.
    void removeHasLeftRightNetPolygonTopoArc(bool spareIslands);
    // Boundary islands without an entry in the island map.
    AlgorithmVectorT<IslandPolygon*> getNoBoundaryIslands() const;
    void mapNetPolygonAndNoBoundaryIslandPolygon();
    bool isNoBoundaryIslandsTopoArc(const TopoArc* arc);
    // A clean polygon (owned by the caller) for a face whose islands touch
    // its boundary or one another; null for none.
    static Geometries::Polygon* normalizeNetPolygon(const NetPolygon* polygon);

private:
    void cacNetPolygonHierarchy(const AlgorithmVectorT<NetPolygon*>& polygons,
                                const AlgorithmVectorT<unsigned long long>& levels,
                                AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> >& levelLists) const;
    void cacInNetPolygonValid(NetPolygon* polygon, RingMap& rings) const;
    void cacInNetPolygonValid(const AlgorithmVectorT<NetPolygon*>& polygons, RingMap& rings) const;
    static void checkRingNetPolygonInfo(const std::pair<int, int>& key, NetPolygon* polygon, RingMap& rings);
    static void cacInBoundaryIslandValid(const AlgorithmVectorT<NetPolygon*>& polygons,
                                         const std::map<unsigned long long, int>& layerKinds);
    static void cacRingNetPolygonValid(const RingMap& rings, const AlgorithmVectorT<NetPolygon*>& valid,
                                       const AlgorithmVectorT<unsigned long long>& levels, std::size_t startSize);

    Topology* m_topology;
    AlgorithmVectorT<IslandPolygon*> m_boundaryIslands;
    IslandMap m_boundaryIslandMap;
    IslandMap m_islandMap;
    NoBoundaryMap m_noBoundaryMap;
    AlgorithmVectorT<AlgorithmVectorT<NetPolygon*> > m_levelLists;
    bool m_includeHierarchy;
    bool m_checkValidHierarchy;
    std::map<unsigned long long, int> m_layerKinds;
};

} // namespace Algorithm
} // namespace Vel
