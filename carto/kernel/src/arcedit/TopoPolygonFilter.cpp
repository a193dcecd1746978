/*
 * Sorts net polygons by how many distinct source geometries cover one interior point of each:
 * exactly one makes a polygon valid, none makes it a gap or a hole, several make it an
 * intersection or a containment. Sources are first collected in a list, and beginFilter() loads
 * them into a spatial index before it classifies the topology's polygons or, without a topology,
 * the added ones. Valid polygons and their ids are kept in two parallel lists, which
 * getTopoPolygonEntityInfo() later searches by polygon. Results accumulate over runs until
 * reset().
 */
#include <CartoKernel/arcedit/TopoPolygonFilter.h>

#include <CartoKernel/index/GeometryRTree.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <Algorithm/topology/TopologyStandardize.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <algorithm>
#include <cstdint>

namespace Vel {
namespace CartoKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoPolygon;
using Geometries::Geometry;
using Geometries::Point;

namespace {

typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

// Whether a source covers the point: polygons and multi-polygons only.
bool covers(const Geometry* source, const Point& point)
{
    switch (source->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        return static_cast<const Geometries::Polygon*>(source)->containPoint(point);
    case Geometries::GeometryType_MultiPolygon: {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(source);
        // One part that contains the point is enough; null parts are skipped.
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            const Geometries::Polygon* part = multi->getPolygon(i);
            if (part != nullptr && part->containPoint(point))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// The ids of the polygon's first boundary arc; false (ids untouched) when
// it has none.
bool firstArcIds(const TopoPolygon* polygon, int& featureId, int& layerId)
{
    const TopoArc* arc = polygon->getArc(0);
    if (arc == nullptr)
        return false;
    featureId = arc->getID();
    layerId = arc->getLayerID();
    return true;
}

} // namespace

void TopoPolygonFilter::IndexRelease::operator()(GeometryRTree* index) const
{
    GeometryRTree::destroy(index);
}

TopoPolygonFilter::TopoPolygonFilter()
    : m_topology(nullptr), m_sources(GeometryRTree::create()), m_onlyValid(false), m_validIndexed(0)
{
}

TopoPolygonFilter::~TopoPolygonFilter() = default;

TopoPolygonFilter* TopoPolygonFilter::create()
{
    return new TopoPolygonFilter();
}

void TopoPolygonFilter::destroy(TopoPolygonFilter*& filter)
{
    delete filter;
    filter = nullptr;
}

void TopoPolygonFilter::addSourceGeometry(Geometry* geometry, int featureId, int layerId)
{
    if (geometry == nullptr)
        return;
    // Only the pointer is stored, so the geometry must stay alive while the filter uses it.
    // Clearing the flag makes the next beginFilter() load the whole list again.
    m_sourceList.push_back({geometry, featureId, layerId, true});
    m_sourcesLoaded = false;
}

void TopoPolygonFilter::addSourceGeometry(Geometry* geometry)
{
    if (geometry == nullptr)
        return;
    // The false flag, not the -1 ids, marks a source without ids: it decides which insert or bulk
    // load the source goes through.
    m_sourceList.push_back({geometry, -1, -1, false});
    m_sourcesLoaded = false;
}

void TopoPolygonFilter::loadSources()
{
    if (m_sourcesLoaded)
        return;
    m_sourcesLoaded = true;
    // Packed at once when the sources all carry ids or none does; the
    // index's records are then those the inserts in order leave. A mixed
    // list is inserted one by one, as only the inserts tell the two kinds
    // apart.
    const auto withIds = std::count_if(m_sourceList.begin(), m_sourceList.end(),
                                       [](const Source& source) { return source.hasIds; });
    // With 3 sources, 3 with ids or 0 with ids are packed, while 2 with ids go to the one-by-one
    // branch. An empty list gives 0 == 0 and takes this first branch.
    if (withIds == static_cast<std::ptrdiff_t>(m_sourceList.size())) {
        std::vector<GeometryRTree::LoadItem> items;
        items.reserve(m_sourceList.size());
        for (const Source& source : m_sourceList)
            items.push_back({source.geometry, source.featureId, source.layerId});
        m_sources->bulkLoad(items);
    } else if (withIds == 0) {
        GeometryRTree::GeometryList geometries;
        geometries.reserve(m_sourceList.size());
        for (const Source& source : m_sourceList)
            geometries.push_back(source.geometry);
        m_sources->bulkLoad(geometries);
    } else {
        // The list still holds the sources of earlier loads, so the index is emptied first;
        // otherwise they would be inserted a second time.
        m_sources->clear();
        for (const Source& source : m_sourceList) {
            if (source.hasIds)
                m_sources->insert(source.geometry, source.featureId, source.layerId);
            else
                m_sources->insert(source.geometry);
        }
    }
}

void TopoPolygonFilter::addNetPolygons(const NetPolygonList& polygons)
{
    for (NetPolygon* polygon : polygons)
        addNetPolygon(polygon);
}

void TopoPolygonFilter::addNetPolygon(NetPolygon* polygon)
{
    if (polygon != nullptr)
        m_added.push_back(polygon);
}

void TopoPolygonFilter::beginFilter()
{
    loadSources();
    // The added polygons count only when no topology is set. Boundary islands are read from the
    // topology, so this path leaves them alone.
    if (m_topology == nullptr) {
        filter(m_added);
        return;
    }
    filter(m_topology->getNetPolygons());
    readBoundaryIslands();
}

void TopoPolygonFilter::filter(const NetPolygonList& polygons)
{
    for (NetPolygon* polygon : polygons)
        if (polygon != nullptr)
            filterOne(polygon);
}

void TopoPolygonFilter::filterOne(NetPolygon* polygon)
{
    const Geometries::Polygon* area = polygon->getPolygonWithIsland();
    // A polygon without an area, or without an interior point below, ends up in none of the result
    // lists.
    if (area == nullptr || area->getAera() == 0.0)
        return;
    const OwnedGeometry interior(GeosBridge::GeometryAlgo::getInteriorPoint(area));
    if (interior == nullptr || interior->getGeometryType() != Geometries::GeometryType_Point)
        return;
    const Point& point = *static_cast<const Point*>(interior.get());

    // The box is just the one point. The index search only narrows down the candidates; covers()
    // then makes the exact test.
    Geometries::Envelope box;
    box.expandToInclude(point);
    m_sources->search(box, m_candidates);
    // The distinct sources that cover the point (a pointer added twice is
    // still one source); at most a few, so a linear check suffices.
    m_covering.clear();
    for (const Geometry* source : m_candidates)
        if (source != nullptr && std::find(m_covering.begin(), m_covering.end(), source) == m_covering.end() &&
            covers(source, point))
            m_covering.push_back(source);
    const std::size_t count = m_covering.size();
    // Covered by a single source, the polygon takes that source's ids. If the index lookup fails,
    // those of its first boundary arc are used. In EntityInfo the layer id is first and the
    // feature id second, the reverse of the argument order here.
    if (count == 1) {
        EntityInfo info(-1, -1);
        if (!m_sources->search(m_covering.front(), info.second, info.first))
            firstArcIds(polygon, info.second, info.first);
        // Both lists must grow together: the position of a polygon in m_valid is also the position
        // of its ids in m_entityInfos.
        m_valid.push_back(polygon);
        m_entityInfos.push_back(info);
        return;
    }
    // Leaves before the entity search, so in this mode the other four lists receive nothing.
    if (m_onlyValid)
        return;
    int featureId = -1;
    int layerId = -1;
    // The ids found here only choose the list and are not stored. With no covering source, feature
    // id 12 means a hole and -1 a gap; with two sources, 12 means a containment and -1 an
    // intersection.
    Algorithm::TopologyEntityBuild::searchNetPolygonEntityInfo(polygon, featureId, layerId);
    if (count == 0)
        (featureId < 0 ? m_gap : m_hole).push_back(polygon);
    else
        (featureId == -1 ? m_intersect : m_contain).push_back(polygon);
}

void TopoPolygonFilter::readBoundaryIslands()
{
    // Only the outer shells are read: matching every island with its face
    // (mapIslandPolygonAndNetPolygon) would leave them as they are.
    Algorithm::TopologyStandardize standardize;
    standardize.setTopology(m_topology);
    standardize.findBoundaryIslands();
    // Assigned rather than appended, so unlike the other results the islands are replaced by each
    // run with a topology.
    m_boundaryIslands = standardize.getBoundaryIslands();
}

// Valid polygons answer with their stored ids, and others with those of their first boundary arc.
// False means a null polygon or one without such an arc, and both ids are then -1. Although const,
// the method extends the lookup map, so simultaneous calls on one filter need a lock outside.
bool TopoPolygonFilter::getTopoPolygonEntityInfo(const TopoPolygon* polygon, int& featureId, int& layerId) const
{
    featureId = -1;
    layerId = -1;
    if (polygon == nullptr)
        return false;
    // Valid polygons are only appended until reset: index the new ones.
    for (; m_validIndexed < m_valid.size(); ++m_validIndexed)
        m_validAt.emplace(m_valid[m_validIndexed], m_validIndexed);
    const auto at = m_validAt.find(polygon);
    if (at != m_validAt.end()) {
        layerId = m_entityInfos[at->second].first;
        featureId = m_entityInfos[at->second].second;
        return true;
    }
    return firstArcIds(polygon, featureId, layerId);
}

void TopoPolygonFilter::reset()
{
    m_topology = nullptr;
    m_added.clear();
    m_sources->clear();
    m_sourceList.clear();
    // List and index are both empty now and thus agree, so there is nothing to load until a source
    // is added.
    m_sourcesLoaded = true;
    m_valid.clear();
    m_intersect.clear();
    m_contain.clear();
    m_gap.clear();
    m_hole.clear();
    m_boundaryIslands.clear();
    m_entityInfos.clear();
    m_validAt.clear();
    // Has to return to 0 along with m_valid: with a leftover count of 5, the first 5 valid
    // polygons of the next run would never be mapped.
    m_validIndexed = 0;
    m_candidates.clear();
    m_covering.clear();
}

} // namespace CartoKernel
} // namespace Vel
