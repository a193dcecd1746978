#pragma once

// The block loop shared by the store-to-store simplifications: the listed
// features are read 512 at a time, each handed to a visitor, and the result
// layer's spatial index is updated once at the end.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

// An empty list is filled, in place, with every FID of the source; whether
// the list then holds any.
bool listAllFeaturesIfEmpty(StoreCore::DataStore* source, StoreCore::StoreCoreVectorT<int>& fids);

// Hands every listed feature that exists to visit, in list order; each
// feature is destroyed afterwards. False as soon as visit returns false.
bool visitFeatureBlocks(StoreCore::DataStore* source, const StoreCore::StoreCoreVectorT<int>& fids,
    const std::function<bool(StoreCore::Feature&)>& visit);

// Every feature of the store that has a geometry, read block by block in
// FID order, handed to visit with its single parts (GeometryUtil's split);
// false as soon as visit returns false.
bool visitFeatureParts(StoreCore::DataStore* source,
    const std::function<bool(StoreCore::Feature&, const Geometries::GeoVectorT<const Geometries::Geometry*>&)>& visit);

// Spatial-index updating of the result layer off for the lifetime of the
// object; on again, and the layer's reading reset, at its end.
class BulkInsert {
public:
    explicit BulkInsert(StoreCore::DataStore* result);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // Inserts the feature; false, with the reason left in LastError, when
    // the layer refuses it.
    bool insert(StoreCore::Feature& feature);

private:
    StoreCore::DataStore* m_result;
};

// The features a simplification leaves out because it gave nothing for
// them: the rule keeps them out of the result, and note tells the user how
// many and which (the first hundred FIDs) in a line of StoreCore::Notes
// naming the operation and the source layer.
class LeftOutFeatures {
public:
    LeftOutFeatures(std::string operation, StoreCore::DataStore* source);
    void add(int fid) { m_fids.push_back(fid); }
    void note() const;

private:
    std::string m_operation;
    StoreCore::DataStore* m_source;
    std::vector<int> m_fids;
};

} // namespace CartoKernel
} // namespace Vel
