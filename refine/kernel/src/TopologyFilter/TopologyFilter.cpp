/*
 * Answers spatial queries against a topology that the filter refers to but does not own. Each
 * search empties its output, returns early when the query or topology is null, and otherwise
 * passes RelateObjects::relate the envelope hits, the full list and a lambda that supplies the
 * geometry to compare. The arc index kept by the base class is filled from the topology when one
 * is set, and by the base's own method when none is.
 */
#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include "RelateObjects.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using Geometries::Geometry;

TopologyFilter::TopologyFilter() : m_topology(nullptr) {}

TopologyFilter::~TopologyFilter() {}

TopologyFilter* TopologyFilter::create() { return new TopologyFilter(); }

void TopologyFilter::destroy(TopologyFilter*& filter)
{
    if (filter == nullptr)
        return;
    delete filter;
    filter = nullptr;
}

// Drops the base class's state and forgets the topology without deleting it, so whoever supplied
// the topology still has to release it.
void TopologyFilter::reset()
{
    TopologyArcFilter::reset();
    m_topology = nullptr;
}

void TopologyFilter::buildEntityArcInfo()
{
    if (m_topology == nullptr) {
        TopologyArcFilter::buildEntityArcInfo();
        return;
    }
    // An index that already has entries is kept as it is, so arcs added to the topology later are
    // not picked up until the map has been emptied.
    if (!entityMapEmpty() || m_topology->getTopoArcs().empty())
        return;
    // The topology's arcs are indexed where they are, not copied in; the
    // layer-dropping flag is not applied on this path.
    mergeEntityArcInfo(m_topology->getTopoArcs(), false);
}

void TopologyFilter::searchTopoArcsWithGeo(const Geometry* query, int operation, TopoArcVector& arcs,
                                           bool geometryFirst)
{
    // Cleared before the null tests, so a caller that reuses a vector gets an empty result and not
    // the hits of an earlier query.
    arcs.clear();
    if (query == nullptr || m_topology == nullptr)
        return;
    RelateObjects::relate(m_topology->searchTopoArcs(query->getEnvelope()), m_topology->getTopoArcs(), query,
                          operation, geometryFirst, arcs,
                          [](const TopoArc* arc) -> const Geometry* { return arc->getLineString(); });
}

void TopologyFilter::searchTopoArcsWithGeo(const Geometry* query, int operation, int id, int layerId,
                                           TopoArcVector& arcs, bool geometryFirst)
{
    TopoArcVector found;
    // The qualified name selects this class's search even if a derived class overrides it. The
    // hits go to a local vector first, and keepEntityArcs then passes on those that match id and
    // layerId.
    TopologyFilter::searchTopoArcsWithGeo(query, operation, found, geometryFirst);
    arcs.clear();
    keepEntityArcs(found, id, layerId, arcs);
}

void TopologyFilter::searchTopoNodes(const Geometry* query, int operation, TopoNodeVector& nodes,
                                     bool geometryFirst)
{
    nodes.clear();
    if (query == nullptr || m_topology == nullptr)
        return;
    // The lambda hands out the address of the point inside the node, so no temporary geometry is
    // created and the pointer lasts as long as the node does.
    RelateObjects::relate(m_topology->searchTopoNodes(query->getEnvelope()), m_topology->getTopoNodes(), query,
                          operation, geometryFirst, nodes,
                          [](const TopoNode* node) -> const Geometry* { return &node->getPoint(); });
}

void TopologyFilter::searchNetPolygons(const Geometry* query, int operation, NetPolygonVector& polygons,
                                       bool withIslands, bool geometryFirst)
{
    polygons.clear();
    if (query == nullptr || m_topology == nullptr)
        return;
    RelateObjects::relate(m_topology->searchNetPolygons(query->getEnvelope()), m_topology->getNetPolygons(), query,
                          operation, geometryFirst, polygons,
                          [withIslands](const NetPolygon* polygon) -> const Geometry* {
                              // The flag changes just the geometry that is compared; the envelope
                              // search that supplies the candidates is the same for both settings.
                              return withIslands ? polygon->getPolygonWithIsland() : polygon->getPolygon();
                          });
}

void TopologyFilter::searchIslandPolygons(const Geometry* query, int operation, IslandPolygonVector& islands,
                                          bool withIslands, bool geometryFirst)
{
    islands.clear();
    if (query == nullptr || m_topology == nullptr)
        return;
    RelateObjects::relate(m_topology->searchIslandPolygons(query->getEnvelope()), m_topology->getIslandPolygons(),
                          query, operation, geometryFirst, islands,
                          [withIslands](const IslandPolygon* island) -> const Geometry* {
                              return withIslands ? island->getPolygonWithIsland() : island->getPolygon();
                          });
}

// Builds a separate topology from the arcs, or returns nullptr for an empty list.
// TopologyEntityFilter::buildEntity releases a topology made by the same call with
// Topology::destroyTopology.
Topology* TopologyFilter::clone(const TopoArcVector& arcs, bool buildPolygons)
{
    if (arcs.empty())
        return nullptr;
    return Algorithm::TopologyStandardize::clone(arcs, buildPolygons);
}

} // namespace RefineKernel
} // namespace Vel
