#pragma once

// What the road layer elements of the road network selections (117, 292)
// and of the overpass breaking (158) say of their own layers, and the
// selections' tool layer, read before any store opens.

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

// What a road layer element of 158 says of its layer.
struct OverpassLayerMark {
    bool breakRoads = false;
    double roadWidth = 0.0; // ground units
};

// The break and roadWidth attributes of every layer of the "line" list
// (an empty or "<..>" text counting as none), roadWidth in ground units by
// the plan's scale; a text that is no flag or number fails the mission
// naming its layer.
bool overpassLayerMarks(const CallPlan& plan, std::vector<OverpassLayerMark>& marks);

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
