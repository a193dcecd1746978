#pragma once

// Intersection, difference, union and symmetric difference of whole layers
// on the integer grid of the polygon set operator, and offsets, with the
// attributes of the subject features carried to the result pieces. With no
// clip store, intersection, difference and symmetric difference are taken
// against the area where subjects overlap one another (their interiors
// meet); with no such overlap, difference and symmetric difference give the
// subjects unchanged. With clip stores, difference and symmetric difference
// run feature by feature and write each subject's pieces during execute.
// Classify fields run the operation once per value (byte order); with only a
// clip field, each clip class meets the whole subject stores.
//
// The fill type set by setPolyFillType is the one every run uses
// (non-zero unless set).
//
// Calling order: stores and parameters, execute or offsetGeometry,
// exportResultData, reset.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace Algorithm {
class PolygonSetOperator;
}
namespace CartoKernel {
class PolygonSelftwineProcessor;
}

namespace OverlayOps {

class DataPolygonOperator {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    enum OperateType { Intersection = 0, Difference = 1, Union = 2, Xor = 3 };
    enum PolyFillType { EvenOdd = 0, NonZero = 1, Positive = 2, Negative = 3 };
    enum JoinType { Square = 0, Miter = 1, Round = 2 };
    enum EndType { ClosedPolygon = 0, ClosedLine = 1, OpenButt = 2, OpenSquare = 3, OpenRound = 4 };
    enum PolygonType { Subject = 0, Clip = 1 };

    DataPolygonOperator();
    ~DataPolygonOperator();
    // A copy takes the stores, classify fields and settings, not the loaded
    // polygons or results.
    DataPolygonOperator(const DataPolygonOperator& other);
    DataPolygonOperator& operator=(const DataPolygonOperator& other);
    static DataPolygonOperator* create();
    static void destroy(DataPolygonOperator*& op);

    void reset();

    void addSubjectDataStore(StoreCore::DataStore* store) { m_subjectStores.push_back(store); }
    void addClipDataStore(StoreCore::DataStore* store) { m_clipStores.push_back(store); }
    // Null is ignored.
    void addResultDataStore(StoreCore::DataStore* store);
    uint64_t getSubjectDataStoreCount() const { return m_subjectStores.size(); }
    uint64_t getClipDataStoreCount() const { return m_clipStores.size(); }
    StoreCore::DataStore* getSubjectDataStore(uint64_t index) const;
    StoreCore::DataStore* getClipDataStore(uint64_t index) const;
    StoreList& getResultDataStore() { return m_resultStores; }

    void setPolyFillType(int fillType);
    void setNormalize(bool normalize);
    void setSubjectClassifyFieldName(const char* name) { m_subjectClassifyField = name != nullptr ? name : ""; }
    void setClipClassifyFieldName(const char* name) { m_clipClassifyField = name != nullptr ? name : ""; }
    void setPolygonSelftwineProcess(bool value) { m_selftwineProcess = value; }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setHoleRate(double value);

    void execute(int operateType);
    void offsetGeometry(double delta, int joinType, int endType, bool isUnion);

    // False, with the reason in StoreCore::LastError, when there is nothing
    // to export, more result stores than subject stores, or a refused write.
    // After a feature-by-feature run: whether that run wrote its pieces.
    bool exportResultData();
    // Every part into the one store with default values.
    bool exportResultData(StoreCore::DataStore* store);

    const GeometryList& getResultGeometries() const { return m_resultGeometries; }

    static void getSingleGeometry(Geometries::Geometry* geometry, GeometryList& out);
    static void getSingleGeometry(const GeometryList& geometries, GeometryList& out);
    static void getSinglePolylineLineOrPolygon(Geometries::Geometry* geometry, GeometryList& out);

private:
    bool addDataToPolygonSetOperator();
    bool addDataToPolygonSetOperator(const char* field, const char* value, StoreList& stores, bool asSubject);
    void execute2(int operateType);
    void selfOverlap(int operateType);
    void perFeature(int operateType);
    void addClipOnlyArea(const GeometryList& subjects);
    void offsetGeometry2(double delta, int joinType, int endType, bool isUnion);
    void normalizeResGeo();
    bool hasClipStore() const;

    StoreList m_subjectStores;
    StoreList m_clipStores;
    StoreList m_resultStores;
    GeometryList m_resultGeometries;
    Algorithm::PolygonSetOperator* m_setOperator;
    CartoKernel::PolygonSelftwineProcessor* m_processor;
    bool m_selftwineProcess;
    std::string m_subjectClassifyField;
    std::string m_clipClassifyField;
    int m_fillType;
    bool m_normalize;
    // Feature-by-feature runs: whether one wrote, and whether a write failed.
    bool m_perFeatureRan;
    bool m_perFeatureFailed;
    std::string m_perFeatureReason;
};

} // namespace OverlayOps
} // namespace Vel
