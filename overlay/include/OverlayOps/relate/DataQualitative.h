#pragma once

// Features of origin layers given a qualitative class taken from reference
// layers. The reference features are sorted into classes by the values of
// the classify fields; each single part of an origin feature (optionally
// buffered) is related to the reference layers by the association type, the
// related reference features vote for their classes with a measure (their
// own size under types 0 to 2, the shared area or length under 3 and 4), and
// the class of the largest total wins (equal totals: the first class text in
// byte order). A copy of the whole origin feature is written per classed
// part, with the class in the out flag field; parts meeting no classified
// reference feature are not written.
//
// The run may replace an output store object when it adds the flag field:
// read the outputs back through getResultLayers.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace CartoKernel {
class GeometryUtilBufferNormalize;
}

namespace OverlayOps {

class DataQualitative {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    // 0 Contains query, 1 Intersects query, 2 point filter, 3 shared area,
    // 4 shared length; any other value relates nothing.
    enum SpatialAssociationType {
        SpatialAssociationType_Contains = 0,
        SpatialAssociationType_Intersects = 1,
        SpatialAssociationType_Point = 2,
        SpatialAssociationType_Area = 3,
        SpatialAssociationType_Length = 4,
    };

    DataQualitative();
    ~DataQualitative();
    DataQualitative(const DataQualitative& other);
    DataQualitative& operator=(const DataQualitative& other);

    // Null when no memory can be had.
    static DataQualitative* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataQualitative*& op);

    // Null is ignored by the three.
    void addDataStore(StoreCore::DataStore* store);
    void addRefDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    // The output stores, as the last run left them.
    StoreList& getResultLayers() { return m_outputDataStores; }

    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }
    void addRefFilterSelections(StoreCore::DataStore* store, const FidList& fids)
    {
        m_refFilterSelections.add(store, fids);
    }
    void addRefFilterSelections(StoreCore::DataStore* store, const char* where)
    {
        m_refFilterSelections.add(store, where);
    }

    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setAreaRatio(double value) { m_areaRatio = value; }
    void setLengthRatio(double value) { m_lengthRatio = value; }
    void setAssociationType(SpatialAssociationType type) { m_associationType = type; }
    // Appends the name (UTF-8) unless it is null or empty.
    void addRefClassifyField(const char* name);
    // UTF-8; null means "".
    void setOutFlagField(const char* name) { m_outFlagField = name != nullptr ? name : ""; }

    // The classification run. False, with the reason in StoreCore::LastError,
    // without origin or output layers, after a refused where selection, when
    // the flag field cannot be had or a write was refused; also false (after
    // copying every origin layer whole to its output) without reference
    // layers.
    bool process();

    // Empties the store lists, both selection maps and the classify fields;
    // the parameters and the out flag field stay.
    void reset();

private:
    FidList spatialFilterQuery(StoreCore::DataStore* store, const Geometries::Geometry* geometry,
        StoreCore::StoreCoreVectorT<double>& measures);

    StoreList m_originDataStores;
    StoreList m_refDataStores;
    StoreList m_outputDataStores;
    SelectionMap m_filterSelections;
    SelectionMap m_refFilterSelections;
    double m_bufferDistance;
    std::vector<std::string> m_refClassifyFields;
    std::string m_outFlagField;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)>
        m_bufferNormalize;
    SpatialAssociationType m_associationType;
    double m_areaRatio;
    double m_lengthRatio;
};

} // namespace OverlayOps
} // namespace Vel
