/*
 * Turns arcs found through the inherited topology searches into standalone geometries. The search
 * and bulk methods gather the arcs of one entity, identified by id and layer id, and hand them to
 * buildEntity, which runs m_builder over a temporary topology and returns a clone of the result.
 * The one builder serves each build made through a filter, so buildEntity resets it before and
 * after use.
 */
#include <RefineKernel/TopologyFilter/TopologyEntityFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace RefineKernel {

using Algorithm::Topology;
using Algorithm::TopologyEntityBuild;
using Geometries::Geometry;

TopologyEntityFilter::TopologyEntityFilter() : m_builder(TopologyEntityBuild::create()) {}

// The copy gets a builder of its own and takes over just the two flags. The other builder's
// topology and geometry are not carried across, so resetting one filter's builder does not disturb
// the other's.
TopologyEntityFilter::TopologyEntityFilter(const TopologyEntityFilter& other)
    : TopologyFilter(other), m_builder(TopologyEntityBuild::create())
{
    m_builder->setPolyEntity(other.m_builder->getPolyEntity());
    m_builder->setIncludeHierarchy(other.m_builder->getIncludeHierarchy());
}

TopologyEntityFilter& TopologyEntityFilter::operator=(const TopologyEntityFilter& other)
{
    if (this != &other) {
        TopologyFilter::operator=(other);
        m_builder->reset();
        // Both flags are written after the reset, so they hold whatever reset does to the
        // builder's state.
        m_builder->setPolyEntity(other.m_builder->getPolyEntity());
        m_builder->setIncludeHierarchy(other.m_builder->getIncludeHierarchy());
    }
    return *this;
}

TopologyEntityFilter::~TopologyEntityFilter()
{
    m_builder->reset();
    TopologyFilter::reset();
}

void TopologyEntityFilter::BuilderDeleter::operator()(TopologyEntityBuild* builder) const
{
    TopologyEntityBuild::destroy(builder);
}

TopologyEntityFilter* TopologyEntityFilter::create() { return new TopologyEntityFilter(); }

// Takes the pointer by reference so that the caller's variable becomes null, which makes a second
// call with the same variable do nothing.
void TopologyEntityFilter::destroy(TopologyEntityFilter*& filter)
{
    if (filter == nullptr)
        return;
    delete filter;
    filter = nullptr;
}

void TopologyEntityFilter::reset() { m_builder->reset(); }

void TopologyEntityFilter::setPolygonEntity(bool value) { m_builder->setPolyEntity(value); }

void TopologyEntityFilter::setIncludeHierarchy(bool value) { m_builder->setIncludeHierarchy(value); }

// The result belongs to the caller, since the filter keeps no pointer to it. It is nullptr when
// arcs is empty, when the scratch topology cannot be made or when the builder yields no geometry.
Geometry* TopologyEntityFilter::buildEntity(const TopoArcVector& arcs)
{
    if (arcs.empty())
        return nullptr;
    Topology* scratch = Algorithm::TopologyStandardize::clone(arcs, m_builder->getPolyEntity());
    if (scratch == nullptr)
        return nullptr;
    m_builder->reset();
    m_builder->setTopology(scratch);
    m_builder->buildEntity();
    const Geometry* built = m_builder->getEntity();
    // The builder keeps its own geometry until its next reset.
    Geometry* entity = built != nullptr ? built->clone() : nullptr;
    // Release what the builder made from the scratch topology before it goes.
    m_builder->reset();
    Topology::destroyTopology(scratch);
    return entity;
}

Geometry* TopologyEntityFilter::searchEntity(int id, int layerId)
{
    TopoArcVector arcs;
    searchTopoArcs(id, layerId, arcs);
    return buildEntity(arcs);
}

void TopologyEntityFilter::searchEntity(const Geometry* query, int operation, IntVector& ids, IntVector& layerIds,
                                        GeometryVector& geometries, bool geometryFirst)
{
    TopoArcVector found;
    searchTopoArcsWithGeo(query, operation, found, geometryFirst);
    if (found.empty())
        return;
    // Marks where this call's entries begin, because ids and layerIds may already hold earlier
    // results. With 3 ids on entry and 2 found, the loop builds entries 3 and 4. Both vectors must
    // enter with equal length, as one index reads them both.
    const std::size_t first = ids.size();
    searchArcEntityInfo(found, ids, layerIds, true);
    for (std::size_t i = first; i < ids.size() && i < layerIds.size(); ++i)
        geometries.push_back(searchEntity(ids[i], layerIds[i]));
}

void TopologyEntityFilter::buildEntities(IntVector& ids, IntVector& layerIds, GeometryVector& geometries)
{
    const std::uint64_t count = getEntityCount();
    for (std::uint64_t position = 0; position < count; ++position) {
        int id = 0;
        int layerId = 0;
        TopoArcVector arcs;
        getEntityInfo(position, id, layerId, arcs);
        ids.push_back(id);
        layerIds.push_back(layerId);
        // A failed build still pushes its nullptr, so the entries added to the three vectors stay
        // in step and callers must test each geometry.
        geometries.push_back(buildEntity(arcs));
    }
}

void TopologyEntityFilter::buildLayerEntities(int layerId, IntVector& ids, GeometryVector& geometries)
{
    for (int id : getLayerArcIDs(layerId)) {
        TopoArcVector arcs;
        searchTopoArcs(id, layerId, arcs);
        ids.push_back(id);
        geometries.push_back(buildEntity(arcs));
    }
}

} // namespace RefineKernel
} // namespace Vel
