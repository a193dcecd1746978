#pragma once

// What the source layer elements of the road network selections (117,
// 292) say of their own layers, and their tool layer, read before any
// store opens.

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

struct RoadLayerMarks {
    bool selected = false;
    bool hasRate = false;
    double rate = 0.0;
    double simplifyLength = -1.0; // ground units; -1 for none
};

// The select, selectRate and simlen attributes of every layer of the
// "source" list, simlen in ground units by the plan's scale; a rate or
// length that is no number fails the mission naming its layer, where it
// would otherwise select by a rate nobody gave.
bool roadLayerMarks(const CallPlan& plan, std::vector<RoadLayerMarks>& marks);

// The tool layer into the "tool" list: from the first FilePath child of
// ParaIn on, the last element whose note is "toolDataStore".
void planRoadToolLayer(CallPlan& plan);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
