#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace Algorithm {
class PolygonSetOperator;
class TopoArc;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Writes the result of a topology operation back into feature layers. For
// every source feature whose identity (layer id, feature id, or name id) the
// arcs carry, the feature's geometry is rebuilt from its arcs, as one entity
// or one feature per arc, and written with the source feature's attributes
// into the result layer of its topology layer; source features that cannot
// be rebuilt go to the error layer.
//
// Arcs come from a whole topology (setTopology) or from a list of processed
// arcs, optionally with one replacement geometry each (setProcessedArcs).
// Source layers are indexed by the topology's layer ids. The builder never
// owns the topology, the arcs, the stores or the clip geometry.
//
// restructStyle bits: 0x1 rebuild line layers, 0x2 rebuild polygon layers,
// 0x4 check joined polygons against the source with the shape test, 0x8
// write line layers one feature per arc.
// restructSingleGeo bits: 0x1 a multi-line result becomes one feature per
// line, 0x2 a multipolygon one feature per polygon, 0x4 polygons are built
// with hierarchy, 0x8 line arcs are gathered without joining, 0x10 result
// layers are not rewound after writing.
class TopologyArcBuilder {
public:
    TopologyArcBuilder();
    // Copies every setting and list; the copy makes its own polygon set
    // operator when it needs one.
    TopologyArcBuilder(const TopologyArcBuilder& other);
    TopologyArcBuilder& operator=(const TopologyArcBuilder& other);
    ~TopologyArcBuilder();

    static TopologyArcBuilder* create();
    static void destroy(TopologyArcBuilder*& builder);

    void setSourceLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);
    void addSourceLayer(StoreCore::DataStore* layer);
    void setResultLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);
    void addResultLayer(StoreCore::DataStore* layer);
    void setResultErrorLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);
    void addResultErrorLayer(StoreCore::DataStore* layer);
    // Entries replaced by a field insertion hold the store handle to use
    // afterwards.
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultLayers() { return m_resultLayers; }
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultErrorLayers() { return m_resultErrorLayers; }

    void setExportLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIds);
    const std::set<int>& getExportLayerIDs() const { return m_exportLayerIds; }
    // Ignored when either id is -1; an existing entry for in stays.
    void addTopoInOutLayerID(int in, int out);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Appends the arcs and geometries; with ownGeometries the written
    // features take the geometries over (those not written, and those of
    // arcs shared by rebuilt entities, which every entity gets a copy of,
    // are released at clear), otherwise they get copies.
    void setProcessedArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                          const Geometries::GeoVectorT<Geometries::Geometry*>& geometries, bool ownGeometries);

    void setRestuctEntity(bool value) { m_restuctEntity = value; }
    void setIdentityWithNameID(bool value) { m_identityWithNameID = value; }
    void setNoRestuctPolygonRebuild(bool value) { m_noRestuctPolygonRebuild = value; }
    void setLinkIDInArcIdentityInfo(bool value) { m_linkIDInArcIdentityInfo = value; }
    void setSameFeatureSchema(bool value) { m_sameFeatureSchema = value; }
    void setRestuctStyle(unsigned char style) { m_restuctStyle = style; }
    void setRestuctSingleGeo(unsigned char style) { m_restuctSingleGeo = style; }
    void setArcEntityStyle(unsigned char style) { m_arcEntityStyle = style; }
    void setOverlayAreaRatio(double ratio) { m_overlayAreaRatio = ratio; }
    void setEntityField(const char* name);
    void setFlagValue(const char* value);
    void addFlagField(const char* name);
    void setFlagField(const char* name);
    void setFlagArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);
    void addFlagArc(Algorithm::TopoArc* arc);
    void addFlagArcContent(Algorithm::TopoArc* arc, const char* content);
    void setClipGeometry(Geometries::Geometry* clip) { m_clipGeometry = clip; }

    // Empties the layer lists, the export layer ids, the in/out map and the
    // flag fields, then clear.
    void reset();
    // Forgets the topology, the processed arcs and geometries, the flag arcs
    // and contents and the clip geometry.
    void clear();

    // Rebuilds and writes. False when input is missing (no arcs and no
    // topology, no result layers, fewer source than result layers,
    // processed geometries of the wrong count, no source layer of a type to
    // rebuild) or when a store refused features or a field; the features
    // that could be written are written either way.
    bool restructGeometry();

private:
    class Run;
    friend class Run;

    bool restructGeometryWithTopo();
    bool restructGeometryWithArc();
    Geometries::Geometry* restructGeoFromTopology(Algorithm::Topology* topology, bool polygon, bool includeHierarchy,
                                                  bool outHierarchy);
    Geometries::Geometry* restructFromNetPolygon(const Geometries::Geometry* source, Algorithm::Topology* topology,
                                                 bool overlay);
    bool shapeTest(const Geometries::Geometry* joined, const Geometries::Geometry* source) const;

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultErrorLayers;
    std::set<int> m_exportLayerIds;
    std::map<int, int> m_topoInOutLayerIds;
    Algorithm::Topology* m_topology;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_processedArcs;
    struct GeometryDeleter {
        void operator()(Geometries::Geometry* geometry) const;
    };
    // The replacement geometry of a processed arc. One given with
    // ownGeometries is held by owner until a written feature takes it over.
    struct ProcessedGeometry {
        Geometries::Geometry* geometry = nullptr;
        bool given = false;
        std::unique_ptr<Geometries::Geometry, GeometryDeleter> owner;
    };
    std::vector<ProcessedGeometry> m_processedGeometries;
    // Ordered by the arcs' creation serial numbers, not by address, so that
    // runs are repeatable.
    struct ArcLess {
        bool operator()(const Algorithm::TopoArc* a, const Algorithm::TopoArc* b) const;
    };
    std::set<Algorithm::TopoArc*, ArcLess> m_flagArcs;
    std::map<Algorithm::TopoArc*, std::string, ArcLess> m_flagArcContents;
    bool m_ownProcessedGeometries;
    bool m_identityWithNameID;
    bool m_restuctEntity;
    bool m_noRestuctPolygonRebuild;
    bool m_linkIDInArcIdentityInfo;
    unsigned char m_restuctStyle;
    unsigned char m_restuctSingleGeo;
    unsigned char m_arcEntityStyle;
    double m_overlayAreaRatio;
    std::string m_entityField;
    std::string m_flagValue;
    std::vector<std::string> m_flagFields;
    Geometries::Geometry* m_clipGeometry;
    bool m_sameFeatureSchema;
    struct PolygonSetOperatorDeleter {
        void operator()(Algorithm::PolygonSetOperator* polygonSetOperator) const;
    };
    std::unique_ptr<Algorithm::PolygonSetOperator, PolygonSetOperatorDeleter> m_polygonSetOperator;
};

} // namespace OverlayOps
} // namespace Vel
