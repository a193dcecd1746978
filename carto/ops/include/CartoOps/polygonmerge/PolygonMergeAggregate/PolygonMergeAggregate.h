#pragma once

// Merging of neighbouring polygons by an expand-merge-shrink aggregation
// (a buffer outward by a distance, a union, a buffer inward by the same
// distance), each merged polygon written with the attributes of one of the
// polygons that formed it. The polygons are first divided into classes,
// processed apart: by the polygons of a tool layer, by the faces of a
// topology built from obstacle layers, by the values of a class field, or
// all together. A district layer can give each region its own distance and
// its own threshold for dropping small holes.
//
// A source polygon belongs to the first region (in reading order) that
// meets it, so no area is written twice. Stores are borrowed; the topology
// builder of the obstacle layers is owned.

#include <RefineKernel/TopologyVerify/DiagnosticText.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace OverlayOps {
class DataSpatialCheck;
} // namespace OverlayOps
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class PolygonMergeDistricts;

class PolygonMergeAggregate {
public:
    PolygonMergeAggregate();
    ~PolygonMergeAggregate();
    PolygonMergeAggregate(const PolygonMergeAggregate&) = delete;
    PolygonMergeAggregate& operator=(const PolygonMergeAggregate&) = delete;

    static PolygonMergeAggregate* create();
    static void destroy(PolygonMergeAggregate*& merge);

    // Forgets the source, tool and district layers and the obstacle
    // topology; the added source layers, class fields and settings stay.
    void reset();

    // The layer of the single-layer export and its class field (read at
    // export time; null or empty for none).
    void setSourceLayer(StoreCore::DataStore* store, const char* classField);
    void addSourceLayer(StoreCore::DataStore* store, const char* classField);
    void setToolLayer(StoreCore::DataStore* store) { m_toolLayer = store; }
    void setDistrictIndexLayer(StoreCore::DataStore* store) { m_districtLayer = store; }
    void addObstacleLayer(StoreCore::DataStore* store);

    // Tolerances of the obstacle topology.
    void setFuzzyTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);
    void setIntersectTolerance(double value);
    void setRedundancyVertexTolerance(double value);

    void setOffSetDis(double distance) { m_distance = distance; }
    // Holes of ring area below this are dropped from merged polygons.
    void setRemoveIslandAreaEpsilon(double area) { m_holeArea = area; }
    void setNormalize(bool normalize) { m_normalize = normalize; }
    // Fields of the district layer (UTF-8; null for none) holding a region's
    // distance and hole area.
    void setDistrictIndexFiledName(const char* name) { m_districtDistanceField = name != nullptr ? name : ""; }
    void setDistrictIslandFiledName(const char* name) { m_districtHoleField = name != nullptr ? name : ""; }

    // The source layer merged into the output. With a list field each
    // result lists the FIDs of its members (joined by ","); a result that
    // holds no interior point of a member is then not written. False, with
    // the reason in LastError, without source or updatable output or when
    // there is no class.
    bool exportResultPolygon(StoreCore::DataStore*& output, const char* listField);
    // The added source layers merged together, result i written to output i
    // where i is the layer of its largest member; a list field lists the
    // members' positions in the combined reading order. One layer runs the
    // single-layer export.
    bool exportResultPolygon(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs, const char* listField);

    // The trace of the last export: one line for every result that no
    // member could be found for.
    const std::string& getTraceText() const { return m_trace.text; }

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct Classes;
    struct Combined;
    struct OutputField {
        bool existed = false;
        int index = -1;
    };

    bool buildClasses(Classes& classes);
    void buildToolClasses(Classes& classes);
    void buildFieldAndFaceClasses(Classes& classes);
    bool mergeClass(const StoreCore::StoreCoreVectorT<int>& ids, const Geometries::Geometry* region,
                    const PolygonMergeDistricts& districts, StoreCore::DataStore* output, int listField);
    void mergeRegion(const std::vector<std::size_t>& positions, const Combined& combined,
                     const Geometries::Geometry* region, const PolygonMergeDistricts& districts,
                     const std::vector<OutputField>& fields, StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& outputs,
                     bool& written);

    StoreCore::DataStore* m_sourceLayer = nullptr;
    StoreCore::DataStore* m_toolLayer = nullptr;
    StoreCore::DataStore* m_districtLayer = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_check;
    bool m_hasObstacles = false;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sourceLayers;
    std::vector<std::string> m_classFields;
    std::string m_sourceClassField;
    std::string m_districtDistanceField;
    std::string m_districtHoleField;
    double m_distance = 0;
    bool m_normalize = false;
    double m_holeArea = 0;
    RefineKernel::DiagnosticText m_trace;
};

} // namespace CartoKernel
} // namespace Vel
