#ifndef VEL_REFINEKERNEL_TOPOLOGYAGGREGATE_H
#define VEL_REFINEKERNEL_TOPOLOGYAGGREGATE_H

// Groups net polygons of a built topology into larger polygons and answers
// the questions such grouping needs: which net polygons are valid entity
// polygons, which arcs separate polygons of a group, and which source
// feature owns most of a net polygon's boundary.
//
// Merging removes the separating arcs through the topology's incremental
// update; the caller passes the returned record to
// Topology::updateArcPostProcess. The topology is not owned.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoUpdateInfo.h>

namespace Vel {
namespace Algorithm {
class Topology;
class TopoArc;
class NetPolygon;
} // namespace Algorithm

namespace RefineKernel {

class TopologyAggregate {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonVector;

    TopologyAggregate() = default;
    TopologyAggregate(const TopologyAggregate&) = default;
    TopologyAggregate& operator=(const TopologyAggregate&) = default;
    ~TopologyAggregate() = default;

    static TopologyAggregate* create();
    // Deletes the object and nulls the pointer; null is left alone.
    static void destroy(TopologyAggregate*& aggregate);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Removes the arcs that separate two of the polygons (joining pseudo
    // nodes) and returns that update's record; an empty record when there
    // is no topology or no such arc.
    Algorithm::TopoUpdateInfo mergeNetPolygons(NetPolygonVector& polygons);

    // The valid net polygons of the topology: those the standardizer lists
    // for the hierarchy of its boundary islands and that have a polygon
    // with islands, in the standardizer's order.
    NetPolygonVector getEntityNetPolygons();
    // Appends them; true when the output is not empty. False for null.
    static bool getEntityNetPolygons(Algorithm::Topology* topology, NetPolygonVector& polygons);

    // Appends every arc whose two sides are both among the polygons, once
    // for each polygon of the set that lists it (an arc between two of them
    // comes twice). False at once for fewer than two polygons; else true
    // when any arc was found.
    static bool getSharedArcs(const NetPolygonVector& polygons, TopoArcVector& arcs);

    // The source feature (id, layer id) carried by most of the polygon's
    // arcs (own feature, common and link FIDs); -1, -1 when it has none.
    // Features tied at the top count are compared by the total length of
    // their arcs among the polygon's; on equal totals the last in
    // (layer id, id) order wins.
    static void getEntityInfoWithMaxNum(const Algorithm::NetPolygon* polygon, int& id, int& layerId);

private:
    Algorithm::Topology* m_topology = nullptr;
};

} // namespace RefineKernel
} // namespace Vel

#endif
