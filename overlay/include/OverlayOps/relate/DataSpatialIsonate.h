#pragma once

// Isolated features selected and written. A feature is isolated when no
// other feature of the input layers meets it enlarged by the buffer
// distance and it meets no other feature so enlarged (judged over all input
// layers together, through chains of neighbours). Of the isolated features
// those pass whose area and length pass the feature test and, with
// reference layers, whose largest overlap with some reference layer passes
// the reference test. Each selected feature is written with all its values
// to the output paired with its input layer (or the single output).
//
// Comparison codes of both tests, value v against threshold t: 0 v < t,
// 1 v == t, 2 v > t, 3 v <= t, 4 v >= t; any other code fails every test in
// union mode and passes it otherwise. A threshold of 0 switches its test
// off. Union mode passes when any active test passes (none active: fails);
// otherwise every active test must pass (none active: passes).
//
// Features are indexed whole (multi-part features are not split). Groups
// follow the order in which the geometries were read. The index and the
// selection of a run are kept; a second process adds to them.

#include <OverlayOps/operator/OperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}
namespace CartoKernel {
class GeometryRTree;
class GeometryUtilBufferNormalize;
} // namespace CartoKernel

namespace OverlayOps {

class DataSpatialIsonate {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;

    DataSpatialIsonate();
    ~DataSpatialIsonate();
    // A copy takes the layers, selections and parameters; it starts with no
    // index and no selection of its own.
    DataSpatialIsonate(const DataSpatialIsonate& other);
    DataSpatialIsonate& operator=(const DataSpatialIsonate& other);

    // Null when no memory can be had.
    static DataSpatialIsonate* create();
    // Destroys the object and sets the pointer to null; null is left alone.
    static void destroy(DataSpatialIsonate*& op);

    // Null is ignored by the three.
    void addDataStore(StoreCore::DataStore* store);
    void addRefDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids) { m_filterSelections.add(store, fids); }
    void addFilterSelections(StoreCore::DataStore* store, const char* where) { m_filterSelections.add(store, where); }

    void setBufferDistance(double value) { m_bufferDistance = value; }
    void setFilterArea(double value) { m_filterArea = value; }
    void setFilterLength(double value) { m_filterLength = value; }
    void setFilterMethod(unsigned char value) { m_filterMethod = value; }
    void setFilterUnion(bool value) { m_filterUnion = value; }
    void setRefFilterArea(double value) { m_refFilterArea = value; }
    void setRefFilterLength(double value) { m_refFilterLength = value; }
    void setRefFilterMethod(unsigned char value) { m_refFilterMethod = value; }
    void setRefFilterUnion(bool value) { m_refFilterUnion = value; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getBufferDistance() const { return m_bufferDistance; }

    // False, with the reason in StoreCore::LastError, without inputs or
    // outputs, after a refused where text, when a layer's reading broke off
    // or when the writing failed.
    bool process();
    // Writes the selected features; true, writing nothing, when none is
    // selected.
    bool exportResult();

    // The selection as (layer index, fid), in reading order.
    std::vector<std::pair<int, int> > getIsolated() const;

    // Empties the layers, selections, index and selection; the parameters
    // stay.
    void reset();

private:
    struct Indexed {
        Geometries::Geometry* geometry; // owned
        int fid;
        int layer;
    };

    bool preProcess();
    bool buildSpatialInfo(double distance);
    bool cacCluster();
    bool filterGeometry(const Geometries::Geometry* geometry) const;
    bool filterRefGeometry(double value) const;
    void clearIndex();

    StoreList m_dataStores;
    StoreList m_refDataStores;
    StoreList m_outputDataStores;
    SelectionMap m_filterSelections;
    double m_bufferDistance;
    double m_filterArea;
    double m_filterLength;
    unsigned char m_filterMethod;
    bool m_filterUnion;
    double m_refFilterArea;
    double m_refFilterLength;
    unsigned char m_refFilterMethod;
    bool m_refFilterUnion;
    double m_fuzzyTolerance;
    double m_intersectionEpsilon;
    double m_redundancyVertexTolerance;
    bool m_splitMultiGeometry;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, void (*)(CartoKernel::GeometryUtilBufferNormalize*)>
        m_bufferNormalize;
    std::unique_ptr<CartoKernel::GeometryRTree, void (*)(CartoKernel::GeometryRTree*)> m_geometryRTree;
    // In reading order; the positions are the geometries' ids below.
    std::vector<Indexed> m_geometryInfos;
    // Per indexed geometry, the positions of the indexed geometries meeting
    // its buffer (itself included).
    std::vector<std::vector<size_t> > m_neighbourGeometries;
    // Positions of the selected geometries, ascending.
    std::vector<size_t> m_isolateGeometries;
};

} // namespace OverlayOps
} // namespace Vel
