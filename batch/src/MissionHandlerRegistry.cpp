#include "MissionHandlerRegistry.h"

#include <TaskRunner/FunctionsProcessing.h>

#include <cstring>

namespace Vel {
namespace TaskRunner {

MissionHandler MissionHandlerRegistry::builtInHandler(const char* name)
{
    struct Entry {
        const char* name;
        MissionHandler handler;
    };
    static const Entry kHandlers[] = {
        {"ParseCityMergeRunnerMission", &FunctionsProcessing::ParseCityMergeRunnerMission},
        {"ParseDataContourSelectMission", &FunctionsProcessing::ParseDataContourSelectMission},
        {"ParseDataIterateBufferMergeMission", &FunctionsProcessing::ParseDataIterateBufferMergeMission},
        {"ParseDataPolylineMosaicMission", &FunctionsProcessing::ParseDataPolylineMosaicMission},
        {"ParseDataSpatialReadjustMission", &FunctionsProcessing::ParseDataSpatialReadjustMission},
        {"ParseDataSplitArcMission", &FunctionsProcessing::ParseDataSplitArcMission},
        {"ParseDataRoadStrokeBuildingMission", &FunctionsProcessing::ParseDataRoadStrokeBuildingMission},
        {"ParseParallelCanalSelectorMission", &FunctionsProcessing::ParseParallelCanalSelectorMission},
        {"ParseRoadAttributeLinkerMission", &FunctionsProcessing::ParseRoadAttributeLinkerMission},
        {"ParsePolygonNarrowExtractorMission", &FunctionsProcessing::ParsePolygonNarrowExtractorMission},
        {"ParsePolygonHoleFillerMission", &FunctionsProcessing::ParsePolygonHoleFillerMission},
        {"ParseDataPointExtendToLineMission", &FunctionsProcessing::ParseDataPointExtendToLineMission},
        {"ParseDataSkeletonLinesToPolygonMission", &FunctionsProcessing::ParseDataSkeletonLinesToPolygonMission},
        {"ParseDataSkeletonLineExtendRepairMission", &FunctionsProcessing::ParseDataSkeletonLineExtendRepairMission},
        {"ParseDataPolygonExtractSymbolMission", &FunctionsProcessing::ParseDataPolygonExtractSymbolMission},
        {"ParseDataColliearArcRemoveMission", &FunctionsProcessing::ParseDataColliearArcRemoveMission},
        {"ParseDataSkeletonLineClipRepairMission", &FunctionsProcessing::ParseDataSkeletonLineClipRepairMission},
        {"ParseDataPolygonBranchSplitMission", &FunctionsProcessing::ParseDataPolygonBranchSplitMission},
        {"ParseDataSkeletonLineExtractMission", &FunctionsProcessing::ParseDataSkeletonLineExtractMission},
        {"ParseDataSpatialCheckMission", &FunctionsProcessing::ParseDataSpatialCheckMission},
        {"ParseDeleteDataStoresMission", &FunctionsProcessing::ParseDeleteDataStoresMission},
        {"ParseGeometrySimplifyMission", &FunctionsProcessing::ParseGeometrySimplifyMission},
        {"ParseGetContourFromDemMission", &FunctionsProcessing::ParseGetContourFromDemMission},
        {"ParseRenameDataStoresMission", &FunctionsProcessing::ParseRenameDataStoresMission},
    };
    if (name == nullptr)
        return nullptr;
    for (const Entry& entry : kHandlers) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.handler;
    }
    return nullptr;
}

DefaultMissionHandler MissionHandlerRegistry::builtInDefaultHandler()
{
    return &FunctionsProcessing::DoDefaultMission;
}

bool MissionHandlerRegistry::builtInDefaultRuns(int id)
{
    return FunctionsProcessing::hasDefaultMissionBody(id);
}

} // namespace TaskRunner
} // namespace Vel
