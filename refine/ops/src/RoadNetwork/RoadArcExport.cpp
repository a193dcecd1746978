/*
 * Writes a topology's arcs into result layers through a TopologyArcBuilder, after checking the
 * layer lists and storing the topology itself where that was asked for. writeRoadArcs() runs the
 * steps in order and stops at the first that fails; the other functions are its single steps, plus
 * a helper that turns modes given per layer into modes per layer position. Source and result
 * layers are matched by position, so the order of both lists matters.
 */
#include "RoadArcExport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace RefineOps {

using StoreCore::LastError;

bool writeRoadArcs(OverlayOps::DataSpatialCheck* check, Algorithm::Topology* topology,
                   StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                   StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results, const std::string& entityField,
                   bool restructEntity)
{
    // The checks on layers and topology come before any writing, so a bad call changes neither the
    // topology store nor a result layer.
    if (!checkArcResultLayers(sources, results))
        return false;
    if (topology == nullptr)
        return LastError::fail("result layers", "the kernel holds no topology");
    if (!writeTopologyStore(check))
        return false;
    OverlayOps::TopologyArcBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(results);
    builder.setTopology(topology);
    builder.setIdentityWithNameID(false);
    builder.setRestuctEntity(restructEntity);
    // The text belongs to the caller's string, which outlives the local builder, so the pointer
    // stays valid until runArcBuilder() has finished.
    builder.setEntityField(entityField.c_str());
    builder.setArcEntityStyle(1);
    return runArcBuilder(builder);
}

bool runArcBuilder(OverlayOps::TopologyArcBuilder& builder)
{
    if (builder.restructGeometry())
        return true;
    // A reason already recorded is kept as the text and reported under this step's title; the
    // general sentence is used when there is none.
    return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                              : std::string("the arcs cannot be written"));
}

bool checkArcResultLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                          const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results)
{
    if (sources.empty())
        return LastError::fail("result layers", "no source layer was given");
    if (results.empty())
        return LastError::fail("result layers", "no result layer was given");
    // Positions in the message count from 0: a missing second layer is reported as "result layer
    // 1".
    for (std::size_t i = 0; i < results.size(); ++i)
        if (results[i] == nullptr)
            return LastError::fail("result layers", "result layer " + std::to_string(i) + " is missing");
    // Fewer result layers than sources are accepted: two results for three sources pass, three
    // results for two sources fail, because the third would have no source to pair with.
    if (results.size() > sources.size())
        return LastError::fail("result layers", std::to_string(results.size()) + " result layers for "
                                                    + std::to_string(sources.size()) + " source layers");
    return true;
}

bool writeTopologyStore(OverlayOps::DataSpatialCheck* check)
{
    // The order of the tests matters: the reader is tested for null before its connection string
    // is read, and an empty string ends the test before any export runs. Both cases count as
    // success, since no export was asked for.
    if (check == nullptr || *check->getExportTopoConnectionString() == '\0' || check->exportTopology(true, false))
        return true;
    return LastError::fail("topology store", LastError::has() ? LastError::text()
                                                               : std::string("the topology cannot be written"));
}

std::map<int, unsigned char> linkModesByIndex(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                                              const std::map<StoreCore::DataStore*, unsigned char>& modes)
{
    std::map<int, unsigned char> byIndex;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Sources without a mode get no entry, so positions may have gaps: for sources A, B, C
        // with modes for A and C the keys are 0 and 2. A mode for a store that is not among the
        // sources is dropped.
        const auto mode = modes.find(sources[i]);
        if (mode != modes.end())
            byIndex.emplace(static_cast<int>(i), mode->second);
    }
    return byIndex;
}

} // namespace RefineOps
} // namespace Vel
