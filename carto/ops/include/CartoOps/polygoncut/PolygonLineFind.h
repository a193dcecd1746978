#pragma once

// Named lines that break off at polygon outlines linked along the outline.
// The outlines of the target stores are buffered into a search area; the
// source lines that reach into it take part with every feature of their
// name, and each name's lines form a small topology of their own. The name's
// dangling ends near one outline line are joined in order along it by link
// lines; a ring the links close loses its longest link. The links are
// written to the destination store with the attributes of the name's first
// feature (lowest store, then lowest FID) under new ids.
//
// The stores are borrowed. Names are compared as UTF-8, whatever the code
// page of their store. A failure answers false with the reason in
// StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace StoreCore {
class DataStore;
} // namespace StoreCore
namespace OverlayOps {
class DataSpatialCheck;
} // namespace OverlayOps

namespace CartoKernel {

class PolygonLineFind {
public:
    // (source store index, FID)
    typedef std::pair<std::int64_t, int> FeatureRef;
    typedef std::map<std::string, std::vector<FeatureRef>> NameGroups;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    PolygonLineFind();
    // Settings, store lists and result arcs are copied; the topology
    // builder stays with its object.
    PolygonLineFind(const PolygonLineFind& other);
    PolygonLineFind& operator=(const PolygonLineFind& other);
    ~PolygonLineFind();

    static PolygonLineFind* create();
    static void destroy(PolygonLineFind*& find);

    // Null stores are ignored.
    void addSrsDataStores(StoreCore::DataStore* store);
    void addTarDataStores(StoreCore::DataStore* store);
    void setDstDataStores(StoreCore::DataStore* store);
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The longest link kept (0 keeps none).
    void setMemeoryLinkFIDs(bool value) { m_settings.memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_settings.linkArcStyle = value; }
    void setTopoProcessType(std::uint32_t value) { m_settings.topoProcessType = value; }
    void setLengthEpsilon(double value) { m_lengthEpsilon = value; }
    // The search distance round the outlines and the farthest a dangling
    // end may lie from one.
    void setBufferWidth(double value) { m_bufferWidth = value; }
    // UTF-8; null counts as empty.
    void setNameField(const char* name) { m_nameField = name != nullptr ? name : ""; }
    void setVoidNameContent(const char* text) { m_voidNameContent = text != nullptr ? text : ""; }
    // Bit 0: features without a name (empty or the void content) take part
    // too, grouped under that value.
    void setProcessMode(unsigned char mode) { m_processMode = mode; }

    // The name-based linking.
    bool process2();

    bool cacOutlineBufferSel(GeometryList& outlines, NameGroups& groups);
    // The buffers of the geometries by width united (a copy of a single
    // one); without a width the geometries themselves. Null for none.
    static Geometries::Geometry* cacOverlayGeometry(const GeometryList& geometries, double width, double fuzzyTolerance,
        double intersectionEpsilon, double redundancyVertexTolerance);
    bool cacLinkLines(GeometryList& outlines, NameGroups& groups);
    // The link lines of one name's topology (new lines, the caller's).
    bool linkOutlineArcs(Algorithm::Topology* topology, GeometryList& outlines, GeometryList& links);
    bool exportResult(const std::vector<FeatureRef>& features, std::vector<GeometryList>& links);
    bool buildLineTopology(const GeometryList& geometries, Algorithm::Topology* topology) const;
    static bool needLinkLines(Algorithm::Topology* topology);

    // The topology mode: the source and then the target layers built into
    // one topology; target arcs that bridge between source arcs (as a chain
    // of target arcs shorter than the length epsilon, without a shared
    // feature) are relabelled to the source feature they join, and
    // exportResultDataStore rebuilds the source features from their arcs
    // into the destination store.
    void buildTopology();
    bool process();
    bool exportResultDataStore();

    // The loop-guard lines of the last run.
    const std::string& getDiagnostics() const { return m_diagnostics; }

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    // The arc a chain walk from the node along the arc reaches, collecting
    // the target arcs it passes; null when it reaches none.
    Algorithm::TopoArc* walkChain(Algorithm::TopoArc* arc, Algorithm::TopoNode* node,
        std::vector<Algorithm::TopoArc*>& chain) const;
    bool chainBoundsOnlyTargets(const std::vector<Algorithm::TopoArc*>& chain) const;

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_targets;
    StoreCore::DataStore* m_destination = nullptr;
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> m_resultArcs;
    struct TopologySettings {
        bool memoryLinkFIDs = true;
        unsigned char linkArcStyle = 7;
        std::uint32_t topoProcessType = 63;
    } m_settings;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 1e-5;
    double m_redundancyVertexTolerance = 0.001;
    double m_lengthEpsilon = 0.0;
    double m_bufferWidth = 0.0;
    std::string m_nameField;
    std::string m_voidNameContent;
    unsigned char m_processMode = 0;
    std::string m_diagnostics;
};

} // namespace CartoKernel
} // namespace Vel
