#pragma once

// One outline polygon round each cluster of nearby geometries of the source
// layers: geometries within the buffer distance of each other form a
// cluster whose outline the kernel's outline aggregation draws from a
// triangulation of its members. With classify fields only geometries of
// equal values are clustered together. Outlines go into the first result
// layer without attributes.
//
// The stores are borrowed; the kernel is owned.

#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class AggregateGeoOutline;
class GeometryRTree;

class DataAggregateGeoOutline {
public:
    DataAggregateGeoOutline();
    ~DataAggregateGeoOutline();
    DataAggregateGeoOutline(const DataAggregateGeoOutline&) = delete;
    DataAggregateGeoOutline& operator=(const DataAggregateGeoOutline&) = delete;

    static DataAggregateGeoOutline* create();
    static void destroy(DataAggregateGeoOutline*& outline);

    // Null stores and empty names are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addResDataStore(StoreCore::DataStore* store);
    void addClassifyFieldName(const char* name);
    // In data units; also the kernel's gap limit.
    void setBufferDistance(double distance);
    // Clears the stores and names and the kernel; the distance stays.
    void reset();

    // False without source or result stores.
    bool process();

private:
    struct KernelDeleter {
        void operator()(AggregateGeoOutline* kernel) const;
    };
    struct IndexDeleter {
        void operator()(GeometryRTree* index) const;
    };
    void writeOutlines(GeometryRTree& index);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::unique_ptr<AggregateGeoOutline, KernelDeleter> m_kernel;
    double m_bufferDistance = 0;
    std::vector<std::string> m_classifyFields;
};

} // namespace CartoKernel
} // namespace Vel
