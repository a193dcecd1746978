/*
 * Runs one mission element by the number in its id attribute. A table built on first use maps
 * numbers to handler names and, through MissionHandlerRegistry, to the functions behind them; a
 * host can swap these functions by name. dispatchMission refuses an unreadable id or a path with a
 * Windows drive root, then takes one of three ways: a number without a name goes to the default
 * handler, a named number with a function goes to that function, and a named number without one is
 * refused with a message. All functions here share that single table, so a swap affects later
 * dispatches.
 */
#include <TaskRunner/MissionDispatch.h>

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/ProcessEndRelease.h>

#include <StoreCore/LastError.h>

#include "MissionHandlerRegistry.h"

#include <array>
#include <cstring>

namespace Vel {
namespace TaskRunner {

namespace {

// One row of kTable. The number is used as an array index without a check, so it must lie between
// 0 and kLastTableNumber. If a number stood in two rows, the later row would win.
struct TableEntry {
    int number;
    // Must match the name in MissionHandlerRegistry letter for letter, since the two are joined by
    // strcmp. A name unknown there leaves the number named but without a function.
    const char* name;
};

// Mission number and the handler that serves it. Three handlers serve two
// numbers each (0 and 3, 45 and 46, 68 and 681).
const TableEntry kTable[] = {
    {0, "ParseRoadNetSimplifyMission"},
    {3, "ParseRoadNetSimplifyMission"},
    {1, "ParsePointGroupSimplifyMission"},
    {4, "ParsePolygonSelectMission"},
    {5, "ParseDataContourSelectMission"},
    {10, "ParseDataAdjoinProcessorMission"},
    {16, "ParseDataSpatialCheckMission"},
    {18, "ParseLayerTopologySplitLineMission"},
    {22, "ParseGeometryDensifyMission"},
    {23, "ParsePolygonSplitByOffsetXYMission"},
    {31, "ParseLayerExtractLayeredMission"},
    {32, "ParseDeleteDataStoresMission"},
    {40, "ParseRenameDataStoresMission"},
    {41, "ParseDataStoreExtractMission"},
    {42, "ParseFolderImportMission"},
    {43, "ParseRandomPointsMission"},
    {45, "ParseFeatureSchemaModifyMission"},
    {46, "ParseFeatureSchemaModifyMission"},
    {47, "ParseLayerIntersectMission"},
    {51, "ParseLayerFusionFlagMission"},
    {52, "ParseLayerFusionFlagWithGeometryMission"},
    {57, "ParseRoadSurfaceSimplifyMission"},
    {58, "ParseRoadOutlineRepairMission"},
    {59, "ParseRoadOutlineOnPolygonMission"},
    {61, "ParsePointsAroundRoadSelectionMission"},
    {63, "ParseLayerEditEntityMission"},
    {64, "ParseBuildingHierarchicalMergeMission"},
    {66, "ParseDataEntityRelateMission"},
    {67, "ParseStairsLineExtractMission"},
    {68, "ParseBlockBuilderMission"},
    {681, "ParseBlockBuilderMission"},
    {69, "ParseLabelPtSelectMission"},
    {70, "ParseTopologySelfPreProcessorMission"},
    {71, "ParseRailSelectMission"},
    {73, "ParsePolygonMergeProcessorMission"},
    {74, "ParseLineSelectNormalMission"},
    {75, "ParseContourArrayMission"},
    {76, "ParseContourInsertMission"},
    {77, "ParseDeleteChannelMission"},
    {78, "ParseDelaunayTrianglesMission"},
    {79, "ParseLineExtendArcMission"},
    {80, "ParsePolygonMusterSplitterExtMission"},
    {81, "ParseSkeletonLinesOptimizerMission"},
    {82, "ParseBuildingNeckProcessorMission"},
    {83, "ParseGeneralConfigSymbolMission"},
    {84, "ParseDataSplitMission"},
    {87, "ParsePolygonCutWithLineBufferMission"},
    {89, "ParseDataGridSelectorMission"},
    {90, "ParseOverpassRoadSelectMission"},
    {91, "ParseDataEntityRepairMission"},
    {92, "ParseDataAttributeCheckInterMission"},
    {94, "ParseLineSelectWithDistanceMission"},
    {95, "ParseLineReverseMission"},
    {98, "ParseGenerHindRoadFaceMission"},
    {100, "ParseDataAggregateMission"},
    {101, "ParseMovePointMission"},
    {102, "ParseFieldModifyMission"},
    {103, "ParsePolygonMergeNewMission"},
    {104, "ParseRoadBuildingAdjusterMission"},
    {105, "ParsePolygonAdjusterMission"},
    {106, "ParseDataTopologySimplifyMission"},
    {107, "ParseDataPolygonOperatorMission"},
    {108, "ParseOverpassCoverIdentifierMission"},
    {109, "ParseDataLandUseMerge"},
    {110, "ParsePolygonSplitAggregation"},
    {111, "ParseSymbolPolygonSelectionMission"},
    {112, "ParseRiverNormalizeMission"},
    {113, "ParseRiverPolygonSkeletonLinerMission"},
    {114, "ParseRiverHierarchyMission"},
    {115, "ParseRoadNetworkNormalizeMission"},
    {116, "ParseRoadNetworkProcessorMission"},
    {117, "ParseRoadNetworkSelectMission"},
    {118, "ParsePointAggregationMission"},
    {119, "ParsePowerLineAngleGenerateMission"},
    {120, "ParseAttributeValueMapMission"},
    {121, "ParseDeleteShpFileNewMission"},
    {122, "ParsePolygonShrinkExpandMerge"},
    {123, "ParseDataTopologyFilter"},
    {124, "ParsePolygonAnnex"},
    {125, "ParseBranchRiverSegmentMission"},
    {126, "ParseContourExtremeMission"},
    {127, "ParseRoadExtremePointMission"},
    {128, "ParseDataPolygonNeighborStatistics"},
    {129, "ParseDataTopologySmoothMission"},
    {130, "ParseDataPolygonOperatorGeosMission"},
    {131, "ParseTopoArcClassifyMission"},
    {132, "ParseDataStoreTrimMission"},
    {133, "ParseTopoArcMatcherMission"},
    {134, "ParseDataOverlayStaticsMission"},
    {135, "ParseBoundarySplitSeamMission"},
    {136, "ParseDataBufferClip"},
    {137, "ParseDataOverlayClipMission"},
    {138, "ParseDataRiverLevelyMission"},
    {139, "ParseLineStringSmoothingMission"},
    {140, "ParseElementClusterMergeMission"},
    {141, "ParsePolylineConflictSolverMission"},
    {142, "ParseDataJumpDrawingMission"},
    {144, "ParseRoadConflictSolverMission"},
    {145, "ParseDataPolygonMosaic"},
    {146, "ParseRiverAttributeReviseMission"},
    {147, "ParseBoundaryDirChangeMission"},
    {148, "ParsePointPolylineConflictSolverMission"},
    {149, "ParseDataRandomFieldValue"},
    {150, "ParseCityMergeRunnerMission"},
    {151, "ParseBoundaryCrossClipMission"},
    {152, "ParseDataEntityOperatorMission"},
    {153, "ParsePolygonWidthSpliterMission"},
    {154, "ParseDataSamplePointMission"},
    {155, "ParsePolygonCutWithLineMission"},
    {156, "ParseDeleteSuspendRoadMission"},
    {157, "ParseDataAttributeCheckMission"},
    {158, "ParseBreakOverpassRoadMission"},
    {159, "ParseDataTopologyRectangularityMission"},
    {160, "ParseDataPolygonScatterSelMission"},
    {161, "ParseRoadBridgeSelectionMission"},
    {162, "ParseDataDoublePolylineEntityMission"},
    {163, "ParseDataEntityDoublePolylineMission"},
    {164, "ParseRoadCentreLineAbsorbMission"},
    {165, "ParseDataSupplementMission"},
    {166, "ParseDataIntersectionNodeMission"},
    {167, "ParseDataPolygonLineFindMission"},
    {168, "ParseExitEntryMergeMission"},
    {169, "ParseBridgeSelectMission"},
    {170, "ParseDataRiverSelectByPolygonMission"},
    {171, "ParsePointConflictSolverMission"},
    {172, "ParseFieldFeatureChangeMission"},
    {173, "ParseRoadCrossIdenifyDeleterMission"},
    {174, "ParseSimplifyLevelMission"},
    {175, "ParseDataTopologyLinkLineMission"},
    {176, "ParseDataLineStringRemakeMission"},
    {177, "ParseDataPointRemakeMission"},
    {178, "ParsePointPolygonConflictSolverMission"},
    {179, "ParseDataFeaturePointMission"},
    {180, "ParseDataPolygonCrosslineMission"},
    {181, "ParseDataGridPointSelectorMission"},
    {182, "ParseDataLineDirChangeRefPolyMission"},
    {183, "ParseDoubleLineProcessorMission"},
    {184, "ParseDataDoubleLineToSingleMission"},
    {185, "ParseDataPointBufferSelectorMission"},
    {186, "ParseSettlementSelectMission"},
    {187, "ParseDataLineStringAngleReviseMission"},
    {188, "ParseDataFeatureContourPointMission"},
    {189, "ParseDataPointReferencePolygonOriAngleMission"},
    {190, "ParseDataRingShapeIdentifyMission"},
    {191, "ParseIsolatePolygonSelectMission"},
    {192, "ParseDataPolylineMosaicMission"},
    {193, "ParseChangeLinearRingStartPointMission"},
    {194, "ParseDataLineStretchRefPointMission"},
    {195, "ParseDataLineOrientedRefPointMission"},
    {196, "ParseTopoArcVerticalResiverMission"},
    {197, "ParseGetContourFromDemMission"},
    {198, "ParseContourLineResiverMission"},
    {199, "ParseDataDuplicateRemoveMission"},
    {200, "ParseDataPartDuplicateRemoveMission"},
    {201, "ParseDataContainNormalizeMission"},
    {202, "ParseDataPolygonRemoveByAdjacentMission"},
    {203, "ParseDataArcSemanticShiftMission"},
    {204, "ParsePolygonInnerInfoMission"},
    {205, "ParseTopoArcHookerMission"},
    {206, "ParseSkeletonLineRepairToolMission"},
    {207, "ParseDataBuildingSelectorMission"},
    {208, "ParseDataVIPContourPointMission"},
    {209, "ParseDataDuplicateArcMission"},
    {210, "ParseDataOrientedRefContourMission"},
    {211, "ParseDataSkeletonLineSampleMission"},
    {212, "ParseDataSkeletonLineSplitMission"},
    {213, "ParseDataSplitArcMission"},
    {214, "ParseFieldValueCopyMission"},
    {215, "ParseRoadBackShapeProcessoryMission"},
    {216, "ParseDataDirectionLineMission"},
    {217, "ParseDataRiverSourceCheckMission"},
    {218, "ParseCacHeightFromDemOrTimMission"},
    {219, "ParseFieldValueFilterMission"},
    {220, "ParseDoubleLinearRingDisMatchMission"},
    {221, "ParseDataRiverRedundancyGradualMission"},
    {222, "ParseDataSplitPolygonMergeMission"},
    {223, "ParseDoubleLineRecognizeToolMission"},
    {224, "ParsePolygonSplitByGridLineMission"},
    {225, "ParsePolygonBufferBridgerMission"},
    {226, "ParseDataPolygonSpiltIdentifyMission"},
    {227, "ParsePointSampleMission"},
    {228, "ParseFieldValueGradeMission"},
    {229, "ParseSettlementPointSelectionMission"},
    {230, "ParseRoadSmallShapeProcessoryMission"},
    {231, "ParseDataPolylineEndRepairMission"},
    {232, "ParseLineRotateMission"},
    {233, "ParsePointHouseAngleCalculateMission"},
    {234, "ParseSkeletonLineStandardizationMission"},
    {235, "ParseDataIsolateRiverMission"},
    {236, "ParseSkeletonLineRefPointInRecPolygonMission"},
    {237, "ParsePolygonRecFilterMission"},
    {238, "ParseRegionAttributeMatchMission"},
    {239, "ParseRespAndReslMergeMission"},
    {240, "ParseGeometrySptialInfoMission"},
    {241, "ParseDataAngleTransformMission"},
    {242, "ParseDataRemovePsudoNodeMission"},
    {243, "ParseDataIterateBufferMergeMission"},
    {244, "ParseDataSpatialReadjustMission"},
    {245, "ParseMultiFieldValueFilterMission"},
    {246, "ParsePolygonInnerSelectMission"},
    {247, "ParsePolygonNarrowExtractorMission"},
    {248, "ParseDataSkeletonLinesToPolygonMission"},
    {249, "ParseParallelCanalSelectorMission"},
    {250, "ParseRoadAttributeLinkerMission"},
    {251, "ParseDataPolylineDirGroupMission"},
    {252, "ParseSameAttributeMergeToMultiMission"},
    {253, "ParseDataPolygonSplitMergeMission"},
    {254, "ParseDataDirectionNormalizeMission"},
    {255, "ParseDataEntityMatchRelateMission"},
    {256, "ParsePolygonHoleFillerMission"},
    {257, "ParseDataOverpassRecognizeMission"},
    {258, "ParseDataRoadStrokeBuildingMission"},
    {259, "ParseDataPointExtendToLineMission"},
    {260, "ParseResLSplitMission"},
    {261, "ParseResStyleConsistencyProcessMission"},
    {262, "ParseDataSpatialIsonateMission"},
    {263, "ParseDataLineSimplifyRefPolygonMission"},
    {264, "ParseTopoArcEndAdjusterMission"},
    {265, "ParseDataAggregateGeoOutlineMission"},
    {266, "ParseDataPolylineStrokeGroupMission"},
    {267, "ParseDataRoadWidthRefBuildingMission"},
    {268, "ParseDataBuildingSplitRefRoadMission"},
    {269, "ParseDataQualitativeMission"},
    {270, "ParseDataRiverLevelUniqueValueMission"},
    {271, "ParseDataStoreTrimGridMission"},
    {272, "ParseDataWallLinkBuildingMission"},
    {273, "ParseDataPolygonBoundaryReplaceMission"},
    {274, "ParseDataPointSplitArcMission"},
    {275, "ParseDataGapPolygonMergeMission"},
    {276, "ParseDataDirPolylineSelectMission"},
    {277, "ParseDataPolygonDirRefPolylineMission"},
    {278, "ParseDataCrackContourLinkMission"},
    {279, "ParseDataBoundarySplitRepairMission"},
    {280, "ParseDataPointMoveVectorToLineMission"},
    {281, "ParseDataGeometryTransformMission"},
    {282, "ParseDataBufferClipFusionMission"},
    {283, "ParseDataPipeLinkBuildingMission"},
    {284, "ParseDataAuxiRoadRecognizeMission"},
    {285, "ParseDataPointLabelSelectMission"},
    {286, "ParseDataBuildingPatternRecognizeMission"},
    {287, "ParseDataCrossRoadRepairMission"},
    {288, "ParseDataColliearArcRemoveMission"},
    {289, "ParseFeatureStrokeSelectorMission"},
    {290, "ParseDataSkeletonLineClipRepairMission"},
    {291, "ParseDataPolygonBranchSplitMission"},
    {292, "ParseRoadNetworkHierarchicalSelectorMission"},
    {293, "ParseDataSkeletonLineExtendRepairMission"},
    {294, "ParseDataSkeletonLineExtractMission"},
    {295, "ParseRoadMeshDensitySelectorMission"},
    {296, "ParseDataPolygonExtractSymbolMission"},
    {301, "ParseDataMergeMission"},
    {401, "ParseGeometrySimplifyMission"},
    {403, "ParsePolygonDivisionMission"},
    {404, "ParsePolygonSegmentMission"},
};

// The handlers of this build are in place from the start; a host may
// replace them by name.
struct HandlerTable {
    // Indexed by mission number. Null marks a number that kTable does not list, such as 2, and
    // that null is what sends a mission to the default handler.
    std::array<const char*, kLastTableNumber + 1> names{};
    // Runs parallel to names. Null beside a non-null name means that the mission is known but has
    // no function here, as with number 1 until a host sets one; null beside a null name is not
    // looked at by dispatchMission.
    std::array<MissionHandler, kLastTableNumber + 1> handlers{};
    // Kept non-null by this initialiser and by setDefaultMissionHandler, because dispatchMission
    // calls it without a check.
    DefaultMissionHandler defaultHandler = MissionHandlerRegistry::builtInDefaultHandler();

    // Fills only the places that kTable lists; the empty braces on both arrays have already set
    // the rest to null.
    HandlerTable()
    {
        for (const TableEntry& entry : kTable) {
            names[static_cast<size_t>(entry.number)] = entry.name;
            // Rows with the same name get the same function, so numbers 0 and 3 start out alike.
            // setMissionHandler relies on that when it returns a single previous handler.
            handlers[static_cast<size_t>(entry.number)] = MissionHandlerRegistry::builtInHandler(entry.name);
        }
    }
};

// Gives the one table that the lookups, the setters and dispatchMission share.
HandlerTable& table()
{
    // Being local, it is built at the first call, so a setter may be used even while other static
    // objects are still being constructed. The language guards the construction against two
    // threads, but later changes take no lock: set handlers while no other thread is dispatching.
    static HandlerTable instance;
    return instance;
}

} // namespace

// Tells whether a number is listed in kTable and under which name. The answer does not depend on a
// function being present: number 1 has a name even while its handler is null, and replacing a
// handler leaves the name as it was.
const char* missionHandlerName(int number)
{
    // dispatchMission relies on this range check before it indexes the handlers. A number outside
    // the range gives the same null as a gap inside it, so both end at the default handler.
    if (number < 0 || number > kLastTableNumber)
        return nullptr;
    return table().names[static_cast<size_t>(number)];
}

// Puts a handler in every place that carries the name and returns the one that was there, so a
// host can restore it later by passing it back. A null handler is stored as it is and makes
// dispatchMission refuse those missions. An unknown name changes nothing.
MissionHandler setMissionHandler(const char* name, MissionHandler handler)
{
    if (name == nullptr)
        return nullptr;
    HandlerTable& t = table();
    // Stays null both for an unknown name and for a name that had no handler, so the caller cannot
    // tell these two apart by the result; missionHandlerName can tell whether a number is listed.
    MissionHandler previous = nullptr;
    // Goes through the whole table instead of stopping at the first match, because a name may
    // stand under two numbers: "ParseBlockBuilderMission" sets both 68 and 681.
    for (size_t i = 0; i < t.names.size(); ++i) {
        if (t.names[i] != nullptr && std::strcmp(t.names[i], name) == 0) {
            // With two matches the second overwrites the first. Nothing is lost, since places with
            // the same name are only ever changed together and hold the same handler.
            previous = t.handlers[i];
            t.handlers[i] = handler;
        }
    }
    return previous;
}

// Swaps the handler for numbers without a name and returns the former one for restoring it later.
DefaultMissionHandler setDefaultMissionHandler(DefaultMissionHandler handler)
{
    HandlerTable& t = table();
    DefaultMissionHandler previous = t.defaultHandler;
    // Here null means "back to the built-in one", unlike in setMissionHandler, where null empties
    // the place.
    t.defaultHandler = handler != nullptr ? handler : MissionHandlerRegistry::builtInDefaultHandler();
    return previous;
}

// The checks go from the general to the particular: element, id, paths, then handler. A refused
// mission therefore reaches no handler at all, neither a named one nor the default one.
bool dispatchMission(const MissionElement* mission, const std::string& base)
{
    // What the missions before this one kept for the end of the process goes
    // now, before this one needs memory of its own.
    ProcessEndRelease::releaseKept();
    // A null element returns plain false and sets no message through LastError, unlike the
    // refusals below.
    if (mission == nullptr)
        return false;
    bool accepted = false;
    // The accepted flag is needed because the number alone is ambiguous: 0 is a valid mission
    // number.
    int number = stringToInt(getAttributeText(mission, "id"), &accepted);
    // A missing id reads as "<..>" and an unreadable one as 0: neither may
    // reach the handler of mission 0.
    if (!accepted) {
        // Read again so that the message can tell a missing attribute from one that holds
        // something other than a whole number; in the second case the text is quoted.
        const std::string id = getAttributeText(mission, "id");
        return StoreCore::LastError::fail(
            "任务编号", id == kMissingText ? std::string("缺少 id 属性") : "\"" + id + "\" 不是整数");
    }
    // A path with a drive letter names nothing here; joined to nothing, it
    // would make folders named "Z:" in the working folder.
    const std::string refused = hasWindowsRoot(base) ? base : firstWindowsRootPath(mission);
    // This stands before the choice of handler, so it also covers missions that go to the default
    // handler. The base folder is looked at first; if both it and a path in the mission have a
    // drive letter, the message names the base.
    if (!refused.empty())
        return StoreCore::LastError::fail("路径", windowsRootMessage(refused) + "任务未执行。");
    const HandlerTable& t = table();
    // Takes negative numbers, numbers beyond the table and gaps within it. The number is passed
    // along because one function serves them all: id "2" calls the default handler with 2.
    if (missionHandlerName(number) == nullptr)
        return t.defaultHandler(mission, number, base);
    // The index is within the array, since a non-null name was found for this number just above.
    MissionHandler handler = t.handlers[static_cast<size_t>(number)];
    // For example, id "1" is listed as "ParsePointGroupSimplifyMission" but has no built-in
    // function, so unless a host has set one, the message gives the number and that name.
    if (handler == nullptr)
        return StoreCore::LastError::fail("任务编号 " + std::to_string(number),
            std::string("本程序未包含此任务（") + missionHandlerName(number) + "）");
    // A named handler is not given the number. One that serves two numbers, such as 0 and 3, can
    // tell them apart only by what the mission element holds. With id "22" and no replacement,
    // this calls ParseGeometryDensifyMission.
    return handler(mission, base);
}

} // namespace TaskRunner
} // namespace Vel
