#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries
namespace Algorithm {
class CoorTransform;
class TopoPolygon;
class Topology;
} // namespace Algorithm
namespace RefineKernel {
class NetPolygonFilter;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

// Replaces the contents of boundaries with the boundary lines of a Polygon,
// or of each member of a MultiPolygon in order: a copy of the exterior ring
// when the polygon has no holes, else a new MultiLineString holding copies
// of the exterior ring and of every hole. Other geometry types (and null)
// leave the list empty. The geometries appended are the caller's.
void collectPolygonBoundaries(const Geometries::Geometry* geometry,
                              Geometries::GeoVectorT<Geometries::Geometry*>& boundaries);

// Appends to points the interior point (GeometryAlgo::getInteriorPoint) of a
// Polygon, or of each member polygon of a MultiPolygon in order, when that
// result is a point; other geometry types (and null) append nothing.
void collectPolygonInteriorPoints(const Geometries::Geometry* geometry,
                                  Geometries::GeoVectorT<Geometries::Point>& points);

// Writes the faces (net polygons) of a processed topology back as polygon
// features. Each face goes to the source feature it came from and is
// written with that feature's attributes into the result layer of the
// feature's topology layer.
//
// Certain faces are given to features by the (feature id, layer id)
// identities their boundary arcs carry. The faces handed over as uncertain
// are decided by rules: the entities the net polygon filter records for
// them, a delegate point inside the face, and the shares of the face that
// the candidate features cover, in pixel coordinates on a grid over the
// uncertain faces or in world coordinates where that grid is too coarse.
//
// Source layers are indexed by the topology's layer ids. The builder never
// owns the topology, its faces or the stores.
//
// unCertaintyLayerIDRule bits: 0x1 delegate-point candidates are tried in
// ascending (layer id, feature id) order, 0x2 (without 0x1) in descending
// order, 0x4 the delegate point is the triangulation interior point instead
// of the GEOS one, 0x8 faces with entities recorded by the net polygon
// filter are decided from them first, 0x10 an undecided face goes to the
// first feature containing its interior point, 0x20 area shares are taken
// against the candidate's own area only.
//
// restructGeometry keeps the progress lines of its uncertain passes
// ("_UnCertaintySrsTopoPolygons 1 before:" and the like) for the caller's
// log (getProgress); the library prints nothing.
class TopologyNetPolygonBuilder {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoPolygon*> TopoPolygonVector;

    // The progress lines of the last restructGeometry, each ending in a line
    // end; empty before the first run.
    const std::string& getProgress() const { return m_progress; }

    static constexpr unsigned char kRuleAscending = 0x1;
    static constexpr unsigned char kRuleDescending = 0x2;
    static constexpr unsigned char kRuleTriangulationPoint = 0x4;
    static constexpr unsigned char kRuleEntityInfo = 0x8;
    static constexpr unsigned char kRuleLastResortPoint = 0x10;
    static constexpr unsigned char kRuleOwnAreaOnly = 0x20;

    TopologyNetPolygonBuilder();
    // Copies the settings and the lists; the copy gets a net polygon filter
    // and a coordinate transform of its own, built afresh on first use.
    TopologyNetPolygonBuilder(const TopologyNetPolygonBuilder& other);
    TopologyNetPolygonBuilder& operator=(const TopologyNetPolygonBuilder& other);
    ~TopologyNetPolygonBuilder();

    static TopologyNetPolygonBuilder* create();
    static void destroy(TopologyNetPolygonBuilder*& builder);

    void setSourceLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);
    void addSourceLayer(StoreCore::DataStore* layer);
    void setResultLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& layers);
    void addResultLayer(StoreCore::DataStore* layer);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultLayers() { return m_resultLayers; }
    void setExportLayerIDs(const Algorithm::AlgorithmVectorT<int>& layerIds);
    const std::set<int>& getExportLayerIDs() const { return m_exportLayerIds; }
    // Ignored when either id is -1; an existing entry for in stays.
    void addTopoInOutLayerID(int in, int out);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // The certain faces; when none are given, every face of the topology
    // that is not uncertain.
    void setTopoPolygons(const TopoPolygonVector& polygons);
    void addTopoPolygon(Algorithm::TopoPolygon* polygon);
    void setUnCertaintyTopoPolygons(const TopoPolygonVector& polygons);
    void addUnCertaintyTopoPolygon(Algorithm::TopoPolygon* polygon);
    // Holds the features back: the first uncertain pass does not give them
    // faces; the second (output filter uncertainty) gives faces only to
    // them. Ids are appended to an existing entry of the store.
    void addSourceLayerFilter(StoreCore::DataStore* layer, const StoreCore::StoreCoreVectorT<int>& fids);

    void setOutputOnlyPolygonLayer(bool value) { m_outputOnlyPolygonLayer = value; }
    void setOutputFilterUnCertainty(bool value) { m_outputFilterUnCertainty = value; }
    void setUnCertaintyUseDelagatePoint(bool value) { m_unCertaintyUseDelegatePoint = value; }
    void setSameFeatureSchema(bool value) { m_sameFeatureSchema = value; }
    void setUnCertaintyAreaRatio(double ratio) { m_unCertaintyAreaRatio = ratio; }
    // 0 or less turns the envelope-ordered area test off.
    void setUnCertaintyUseEnvelopeIntersectAreaRatio(double ratio) { m_envelopeIntersectAreaRatio = ratio; }
    void setUnCertaintyLayerIDRule(unsigned char rule) { m_unCertaintyLayerIDRule = rule; }
    // Pixels along each side of the grid of the uncertain faces.
    void setCoorTransformResolution(std::uint64_t resolution) { m_coorTransformResolution = resolution; }

    // Empties the layer lists, the export ids, the in/out map and the source
    // layer filters, then clear(true).
    void reset();
    // Forgets the topology, both face lists, the output faces, the net
    // polygon filter's results and the grid; the source layer filters only
    // when clearSourceLayerFilters is set.
    void clear(bool clearSourceLayerFilters);

    // Writes every assigned face. False, with nothing written, when there
    // are no result layers, fewer source than result layers, no faces, no
    // candidates, or no polygon source layer while only polygon layers may
    // take part; false also when a store refused features (the rest is
    // still written). The reason of a failure is in StoreCore::LastError.
    bool restructGeometry();
    // The same assignment, in memory: every assigned face, the faces and the
    // feature ids of each layer (in step), and the layer ids. The outputs are
    // emptied first.
    bool filterValidTopoPolygon(TopoPolygonVector& polygons, Algorithm::AlgorithmVectorT<TopoPolygonVector>& layerPolygons,
                                Algorithm::AlgorithmVectorT<int>& layerIds,
                                StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int> >& layerFids);

    // The faces written (or returned) by the latest output step.
    std::size_t getOutputPolygonCount() const { return m_outputPolygons.size(); }

    // Faces in a stable order: net polygons before islands, then by creation.
    struct PolygonLess {
        bool operator()(const Algorithm::TopoPolygon* a, const Algorithm::TopoPolygon* b) const;
    };

    // The faces of one topology layer: feature ids and faces in step (a
    // feature id repeats when several faces go to it).
    struct LayerGroup {
        int layerId = -1;
        std::vector<int> fids;
        std::vector<Algorithm::TopoPolygon*> polygons;
    };

private:
    class UnCertaintySearch;
    friend class UnCertaintySearch;

    std::set<int> getPolygonLyrs() const;
    bool searchValidTopoPolygon(std::vector<LayerGroup>& groups);
    // secondPass: only the held-back features are candidates.
    bool searchValidTopoPolygonUnCertainty(const TopoPolygonVector& polygons, bool secondPass,
                                           std::vector<LayerGroup>& groups);
    bool outputValidTopoPolygon(const std::vector<LayerGroup>& groups, bool delegateTest);
    bool cacValidTopoPolygon(const std::vector<LayerGroup>& groups, bool delegateTest, TopoPolygonVector& polygons,
                             Algorithm::AlgorithmVectorT<TopoPolygonVector>& layerPolygons,
                             Algorithm::AlgorithmVectorT<int>& layerIds,
                             StoreCore::StoreCoreVectorT<StoreCore::StoreCoreVectorT<int> >& layerFids);
    // Groups (polygon, layer id, feature id) assignments by layer, in
    // (layer id, feature id) order, dropping layers outside the polygon-layer
    // set when only polygon layers take part.
    void groupByLayer(std::vector<std::pair<std::pair<int, int>, Algorithm::TopoPolygon*> >& assigned,
                      std::vector<LayerGroup>& groups) const;
    void copyFrom(const TopologyNetPolygonBuilder& other);
    void releaseGrid();
    void noteProgress(const char* line);
    // Records the faces a write gave out (m_outputPolygons).
    void keepOutput(const std::vector<Algorithm::TopoPolygon*>& polygons);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_resultLayers;
    std::set<int> m_exportLayerIds;
    std::map<int, int> m_topoInOutLayerIds;
    Algorithm::Topology* m_topology;
    TopoPolygonVector m_topoPolygons;
    TopoPolygonVector m_unCertaintyTopoPolygons;
    bool m_outputOnlyPolygonLayer;
    double m_unCertaintyAreaRatio;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int> > m_sourceLayerFilters;
    bool m_outputFilterUnCertainty;
    // Asked only whether a face is in it: hashed, so that marking each of
    // many faces costs no ordered insert.
    std::unordered_set<Algorithm::TopoPolygon*> m_outputPolygons;
    unsigned char m_unCertaintyLayerIDRule;
    bool m_unCertaintyUseDelegatePoint;
    double m_envelopeIntersectAreaRatio;
    struct NetPolygonFilterDeleter {
        void operator()(RefineKernel::NetPolygonFilter* filter) const;
    };
    std::unique_ptr<RefineKernel::NetPolygonFilter, NetPolygonFilterDeleter> m_netPolygonFilter;
    // The filter holds the uncertain faces and their entities.
    bool m_netPolygonFilterBuilt;
    struct CoorTransformDeleter {
        void operator()(Algorithm::CoorTransform* transform) const;
    };
    std::unique_ptr<Algorithm::CoorTransform, CoorTransformDeleter> m_coorTransform;
    // The map extent the transform refers to.
    std::unique_ptr<Geometries::Envelope> m_mapExtent;
    std::uint64_t m_coorTransformResolution;
    bool m_sameFeatureSchema;
    // A store refused features during the latest run.
    bool m_storeRefused;
    // The progress lines of the last restructGeometry.
    std::string m_progress;
};

} // namespace OverlayOps
} // namespace Vel
