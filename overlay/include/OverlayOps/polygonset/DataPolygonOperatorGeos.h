#pragma once

// Intersection, difference, union and symmetric difference of whole layers
// over GEOS, and buffers, on copies of the feature geometries the operator
// holds (repaired when loaded). With clip stores the operation runs on the
// union of the subjects against the union of the clips and the result is cut
// along each subject geometry, so that every piece lies in one subject;
// the part of a symmetric difference outside every subject is kept too. With
// no clip store, intersection, difference and symmetric difference are taken
// against the area where subjects overlap one another (their interiors
// meet); with no such overlap, difference and symmetric difference give the
// subjects unchanged. Classify fields run the operation once per value.
//
// The export writes each piece with the values of the subject feature under
// it into the result store paired with that subject's store; a piece under
// no subject gets default values.
//
// Calling order: stores and parameters, execute or offsetGeometry (an
// offset after execute buffers its results), exportResultData, reset.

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
namespace CartoKernel {
class PolygonSelftwineProcessor;
}

namespace OverlayOps {

class DataPolygonOperatorGeos {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    // 0 intersection, 1 difference (subject less clip), 2 union, 3 symmetric difference.
    enum OperateType { Intersection = 0, Difference = 1, Union = 2, Xor = 3 };

    DataPolygonOperatorGeos();
    ~DataPolygonOperatorGeos();
    // A copy takes the stores, classify fields and settings, not the loaded
    // geometries or results.
    DataPolygonOperatorGeos(const DataPolygonOperatorGeos& other);
    DataPolygonOperatorGeos& operator=(const DataPolygonOperatorGeos& other);
    static DataPolygonOperatorGeos* create();
    static void destroy(DataPolygonOperatorGeos*& op);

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

    // Null counts as empty.
    void setSubjectClassifyFieldName(const char* name) { m_subjectClassifyField = name != nullptr ? name : ""; }
    void setClipClassifyFieldName(const char* name) { m_clipClassifyField = name != nullptr ? name : ""; }
    void setPolygonSelftwineProcess(bool value) { m_selftwineProcess = value; }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setHoleRate(double value);

    void execute(int operateType);
    // GEOS styles: end cap 1 round, 2 flat, 3 square; join 1 round, 2 mitre,
    // 3 bevel. Quadrant segments below 1 take 8.
    void offsetGeometry(double delta, int quadrantSegments, int endCapStyle, int joinStyle, double mitreLimit,
        bool isUnion);

    // False, with the reason in StoreCore::LastError, when there is nothing
    // to export, more result stores than subject stores, or a refused write.
    bool exportResultData();
    // Every part into the one store with default values.
    bool exportResultData(StoreCore::DataStore* store);

    const GeometryList& getResultGeometries() const { return m_resultGeometries; }

    static void getSingleGeometry(Geometries::Geometry* geometry, GeometryList& out);
    static void getSingleGeometry(const GeometryList& geometries, GeometryList& out);
    static void getSinglePolylineLineOrPolygon(Geometries::Geometry* geometry, GeometryList& out);

private:
    void reset2();
    bool addDataToPolygonSetOperator();
    bool addDataToPolygonSetOperator(const char* field, const char* value, StoreList& stores, GeometryList& out);
    void execute2(int operateType);
    void offsetGeometry2(double delta, int quadrantSegments, int endCapStyle, int joinStyle, double mitreLimit,
        bool isUnion);
    void normalizeResGeo(GeometryList& geometries, bool redundancy);
    void normalizeResGeo();
    bool hasClipStore() const;

    StoreList m_subjectStores;
    StoreList m_clipStores;
    StoreList m_resultStores;
    GeometryList m_resultGeometries;
    GeometryList m_subjectGeometries;
    GeometryList m_clipGeometries;
    CartoKernel::PolygonSelftwineProcessor* m_processor;
    bool m_selftwineProcess;
    std::string m_subjectClassifyField;
    std::string m_clipClassifyField;
};

} // namespace OverlayOps
} // namespace Vel
