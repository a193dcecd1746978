#pragma once

// Sorts the net polygons of a topology built from polygon layers by how
// many source polygons cover them. Each face is judged at one interior
// point: inside exactly one source it is valid and takes that source's
// (feature id, layer id); inside none it is a gap, or a hole when its arcs
// name a single source feature; inside two or more it is an overlap
// (intersect), or a nested part (contain) when its arcs name a single
// source feature. Faces of zero area or without an interior point fall into
// no list. The filter also lists the boundary islands of the topology.
//
// Sources are polygons and multi-polygons (a multi-polygon covers the faces
// inside any of its parts); other geometries are indexed but never cover a
// face. A source pointer counts once however often it was added. The
// sources and the topology stay the caller's; the result lists point into
// the topology and are valid while it lives.
//
// Results accumulate: a second beginFilter without reset appends to the
// lists again. The boundary islands are replaced by each run.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace Algorithm {
class IslandPolygon;
class NetPolygon;
class TopoPolygon;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

class GeometryRTree;

class TopoPolygonFilter {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> NetPolygonList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandPolygonList;
    // (layer id, feature id).
    typedef std::pair<int, int> EntityInfo;

    TopoPolygonFilter();
    ~TopoPolygonFilter();
    // The filter owns its source index; no caller copies a filter.
    TopoPolygonFilter(const TopoPolygonFilter&) = delete;
    TopoPolygonFilter& operator=(const TopoPolygonFilter&) = delete;

    static TopoPolygonFilter* create();
    static void destroy(TopoPolygonFilter*& filter);

    // The topology whose net polygons are filtered (not owned). Without one
    // the added net polygons are filtered and no boundary islands are read.
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // The geometry enters the source index with its ids (not copied, not
    // owned); null is ignored. The index is packed when the filter runs,
    // from the sources' envelopes at that time.
    void addSourceGeometry(Geometries::Geometry* geometry, int featureId, int layerId);
    // A source without ids: a face valid in it takes the ids of its first
    // boundary arc.
    void addSourceGeometry(Geometries::Geometry* geometry);

    // Appended to the net polygons filtered when no topology is set; nulls
    // are ignored.
    void addNetPolygons(const NetPolygonList& polygons);
    void addNetPolygon(Algorithm::NetPolygon* polygon);

    // When true only the valid list (with its entity infos) is filled.
    void setFilterOnlyValidPoly(bool value) { m_onlyValid = value; }
    bool getFilterOnlyValidPoly() const { return m_onlyValid; }

    void beginFilter();

    NetPolygonList& getValidPolygons() { return m_valid; }
    NetPolygonList& getIntersectPolygons() { return m_intersect; }
    NetPolygonList& getContainPolygons() { return m_contain; }
    NetPolygonList& getGapPolygons() { return m_gap; }
    NetPolygonList& getHolePolygons() { return m_hole; }
    IslandPolygonList& getBoundaryIslands() { return m_boundaryIslands; }
    // One (layer id, feature id) per valid polygon, at the same position.
    const std::vector<EntityInfo>& getEntityInfos() const { return m_entityInfos; }

    // The ids of a polygon: -1, -1 for null; a valid polygon's entity info
    // (of its first entry when it was found valid more than once); for any
    // other polygon the ids of its first boundary arc (-1, -1 without arcs).
    // True when ids were found.
    bool getTopoPolygonEntityInfo(const Algorithm::TopoPolygon* polygon, int& featureId, int& layerId) const;

    // Clears the topology, the added net polygons, the source index, the
    // result lists, the boundary islands and the entity infos; the
    // only-valid flag stays.
    void reset();

private:
    struct IndexRelease {
        void operator()(GeometryRTree* index) const;
    };

    void filter(const NetPolygonList& polygons);
    void filterOne(Algorithm::NetPolygon* polygon);
    void readBoundaryIslands();
    // Packs the sources added since the index was last built into it.
    void loadSources();

    Algorithm::Topology* m_topology;
    NetPolygonList m_added;
    std::unique_ptr<GeometryRTree, IndexRelease> m_sources;
    // Every source added since reset, in order, and whether the index holds
    // them all.
    struct Source {
        Geometries::Geometry* geometry;
        int featureId;
        int layerId;
        bool hasIds;
    };
    std::vector<Source> m_sourceList;
    bool m_sourcesLoaded = true;
    bool m_onlyValid;
    NetPolygonList m_valid;
    NetPolygonList m_intersect;
    NetPolygonList m_contain;
    NetPolygonList m_gap;
    NetPolygonList m_hole;
    IslandPolygonList m_boundaryIslands;
    std::vector<EntityInfo> m_entityInfos;
    // Position of each valid polygon's first entry in the valid list, made
    // when ids are first asked for, up to m_validIndexed.
    mutable std::unordered_map<const Algorithm::TopoPolygon*, std::size_t> m_validAt;
    mutable std::size_t m_validIndexed;
    // Search buffers reused from face to face.
    Geometries::GeoVectorT<Geometries::Geometry*> m_candidates;
    std::vector<const Geometries::Geometry*> m_covering;
};

} // namespace CartoKernel
} // namespace Vel
