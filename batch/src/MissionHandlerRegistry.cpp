#include "MissionHandlerRegistry.h"

#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/FunctionsProcessingExt.h>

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
        {"ParseBoundarySplitSeamMission", &FunctionsProcessingExt::ParseBoundarySplitSeamMission},
        {"ParseCityMergeRunnerMission", &FunctionsProcessingExt::ParseCityMergeRunnerMission},
        {"ParseDataAggregateMission", &FunctionsProcessingExt::ParseDataAggregateMission},
        {"ParseDataContourSelectMission", &FunctionsProcessing::ParseDataContourSelectMission},
        {"ParseRoadBackShapeProcessoryMission", &FunctionsProcessing::ParseRoadBackShapeProcessoryMission},
        {"ParseFeatureStrokeSelectorMission", &FunctionsProcessing::ParseFeatureStrokeSelectorMission},
        {"ParseRoadMeshDensitySelectorMission", &FunctionsProcessing::ParseRoadMeshDensitySelectorMission},
        {"ParseRoadSmallShapeProcessoryMission", &FunctionsProcessing::ParseRoadSmallShapeProcessoryMission},
        {"ParseDataRemovePsudoNodeMission", &FunctionsProcessing::ParseDataRemovePsudoNodeMission},
        {"ParseTopoArcHookerMission", &FunctionsProcessing::ParseTopoArcHookerMission},
        {"ParseTopoArcVerticalResiverMission", &FunctionsProcessing::ParseTopoArcVerticalResiverMission},
        {"ParseDataArcSemanticShiftMission", &FunctionsProcessing::ParseDataArcSemanticShiftMission},
        {"ParseDataPartDuplicateRemoveMission", &FunctionsProcessing::ParseDataPartDuplicateRemoveMission},
        {"ParseDataPolylineEndRepairMission", &FunctionsProcessing::ParseDataPolylineEndRepairMission},
        {"ParseDataContainNormalizeMission", &FunctionsProcessing::ParseDataContainNormalizeMission},
        {"ParseDataDuplicateArcMission", &FunctionsProcessing::ParseDataDuplicateArcMission},
        {"ParseDataDuplicateRemoveMission", &FunctionsProcessing::ParseDataDuplicateRemoveMission},
        {"ParseDataIterateBufferMergeMission", &FunctionsProcessing::ParseDataIterateBufferMergeMission},
        {"ParseDataPolylineMosaicMission", &FunctionsProcessing::ParseDataPolylineMosaicMission},
        {"ParseDataSpatialReadjustMission", &FunctionsProcessing::ParseDataSpatialReadjustMission},
        {"ParseDataSplitArcMission", &FunctionsProcessing::ParseDataSplitArcMission},
        {"ParseDataTopologyFilter", &FunctionsProcessingExt::ParseDataTopologyFilter},
        {"ParseDataTopologySimplifyMission", &FunctionsProcessingExt::ParseDataTopologySimplifyMission},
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
        {"ParseDataCrossRoadRepairMission", &FunctionsProcessing::ParseDataCrossRoadRepairMission},
        {"ParseDataOverpassRecognizeMission", &FunctionsProcessing::ParseDataOverpassRecognizeMission},
        {"ParseRoadNetworkHierarchicalSelectorMission", &FunctionsProcessing::ParseRoadNetworkHierarchicalSelectorMission},
        {"ParseDataSkeletonLineClipRepairMission", &FunctionsProcessing::ParseDataSkeletonLineClipRepairMission},
        {"ParseDataPolygonBranchSplitMission", &FunctionsProcessing::ParseDataPolygonBranchSplitMission},
        {"ParseDataSkeletonLineExtractMission", &FunctionsProcessing::ParseDataSkeletonLineExtractMission},
        {"ParseDataSpatialCheckMission", &FunctionsProcessing::ParseDataSpatialCheckMission},
        {"ParseDeleteDataStoresMission", &FunctionsProcessing::ParseDeleteDataStoresMission},
        {"ParseGeometrySimplifyMission", &FunctionsProcessing::ParseGeometrySimplifyMission},
        {"ParseGetContourFromDemMission", &FunctionsProcessing::ParseGetContourFromDemMission},
        {"ParsePolygonMergeNewMission", &FunctionsProcessingExt::ParsePolygonMergeNewMission},
        {"ParsePolygonAnnex", &FunctionsProcessingExt::ParsePolygonAnnex},
        {"ParsePolygonShrinkExpandMerge", &FunctionsProcessingExt::ParsePolygonShrinkExpandMerge},
        {"ParsePolygonSplitAggregation", &FunctionsProcessingExt::ParsePolygonSplitAggregation},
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
