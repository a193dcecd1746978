/*
 * Answers which functions are built into the program for a handler name and for missions without a
 * name. The dispatch table asks for each of its names once, while it is being built, and keeps the
 * answers; its default handler also comes from here. Nothing here changes at run time: a host that
 * replaces a handler changes the dispatch table only, so these functions go on giving the built-in
 * ones, which is what allows the default handler to be restored.
 */
#include "MissionHandlerRegistry.h"

#include <TaskRunner/FunctionsProcessing.h>
#include <TaskRunner/FunctionsProcessingExt.h>

#include <cstring>

namespace Vel {
namespace TaskRunner {

// Finds the function by comparing the name with each row in turn. Null is an ordinary answer,
// meaning that this build has no function of that name, and the caller has to expect it: the
// dispatch table stores the null, and dispatchMission later refuses the mission with a message
// instead of calling it. For example, "ParseFieldValueCopyMission" gives a function, while
// "ParseDataBuildingSelectorMission", listed under number 207, gives null.
MissionHandler MissionHandlerRegistry::builtInHandler(const char* name)
{
    // Local to the function because the rows are used nowhere else; callers see only the handler
    // that was found.
    struct Entry {
        // Has to be the same text as in the dispatch table, upper and lower case included. An
        // unusual spelling such as "ParseTopoArcVerticalResiverMission" is the same on both sides;
        // changing it on one side alone would make the lookup fail at run time, with no error from
        // the compiler.
        const char* name;
        // Is called with the mission element and the base folder alone, so a function entered here
        // must be callable without an object of its class.
        MissionHandler handler;
    };
    // To add a built-in mission, put a row here and a row with its number in the dispatch table. A
    // row here alone is not reached by dispatchMission, because no number leads to its name; a row
    // there alone gives a mission that is refused as not included. The order of the rows does not
    // matter as long as each name stands only once. The functions come from two classes, so a row
    // must name the class that declares its function. The array is static, so it is set up once
    // and not at each call.
    static const Entry kHandlers[] = {
        {"ParseBoundaryDirChangeMission", &FunctionsProcessingExt::ParseBoundaryDirChangeMission},
        {"ParseRoadCrossIdenifyDeleterMission", &FunctionsProcessingExt::ParseRoadCrossIdenifyDeleterMission},
        {"ParseBoundaryCrossClipMission", &FunctionsProcessingExt::ParseBoundaryCrossClipMission},
        {"ParseDataPointRemakeMission", &FunctionsProcessingExt::ParseDataPointRemakeMission},
        {"ParsePolygonCutWithLineMission", &FunctionsProcessingExt::ParsePolygonCutWithLineMission},
        {"ParsePointPolygonConflictSolverMission", &FunctionsProcessingExt::ParsePointPolygonConflictSolverMission},
        {"ParsePointPolylineConflictSolverMission", &FunctionsProcessingExt::ParsePointPolylineConflictSolverMission},
        {"ParseRoadConflictSolverMission", &FunctionsProcessingExt::ParseRoadConflictSolverMission},
        {"ParseBoundarySplitSeamMission", &FunctionsProcessingExt::ParseBoundarySplitSeamMission},
        {"ParseCityMergeRunnerMission", &FunctionsProcessingExt::ParseCityMergeRunnerMission},
        {"ParseDataAggregateMission", &FunctionsProcessingExt::ParseDataAggregateMission},
        {"ParseDataAttributeCheckMission", &FunctionsProcessingExt::ParseDataAttributeCheckMission},
        {"ParseDataSupplementMission", &FunctionsProcessingExt::ParseDataSupplementMission},
        {"ParseDataBufferClip", &FunctionsProcessingExt::ParseDataBufferClip},
        {"ParseDataOverlayClipMission", &FunctionsProcessingExt::ParseDataOverlayClipMission},
        {"ParseDataPolygonMosaic", &FunctionsProcessingExt::ParseDataPolygonMosaic},
        {"ParseDataPolygonOperatorMission", &FunctionsProcessingExt::ParseDataPolygonOperatorMission},
        {"ParseDataPolygonOperatorGeosMission", &FunctionsProcessingExt::ParseDataPolygonOperatorGeosMission},
        {"ParseDataPolygonScatterSelMission", &FunctionsProcessingExt::ParseDataPolygonScatterSelMission},
        {"ParseElementClusterMergeMission", &FunctionsProcessingExt::ParseElementClusterMergeMission},
        {"ParseDataContourSelectMission", &FunctionsProcessing::ParseDataContourSelectMission},
        {"ParseRoadBackShapeProcessoryMission", &FunctionsProcessing::ParseRoadBackShapeProcessoryMission},
        {"ParseFeatureStrokeSelectorMission", &FunctionsProcessing::ParseFeatureStrokeSelectorMission},
        {"ParseRoadMeshDensitySelectorMission", &FunctionsProcessing::ParseRoadMeshDensitySelectorMission},
        {"ParseRoadSmallShapeProcessoryMission", &FunctionsProcessing::ParseRoadSmallShapeProcessoryMission},
        {"ParseRoadNetSimplifyMission", &FunctionsProcessing::ParseRoadNetSimplifyMission},
        {"ParseRailSelectMission", &FunctionsProcessing::ParseRailSelectMission},
        {"ParseOverpassRoadSelectMission", &FunctionsProcessing::ParseOverpassRoadSelectMission},
        {"ParseLineSelectWithDistanceMission", &FunctionsProcessing::ParseLineSelectWithDistanceMission},
        {"ParseLineReverseMission", &FunctionsProcessing::ParseLineReverseMission},
        {"ParseLineSelectNormalMission", &FunctionsProcessing::ParseLineSelectNormalMission},
        {"ParseDelaunayTrianglesMission", &FunctionsProcessing::ParseDelaunayTrianglesMission},
        {"ParseLineExtendArcMission", &FunctionsProcessing::ParseLineExtendArcMission},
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
        {"ParseDataPolygonCrosslineMission", &FunctionsProcessing::ParseDataPolygonCrosslineMission},
        {"ParseDataSplitPolygonMergeMission", &FunctionsProcessing::ParseDataSplitPolygonMergeMission},
        {"ParsePolygonSplitByGridLineMission", &FunctionsProcessing::ParsePolygonSplitByGridLineMission},
        {"ParsePolygonBufferBridgerMission", &FunctionsProcessing::ParsePolygonBufferBridgerMission},
        {"ParseDataPolygonSpiltIdentifyMission", &FunctionsProcessing::ParseDataPolygonSpiltIdentifyMission},
        {"ParseFieldValueCopyMission", &FunctionsProcessing::ParseFieldValueCopyMission},
        {"ParseFieldValueFilterMission", &FunctionsProcessing::ParseFieldValueFilterMission},
        {"ParseFieldValueGradeMission", &FunctionsProcessing::ParseFieldValueGradeMission},
        {"ParseRegionAttributeMatchMission", &FunctionsProcessing::ParseRegionAttributeMatchMission},
        {"ParseDataAngleTransformMission", &FunctionsProcessing::ParseDataAngleTransformMission},
        {"ParseMultiFieldValueFilterMission", &FunctionsProcessing::ParseMultiFieldValueFilterMission},
        {"ParseDataRingShapeIdentifyMission", &FunctionsProcessing::ParseDataRingShapeIdentifyMission},
        {"ParseIsolatePolygonSelectMission", &FunctionsProcessing::ParseIsolatePolygonSelectMission},
        {"ParseDataPolygonRemoveByAdjacentMission", &FunctionsProcessing::ParseDataPolygonRemoveByAdjacentMission},
        {"ParseChangeLinearRingStartPointMission", &FunctionsProcessing::ParseChangeLinearRingStartPointMission},
        {"ParsePolygonInnerInfoMission", &FunctionsProcessing::ParsePolygonInnerInfoMission},
        {"ParseGeometrySptialInfoMission", &FunctionsProcessing::ParseGeometrySptialInfoMission},
        {"ParsePolygonInnerSelectMission", &FunctionsProcessing::ParsePolygonInnerSelectMission},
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
        {"ParseGeometryDensifyMission", &FunctionsProcessing::ParseGeometryDensifyMission},
        {"ParseContourArrayMission", &FunctionsProcessing::ParseContourArrayMission},
        {"ParseContourInsertMission", &FunctionsProcessing::ParseContourInsertMission},
        {"ParseLabelPtSelectMission", &FunctionsProcessing::ParseLabelPtSelectMission},
        {"ParseDeleteChannelMission", &FunctionsProcessing::ParseDeleteChannelMission},
        {"ParseSkeletonLinesOptimizerMission", &FunctionsProcessing::ParseSkeletonLinesOptimizerMission},
        {"ParseDataEntityRepairMission", &FunctionsProcessing::ParseDataEntityRepairMission},
        {"ParseDataGridSelectorMission", &FunctionsProcessing::ParseDataGridSelectorMission},
        {"ParseDataAdjoinProcessorMission", &FunctionsProcessing::ParseDataAdjoinProcessorMission},
        {"ParsePolygonMergeNewMission", &FunctionsProcessingExt::ParsePolygonMergeNewMission},
        {"ParsePolygonAnnex", &FunctionsProcessingExt::ParsePolygonAnnex},
        {"ParsePolygonShrinkExpandMerge", &FunctionsProcessingExt::ParsePolygonShrinkExpandMerge},
        {"ParsePolygonSplitAggregation", &FunctionsProcessingExt::ParsePolygonSplitAggregation},
        {"ParseRenameDataStoresMission", &FunctionsProcessing::ParseRenameDataStoresMission},
        {"ParseDataJumpDrawingMission", &FunctionsProcessingExt::ParseDataJumpDrawingMission},
        {"ParseDataTopologySmoothMission", &FunctionsProcessingExt::ParseDataTopologySmoothMission},
        {"ParseRoadNetworkNormalizeMission", &FunctionsProcessingExt::ParseRoadNetworkNormalizeMission},
        {"ParseDataDoublePolylineEntityMission", &FunctionsProcessingExt::ParseDataDoublePolylineEntityMission},
        {"ParseDataEntityDoublePolylineMission", &FunctionsProcessingExt::ParseDataEntityDoublePolylineMission},
        {"ParseDataLineStringRemakeMission", &FunctionsProcessingExt::ParseDataLineStringRemakeMission},
        {"ParseLineStringSmoothingMission", &FunctionsProcessingExt::ParseLineStringSmoothingMission},
        {"ParseTopoArcClassifyMission", &FunctionsProcessingExt::ParseTopoArcClassifyMission},
        {"ParseTopoArcMatcherMission", &FunctionsProcessingExt::ParseTopoArcMatcherMission},
        {"ParseOverpassCoverIdentifierMission", &FunctionsProcessingExt::ParseOverpassCoverIdentifierMission},
        {"ParsePolygonWidthSpliterMission", &FunctionsProcessingExt::ParsePolygonWidthSpliterMission},
        {"ParseRiverNormalizeMission", &FunctionsProcessingExt::ParseRiverNormalizeMission},
        {"ParseRoadNetworkProcessorMission", &FunctionsProcessingExt::ParseRoadNetworkProcessorMission},
        {"ParseLayerTopologySplitLineMission", &FunctionsProcessing::ParseLayerTopologySplitLineMission},
        {"ParseLayerExtractLayeredMission", &FunctionsProcessing::ParseLayerExtractLayeredMission},
        {"ParseRandomPointsMission", &FunctionsProcessing::ParseRandomPointsMission},
        {"ParseFeatureSchemaModifyMission", &FunctionsProcessing::ParseFeatureSchemaModifyMission},
        {"ParseDataStoreExtractMission", &FunctionsProcessing::ParseDataStoreExtractMission},
        {"ParseLayerEditEntityMission", &FunctionsProcessing::ParseLayerEditEntityMission},
        {"ParseDataEntityRelateMission", &FunctionsProcessing::ParseDataEntityRelateMission},
        {"ParseLayerIntersectMission", &FunctionsProcessing::ParseLayerIntersectMission},
        {"ParseLayerFusionFlagMission", &FunctionsProcessing::ParseLayerFusionFlagMission},
        {"ParseLayerFusionFlagWithGeometryMission", &FunctionsProcessing::ParseLayerFusionFlagWithGeometryMission},
    };
    // strcmp must not be given a null pointer, so a null name is answered here in the same way as
    // an unknown one.
    if (name == nullptr)
        return nullptr;
    // A plain search from the top is enough, since the dispatch table calls this only while it is
    // being built, once for each of its rows, and not for each mission that runs.
    for (const Entry& entry : kHandlers) {
        // The whole name must match, not just its beginning: "ParseLayerFusionFlagMission" and
        // "ParseLayerFusionFlagWithGeometryMission" are two separate rows with different
        // functions.
        if (std::strcmp(entry.name, name) == 0)
            return entry.handler;
    }
    return nullptr;
}

// Gives the function that takes missions whose number has no name in the dispatch table. It is
// used twice there: as the starting value and again when setDefaultMissionHandler is called with
// null.
DefaultMissionHandler MissionHandlerRegistry::builtInDefaultHandler()
{
    // The address of a function is never null, and the dispatch table depends on that, because it
    // calls its default handler without testing it. This function also takes the mission number,
    // which the handlers found by name do not, hence the separate type.
    return &FunctionsProcessing::DoDefaultMission;
}

// Tells from the number alone, without a mission element and without running anything, whether the
// built-in default handler has a body for it. The answer concerns that built-in function only: a
// default handler set by a host is not asked.
bool MissionHandlerRegistry::builtInDefaultRuns(int id)
{
    // The question goes to the class that also holds DoDefaultMission, so no second list of
    // numbers has to be kept in step here. The dispatch table is not consulted either. A number
    // that has a name there does not reach the default handler, so for such a number this result
    // does not tell how dispatchMission will treat the mission; missionHandlerName answers that
    // part.
    return FunctionsProcessing::hasDefaultMissionBody(id);
}

} // namespace TaskRunner
} // namespace Vel
