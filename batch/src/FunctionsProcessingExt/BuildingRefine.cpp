// Missions 104 and 105 among ids 100-178, built on the operator-mission
// frame: the roads of a road layer adjusted against the buildings beside
// them, work area by work area of a tool layer, into the result road layer;
// a building layer and its hut layers made free of overlaps into their
// result layers.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/PolygonAnalysis/DataPolygonAdjuster.h>
#include <RefineOps/RoadAdjust/DataRoadBuildAdjuster.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstring>
#include <string>
#include <vector>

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

// The children of ParaOut with the note, in document order.
std::vector<const MissionElement*> buildingRefineNoted(const MissionElement* paraOut, const char* note)
{
    std::vector<const MissionElement*> found;
    for (const MissionElement* child = paraOut != nullptr ? paraOut->first_node() : nullptr; child != nullptr;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element && getAttributeText(child, "note") == note)
            found.push_back(child);
    }
    return found;
}

// The last child of ParaOut noted "ResRoadLayer", or null.
const MissionElement* roadBuildResultElement(const MissionElement* paraOut)
{
    const std::vector<const MissionElement*> found = buildingRefineNoted(paraOut, "ResRoadLayer");
    return found.empty() ? nullptr : found.back();
}

const SetterBinding<RefineOps::DataPolygonAdjuster>& polygonAdjusterSetters()
{
    using Op = RefineOps::DataPolygonAdjuster;
    static const SetterBinding<Op> kSetters = {
        {"setIntersectAreaEpsilon", bindSetter<Op, double>(&Op::setIntersectAreaEpsilon)},
        {"setRemainAreaEpsilon", bindSetter<Op, double>(&Op::setRemainAreaEpsilon)},
        {"setOffsetEpsilon", bindSetter<Op, double>(&Op::setOffsetEpsilon)},
        {"setShrinkEpsilon", bindSetter<Op, double>(&Op::setShrinkEpsilon)},
        {"setFilterHutInRing", bindSetter<Op, bool>(&Op::setFilterHutInRing)},
        {"setCrossProcess", bindSetter<Op, bool>(&Op::setCrossProcess)},
    };
    return kSetters;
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
    // The set keeps pointing at its planned outputs: they outlive it.
    PlannedOutput planned{resultElement, "result", "road"};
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
    planned.templateIndex = roadIndex;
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

bool FunctionsProcessingExt::ParsePolygonAdjusterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonAdjusterMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Parameter");
    // Without a building layer or a hut element there is nothing to adjust:
    // the mission fails as it is, writing nothing, rather than copying.
    if (plan.layers("building").empty())
        return failNoLayers("buildingLayer");
    if (plan.layers("hut").empty())
        return failNoLayers("hutLayer");
    const std::vector<const MissionElement*> buildingResults = buildingRefineNoted(plan.paraOut, "buildingLayer");
    const std::vector<const MissionElement*> hutResults = buildingRefineNoted(plan.paraOut, "hutLayer");
    MissionReport::noteAllAsked(plan.paraOut);
    // Without a result building layer the operator writes nothing at all.
    if (buildingResults.empty())
        return noOutputMade("buildingLayer");
    // The set keeps pointing at its planned outputs: they outlive it and
    // are never moved.
    std::vector<PlannedOutput> planned;
    planned.reserve(1 + hutResults.size());
    planned.push_back({buildingResults.back(), "result", "building"});
    OperatorStores stores(plan, base);
    stores.openInputs();
    size_t buildingIndex = 0;
    StoreCore::DataStore* building = roadBuildLastOpened(stores, "building", buildingIndex);
    if (building == nullptr)
        return noSourceOpened(stores, {"building"});
    // Each opened hut layer needs the result element of its position: the
    // operator pairs the two lists once their gaps are closed.
    const DataStoreList& huts = stores.list("hut");
    for (size_t i = 0; i < huts.size(); ++i) {
        if (huts[i] != nullptr && i >= hutResults.size())
            return StoreCore::LastError::fail("ParaOut", "第 " + std::to_string(i + 1) + " 个 hutLayer 输入图层没有输出图层");
    }
    planned[0].templateIndex = buildingIndex;
    if (!stores.createOutputFrom(planned[0], building))
        return noOutputMade("buildingLayer");
    RefineOps::DataPolygonAdjuster adjuster;
    adjuster.setBuildingLayer(building);
    adjuster.setResBuildingLayer(stores.outputs("result").front());
    for (size_t i = 0; i < huts.size(); ++i) {
        if (huts[i] == nullptr)
            continue;
        planned.push_back({hutResults[i], "resultHut", "hut", i});
        if (!stores.createOutputFrom(planned.back(), huts[i]))
            return noOutputMade("hutLayer");
        adjuster.addHutLayer(huts[i]);
        adjuster.addResHutLayer(stores.outputs("resultHut").back());
    }
    if (!applyCalls(adjuster, polygonAdjusterSetters(), plan.deferredCalls))
        return false;
    adjuster.process();
    const bool ran = !StoreCore::LastError::has();
    adjuster.reset();
    return extFinish(stores, ran, "建筑物与棚房调整");
}

} // namespace TaskRunner
} // namespace Vel
