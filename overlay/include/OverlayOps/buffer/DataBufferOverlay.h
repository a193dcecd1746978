#pragma once

// Merged areas from the features of several layers: every feature becomes a
// symbol-sized area (a point a rectangle of the point symbol, turned by its
// rotation field; a line a band of the line width; a polygon itself, widened
// by half the outline width), groups of areas are expanded by the buffer
// distance, united and shrunk back, small holes are dropped, and each
// merged area is written as a copy of the source feature it stands for.
//
// Groups: by tool polygons, by class value (features of different classes
// never merge), by district (each with its own distance and hole limit), by
// proximity when obstacle layers are given (a merge link never crosses an
// obstacle line; a feature left alone keeps its own shape), or one group.
// FID lists always run parallel to the origin stores: list i belongs to
// store i, one list for each store.
//
// Stores are the caller's. Result store i takes the areas of origin store i,
// or the only result store takes all. Orders: stores in list order, class
// groups in byte order of the value text, proximity groups in index order.
//
// Failures: mergeBufferOverlay returns false, with the reason in
// StoreCore::LastError, without origin or result stores, after a refused
// where selection, or when a read or a group's output failed (the other
// groups are still written; the caller then abandons its staged output).

#include <OverlayOps/operator/OperatorFrame.h>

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
}
namespace GeosBridge {
struct PreparedGeometry;
}
namespace StoreCore {
class DataStore;
}
namespace CartoKernel {
class AggregateGeos;
class GeometryRTree;
class PolygonSelftwineProcessor;
} // namespace CartoKernel

namespace OverlayOps {

class DataGeometryMatch;
class DataGeometryOutput;

class DataBufferOverlay {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    DataBufferOverlay();
    ~DataBufferOverlay();
    // Owns its kernel objects, indexes and obstacle lines: not copied.
    DataBufferOverlay(const DataBufferOverlay&) = delete;
    DataBufferOverlay& operator=(const DataBufferOverlay&) = delete;

    // Null when no memory can be had.
    static DataBufferOverlay* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataBufferOverlay*& overlay);

    // Clears every store list, both role lists, both selection maps, the
    // class fields, the layer sizes and the merge info fields, resets the
    // kernel objects and releases the obstacle lines; parameters stay.
    void reset();
    // Clears the origin stores and their selections only.
    void clearDataStores();

    // ---- Stores and selections ----------------------------------------------

    // Appends a non-null store; a non-empty class field name (UTF-8) is
    // recorded for it, the first name given for a store stays.
    void addOriginDataStore(StoreCore::DataStore* store, const char* classField = nullptr);
    void setOriginDataStores(const StoreList& stores) { m_originDataStores = stores; }
    StoreList& getOriginDataStores() { return m_originDataStores; }
    // Null past the end.
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const { return m_originDataStores.size(); }
    // A null store changes nothing.
    void setToolDataStore(StoreCore::DataStore* store);
    void setDistrictIndexDataStore(StoreCore::DataStore* store);
    // Replace the role's list; an empty list takes the whole store.
    void setToolFilter(const FidList& fids) { m_toolFilter.replace(fids); }
    void setDistrictFilter(const FidList& fids) { m_districtFilter.replace(fids); }
    void addObstacleDataStore(StoreCore::DataStore* store);
    // Keyed append (FID form and where form, see SelectionMap).
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }
    void addObstacleFilter(StoreCore::DataStore* store, const FidList& fids) { m_obstacleSelections.add(store, fids); }
    void addObstacleFilter(StoreCore::DataStore* store, const char* where) { m_obstacleSelections.add(store, where); }
    void addResultDataStore(StoreCore::DataStore* store);
    // After a run with a result info field: the stores the writer ended
    // with, which may be new store objects.
    StoreList& getResultDataStores() { return m_resultDataStores; }

    // Layer entries: ignored for a null store or a value of 0 or less; the
    // first value for a store stays.
    void addBufferDis(StoreCore::DataStore* store, double distance);
    void addPointSymbolSize(StoreCore::DataStore* store, double width, double height);
    void addLineWidth(StoreCore::DataStore* store, double width);
    // Appends a non-empty name (UTF-8).
    void addMergeInfoField(const char* name);

    // ---- Parameters ----------------------------------------------------------

    void setBufferDis(double value) { m_bufferDis = value; }
    void setShrinkDis(double value) { m_shrinkDis = value; }
    void setRemoveIslandAreaEpsilon(double value) { m_removeIslandAreaEpsilon = value; }
    void setPointSymbolSize(double width, double height)
    {
        m_pointSymbolWidth = width;
        m_pointSymbolHeight = height;
    }
    void setLineWidth(double value) { m_lineWidth = value; }
    void setPolygonLineWidth(double value) { m_polygonLineWidth = value; }
    void setToolOverlayRatio(double value) { m_toolOverlayRatio = value; }
    void setDistrictOverlayRatio(double value) { m_districtOverlayRatio = value; }
    // Texts are UTF-8; null counts as "".
    void setPointRotateField(const char* name) { m_pointRotateField = name ? name : ""; }
    void setBufferDisField(const char* name) { m_bufferDisField = name ? name : ""; }
    void setRemoveIslandAreaEpsilonField(const char* name) { m_removeIslandAreaEpsilonField = name ? name : ""; }
    void setResultInfoField(const char* name) { m_resultInfoField = name ? name : ""; }
    void setAntiClockwise(bool value) { m_antiClockwise = value; }
    // Flags: 1 expand, 2 unite, 4 shrink.
    void setExpandShrinkMode(unsigned char mode) { m_expandShrinkMode = mode; }
    void setIsolateDataMode(bool value) { m_isolateDataMode = value; }
    void setPolygonSelftwineProcess(bool value) { m_polygonSelftwineProcess = value; }
    void setOutPutEntity(bool value) { m_outPutEntity = value; }
    void setAggregateMode(unsigned char mode) { m_aggregateMode = mode; }
    void setSingleLayerMerge(bool value) { m_singleLayerMerge = value; }
    void setObstacleLineExtendEpsilon(double value) { m_obstacleLineExtendEpsilon = value; }
    // The repair tolerances (defaults 0, 1e-10, 0, 0.05).
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setHoleRate(double value);

    double getBufferDis() const { return m_bufferDis; }
    unsigned char getExpandShrinkMode() const { return m_expandShrinkMode; }

    // ---- Run -----------------------------------------------------------------

    // Each origin layer on its own with singleLayerMerge, otherwise all
    // together; see the class comment for failures.
    bool mergeBufferOverlay();

private:
    // A source part an area was built from, by the area's position.
    typedef std::map<std::size_t, const Geometries::Geometry*> SourceParts;

    // The two modes.
    bool mergeBufferOverlay_singleLayer();
    bool mergeBufferOverlay_multiLayer();

    // Grouping modes; each returns false when a read or an output failed.
    bool mergeByTool(int bufferField, int holeField);
    bool mergeByClass(const std::vector<int>& classFields, int bufferField, int holeField);
    bool mergeSingleGroup();
    bool mergeByDistrict(int bufferField, int holeField);
    bool mergeByProximity(int bufferField, int holeField);

    // Obstacle lines (of the region when given, otherwise of the features
    // of the group), the group merge and the output; areas of nothing
    // write nothing. False when a read or the output failed.
    bool mergeBufferOverlay(const Geometries::Geometry* region, const std::vector<FidList>& lists, double distance,
                            double holeLimit);
    // The group merge: the merged areas of the lists' features into out.
    bool mergeBufferOverlay(GeometryList& out, const std::vector<FidList>& lists, double distance,
                            double holeLimit);
    void mergeBufferGeosWithObstacle(GeometryList& areas, GeometryList& out, double factor, double distance,
                                     unsigned char mode, const SourceParts& sources);

    bool searchOverlaySels(const Geometries::Geometry* geometry, std::vector<FidList>& lists) const;
    bool cacDistrictParameters(int bufferField, int holeField, const std::vector<FidList>& lists, double& distance,
                               double& holeLimit) const;
    bool mergeOutDistrict(const std::vector<FidList>& merged);
    bool cacObstacleGeometry(const Geometries::Geometry* region);
    bool cacObstacleGeometryFromSrsGeo(const Geometries::Geometry* region, const std::vector<FidList>& lists,
                                       double distance);
    // Obstacle lines from the FIDs of each obstacle store (none: skipped).
    bool buildObstacleLines(const std::vector<FidList>& fidsByStore);
    void releaseObstacle();
    bool outputMergeBufferOverlay(GeometryList& areas, const std::vector<FidList>& lists, double holeLimit);
    bool outputWithTemplate(GeometryList& areas);
    bool outputAsCopies(GeometryList& areas, const std::vector<FidList>& lists, double holeLimit);

    // The selection of an origin store, or its whole FID list.
    bool selectionOrAll(StoreCore::DataStore* store, FidList& fids) const;
    void fail(const std::string& reason);

    StoreList m_originDataStores;
    StoreCore::DataStore* m_toolDataStore = nullptr;
    StoreCore::DataStore* m_districtIndexDataStore = nullptr;
    StoreList m_resultDataStores;
    RoleSelection m_toolFilter;
    RoleSelection m_districtFilter;
    SelectionMap m_filterSelections;
    StoreList m_obstacleDataStores;
    SelectionMap m_obstacleSelections;
    double m_bufferDis = 0.0;
    double m_shrinkDis = 0.0;
    double m_removeIslandAreaEpsilon = 0.0;
    double m_pointSymbolWidth = 0.0;
    double m_pointSymbolHeight = 0.0;
    double m_lineWidth = 0.0;
    double m_polygonLineWidth = 0.0;
    double m_toolOverlayRatio = 0.5;
    double m_districtOverlayRatio = 0.5;
    std::map<StoreCore::DataStore*, std::string> m_classFields;
    std::map<StoreCore::DataStore*, double> m_layerBufferDis;
    std::map<StoreCore::DataStore*, std::pair<double, double>> m_layerPointSymbolSize;
    std::map<StoreCore::DataStore*, double> m_layerLineWidth;
    std::string m_bufferDisField;
    std::string m_removeIslandAreaEpsilonField;
    std::string m_resultInfoField;
    std::string m_pointRotateField;
    std::vector<std::string> m_mergeInfoFields;
    std::unique_ptr<CartoKernel::AggregateGeos, void (*)(CartoKernel::AggregateGeos*)> m_aggregateGeos;
    std::unique_ptr<DataGeometryMatch, void (*)(DataGeometryMatch*)> m_geometryMatch;
    std::unique_ptr<DataGeometryOutput, void (*)(DataGeometryOutput*)> m_geometryOutput;
    std::unique_ptr<CartoKernel::PolygonSelftwineProcessor, void (*)(CartoKernel::PolygonSelftwineProcessor*)>
        m_selftwineProcessor;
    std::unique_ptr<CartoKernel::GeometryRTree, void (*)(CartoKernel::GeometryRTree*)> m_bufferIndex;
    bool m_polygonSelftwineProcess = false;
    bool m_outPutEntity = true;
    bool m_isolateDataMode = true;
    bool m_singleLayerMerge = false;
    bool m_antiClockwise = true;
    unsigned char m_expandShrinkMode = 7;
    unsigned char m_aggregateMode = 1;
    Geometries::Geometry* m_obstacleGeometry = nullptr;
    GeosBridge::PreparedGeometry* m_preparedObstacle = nullptr;
    double m_obstacleLineExtendEpsilon = 0.0;
    // The first failure of a run (kept for LastError at its end).
    std::string m_failure;
};

} // namespace OverlayOps
} // namespace Vel
