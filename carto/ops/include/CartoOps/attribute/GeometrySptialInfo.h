#pragma once

// Counts, for every feature of the statistic layers, the features of the
// source layers that stand in the association relation to it (or to its
// buffer, with a positive buffer width), and writes the count into a number
// field of the statistic feature, in place. Association types: 0 contained,
// 1 intersecting, 2 the point-in-polygon filter, 3 and 4 the area- or
// length-ratio overlap filter; any other relates none. A source layer given
// twice counts twice.
//
// The stores are borrowed. Creating the number field may replace a
// statistic store: getResultDataStores gives the stores to use afterwards.
// The first refused field or update stops the run: false, with the reason
// in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class GeometryUtilBufferNormalize;

class GeometrySptialInfo {
public:
    GeometrySptialInfo() = default;
    GeometrySptialInfo(const GeometrySptialInfo&) = default;
    GeometrySptialInfo& operator=(const GeometrySptialInfo&) = default;
    ~GeometrySptialInfo() = default;

    static GeometrySptialInfo* create();
    static void destroy(GeometrySptialInfo*& info);

    // Null stores are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addPolygonDataStore(StoreCore::DataStore* store);
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() const { return m_statistics; }
    // Restricts the statistic features visited; FIDs are appended per store
    // (an empty list adds nothing).
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const StoreCore::StoreCoreVectorT<int>& fids);
    void addSrsDataStoreSelection(StoreCore::DataStore* store, const char* where);
    void setAssociationType(int type) { m_associationType = type; }
    // Type of a number field that has to be created: 0 Int32, 1 Double,
    // any other String.
    void setFieldType(int type) { m_fieldType = type; }
    // UTF-8; null means empty (nothing is written).
    void setNumberField(const char* name) { m_numberField = name != nullptr ? name : ""; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setBufferWidth(double value) { m_bufferWidth = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // The folder of the comparison report and of its reference layer
    // "reference.shp"; without it process2 writes nothing.
    void setDebugFolder(const char* folder) { m_debugFolder = folder != nullptr ? folder : ""; }
    // Empties the source and statistic lists; the selections stay.
    void reset();

    bool process();
    // Compares the number field of the first source layer's features related
    // to each feature of the first statistic layer with the same field of the
    // first related reference feature, in the report "spatialinfo.txt" of
    // the debug folder. False when there is nothing to compare, no debug
    // folder, or the report or the reference layer does not open.
    bool process2();

private:
    StoreCore::StoreCoreVectorT<int> spatialFilterQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry);
    bool countInto(std::size_t position, GeometryUtilBufferNormalize& buffer);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_statistics;
    std::map<StoreCore::DataStore*, StoreCore::StoreCoreVectorT<int>> m_selections;
    int m_associationType = 1;
    std::string m_numberField;
    double m_areaRatio = 0.0;
    double m_lengthRatio = 0.0;
    double m_bufferWidth = 0.0;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    // A Double field unless told otherwise, as the counting mission has it.
    int m_fieldType = 1;
    std::string m_debugFolder;
};

} // namespace CartoKernel
} // namespace Vel
