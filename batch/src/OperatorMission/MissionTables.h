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
std::vector<const MissionTable*> overlayMissionTables();
// The tables of the RefineOps road and arc missions.
extern const MissionTable kRoadStrokeBuildingMission; // 258
extern const MissionTable kCollinearArcRemoveMission; // 288
extern const MissionTable kParallelCanalSelectorMission; // 249
extern const MissionTable kRoadAttributeLinkerMission;   // 250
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
