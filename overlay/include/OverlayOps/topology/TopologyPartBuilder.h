#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace Algorithm {
class NetPolygon;
class TopoArc;
class TopoPolygon;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Writes the result of a topology operation that edited only part of the
// data. The features under the overlay geometries (an area of interest) or
// along the match edges are the affected ones (queryOverlays, per source
// layer); the others are copied unchanged into the result layers, and the
// affected polygons and lines are rebuilt from the topology by the
// net-polygon and arc builders (ouputResult).
//
// The builder owns the overlay and match-edge geometries and the three
// merged areas made from them; copies clone them, so each copy releases only
// its own. Stores, the topology, its entities and the processed geometries
// stay the caller's.
//
// Overlay styles: 0 the store's spatial query with Contains, 1 with
// Intersects, 2 the interior-point filter, 3 the area-share filter with the
// area ratio, 4 the length-share filter with the length ratio; any other
// value selects nothing.
class TopologyPartBuilder {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> IdList;
    typedef StoreCore::StoreCoreVectorT<IdList> IdLists;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    TopologyPartBuilder();
    TopologyPartBuilder(const TopologyPartBuilder& other);
    TopologyPartBuilder& operator=(const TopologyPartBuilder& other);
    ~TopologyPartBuilder();

    static TopologyPartBuilder* create();
    static void destroy(TopologyPartBuilder*& builder);

    // ---- Layers -------------------------------------------------------------

    // The set forms append every store of the list.
    void setSourceLayers(const StoreList& layers);
    void addSourceLayer(StoreCore::DataStore* layer);
    void setResultLayers(const StoreList& layers);
    void addResultLayer(StoreCore::DataStore* layer);
    StoreList& getResultLayers() { return m_resultLayers; }
    void setResultErrorLayers(const StoreList& layers);
    void addResultErrorLayer(StoreCore::DataStore* layer);
    // Inserts every id; ids set before stay.
    void setExportLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIds);
    const std::set<int>& getExportLayerIDs() const { return m_exportLayerIds; }
    // Ignored when either id is -1; an existing entry for in stays.
    void addTopoInOutLayerID(int in, int out);
    const std::map<int, int>& getTopoInOutLayerIDs() const { return m_topoInOutLayerIds; }

    // ---- Overlay and match-edge geometries ----------------------------------

    // Copies of the geometries of the features the store's reading gives from
    // its current position (the reading is not rewound). Null does nothing.
    void addOverlayDataStore(StoreCore::DataStore* store);
    // Copies of the geometries of exactly these features.
    void addOverlayDataStore(StoreCore::DataStore* store, const IdList& fids);
    // Null is ignored; with takeOver the builder keeps the geometry itself.
    void addOverlayGeometry(Geometries::Geometry* geometry, bool takeOver);
    void addMatchEdgeDataStore(StoreCore::DataStore* store);
    void addMatchEdgeDataStore(StoreCore::DataStore* store, const IdList& fids);
    void addMatchEdgeGeometry(Geometries::Geometry* geometry, bool takeOver);

    // The merged areas made by queryOverlays (null before); held by the
    // builder, not copied.
    Geometries::Geometry* getOverlayGeometry() const { return m_overlayGeometry; }
    Geometries::Geometry* getMatchEdgeGeometry() const { return m_matchEdgeGeometry; }
    Geometries::Geometry* getOverlayMatchEdgeGeometry() const { return m_overlayMatchEdgeGeometry; }
    // Per source layer the ids of the affected features; changes made
    // through the reference are the builder's.
    IdLists& getOverlays() { return m_overlays; }

    // The overlays first become one empty list per source layer when they
    // are empty; the entry of the store (when it is a source layer) becomes a
    // copy of the ids.
    void addOverlaySels(StoreCore::DataStore* store, const IdList& fids);
    // The first call for a store keeps a copy of the ids; later calls append.
    void addSourceLayerFilter(StoreCore::DataStore* store, const IdList& fids);
    const std::map<StoreCore::DataStore*, IdList>& getSourceLayerFilters() const { return m_sourceLayerFilters; }

    // ---- Topology and entities ----------------------------------------------

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Appends the arcs and geometries and sets the flag handed to the arc
    // builder with them.
    void setProcessedArcs(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs, const GeometryList& geometries,
                          bool flag);
    void setUnCertaintyTopoPolygons(const Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*>& polygons);
    void setUnCertaintyNetPolygons(const Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*>& polygons);
    void addUnCertaintyTopoPolygon(Algorithm::TopoPolygon* polygon);

    // ---- Settings -----------------------------------------------------------

    void setMatchEdgeBufferWidth(double value) { m_matchEdgeBufferWidth = value; }
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setOverlayStyle(int value) { m_overlayStyle = value; }
    void setOutlineOverlayGeometry(bool value) { m_outlineOverlayGeometry = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setUnCertaintyAreaRatio(double value) { m_unCertaintyAreaRatio = value; }
    void setRestructEntity(bool value) { m_restructEntity = value; }
    // Kept only: the net-polygon builder always writes polygon layers only.
    void setOutputOnlyPolygonLayer(bool value) { m_outputOnlyPolygonLayer = value; }
    bool getOutputOnlyPolygonLayer() const { return m_outputOnlyPolygonLayer; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    void setOnlyArcBuilder(bool value) { m_onlyArcBuilder = value; }
    void setNoRestuctPolygonRebuild(bool value) { m_noRestuctPolygonRebuild = value; }
    void setLinkIDInArcIdentityInfo(bool value) { m_linkIdInArcIdentityInfo = value; }
    void setOverlayAreaRatio(double value) { m_overlayAreaRatio = value; }
    void setUnCertaintyLayerIDRule(unsigned char value) { m_unCertaintyLayerIdRule = value; }
    void setRestuctSingleGeo(unsigned char value) { m_restuctSingleGeo = value; }
    void setUnCertaintyUseDelagatePoint(bool value) { m_unCertaintyUseDelegatePoint = value; }
    void setOverlayMatchEdgeIntersect(bool value) { m_overlayMatchEdgeIntersect = value; }
    void setUnCertaintyUseEnvelopeIntersectAreaRatio(double value) { m_envelopeIntersectAreaRatio = value; }
    void setCoorTransformResolution(std::uint64_t value) { m_coorTransformResolution = value; }
    void setSameFeatureSchema(bool value) { m_sameFeatureSchema = value; }
    void setOutputUnOverlay(bool value) { m_outputUnOverlay = value; }

    // ---- Running ------------------------------------------------------------

    // Appends one id list per source layer to the overlays: the features the
    // overlay style selects against the query area (the merged overlay area,
    // or the merged match-edge area, or their intersection), empty lists
    // without a query area.
    void queryOverlays();
    // Copies the unaffected features (with output un-overlay), then rebuilds
    // polygons and lines. False when the builders that ran all failed.
    bool ouputResult();

    // Releases the owned geometries and forgets the overlays, the uncertain
    // polygons, the topology and the processed arcs and geometries; the
    // source layer filters too with clearSourceLayerFilters.
    void clear(bool clearSourceLayerFilters);
    // Empties the layer lists, the export ids and the in/out map, then
    // clear(true).
    void reset();

private:
    void copyFrom(const TopologyPartBuilder& other);
    void releaseGeometries();
    Geometries::Geometry* mergedArea(const GeometryList& geometries, double distance) const;
    bool copyUnaffectedFeatures();
    bool buildPolygons();
    bool buildLines();

    StoreList m_sourceLayers;
    StoreList m_resultLayers;
    StoreList m_resultErrorLayers;
    std::set<int> m_exportLayerIds;
    std::map<int, int> m_topoInOutLayerIds;
    GeometryList m_overlayGeometries;
    Geometries::Geometry* m_overlayGeometry;
    GeometryList m_matchEdgeGeometries;
    Geometries::Geometry* m_matchEdgeGeometry;
    Geometries::Geometry* m_overlayMatchEdgeGeometry;
    double m_matchEdgeBufferWidth;
    double m_bufferWidth;
    double m_areaRatio;
    double m_lengthRatio;
    int m_overlayStyle;
    bool m_outlineOverlayGeometry;
    IdLists m_overlays;
    Algorithm::Topology* m_topology;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*> m_unCertaintyTopoPolygons;
    double m_unCertaintyAreaRatio;
    std::map<StoreCore::DataStore*, IdList> m_sourceLayerFilters;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_processedArcs;
    GeometryList m_processedGeometries;
    bool m_processedArcsFlag;
    bool m_restructEntity;
    bool m_outputOnlyPolygonLayer;
    bool m_outputFilterUnCertainty;
    bool m_onlyArcBuilder;
    bool m_noRestuctPolygonRebuild;
    bool m_linkIdInArcIdentityInfo;
    double m_overlayAreaRatio;
    unsigned char m_unCertaintyLayerIdRule;
    unsigned char m_restuctSingleGeo;
    bool m_unCertaintyUseDelegatePoint;
    bool m_overlayMatchEdgeIntersect;
    double m_envelopeIntersectAreaRatio;
    std::uint64_t m_coorTransformResolution;
    bool m_sameFeatureSchema;
    bool m_outputUnOverlay;
};

} // namespace OverlayOps
} // namespace Vel
