#pragma once

// Mission 164: road centre lines pulled onto the road polygons they belong
// to. Centre-line and road-polygon stores share one topology (layer id =
// position of the store in the order added, centre-line stores first). A
// piece of centre line that runs outside a road polygon between two nodes
// of its outline, within the maximum road width of the outline arc between
// those nodes, is replaced by the main skeleton of the strip of polygon
// along it; the neighbouring pieces of the same feature are bent onto the
// skeleton's ends. Each centre-line store is rebuilt into the result store
// of the same position.
//
// Candidates are absorbed polygon by polygon in (layer id, feature id)
// order, so results do not depend on where anything sits in memory. A
// candidate that fails a test leaves one trace line, " <position><test> is
// <arc id>.", in the trace text; it is written to a stream only when the
// caller names one.
//
// Stores are the caller's; the topology builder is owned. Failures answer
// false with the reason in StoreCore::LastError.

#include <RefineKernel/TopologyVerify/DiagnosticText.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm
namespace Geometries {
class Polygon;
}
namespace GeosBridge {
struct PreparedGeometry;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class RoadCentreLineAbsorb {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    // (layer id, feature id).
    typedef std::pair<int, int> FeatureKey;

    RoadCentreLineAbsorb();
    virtual ~RoadCentreLineAbsorb();
    // One owner of the topology builder.
    RoadCentreLineAbsorb(const RoadCentreLineAbsorb&) = delete;
    RoadCentreLineAbsorb& operator=(const RoadCentreLineAbsorb&) = delete;

    static RoadCentreLineAbsorb* create();
    // Null is fine; clears the pointer.
    static void destroy(RoadCentreLineAbsorb*& op);

    // Null stores are added to the builder but not to the lists.
    void addOriginDataStoreRoad(StoreCore::DataStore* store);
    void addOriginDataStoreRoadCentreLine(StoreCore::DataStore* store);
    void addResultDataStoreLine(StoreCore::DataStore* store);

    void setMaxRoadWidth(double value) { m_maxRoadWidth = value; }
    double getMaxRoadWidth() const { return m_maxRoadWidth; }
    void setFuzzyTolerance(double value);
    double getFuzzyTolerance() const;
    void setIntersectionEpsilon(double value);
    double getIntersectionEpsilon() const;
    void setRedundancyVertexTolerance(double value);
    double getRedundancyVertexTolerance() const;
    void setSplitArcCheckDuplicate(bool value);
    void setPrecision(int precision);

    // Where trace lines are also written (none by default).
    void setTraceStream(std::FILE* stream) { m_trace.stream = stream; }
    const std::string& getTraceText() const { return m_trace.text; }

    // Builds the topology unless the builder already holds one.
    void buildTopology();
    bool exportResultData();
    // The node-driven run: every centre-line spoke of a node where centre
    // lines meet road outlines is pulled onto the first of the node's road
    // polygons that does not contain it. At a node where the first centre
    // line meets the first outline at about a right angle, a spoke whose
    // neighbouring piece of the same feature is shorter than the maximum
    // road width is left alone; a missing neighbouring piece does not hold
    // it back, there being nothing to bend. Trace lines "<layer id>,<arc
    // id>", one per spoke visited. False only when the run cannot start or
    // its results cannot be written.
    bool exportResultData1();
    // The first centre-line spoke of the node (ascending spoke index) whose
    // representative point lies inside one of the node's road polygons, or
    // the last centre-line spoke when none does. False for a null node, a
    // node of one spoke, or one whose spokes carry no centre line or no road
    // polygon; the layers are those of the last run.
    bool identifyLineOutOfPolygon(Algorithm::TopoNode* node, int& index);

    // Clears the builder's origin stores and the result list; the store
    // lists, the layer maps and the topology stay.
    void reset();

private:
    struct NodeRelation {
        std::vector<FeatureKey> polygons; // ascending, no repeats
        std::map<std::size_t, FeatureKey> centreLineSpokes;
        std::map<std::size_t, FeatureKey> polygonSpokes;
    };
    struct PolygonRelease {
        void operator()(Geometries::Polygon* polygon) const;
    };
    struct PreparedRelease {
        void operator()(GeosBridge::PreparedGeometry* prepared) const;
    };
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    typedef std::map<FeatureKey, std::vector<Algorithm::TopoArc*>> AbsorptionMap;

    // The guards, the topology and the layer maps every run starts with.
    bool prepareRun();
    // Caches freed, topology updated, centre lines rebuilt.
    bool finishRun(const std::vector<Algorithm::TopoArc*>& newArcs,
                   const std::vector<Algorithm::TopoArc*>& removedArcs);
    void getNodeRelateInfos(const Algorithm::TopoNode* node, NodeRelation& relation) const;
    bool candidatePasses(Algorithm::TopoArc* arc, int position, FeatureKey& polygon);
    // The road polygon of a feature, read and prepared once a run; null when
    // it cannot be read.
    const Geometries::Polygon* polygonOf(const FeatureKey& key);
    const GeosBridge::PreparedGeometry* preparedOf(const FeatureKey& key);
    void adjustRoadLines(const AbsorptionMap& absorption, std::vector<Algorithm::TopoArc*>& newArcs,
                         std::vector<Algorithm::TopoArc*>& removedArcs);
    // The arc replaced by the skeleton of the strip of the polygon along it,
    // its neighbours bent onto the skeleton's new ends. The node-driven run
    // cuts the strip without a length limit and triangulates it without
    // dropping tiny flat triangles. False when no strip is cut.
    bool absorbArc(const Geometries::Polygon* polygon, Algorithm::TopoArc* arc, bool nodeDriven,
                   std::vector<Algorithm::TopoArc*>& newArcs, std::vector<Algorithm::TopoArc*>& removedArcs);

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    StoreList m_roadStores;
    StoreList m_centreLineStores;
    StoreList m_resultStores;
    std::map<int, StoreCore::DataStore*> m_roadLayers;
    std::map<int, StoreCore::DataStore*> m_centreLineLayers;
    double m_maxRoadWidth = 0.0;
    std::map<FeatureKey, std::unique_ptr<Geometries::Polygon, PolygonRelease>> m_polygons;
    std::map<FeatureKey, std::unique_ptr<GeosBridge::PreparedGeometry, PreparedRelease>> m_prepared;
    RefineKernel::DiagnosticText m_trace;
};

} // namespace CartoKernel
} // namespace Vel
