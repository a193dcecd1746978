#pragma once

#include <TaskRunner/OperatorMission/MissionTable.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// The tables of the point selection and settlement missions.
extern const MissionTable kDataGridPointSelectorMission;    // 181
extern const MissionTable kDataPointBufferSelectorMission;  // 185
extern const MissionTable kSettlementSelectMission;         // 186
extern const MissionTable kPointSampleMission;              // 227
extern const MissionTable kSettlementPointSelectionMission; // 229
std::vector<const MissionTable*> pointSelectMissionTables();
// The tables of the building and residential point missions.
extern const MissionTable kDataBuildingSelectorMission;     // 207
extern const MissionTable kPointHouseAngleCalculateMission; // 233
extern const MissionTable kRespAndReslMergeMission;         // 239
std::vector<const MissionTable*> buildingPointMissionTables();
// The tables of the contour and height missions beside 197.
extern const MissionTable kDataFeatureContourPointMission; // 188
extern const MissionTable kContourLineResiverMission;      // 198
extern const MissionTable kDataVIPContourPointMission;     // 208
extern const MissionTable kDataOrientedRefContourMission;  // 210
extern const MissionTable kCacHeightFromDemOrTimMission;   // 218
std::vector<const MissionTable*> contourPointMissionTables();
// The tables of the point angle and direction-line missions.
extern const MissionTable kDataFeaturePointMission;                  // 179
extern const MissionTable kDataPointReferencePolygonOriAngleMission; // 189
extern const MissionTable kDataDirectionLineMission;                 // 216
std::vector<const MissionTable*> pointAngleMissionTables();

// The tables of the OverlayOps missions.
extern const MissionTable kPolylineMosaicMission;     // 192
extern const MissionTable kSplitArcMission;           // 213
extern const MissionTable kIterateBufferMergeMission; // 243
extern const MissionTable kSpatialReadjustMission;    // 244
extern const MissionTable kDuplicateRemoveMission;    // 199
extern const MissionTable kContainNormalizeMission;   // 201
extern const MissionTable kDuplicateArcMission;       // 209
std::vector<const MissionTable*> overlayMissionTables();

// The tables of the topology missions of FunctionsProcessingExt.
extern const MissionTable kTopologySimplifyMission; // 106
extern const MissionTable kTopologyFilterMission;   // 123
extern const MissionTable kBoundarySplitSeamMission; // 135
std::vector<const MissionTable*> topologyMissionTables();

// The tables of the polygon aggregation and merge missions.
extern const MissionTable kDataAggregateMission;     // 100
extern const MissionTable kPolygonMergeNewMission;   // 103
extern const MissionTable kPolygonSplitAggregationMission; // 110
extern const MissionTable kShrinkExpandMergeMission; // 122
extern const MissionTable kPolygonAnnexMission;      // 124
std::vector<const MissionTable*> polygonMissionTables();
// The tables of the CartoOps topology missions.
extern const MissionTable kPartDuplicateRemoveMission; // 200
extern const MissionTable kArcSemanticShiftMission;    // 203
extern const MissionTable kPolylineEndRepairMission;   // 231
extern const MissionTable kEntityMatchRelateMission;   // 255
std::vector<const MissionTable*> cartoTopologyMissionTables();
// The tables of the RefineOps topology arc missions.
extern const MissionTable kArcVerticalResiveMission; // 196
extern const MissionTable kArcHookerMission;         // 205
extern const MissionTable kRemovePseudoNodeMission;  // 242
std::vector<const MissionTable*> topoArcMissionTables();
// The tables of the RefineOps road shape missions.
extern const MissionTable kRoadBackShapeMission;  // 215
extern const MissionTable kRoadSmallShapeMission; // 230
extern const MissionTable kFeatureStrokeSelectorMission;   // 289
extern const MissionTable kRoadMeshDensitySelectorMission; // 295
std::vector<const MissionTable*> roadShapeMissionTables();
// The tables of the RefineOps road and arc missions.
extern const MissionTable kRoadStrokeBuildingMission; // 258
extern const MissionTable kCollinearArcRemoveMission; // 288
extern const MissionTable kParallelCanalSelectorMission; // 249
extern const MissionTable kRoadAttributeLinkerMission;   // 250
extern const MissionTable kRoadNetworkHierarchicalSelectorMission; // 292
extern const MissionTable kOverpassRecognizeMission;               // 257
extern const MissionTable kCrossRoadRepairMission;                 // 287
std::vector<const MissionTable*> roadArcMissionTables();
// The tables of the RefineOps skeleton-line and polygon-branch missions.
extern const MissionTable kSkeletonLineClipRepairMission; // 290
extern const MissionTable kPolygonBranchSplitMission;     // 291
extern const MissionTable kSkeletonLineExtractMission;    // 294
extern const MissionTable kPolygonNarrowExtractorMission; // 247
extern const MissionTable kSkeletonLineExtendRepairMission; // 293
extern const MissionTable kSkeletonLinesToPolygonMission;   // 248
extern const MissionTable kPolygonExtractSymbolMission;     // 296
std::vector<const MissionTable*> skeletonMissionTables();
// The tables of the CartoOps polygon shape and topology missions.
extern const MissionTable kPolygonHoleFillerMission; // 256
extern const MissionTable kPointExtendToLineMission; // 259
std::vector<const MissionTable*> polygonShapeMissionTables();

// The tables of the missions relating features to polygons.
extern const MissionTable kRingStartPointMission;      // 193
extern const MissionTable kPolygonInnerInfoMission;    // 204
extern const MissionTable kGeometrySpatialInfoMission; // 240
extern const MissionTable kPolygonInnerSelectMission;  // 246
std::vector<const MissionTable*> polygonRelationMissionTables();

// The tables of the polygon shape and selection missions.
extern const MissionTable kRingShapeIdentifyMission;       // 190
extern const MissionTable kIsolatePolygonSelectMission;    // 191
extern const MissionTable kPolygonRemoveByAdjacentMission; // 202
std::vector<const MissionTable*> polygonSelectMissionTables();
// The table of the polygon rectangle filter mission.
extern const MissionTable kPolygonRecFilterMission; // 237
std::vector<const MissionTable*> polygonRecFilterMissionTables();
// The tables of the road and building, building and hut adjustment missions.
extern const MissionTable kRoadBuildingAdjusterMission; // 104
extern const MissionTable kPolygonAdjusterMission;      // 105
std::vector<const MissionTable*> buildingRefineMissionTables();
// The table of the land-use merge by class tree mission.
extern const MissionTable kDataLandUseMergeMission; // 109
std::vector<const MissionTable*> landUseMergeMissionTables();

// The tables of the field value missions.
extern const MissionTable kFieldValueCopyMission;        // 214
extern const MissionTable kFieldValueFilterMission;      // 219
extern const MissionTable kFieldValueGradeMission;       // 228
extern const MissionTable kRegionAttributeMatchMission;  // 238
extern const MissionTable kAngleTransformMission;        // 241
extern const MissionTable kMultiFieldValueFilterMission; // 245
std::vector<const MissionTable*> fieldValueMissionTables();

// The tables of the polygon splitting and bridging missions.
extern const MissionTable kPolygonCrosslineMission;     // 180
extern const MissionTable kSplitPolygonMergeMission;    // 222
extern const MissionTable kPolygonSplitByGridMission;   // 224
extern const MissionTable kPolygonBufferBridgerMission; // 225
extern const MissionTable kPolygonSplitIdentifyMission; // 226
std::vector<const MissionTable*> polygonSplitMissionTables();

// The tables of the road, river and arc refinement missions.
extern const MissionTable kOverpassCoverMission;        // 108
extern const MissionTable kRiverNormalizeMission;       // 112
extern const MissionTable kRoadNetworkNormalizeMission; // 115
extern const MissionTable kTopologySmoothMission;       // 129
extern const MissionTable kTopoArcClassifyMission;      // 131
extern const MissionTable kTopoArcMatcherMission;       // 133
extern const MissionTable kJumpDrawingMission;          // 142
extern const MissionTable kRoadNetworkProcessorMission; // 116
extern const MissionTable kLineStringSmoothingMission;  // 139
extern const MissionTable kPolygonWidthSpliterMission;  // 153
extern const MissionTable kDoublePolylineEntityMission; // 162
extern const MissionTable kEntityDoublePolylineMission; // 163
extern const MissionTable kLineStringRemakeMission;     // 176
std::vector<const MissionTable*> refineMissionTables();
// The tables of the relief and hydrography missions.
extern const MissionTable kLabelPtSelectMission; // 69
extern const MissionTable kContourArrayMission;  // 75
extern const MissionTable kContourInsertMission; // 76
extern const MissionTable kDeleteChannelMission; // 77
extern const MissionTable kSkeletonLinesOptimizerMission; // 81
std::vector<const MissionTable*> reliefMissionTables();
// The tables of the refinement missions.
extern const MissionTable kDataAdjoinProcessorMission; // 10
extern const MissionTable kDataGridSelectorMission; // 89
extern const MissionTable kDataEntityRepairMission; // 91
std::vector<const MissionTable*> layerRefineMissionTables();
// The tables of the layer schema, intersection and flag missions.
extern const MissionTable kTopologySplitLineMission;           // 18
extern const MissionTable kLayeredLayerMission;                // 31
extern const MissionTable kRandomPointsMission;                // 43
extern const MissionTable kSchemaRetrenchMission;              // 45
extern const MissionTable kFeatureIdFieldMission;              // 46
extern const MissionTable kLayerIntersectMission;              // 47
extern const MissionTable kLayerFusionFlagMission;             // 51
extern const MissionTable kLayerFusionFlagWithGeometryMission; // 52
extern const MissionTable kLayerEditEntityMission;             // 63
extern const MissionTable kDataEntityRelateMission;            // 66
extern const MissionTable kStairsLineExtractMission;           // 67
std::vector<const MissionTable*> layerMissionTables();
// The tables of the store merge missions.
extern const MissionTable kDataStoreExtractMission; // 41
extern const MissionTable kFolderImportMission;     // 42
extern const MissionTable kDataMergeMission;        // 301
std::vector<const MissionTable*> storeMissionTables();
// The table of the grid, graticule and offset split line mission.
extern const MissionTable kPolygonSplitByOffsetXYMission; // 23
std::vector<const MissionTable*> gridMissionTables();
// The table of the cross-layer attribute check report.
extern const MissionTable kAttributeCheckInterMission; // 92
std::vector<const MissionTable*> reportMissionTables();
// The tables of the arc cleaning and triangulation missions.
extern const MissionTable kLineSelectNormalMission;  // 74
extern const MissionTable kDelaunayTrianglesMission; // 78
extern const MissionTable kLineExtendArcMission;     // 79
std::vector<const MissionTable*> arcMissionTables();
// The table of the topology pre-processing mission.
extern const MissionTable kTopologyPreProcessorMission; // 70
std::vector<const MissionTable*> topologyPreMissionTables();
// The table of the point-group thinning mission.
extern const MissionTable kPointGroupSimplifyMission; // 1
std::vector<const MissionTable*> pointGroupMissionTables();
// The tables of the road and line missions.
extern const MissionTable kRoadNetSimplifyMission;         // 0
extern const MissionTable kRoadNetSimplifyAgainMission;    // 3
extern const MissionTable kRailSelectMission;              // 71
extern const MissionTable kOverpassRoadSelectMission;     // 90
extern const MissionTable kLineSelectWithDistanceMission; // 94
extern const MissionTable kLineReverseMission;            // 95
std::vector<const MissionTable*> roadMissionTables();
// The tables of the road surface and road point missions.
extern const MissionTable kRoadSurfaceSimplifyMission;       // 57
extern const MissionTable kRoadOutlineRepairMission;         // 58
extern const MissionTable kRoadOutlineOnPolygonMission;      // 59
extern const MissionTable kPointsAroundRoadSelectionMission; // 61
extern const MissionTable kGenerHindRoadFaceMission;         // 98
std::vector<const MissionTable*> roadSurfaceMissionTables();
// The tables of the RefineOps boundary and road-crossing missions.
extern const MissionTable kBoundaryDirChangeMission; // 147
extern const MissionTable kRoadCrossDeleterMission;  // 173
extern const MissionTable kBoundaryCrossClipMission; // 151
extern const MissionTable kPointRemakeMission;       // 177
std::vector<const MissionTable*> boundaryRefineMissionTables();
// The table of the RefineOps polygon cut mission.
extern const MissionTable kPolygonCutWithLineMission; // 155
std::vector<const MissionTable*> polygonRefineMissionTables();
// The tables of the RefineOps conflict missions.
extern const MissionTable kPointPolygonConflictMission; // 178
extern const MissionTable kPointPolylineConflictMission; // 148
extern const MissionTable kPolylineConflictMission;      // 141
extern const MissionTable kPointConflictMission;         // 171
extern const MissionTable kRoadConflictMission;          // 144
std::vector<const MissionTable*> conflictMissionTables();
// The tables of the polygon set, buffer, clip and scatter missions of
// FunctionsProcessingExt.
extern const MissionTable kPolygonOperatorMission;     // 107
extern const MissionTable kPolygonOperatorGeosMission; // 130
extern const MissionTable kPolygonNeighborStatisticsMission; // 128
extern const MissionTable kStoreTrimMission;         // 132
extern const MissionTable kOverlayStaticsMission;    // 134
extern const MissionTable kBufferClipMission;        // 136
extern const MissionTable kOverlayClipMission;       // 137
extern const MissionTable kElementClusterMergeMission; // 140
// The auxiliary layers of 140, read by its handler beside its table.
extern const MissionTable kElementClusterAuxiliaryLayers;
// A point-symbol size text ("w,h", or "w" for both) in ground units by the
// scale; false, with 0 and 0, when it holds no piece.
bool elementClusterSymbolSize(const std::string& text, double scale, double& width, double& height);
extern const MissionTable kPolygonMosaicMission;     // 145
extern const MissionTable kEntityOperatorMission;    // 152
extern const MissionTable kAttributeCheckMission;    // 157
extern const MissionTable kPolygonScatterSelMission; // 160
extern const MissionTable kSupplementMission;        // 165
extern const MissionTable kIntersectionNodeMission;  // 166
std::vector<const MissionTable*> clipOverlayMissionTables();
// The tables of the river, road network, point, relief and road feature
// missions of FunctionsProcessingExt.
extern const MissionTable kPolygonSkeletonLinerMission; // 113
extern const MissionTable kRiverHierarchyMission;       // 114
extern const MissionTable kRoadNetworkSelectMission;    // 117
extern const MissionTable kPointAggregationMission;     // 118
extern const MissionTable kBranchRiverSegmentMission;   // 125
extern const MissionTable kContourExtremeMission;       // 126
extern const MissionTable kRoadExtremePointMission;     // 127
std::vector<const MissionTable*> riverRoadMissionTables();
// The tables of the road feature missions of FunctionsProcessingExt.
extern const MissionTable kDeleteSuspendRoadMission;    // 156
extern const MissionTable kBreakOverpassRoadMission;    // 158
extern const MissionTable kRoadBridgeSelectionMission;  // 161
extern const MissionTable kRoadCentreLineAbsorbMission; // 164
extern const MissionTable kExitEntryMergeMission;       // 168
extern const MissionTable kBridgeSelectMission;         // 169
std::vector<const MissionTable*> roadBridgeMissionTables();
// The tables of the river grading, revision and selection missions of
// FunctionsProcessingExt.
extern const MissionTable kDataRiverLevelyMission;          // 138
extern const MissionTable kRiverAttributeReviseMission;     // 146
extern const MissionTable kDataRiverSelectByPolygonMission; // 170
std::vector<const MissionTable*> riverLevelMissionTables();
// The tables of the HydroOps river missions.
extern const MissionTable kRiverSourceCheckMission;       // 217
extern const MissionTable kRiverRedundancyGradualMission; // 221
extern const MissionTable kIsolateRiverMission;           // 235
std::vector<const MissionTable*> riverMissionTables();
// The tables of the line direction and shape missions.
extern const MissionTable kLineDirChangeRefPolyMission;  // 182
extern const MissionTable kLineStringAngleReviseMission; // 187
extern const MissionTable kLineStretchRefPointMission;   // 194
extern const MissionTable kLineOrientedRefPointMission;  // 195
extern const MissionTable kLineRotateMission;            // 232
std::vector<const MissionTable*> lineShapeMissionTables();
// The tables of the double-line missions.
extern const MissionTable kDoubleLineProcessorMission;      // 183
extern const MissionTable kDoubleLineToSingleMission;       // 184
extern const MissionTable kDoubleLinearRingDisMatchMission; // 220
extern const MissionTable kDoubleLineRecognizeMission;      // 223
std::vector<const MissionTable*> doubleLineMissionTables();
// The tables of the skeleton-line missions.
extern const MissionTable kSkeletonLineRepairMission;               // 206
extern const MissionTable kSkeletonLineSampleMission;               // 211
extern const MissionTable kSkeletonLineSplitMission;                // 212
extern const MissionTable kSkeletonLineStandardizationMission;      // 234
extern const MissionTable kSkeletonLineRefPointInRecPolygonMission; // 236
std::vector<const MissionTable*> skeletonLineMissionTables();
// The layers of missions whose ParaIn children name their role in their
// own note (232, 234): only the first FilePath child and the elements after
// it count, and each role keeps the last of its layers.
void keepLastLayerOfEachNote(CallPlan& plan);
// The tables of the polygon and line edit missions (251-254, 271-281).
extern const MissionTable kPolylineDirGroupMission;          // 251
extern const MissionTable kSameAttributeMergeToMultiMission; // 252
extern const MissionTable kPolygonSplitMergeMission;         // 253
extern const MissionTable kDirectionNormalizeMission;        // 254
extern const MissionTable kStoreTrimGridMission;             // 271
extern const MissionTable kWallLinkBuildingMission;          // 272
extern const MissionTable kPolygonBoundaryReplaceMission;    // 273
extern const MissionTable kPointSplitArcMission;             // 274
extern const MissionTable kGapPolygonMergeMission;           // 275
extern const MissionTable kDirPolylineSelectMission;         // 276
extern const MissionTable kPolygonDirRefPolylineMission;     // 277
extern const MissionTable kCrackContourLinkMission;          // 278
extern const MissionTable kBoundarySplitRepairMission;       // 279
extern const MissionTable kPointMoveVectorToLineMission;     // 280
extern const MissionTable kGeometryTransformMission;         // 281
std::vector<const MissionTable*> polygonLineEditMissionTables();
// The tables of the field, value and empty-layer missions.
extern const MissionTable kFieldModifyMission;        // 102
extern const MissionTable kAttributeValueMapMission;  // 120
extern const MissionTable kDeleteShpFileMission;      // 121
extern const MissionTable kRandomFieldValueMission;   // 149
extern const MissionTable kFieldFeatureChangeMission; // 172
extern const MissionTable kLevelSimplifyMission;      // 174
std::vector<const MissionTable*> fieldMissionTables();
// The tables of the symbol preparation missions.
extern const MissionTable kMovePointMission;              // 101
extern const MissionTable kSymbolPolygonSelectionMission; // 111
extern const MissionTable kPowerLineAngleGenerateMission; // 119
extern const MissionTable kSamplePointMission;            // 154
std::vector<const MissionTable*> symbolMissionTables();
// The tables of the topology rectangularity, polygon line and link-line
// missions.
extern const MissionTable kTopologyRectangularityMission; // 159
extern const MissionTable kPolygonLineFindMission;        // 167
extern const MissionTable kTopologyLinkLineMission;       // 175
std::vector<const MissionTable*> topologyShapeMissionTables();
// Mission 159's per-layer length attribute of the element, in ground units
// by the scale (0: as written); false when it is missing, empty or no
// number (with a warning naming the layer).
bool rectangularityLayerEpsilon(const MissionElement* element, const char* attribute, double scale, double& value);
// The tables of the missions weighing buildings against roads.
extern const MissionTable kRoadWidthRefBuildingMission;  // 267
extern const MissionTable kBuildingSplitRefRoadMission;  // 268
extern const MissionTable kPipeLinkBuildingMission;      // 283
std::vector<const MissionTable*> buildingRoadMissionTables();
// The tables of the outline, point label room and building pattern missions.
extern const MissionTable kAggregateGeoOutlineMission;       // 265
extern const MissionTable kPointLabelSelectMission;          // 285
extern const MissionTable kBuildingPatternRecognizeMission;  // 286
std::vector<const MissionTable*> buildingPatternMissionTables();
// The table of the river width level mission.
extern const MissionTable kRiverLevelUniqueValueMission;  // 270
std::vector<const MissionTable*> riverWidthLevelMissionTables();
// The table of the qualitative relation mission.
extern const MissionTable kQualitativeMission;  // 269
std::vector<const MissionTable*> qualitativeMissionTables();
// The tables of the topology missions beside the road arc missions.
extern const MissionTable kArcEndAdjusterMission;        // 264
extern const MissionTable kPolylineStrokeGroupMission;   // 266
extern const MissionTable kAuxiRoadRecognizeMission;     // 284
std::vector<const MissionTable*> roadArcSideMissionTables();
// The table of the line simplification against polygons.
extern const MissionTable kLineSimplifyRefPolygonMission;  // 263
std::vector<const MissionTable*> lineSimplifyRefMissionTables();
// The tables of the residential line split and style consistency missions.
extern const MissionTable kResLSplitMission;                  // 260
extern const MissionTable kResStyleConsistencyProcessMission; // 261
std::vector<const MissionTable*> residentialMissionTables();
// The tables of the isolated-feature and buffer-clip fusion missions.
extern const MissionTable kDataSpatialIsonateMission;   // 262
extern const MissionTable kDataBufferClipFusionMission; // 282
std::vector<const MissionTable*> isonateFusionMissionTables();
// The tables of the polygon selection, cutting and layer split missions.
extern const MissionTable kPolygonSelectMission;            // 4
extern const MissionTable kDataSplitMission;                // 84
extern const MissionTable kPolygonCutWithLineBufferMission; // 87
std::vector<const MissionTable*> polygonCutMissionTables();
// The tables of the centre-line division missions.
extern const MissionTable kPolygonDivisionMission; // 403
extern const MissionTable kPolygonSegmentMission;  // 404
std::vector<const MissionTable*> polygonDivisionMissionTables();
// The centre-line elements after the first as each of the two reads them
// (403 every later CentreLineFilePath, 404 those that follow the first
// directly), and the line outputs planned again after them.
void planDivisionCentreLines(CallPlan& plan);
// The tables of the polygon group missions.
extern const MissionTable kPolygonMergeProcessorMission;    // 73
extern const MissionTable kPolygonMusterSplitterExtMission; // 80
std::vector<const MissionTable*> polygonGroupMissionTables();
// The river and lake layers of 80: the first FilePath child of each role
// element and every element after it.
void planMusterSplitLayers(CallPlan& plan);
// The table of the symbol configuration mission.
extern const MissionTable kGeneralConfigSymbolMission; // 83
std::vector<const MissionTable*> symbolConfigMissionTables();
// One symbol entry of 83: a single value, or a down and an up value
// (pair), with its symbol's name and scale factor.
struct SymbolEntryPlan {
    bool pair = false;
    std::string fieldValue;
    std::string upFieldValue;
    std::string symbolName;
    double symbolScale = 0.0;
};
// The entries of ParaIn/Parameter and every element after it that has
// SymboldValues, in order; a child an entry leaves out keeps the previous
// entry's value.
std::vector<SymbolEntryPlan> planSymbolEntries(const CallPlan& plan);
// The missions whose handlers came before the frame, in the same shape:
// read by the mission reference only.
std::vector<const MissionTable*> legacyMissionTables();
// The default handler's selection, conversion, linking and attribute
// missions: read by the mission reference only.
std::vector<const MissionTable*> defaultMissionTables();
// The default handler's polygon and point bodies of one operator each:
// read by the mission reference only.
std::vector<const MissionTable*> polygonBodyMissionTables();
// The tables of the building merge, block and neck missions.
extern const MissionTable kBuildingHierarchicalMergeMission; // 64
extern const MissionTable kBlockBuilderMission;              // 68
extern const MissionTable kBlockBuilderAgainMission;         // 681
extern const MissionTable kBuildingNeckProcessorMission;     // 82
std::vector<const MissionTable*> blockMissionTables();
// The default handler's selection bodies (60, 402): read by the mission
// reference only.
std::vector<const MissionTable*> selectionBodyMissionTables();

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
