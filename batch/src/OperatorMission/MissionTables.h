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
// The missions whose handlers came before the frame, in the same shape:
// read by the mission reference only.
std::vector<const MissionTable*> legacyMissionTables();
// The default handler's selection, conversion, linking and attribute
// missions: read by the mission reference only.
std::vector<const MissionTable*> defaultMissionTables();

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
