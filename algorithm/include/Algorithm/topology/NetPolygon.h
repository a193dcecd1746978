#pragma once

#include <Algorithm/topology/TopoPolygon.h>

#include <vector>

namespace Vel {
namespace Algorithm {

class IslandPolygon;

// A bounded face of the planar graph, with the islands that lie inside it
// (not owned).
class NetPolygon : public TopoPolygon {
public:
    NetPolygon();
    ~NetPolygon() override;

    static NetPolygon* createNetPolygon();
    static void destroyNetPolygon(NetPolygon*& polygon);

    TopoPolygonType getTopoPolygonType() const override;

    // Every arc added again in order (envelope rebuilt, no cached polygon),
    // the same island pointers and flag.
    NetPolygon* clone() const;

    AlgorithmVectorT<IslandPolygon*>& getIslandPolygons() { return m_islands; }
    const AlgorithmVectorT<IslandPolygon*>& getIslandPolygons() const { return m_islands; }
    std::size_t getIslandPolygonSize() const { return m_islands.size(); }
    // Null when the index is out of range.
    IslandPolygon* getIslandPolygon(std::size_t index) const;
    IslandPolygon* getActiveIslandPolygon(std::size_t index) const;
    void addIslandPolygon(IslandPolygon* island);
    void removeIslandPolygon(IslandPolygon* island);
    void clearIslandPolygons();
    bool containIslandPolygon(const IslandPolygon* island) const;

    // Whether some island shares an arc, or failing that a node, with this face.
    bool hasCommonWithIsland() const;
    // Arcs naming this face on a side name the other face instead.
    void replaceArcNeighbourPolygon(NetPolygon* other);
    // The arcs of all islands, island after island.
    AlgorithmVectorT<TopoArc*> getIslandTopoArcsInNetPolygon() const;

    // Hands over the polygon with the islands' rings as holes, as
    // getPolygonWithIsland gives it (null when that is null): the caller owns
    // it, and the face keeps no cached copy of it. For the faces of a
    // topology about to be destroyed, which need not be copied.
    Geometries::Polygon* takePolygonWithIsland();

    // Sorts by envelope width ascending; equal widths keep their order.
    static void sortNetPolygonByEnvelope(AlgorithmVectorT<NetPolygon*>& polygons);
    static void sortNetPolygonByEnvelope(std::vector<NetPolygon*>& polygons);

private:
    friend class TopoPolygon;
    Geometries::Polygon* buildPolygonWithIsland() const;
    // Whether an island gives the polygon a hole: one with a polygon that
    // has an exterior ring.
    bool islandsAddHoles() const;

    AlgorithmVectorT<IslandPolygon*> m_islands;
};

} // namespace Algorithm
} // namespace Vel
