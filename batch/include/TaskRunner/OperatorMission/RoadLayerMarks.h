#pragma once

// What the road layer elements of the road network selections (117, 292)
// and of the overpass breaking (158) say of their own layers, the
// selections' tool layer, read before any store opens, and the setters the
// selections share.

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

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

// The setters every road network selector takes the same way (those of
// their shared core and their grade fields), added to bindings.
template <class Op>
SetterBinding<Op> roadSelectorSetters(SetterBinding<Op> bindings)
{
    bindings.emplace("setTopoFields", bindTextSetter<Op>(&Op::setTopoFields));
    bindings.emplace("setIsImportTopology", bindSetter<Op, bool>(&Op::setIsImportTopology));
    bindings.emplace("setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType));
    bindings.emplace("setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle));
    bindings.emplace("setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs));
    bindings.emplace("setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance));
    bindings.emplace("setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon));
    bindings.emplace("setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance));
    bindings.emplace("setDualGraph", bindSetter<Op, bool>(&Op::setDualGraph));
    bindings.emplace("setUseNameID", bindSetter<Op, bool>(&Op::setUseNameID));
    bindings.emplace("setIsRepair", bindSetter<Op, bool>(&Op::setIsRepair));
    bindings.emplace("setIsBoundary", bindSetter<Op, bool>(&Op::setIsBoundary));
    bindings.emplace("setSeleteRate", bindSetter<Op, double>(&Op::setSeleteRate));
    bindings.emplace("setSimLen", bindSetter<Op, double>(&Op::setSimLen));
    bindings.emplace("setIsRestuctEntity", bindSetter<Op, bool>(&Op::setIsRestuctEntity));
    bindings.emplace("setIsSimplifyInRepair", bindSetter<Op, bool>(&Op::setIsSimplifyInRepair));
    bindings.emplace("setIsSelectEachLayer", bindSetter<Op, bool>(&Op::setIsSelectEachLayer));
    bindings.emplace("setIsOnlyClassify", bindSetter<Op, bool>(&Op::setIsOnlyClassify));
    bindings.emplace("setGradeField", bindTextSetter<Op>(&Op::setGradeField));
    bindings.emplace("setGradeValueField", bindTextSetter<Op>(&Op::setGradeValueField));
    bindings.emplace("setToolField", bindTextSetter<Op>(&Op::setToolField));
    return bindings;
}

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
