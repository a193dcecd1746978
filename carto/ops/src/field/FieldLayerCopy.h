#pragma once

// The copy loop the field operators share: every feature of a source
// layer, read block by block, turned into the feature to write (or none)
// and inserted into the result layer as a new feature of its schema, the
// result's spatial index updated once at the end; and the run over paired
// source and result layers that goes on after a failing pair.

#include "FieldRunOutcome.h"

#include <StoreCore/Feature.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <functional>
#include <memory>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

struct FieldFeatureDeleter {
    void operator()(StoreCore::Feature* feature) const { StoreCore::Feature::DestroyFeature(feature); }
};
using FieldFeaturePtr = std::unique_ptr<StoreCore::Feature, FieldFeatureDeleter>;

// make gives the feature to write for a source feature, or null to write
// none; false (the reason in LastError) when the result refuses a feature.
bool copyFieldFeatures(StoreCore::DataStore* source, StoreCore::DataStore* result,
    const std::function<FieldFeaturePtr(const StoreCore::Feature&)>& make);

// run(source i, result i by reference) for every non-null source; false,
// with the first failure's reason, when any failed.
template <class Run>
bool eachFieldLayerPair(StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results, Run run)
{
    FieldRunOutcome outcome;
    for (size_t i = 0; i < sources.size() && i < results.size(); ++i)
        if (sources[i] != nullptr)
            outcome.note(run(sources[i], results[i]));
    return outcome.finish();
}

} // namespace CartoKernel
} // namespace Vel
