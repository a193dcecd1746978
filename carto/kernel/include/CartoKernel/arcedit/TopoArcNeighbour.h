#pragma once

// Which arcs of a set lie next to an arc without touching it: the arcs'
// lines are triangulated together (line adjacency of LineStringNeighbour)
// and an arc's neighbours are the arcs whose lines share a triangle with its
// line, less every arc that meets it at its start or end node.
//
// The arcs, nodes and lines stay the caller's and are not changed.
//
// Calling order: addTopoArc for every arc, buildDelaunayTopo,
// cacAdjacentInfo, then getTopoArcAdjacentInfo.

#include <CartoKernel/line/LineStringNeighbour.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <map>

namespace Vel {
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace CartoKernel {

class TopoArcNeighbour : public LineStringNeighbour {
public:
    typedef Algorithm::AlgorithmVectorT<const Algorithm::TopoArc*> ArcList;

    TopoArcNeighbour();
    ~TopoArcNeighbour() override;
    // Copies the arcs and the tables; the copy gets its own empty
    // triangulation.
    TopoArcNeighbour(const TopoArcNeighbour& other);
    TopoArcNeighbour& operator=(const TopoArcNeighbour& other);

    static TopoArcNeighbour* create();
    static void destroy(TopoArcNeighbour*& object);

    // Empties the arcs, the tables and everything of the line adjacency.
    void reset();
    // Null is ignored. The arc is listed every time it is added; its line
    // (when it has one) joins the source lines and belongs to the first arc
    // added with it.
    void addTopoArc(const Algorithm::TopoArc* arc);

    // Fills the line adjacency, then gives every listed arc that has no
    // entry yet its untouched neighbours, in the order of the arc list.
    void cacAdjacentInfo() override;
    // Replaces out with the arc's neighbours; leaves out as it was for an
    // arc without an entry.
    void getTopoArcAdjacentInfo(const Algorithm::TopoArc* arc, ArcList& out) const;

    ArcList& getSourceGeometries() { return m_arcs; }

private:
    ArcList m_arcs;
    std::map<const Geometries::LineString*, const Algorithm::TopoArc*> m_lineArcs;
    std::map<const Algorithm::TopoArc*, ArcList> m_adjacentArcs;
};

} // namespace CartoKernel
} // namespace Vel
