#pragma once

// The neighbours of one polygon of a built topology: the polygons that
// share an arc with it, the polygons that touch it only at a node, and the
// arcs that meet its boundary nodes without being part of its boundary.
// The boundary of a net polygon includes the rings of its islands, so a
// face and a face lying in its hole are neighbours across that ring. A
// polygon whose flag has bit value 1 is excluded: it has no statistics and
// is never a neighbour. The lists hold each entity once, ordered by
// creation serial; nothing is owned.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

class PolygonNeighborStatistics {
public:
    typedef Algorithm::AlgorithmVectorT<const Algorithm::TopoPolygon*> PolygonList;
    typedef Algorithm::AlgorithmVectorT<const Algorithm::TopoArc*> ArcList;

    // The flag bit that excludes a polygon.
    static constexpr unsigned char kExcludedFlag = 1;

    PolygonNeighborStatistics() = default;
    ~PolygonNeighborStatistics() { reset(); }
    PolygonNeighborStatistics(const PolygonNeighborStatistics&) = default;
    PolygonNeighborStatistics& operator=(const PolygonNeighborStatistics&) = default;

    static PolygonNeighborStatistics* create();
    static void destroy(PolygonNeighborStatistics*& statistics);

    // Not owned; reset before the next polygon.
    void setTopoPolygon(const Algorithm::TopoPolygon* polygon) { m_topoPolygon = polygon; }
    // Clears the polygon and the three lists.
    void reset();

    // Computed on the first call for the polygon, then held.
    const PolygonList& getNeighborPolygonsWithCommonArc();
    const PolygonList& getNeighborPolygonsWithCommonNode();
    // The arcs at the polygon's nodes that are not its own; with allArcs
    // false only those with one face on both sides. Made anew on each call.
    const ArcList& getConnectTopoArcs(bool allArcs);

    static bool isExcluded(const Algorithm::TopoPolygon* polygon);

private:
    bool isActive() const { return m_topoPolygon != nullptr && !isExcluded(m_topoPolygon); }

    const Algorithm::TopoPolygon* m_topoPolygon = nullptr;
    PolygonList m_arcNeighbors;
    PolygonList m_nodeNeighbors;
    ArcList m_connectArcs;
};

} // namespace RefineKernel
} // namespace Vel
