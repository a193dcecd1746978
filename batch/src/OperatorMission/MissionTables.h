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

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
