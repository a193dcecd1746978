#pragma once

#include <TaskRunner/OperatorMission/MissionTable.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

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
// The missions whose handlers came before the frame, in the same shape:
// read by the mission reference only.
std::vector<const MissionTable*> legacyMissionTables();
// The default handler's selection, conversion, linking and attribute
// missions: read by the mission reference only.
std::vector<const MissionTable*> defaultMissionTables();

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
