#pragma once

// Area entities rebuilt from boundary lines. The topology holds a layer of
// shared source lines and a layer of entity lines; every entity of the
// entity layer, together with the source lines that meet its arcs at their
// nodes, encloses one or more faces. For each entity the builder copies its
// arcs and those neighbours into a small topology of their own, takes the
// faces the entity's arcs bound and hands back one polygon (several are
// united) with the entity's id.
//
// The topology is read, never edited, and must not change while process
// runs. The results stay owned by the builder until reset.

#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class EntityBuilder {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<int> IntVector;
    typedef Geometries::GeoVectorT<Geometries::Polygon*> PolygonVector;

    static EntityBuilder* create();
    // Deletes the builder and nulls the pointer.
    static void destroy(EntityBuilder*& builder);

    EntityBuilder();
    // A copy takes the two layer ids only: it has its own unbound filter
    // and no results.
    EntityBuilder(const EntityBuilder& other);
    EntityBuilder& operator=(const EntityBuilder& other);
    ~EntityBuilder();

    // Binds the topology to read (not owned).
    void setTopology(Algorithm::Topology* topology);
    Algorithm::Topology* getTopology() const;
    void setSrsLayerID(int layerId) { m_srsLayerID = layerId; }
    int getSrsLayerID() const { return m_srsLayerID; }
    void setResLayerID(int layerId) { m_resLayerID = layerId; }
    int getResLayerID() const { return m_resLayerID; }

    // Builds every entity of the result layer and appends what it gives to
    // the results; earlier results stay. The filter indexes the topology
    // afresh on every run, so a topology bound or changed since the last
    // run is read as it now is.
    void process();

    std::size_t getResultEntityCount() const { return m_resultEntities.size(); }
    // The polygon or multipolygon of the result at the index; null out of
    // range. Owned by the builder.
    Geometries::Geometry* getResultEntity(std::size_t index) const;
    // The entity id of the result at the index; 0 out of range.
    int getResultFeatureID(std::size_t index) const;

    // One line per entity that gave no result although its arcs bound faces
    // (the union of its faces was refused), naming the entity and why.
    const std::vector<std::string>& getDiagnostics() const { return m_diagnostics; }

    // Destroys the results and the diagnostics; the layer ids and the
    // topology binding stay.
    void reset();

    // The layer id of every (layer id, feature id) pair of the arc's
    // common-feature list, in list order; empty for null.
    static IntVector getCommonLayerIDs(const Algorithm::TopoArc* arc);
    // The arc's own id when it is of the layer, else the feature id of its
    // first common-feature pair of the layer; -1 when there is none.
    static int getFeatureIDInLayer(const Algorithm::TopoArc* arc, int layerId);

    // The polygons (the caller's) of the faces that entity's arcs bound,
    // appended to polygons: the entity's arcs with the source features and
    // other lines meeting them, and when that closes nothing around a single
    // arc, the source features its two neighbours share.
    void buildEntityPolygons(int entityId, PolygonVector& polygons) const;
    // The faces of a small topology of copies of the arcs that the entity's
    // arcs bound, each once as a new polygon (the caller's), in the faces'
    // creation order.
    void findNetPolygonInTopo(const TopoArcVector& arcs, int entityId, PolygonVector& polygons) const;

private:
    typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> OwnedResult;

    // The single polygon, or the union of several; null for none. The
    // polygons are released.
    static Geometries::Geometry* mergeEntityPolygons(PolygonVector& polygons);

    int m_srsLayerID;
    int m_resLayerID;
    std::unique_ptr<TopologyFilter> m_filter;
    std::vector<OwnedResult> m_resultEntities;
    std::vector<int> m_resultFeatureIDs;
    std::vector<std::string> m_diagnostics;
};

} // namespace RefineKernel
} // namespace Vel
