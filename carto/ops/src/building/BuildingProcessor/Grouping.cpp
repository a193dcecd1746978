/*
 * Numbers the groups that a building kernel finds among footprints and writes each feature's group
 * into a field of the same layer. The public methods pack the settings of aggregation or
 * clustering into a GroupingKernelRun and pass it to groupingRun, or to groupingByClass, which
 * calls groupingRun for one class at a time with a prefix of its own. groupingRun walks the same
 * FID list twice, first to fill the kernel and then to write, so a feature's position in that list
 * ties the kernel's answer to it. The store goes by reference throughout, because adding the
 * result field can replace it.
 */
#include <CartoOps/building/BuildingProcessor.h>

#include "../../polygonmerge/PolygonProcessor/ProcessorInternal.h"
#include "../../support/StoreHelpers.h"

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <CartoKernel/building/BuildingHierarchicalCluster.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

// The two families differ in the kernel's settings, made before the
// footprints are added, and in its run.
struct GroupingKernelRun {
    // May be left empty, as clustering does; groupingRun tests it first, since calling an empty
    // std::function throws.
    std::function<void(BuildingHierarchicalCluster&)> prepare;
    // Must be set, as groupingRun calls it without a test.
    std::function<void(BuildingHierarchicalCluster&)> run;
};

bool groupingFail(const char* operation, const std::string& why)
{
    return StoreCore::LastError::fail(std::string("building ") + operation, why);
}

// The null checks come first because the later ones, and their messages, use the store.
// groupingByClass calls this before it reads the classes, and groupingRun calls it again for each
// class.
bool groupingUsable(const char* operation, StoreCore::DataStore* store, const char* groupField)
{
    if (store == nullptr)
        return groupingFail(operation, "no store");
    if (groupField == nullptr)
        return groupingFail(operation, "no group field");
    if (!polygonMergeUpdatable(store))
        return groupingFail(operation,
            std::string("layer ") + store->GetLayerName() + " has no connection that allows updates");
    if (store->GetFeatureSchema() == nullptr)
        return groupingFail(operation, std::string("layer ") + store->GetLayerName() + " has no schema");
    return true;
}

// The main form of both families: the kernel run differs.
bool groupingRun(const char* operation, StoreCore::DataStore*& store, StoreCore::StoreCoreVectorT<int>& fids,
    const char* groupField, const char* prefix, const GroupingKernelRun& run)
{
    if (!groupingUsable(operation, store, groupField))
        return false;
    StoreCore::DataType type = StoreCore::DataType_String;
    // The store may be a different one after this call, so nothing taken from it earlier may be
    // used later. A negative index ends the run before the kernel is filled.
    const int field = processorResultField(store, groupField, type);
    if (field < 0)
        return false;
    const std::string prefixText = prefix != nullptr ? prefix : "";
    BuildingHierarchicalCluster kernel;
    if (run.prepare)
        run.prepare(kernel);
    // An empty list stands for the whole layer. It is filled in place, so the caller's list
    // changes and the second pass below walks the same FIDs.
    listAllFeaturesIfEmpty(store, fids);
    processorVisitOrdinals(store, fids,
        [&](StoreCore::Feature& feature, std::size_t) { kernel.addGeometry(feature.GetGeometry()); });
    store->ResetReading();
    run.run(kernel);
    Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>> groups;
    kernel.getClusterResult(groups);
    // The first group that lists a position wins.
    std::map<std::uint64_t, std::uint64_t> groupOf;
    // Walking from the last group to the first lets the lowest number overwrite the others: a
    // position listed in groups 1 and 3 is first given 3, then 1.
    for (std::size_t k = groups.size(); k-- > 0;)
        for (const std::uint64_t position : groups[k])
            groupOf[position] = k;
    bool written = true;
    std::uint64_t number = 0;
    store->SetUpdateSpatialIndex(false);
    processorVisitOrdinals(store, fids, [&](StoreCore::Feature& feature, std::size_t position) {
        // The visitor returns nothing, so after a refused write the remaining features are passed
        // over here one by one.
        if (!written)
            return;
        // A position in no group keeps the number found last.
        const auto group = groupOf.find(position);
        if (group != groupOf.end())
            number = group->second;
        // With the groups {0, 2} and {3}, positions 0 to 3 get the numbers 0, 0, 0 and 1, position
        // 1 being in no group. With the prefix "A" the text for position 3 is A_1.
        const StoreCore::Variant value = prefixText.empty()
            ? variantFromInteger(type, number)
            : StoreTools::DataStoreStream::getVariantValue(
                type, (prefixText + "_" + std::to_string(number)).c_str());
        feature.ChangeAttribute(field, value);
        if (!store->UpdateFeature(&feature)) {
            StoreCore::LastError::setIfNone(std::string("building ") + operation + " of layer "
                    + store->GetLayerName(),
                "refused the group of FID " + std::to_string(feature.FID()));
            written = false;
        }
    });
    // Reached after a refused write as well, since the visitor above only skips and does not leave
    // the method.
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return written;
}

// Succeeds if at least one class was written; when no class has members the result is false.
bool groupingByClass(const char* operation, StoreCore::DataStore*& store, const char* classField,
    const char* groupField, const GroupingKernelRun& run)
{
    if (!groupingUsable(operation, store, groupField))
        return false;
    std::vector<ProcessorClass> classes = processorClasses(store, classField);
    bool any = false;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        // Passed on empty, the list would stand for the whole layer.
        if (classes[i].ids.empty())
            continue;
        // Numbers restart in every class; the prefix keeps them apart.
        const std::string prefix = classes[i].value.empty() ? "i" + std::to_string(i) : classes[i].value;
        // The run stands left of the || so that it is made even after an earlier class succeeded.
        // A class without a value at index 2 gets the prefix i2, so its first group is i2_0.
        any = groupingRun(operation, store, classes[i].ids, groupField, prefix.c_str(), run) || any;
    }
    return any;
}

constexpr const char* kAggregateName = "aggregation";
constexpr const char* kClusterName = "clustering";

GroupingKernelRun aggregateRun(double regionThreshold, double aggregationFactor)
{
    // The settings are captured by value because the lambdas are called after this function has
    // returned.
    return {[regionThreshold](BuildingHierarchicalCluster& kernel) { kernel.setRegionThreshold(regionThreshold); },
        [aggregationFactor](BuildingHierarchicalCluster& kernel) { kernel.aggregatePolygons(aggregationFactor); }};
}

GroupingKernelRun clusterRun(int method, int clusterCount)
{
    return {nullptr,
        [method, clusterCount](BuildingHierarchicalCluster& kernel) { kernel.clusterPolygons(method, clusterCount); }};
}

} // namespace

bool BuildingProcessor::processBuildingAggregate(StoreCore::DataStore*& store, StoreCore::StoreCoreVectorT<int>& fids,
    const char* groupField, double regionThreshold, double aggregationFactor, const char* prefix)
{
    return groupingRun(kAggregateName, store, fids, groupField, prefix, aggregateRun(regionThreshold, aggregationFactor));
}

// The empty list takes in the whole layer, and the null prefix leaves the group numbers bare.
bool BuildingProcessor::processBuildingAggregate(StoreCore::DataStore*& store, const char* groupField,
    double regionThreshold, double aggregationFactor)
{
    StoreCore::StoreCoreVectorT<int> fids;
    return processBuildingAggregate(store, fids, groupField, regionThreshold, aggregationFactor, nullptr);
}

bool BuildingProcessor::processBuildingAggregate(StoreCore::DataStore*& store, const char* classField,
    const char* groupField, double regionThreshold, double aggregationFactor)
{
    return groupingByClass(kAggregateName, store, classField, groupField,
        aggregateRun(regionThreshold, aggregationFactor));
}

bool BuildingProcessor::processBuildingCluster(StoreCore::DataStore*& store, StoreCore::StoreCoreVectorT<int>& fids,
    const char* groupField, int method, int clusterCount, const char* prefix)
{
    return groupingRun(kClusterName, store, fids, groupField, prefix, clusterRun(method, clusterCount));
}

bool BuildingProcessor::processBuildingCluster(StoreCore::DataStore*& store, const char* groupField, int method,
    int clusterCount)
{
    StoreCore::StoreCoreVectorT<int> fids;
    return processBuildingCluster(store, fids, groupField, method, clusterCount, nullptr);
}

bool BuildingProcessor::processBuildingCluster(StoreCore::DataStore*& store, const char* classField,
    const char* groupField, int method, int clusterCount)
{
    return groupingByClass(kClusterName, store, classField, groupField, clusterRun(method, clusterCount));
}

} // namespace CartoKernel
} // namespace Vel
