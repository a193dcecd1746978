// Mission 104 among ids 100-178, built on the operator-mission frame: the
// roads of a road layer adjusted against the buildings beside them, work
// area by work area of a tool layer, into the result road layer.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/RoadAdjust/DataRoadBuildAdjuster.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstring>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::DataRoadBuildAdjuster>& roadBuildAdjusterSetters()
{
    using Op = RefineOps::DataRoadBuildAdjuster;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setFilterDistance", bindSetter<Op, double>(&Op::setFilterDistance)},
    };
    return kSetters;
}

// The last opened store of the list: a role named twice counts with its
// last layer.
StoreCore::DataStore* roadBuildLastOpened(const OperatorStores& stores, const std::string& list, size_t& index)
{
    const DataStoreList& inputs = stores.list(list);
    for (size_t i = inputs.size(); i > 0; --i) {
        if (inputs[i - 1] != nullptr) {
            index = i - 1;
            return inputs[i - 1];
        }
    }
    return nullptr;
}

// The last child of ParaOut noted "ResRoadLayer", or null.
const MissionElement* roadBuildResultElement(const MissionElement* paraOut)
{
    const MissionElement* found = nullptr;
    for (const MissionElement* child = paraOut != nullptr ? paraOut->first_node() : nullptr; child != nullptr;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && getAttributeText(child, "note") == "ResRoadLayer")
            found = child;
    }
    return found;
}

} // namespace

bool FunctionsProcessingExt::ParseRoadBuildingAdjusterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadBuildingAdjusterMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Parameter");
    for (const char* role : {"buildDataStore", "roadDataStore", "toolDataStore"}) {
        const std::string list = std::strcmp(role, "buildDataStore") == 0 ? "building"
            : std::strcmp(role, "roadDataStore") == 0                    ? "road"
                                                                         : "tool";
        if (plan.layers(list).empty())
            return failNoLayers(role);
    }
    const MissionElement* resultElement = roadBuildResultElement(plan.paraOut);
    // ParaOut is walked here by note, not by the frame.
    MissionReport::noteAllAsked(plan.paraOut);
    if (resultElement == nullptr)
        return noOutputMade("ResRoadLayer");
    OperatorStores stores(plan, base);
    stores.openInputs();
    size_t roadIndex = 0;
    size_t unused = 0;
    StoreCore::DataStore* building = roadBuildLastOpened(stores, "building", unused);
    StoreCore::DataStore* road = roadBuildLastOpened(stores, "road", roadIndex);
    StoreCore::DataStore* tool = roadBuildLastOpened(stores, "tool", unused);
    for (const char* list : {"building", "road", "tool"}) {
        if (!stores.anyOpened({list}))
            return noSourceOpened(stores, {list});
    }
    PlannedOutput planned{resultElement, "result", "road", roadIndex};
    if (!stores.createOutputFrom(planned, road))
        return noOutputMade("ResRoadLayer");
    StoreCore::DataStore* result = stores.outputs("result").front();
    RefineOps::DataRoadBuildAdjuster adjuster;
    adjuster.setBuildingLayer(building);
    adjuster.setRoadLayer(road);
    adjuster.setToolLayer(tool);
    adjuster.setResRoadLayer(result);
    if (!applyCalls(adjuster, roadBuildAdjusterSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = adjuster.process();
    adjuster.reset();
    return extFinish(stores, ran, "道路建筑物调整");
}

} // namespace TaskRunner
} // namespace Vel
