// The road and line missions built on the operator-mission frame: 90
// (overpass roads selected among main, auxiliary and other roads), 94
// (subsidiary lines kept by their distance to a main line) and 95 (lines
// reversed against reference lines). Every output is made before the operator runs, and a run the
// operator answers false fails the mission by its step.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/geometry/LineReverse.h>
#include <CartoOps/roadnet/LineSelectWithDistance.h>
#include <CartoOps/roadnet/OverpassRoadSelect.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

using OverpassSelect = CartoKernel::OverpassRoadSelect;

const SetterBinding<OverpassSelect>& overpassSetters()
{
    using Op = OverpassSelect;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setDeletePsudoNode", bindSetter<Op, bool>(&Op::setDeletePsudoNode)},
        {"setIslandPureArcTorlerence", bindSetter<Op, double>(&Op::setIslandPureArcTorlerence)},
        {"setIslandLinkArcTorlerence", bindSetter<Op, double>(&Op::setIslandLinkArcTorlerence)},
        {"setAloneArcTorlerence", bindSetter<Op, double>(&Op::setAloneArcTorlerence)},
        {"setBrokenArcTorlerence", bindSetter<Op, double>(&Op::setBrokenArcTorlerence)},
        {"setMainLineLength", bindSetter<Op, double>(&Op::setMainLineLength)},
        {"setOverpassLineTorlerence", bindSetter<Op, double>(&Op::setOverpassLineTorlerence)},
        {"setIntersectMainLineTolerence", bindSetter<Op, double>(&Op::setIntersectMainLineTolerence)},
        {"setTopoArcNodeFittingTolerence", bindSetter<Op, double>(&Op::setTopoArcNodeFittingTolerence)},
        {"setTopoArcLineExtendTolerence", bindSetter<Op, double>(&Op::setTopoArcLineExtendTolerence)},
        {"setParallelDisTolerence", bindSetter<Op, double>(&Op::setParallelDisTolerence)},
        {"setParallelPercentTolerence", bindSetter<Op, double>(&Op::setParallelPercentTolerence)},
        {"setAngleLimit", bindSetter<Op, double>(&Op::setAngleLimit)},
    };
    return kSetters;
}

// A layer element the frame's walk does not reach, planned into a list of
// its own.
void roadPlanLayer(CallPlan& plan, const std::string& list, const MissionElement* element)
{
    PlannedLayer layer;
    layer.element = element;
    layer.role = list;
    plan.inputs[list].push_back(layer);
}

// How many output children the mission gives a road group: every child of
// each ParaOut layer group of that note.
size_t roadOutputChildren(const CallPlan& plan, const char* role)
{
    size_t count = 0;
    for (const MissionElement* element = firstChildElement(plan.paraOut, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        if (element->type() == rapidxml::node_element && getAttributeText(element, "note") == role)
            count += childElements(element).size();
    }
    return count;
}

// The overpass and main groups pair their layers one to one with their
// outputs; told before anything opens.
bool overpassGroupsPair(const CallPlan& plan)
{
    const struct {
        const char* role;
        const char* list;
    } kPaired[] = {{"OverpassRoadDataStores", "overpass"}, {"MainRoadDataStores", "main"}};
    for (const auto& group : kPaired) {
        const size_t layers = plan.layers(group.list).size();
        if (layers == 0)
            return StoreCore::LastError::fail(std::string("ParaIn/Layers（") + group.role + "）", "没有道路图层");
        const size_t outputs = roadOutputChildren(plan, group.role);
        if (outputs != layers) {
            return StoreCore::LastError::fail(std::string("ParaOut/Layers（") + group.role + "）",
                "有 " + std::to_string(outputs) + " 个输出图层，应与输入图层同为 " + std::to_string(layers) + " 个");
        }
    }
    return true;
}

} // namespace

bool FunctionsProcessing::ParseOverpassRoadSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kOverpassRoadSelectMission, mission, base, plan))
        return false;
    if (!overpassGroupsPair(plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Every output of a group is made after the first of its layers that
    // opened.
    for (PlannedOutput& output : plan.outputs) {
        const DataStoreList& group = stores.list(output.templateList);
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i] != nullptr) {
                output.templateIndex = i;
                break;
            }
        }
    }
    stores.createOutputs();
    const struct {
        const char* role;
        const char* list;
        const char* outputs;
    } kGroups[] = {{"OverpassRoadDataStores", "overpass", "overpassOutput"},
        {"MainRoadDataStores", "main", "mainOutput"}, {"AuxiliaryRoadDataStores", "auxiliary", "auxiliaryOutput"},
        {"OtherRoadDataStores", "other", "otherOutput"}};
    for (int paired = 0; paired < 2; ++paired) {
        if (stores.outputs(kGroups[paired].outputs).size() != plan.layers(kGroups[paired].list).size()) {
            if (stores.outputs(kGroups[paired].outputs).empty())
                return noOutputMade(kGroups[paired].role);
            return stores.everyOutputMade()
                ? StoreCore::LastError::fail(std::string("ParaIn/Layers（") + kGroups[paired].role + "）",
                      "有图层未打开，其输出无从配对")
                : false;
        }
    }
    OperatorPtr<OverpassSelect> select(OverpassSelect::create());
    for (StoreCore::DataStore* store : stores.opened("overpass"))
        select->addOverpassRoad(store);
    for (StoreCore::DataStore* store : stores.opened("main"))
        select->addMainRoad(store);
    for (StoreCore::DataStore* store : stores.opened("auxiliary"))
        select->addAuxiliaryRoad(store);
    for (StoreCore::DataStore* store : stores.opened("other"))
        select->addOtherRoad(store);
    DataStoreList overpassOutputs = stores.outputs("overpassOutput");
    DataStoreList mainOutputs = stores.outputs("mainOutput");
    DataStoreList auxiliaryOutputs = stores.outputs("auxiliaryOutput");
    DataStoreList otherOutputs = stores.outputs("otherOutput");
    select->setOutputOverpassRoads(overpassOutputs);
    select->setOutputMainRoads(mainOutputs);
    // The auxiliary and other roads need no output: an empty list is the
    // operator's "not written".
    select->setOutputAuxiliaryRoads(auxiliaryOutputs);
    select->setOutputOtherRoads(otherOutputs);
    if (!applyCalls(*select, overpassSetters(), plan.deferredCalls))
        return false;
    const bool ran = select->dealSelect() && select->output();
    return finishOperatorRun(stores, ran, "立交道路选取");
}

bool FunctionsProcessing::ParseLineSelectWithDistanceMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineSelectWithDistanceMission, mission, base, plan))
        return false;
    const MissionElement* mainLine = firstChildElement(plan.paraIn, "FilePath");
    if (mainLine == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（主线图层）");
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Layers");
    roadPlanLayer(plan, "main", mainLine);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"main"}))
        return noSourceOpened(stores, {"main"});
    if (!stores.anyOpened({"subsidiary"}))
        return noSourceOpened(stores, {"subsidiary"});
    // Every output carries the main line's schema; output k belongs to
    // subsidiary layer k, so a layer that did not open gets none.
    const DataStoreList& subsidiary = stores.list("subsidiary");
    std::vector<PlannedOutput> outputs;
    for (PlannedOutput output : plan.outputs) {
        if (subsidiary[output.templateIndex] == nullptr)
            continue;
        output.templateList = "main";
        output.templateIndex = 0;
        outputs.push_back(output);
    }
    plan.outputs = outputs;
    stores.createOutputs();
    DataStoreList made = stores.outputs("output");
    if (made.empty())
        return noOutputMade("ParaOut/Layers");
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<CartoKernel::LineSelectWithDistance> select(CartoKernel::LineSelectWithDistance::create());
    select->setMainLine(stores.opened("main").front());
    for (StoreCore::DataStore* store : stores.opened("subsidiary"))
        select->addSubsidiaryLine(store);
    select->setOutputSubsidiaryLines(made);
    using Op = CartoKernel::LineSelectWithDistance;
    static const SetterBinding<Op> kSetters = {
        {"setDistanceThreshold", bindSetter<Op, double>(&Op::setDistanceThreshold)},
        {"setPointSelectPercent", bindSetter<Op, double>(&Op::setPointSelectPercent)},
    };
    if (!applyCalls(*select, kSetters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, select->lineSelect(), "按距离选取辅线");
}

bool FunctionsProcessing::ParseLineReverseMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineReverseMission, mission, base, plan))
        return false;
    if (plan.layers("main").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（主线图层）");
    for (const MissionElement* child : childElements(firstChildElement(plan.paraIn, "Layers")))
        roadPlanLayer(plan, "reference", child);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"main"}))
        return noSourceOpened(stores, {"main"});
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut/FilePath");
    stores.createOutputs();
    DataStoreList made = stores.outputs("output");
    if (made.empty())
        return noOutputMade("ParaOut/FilePath");
    OperatorPtr<CartoKernel::LineReverse> reverse(CartoKernel::LineReverse::create());
    reverse->setMainLine(stores.opened("main").front());
    for (StoreCore::DataStore* store : stores.opened("reference"))
        reverse->addRefLine(store);
    reverse->setOutputMainLine(made.front());
    using Op = CartoKernel::LineReverse;
    static const SetterBinding<Op> kSetters = {
        {"setIsLeftReverse", bindSetter<Op, bool>(&Op::setIsLeftReverse)},
        {"setMaxDistance", bindSetter<Op, double>(&Op::setMaxDistance)},
    };
    if (!applyCalls(*reverse, kSetters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, reverse->reverseLine(), "线方向反转");
}

} // namespace TaskRunner
} // namespace Vel
