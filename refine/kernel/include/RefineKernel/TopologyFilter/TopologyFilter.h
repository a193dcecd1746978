#ifndef VEL_REFINEKERNEL_TOPOLOGYFILTER_H
#define VEL_REFINEKERNEL_TOPOLOGYFILTER_H

// A topology arc filter bound to a whole topology: its entity index covers
// every arc of the topology, and its searches use the topology's own spatial
// indexes of nodes, arcs, net polygons and island polygons. Nothing is
// copied: the topology must outlive the filter's use and must not change
// between the build and the queries.
//
// Without a bound topology the entity index is built from the arcs added
// with addTopoArc, as a TopologyArcFilter does. The pattern search and the
// update operations always work on the added arcs only.

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoNode;
class NetPolygon;
class IslandPolygon;
} // namespace Algorithm

namespace RefineKernel {

class TopologyFilter : public TopologyArcFilter {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoNode*> TopoNodeVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandPolygonVector;

    TopologyFilter();
    // A copy is bound to the same topology.
    TopologyFilter(const TopologyFilter& other) = default;
    TopologyFilter& operator=(const TopologyFilter& other) = default;
    ~TopologyFilter() override;

    static TopologyFilter* create();
    static void destroy(TopologyFilter*& filter);

    // Empties the index as TopologyArcFilter does, then unbinds the topology.
    void reset() override;
    // Over all arcs of the bound topology (the layer-dropping flag is not
    // applied on this path); over the added arcs when none is bound.
    void buildEntityArcInfo() override;
    // Search the bound topology's arcs; empty when none is bound.
    void searchTopoArcsWithGeo(const Geometries::Geometry* query, int operation, TopoArcVector& arcs,
                               bool geometryFirst) override;
    void searchTopoArcsWithGeo(const Geometries::Geometry* query, int operation, int id, int layerId,
                               TopoArcVector& arcs, bool geometryFirst) override;

    // Binds the topology (not owned); the index is not rebuilt.
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Clear the output, then append the nodes (their points), net polygons or
    // island polygons of the bound topology that stand in the relation to the
    // query. withIslands tests a polygon with its islands as holes, otherwise
    // its outer ring only. Disjoint gives every object that does not
    // intersect the query.
    void searchTopoNodes(const Geometries::Geometry* query, int operation, TopoNodeVector& nodes,
                         bool geometryFirst);
    void searchNetPolygons(const Geometries::Geometry* query, int operation, NetPolygonVector& polygons,
                           bool withIslands, bool geometryFirst);
    void searchIslandPolygons(const Geometries::Geometry* query, int operation, IslandPolygonVector& islands,
                              bool withIslands, bool geometryFirst);

    // A new topology (the caller's) holding copies of the arcs, with its net
    // and island polygons built when buildPolygons is set; null for no arcs.
    static Algorithm::Topology* clone(const TopoArcVector& arcs, bool buildPolygons);

private:
    Algorithm::Topology* m_topology;
};

} // namespace RefineKernel
} // namespace Vel

#endif
