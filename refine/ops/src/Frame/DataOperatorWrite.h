#pragma once

// What the feature-by-feature operators share when they write: the name a
// reason gives a layer, owners of the geometries and fetched features they
// release, and one source feature written with a copy of a geometry.

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <memory>
#include <string>

namespace Vel {
namespace RefineOps {

inline std::string operatorLayerName(StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr && *name != '\0' ? std::string(name) : std::string("(unnamed)");
}

struct OperatorGeometryDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, OperatorGeometryDeleter> OperatorGeometryPtr;

// Features fetched by id belong to the caller.
struct OperatorFetchedFeatures {
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> list;
    OperatorFetchedFeatures() = default;
    OperatorFetchedFeatures(const OperatorFetchedFeatures&) = delete;
    OperatorFetchedFeatures& operator=(const OperatorFetchedFeatures&) = delete;
    ~OperatorFetchedFeatures()
    {
        for (StoreCore::Feature* feature : list)
            StoreCore::Feature::DestroyFeature(feature);
    }
};

// The source's values (by field name) with a copy of the geometry, as a
// new feature of result; false with the reason when the layer refused it.
// The copy's attributes can be set through adjust before it is inserted.
template <class Adjust>
bool writeFeatureCopy(StoreCore::DataStore* result, const StoreCore::Feature& source,
                      const Geometries::Geometry* geometry, const char* step, Adjust adjust)
{
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> copy(outputCopyOf(source, result),
                                                                            StoreCore::Feature::DestroyFeature);
    Geometries::Geometry* written = geometry != nullptr ? geometry->clone() : nullptr;
    if (copy == nullptr || written == nullptr) {
        Geometries::GeometryFactory::destoryGeometry(written);
        return StoreCore::LastError::fail(step, "no memory for a written feature");
    }
    copy->SetGeometry(written, true);
    adjust(*copy);
    if (result->InsertFeature(copy.get()) < 0)
        return StoreCore::LastError::fail("result layer " + operatorLayerName(result),
                                          StoreCore::LastError::has() ? StoreCore::LastError::text()
                                                                      : std::string("a feature was refused"));
    return true;
}

inline bool writeFeatureCopy(StoreCore::DataStore* result, const StoreCore::Feature& source,
                             const Geometries::Geometry* geometry, const char* step)
{
    return writeFeatureCopy(result, source, geometry, step, [](StoreCore::Feature&) {});
}

} // namespace RefineOps
} // namespace Vel
