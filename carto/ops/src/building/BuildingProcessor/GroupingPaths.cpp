/*
 * Gives the grouping methods a form that takes a layer's path instead of an open store. Each
 * method wraps the store form with the same arguments in a lambda and hands it to groupingOnPath,
 * which opens the layer, calls the lambda and finishes. Inside the lambdas the first argument is a
 * store reference, so overload resolution picks the store form and the call does not come back
 * here.
 */
#include <CartoOps/building/BuildingProcessor.h>

#include "../../support/LayerPaths.h"

#include <StoreCore/DataStore.h>

namespace Vel {
namespace CartoKernel {

namespace {

// Opens the layer for update, runs the store form on it and releases it; a
// store that a field insertion put in its place is the one released.
template <class Run> bool groupingOnPath(const char* path, Run run)
{
    LayerPaths layers;
    StoreCore::DataStore* store = layers.openInput(path, true);
    if (store == nullptr)
        return layers.finish(false);
    // The pointer first opened is kept for comparison, since run gets store by reference and may
    // change it.
    StoreCore::DataStore* held = store;
    const bool done = run(store);
    // Has to come before finish, so that layers knows the new store by then.
    if (store != held)
        layers.adopt(held, store);
    // finish stands first so that it also runs after a failed run; the other order would skip it.
    return layers.finish(done) && done;
}

} // namespace

// fids is the caller's own list; if it comes in empty, the store form fills it.
bool BuildingProcessor::processBuildingAggregate(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
    const char* groupField, double regionThreshold, double aggregationFactor, const char* prefix)
{
    return groupingOnPath(path, [&](StoreCore::DataStore*& store) {
        return processBuildingAggregate(store, fids, groupField, regionThreshold, aggregationFactor, prefix);
    });
}

bool BuildingProcessor::processBuildingAggregate(const char* path, const char* groupField, double regionThreshold,
    double aggregationFactor)
{
    return groupingOnPath(path, [&](StoreCore::DataStore*& store) {
        return processBuildingAggregate(store, groupField, regionThreshold, aggregationFactor);
    });
}

bool BuildingProcessor::processBuildingAggregate(const char* path, const char* classField, const char* groupField,
    double regionThreshold, double aggregationFactor)
{
    return groupingOnPath(path, [&](StoreCore::DataStore*& store) {
        return processBuildingAggregate(store, classField, groupField, regionThreshold, aggregationFactor);
    });
}

bool BuildingProcessor::processBuildingCluster(const char* path, StoreCore::StoreCoreVectorT<int>& fids,
    const char* groupField, int method, int clusterCount, const char* prefix)
{
    return groupingOnPath(path, [&](StoreCore::DataStore*& store) {
        return processBuildingCluster(store, fids, groupField, method, clusterCount, prefix);
    });
}

bool BuildingProcessor::processBuildingCluster(const char* path, const char* groupField, int method,
    int clusterCount)
{
    return groupingOnPath(path, [&](StoreCore::DataStore*& store) {
        return processBuildingCluster(store, groupField, method, clusterCount);
    });
}

bool BuildingProcessor::processBuildingCluster(const char* path, const char* classField, const char* groupField,
    int method, int clusterCount)
{
    return groupingOnPath(path, [&](StoreCore::DataStore*& store) {
        return processBuildingCluster(store, classField, groupField, method, clusterCount);
    });
}

} // namespace CartoKernel
} // namespace Vel
