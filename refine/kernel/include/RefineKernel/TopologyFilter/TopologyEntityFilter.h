#ifndef VEL_REFINEKERNEL_TOPOLOGYENTITYFILTER_H
#define VEL_REFINEKERNEL_TOPOLOGYENTITYFILTER_H

// A topology filter that also rebuilds whole entity geometries: the arcs of
// an entity are copied into a small temporary topology and joined into one
// line or polygon geometry by the topology library's entity builder.
//
// Every geometry handed out is new and belongs to the caller, who releases
// it with GeometryFactory::destoryGeometry. Output lists are appended to.

#include <RefineKernel/TopologyFilter/TopologyFilter.h>

#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Algorithm {
class TopologyEntityBuild;
} // namespace Algorithm

namespace RefineKernel {

class TopologyEntityFilter : public TopologyFilter {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryVector;

    // Makes its own entity builder (line mode).
    TopologyEntityFilter();
    // A copy has its own builder with the same settings.
    TopologyEntityFilter(const TopologyEntityFilter& other);
    TopologyEntityFilter& operator=(const TopologyEntityFilter& other);
    ~TopologyEntityFilter() override;

    static TopologyEntityFilter* create();
    static void destroy(TopologyEntityFilter*& filter);

    // Resets the entity builder only: the entity index and the bound
    // topology stay usable.
    void reset() override;

    // Entities are rebuilt as polygons (true) or as lines (false).
    void setPolygonEntity(bool value);
    void setIncludeHierarchy(bool value);

    // One geometry joined from the arcs; null for no arcs or when nothing
    // could be built.
    Geometries::Geometry* buildEntity(const TopoArcVector& arcs);
    // The geometry of entity (id, layer id), or null.
    Geometries::Geometry* searchEntity(int id, int layerId);
    // The entities owning arcs that stand in the relation to the query (link
    // FIDs counted), ascending by (layer id, id), with one geometry each
    // (null when the entity has no arcs in the index).
    void searchEntity(const Geometries::Geometry* query, int operation, IntVector& ids, IntVector& layerIds,
                      GeometryVector& geometries, bool geometryFirst);
    // Every entity of the index in key order, with its geometry.
    void buildEntities(IntVector& ids, IntVector& layerIds, GeometryVector& geometries);
    // Every id of the layer's list, in list order, with its geometry.
    void buildLayerEntities(int layerId, IntVector& ids, GeometryVector& geometries);

private:
    struct BuilderDeleter {
        void operator()(Algorithm::TopologyEntityBuild* builder) const;
    };
    std::unique_ptr<Algorithm::TopologyEntityBuild, BuilderDeleter> m_builder;
};

} // namespace RefineKernel
} // namespace Vel

#endif
