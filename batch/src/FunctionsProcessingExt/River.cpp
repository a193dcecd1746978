// The river and relief missions among ids 100-178 on the operator-mission
// frame: river polygons to centre lines (113), the river hierarchy (114),
// branch rivers segmented (125) and extremum contours (126). Each reads
// its plan from its table, opens what the plan names, applies the planned
// calls and answers what its operator answered.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/contour/ContourExportHierachy.h>
#include <CartoOps/river/BranchRiverSegment.h>
#include <HydroOps/Wrappers/DataRiverHierarchy.h>
#include <HydroOps/Wrappers/PolygonSkeletonLiner.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<HydroOps::PolygonSkeletonLiner>& skeletonLinerSetters()
{
    using Op = HydroOps::PolygonSkeletonLiner;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
    };
    return kSetters;
}

const SetterBinding<HydroOps::DataRiverHierarchy>& riverHierarchySetters()
{
    using Op = HydroOps::DataRiverHierarchy;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::BranchRiverSegment>& branchRiverSetters()
{
    using Op = CartoKernel::BranchRiverSegment;
    static const SetterBinding<Op> kSetters = {
        {"setLength", bindSetter<Op, double>(&Op::setLength)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::ContourExportHierachy>& contourExtremeSetters()
{
    using Op = CartoKernel::ContourExportHierachy;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
    };
    return kSetters;
}

// Opens the one input of the list and makes the first output; false,
// naming the element, when the mission gives no layer of the role, the
// layer does not open or no output was made.
bool riverSingleLayer(OperatorStores& stores, const char* list, const char* role, StoreCore::DataStore*& input,
    StoreCore::DataStore*& output)
{
    if (stores.plan().layers(list).empty())
        return StoreCore::LastError::fail(std::string("ParaIn/") + role, "没有给出图层");
    stores.openInputs();
    const DataStoreList opened = stores.opened(list);
    if (opened.empty())
        return extNoInput(stores, {list});
    input = opened.front();
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    output = outputs.front();
    return true;
}

// Result layers 1 and 2 of 126: the two elements right after the first
// FilePath of ParaOut, whatever their names, made after the contours.
void planContourSideOutputs(CallPlan& plan)
{
    if (plan.layers("source").empty())
        return;
    const MissionElement* first = firstChildElement(plan.paraOut, "FilePath");
    const char* lists[] = {"simplified", "boundary"};
    const MissionElement* element = first;
    for (const char* list : lists) {
        if (element == nullptr)
            return;
        element = element->next_sibling();
        while (element != nullptr && element->type() != rapidxml::node_element)
            element = element->next_sibling();
        if (element != nullptr)
            plan.outputs.push_back({element, list, "source", 0, 0});
    }
}

StoreCore::DataStore* riverFirstOutput(const OperatorStores& stores, const char* list)
{
    const DataStoreList outputs = stores.outputs(list);
    return outputs.empty() ? nullptr : outputs.front();
}

} // namespace

bool FunctionsProcessingExt::ParseRiverPolygonSkeletonLinerMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSkeletonLinerMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    if (!riverSingleLayer(stores, "source", "SrcFilePath", input, output))
        return false;
    ExtOperatorPtr<HydroOps::PolygonSkeletonLiner> op(HydroOps::PolygonSkeletonLiner::create());
    op->addSourceLayer(input);
    op->addDstLayer(output);
    if (!extApplyCalls(*op, skeletonLinerSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    op->buildTopology();
    op->processPolygonToSkeletonLine();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "河流面骨架线");
}

bool FunctionsProcessingExt::ParseRiverHierarchyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRiverHierarchyMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    if (!riverSingleLayer(stores, "source", "SrcFilePath", input, output))
        return false;
    ExtOperatorPtr<HydroOps::DataRiverHierarchy> op(HydroOps::DataRiverHierarchy::create());
    // The source makes the topology builder the tolerances configure.
    op->addSourceLayer(input);
    op->addDstLayer(output);
    if (!extApplyCalls(*op, riverHierarchySetters(), plan))
        return false;
    StoreCore::LastError::clear();
    op->buildTopology();
    op->processHierarchy();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "河流层次");
}

bool FunctionsProcessingExt::ParseBranchRiverSegmentMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBranchRiverSegmentMission, mission, base, plan))
        return false;
    const char* roles[][2] = {{"narrow", "FilePathNarrow"}, {"wide", "FilePathWide"}, {"line", "FilePathLine"}};
    for (const auto& role : roles) {
        if (plan.layers(role[0]).empty())
            return StoreCore::LastError::fail(std::string("ParaIn/") + role[1], "没有给出图层");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* layers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const DataStoreList opened = stores.opened(roles[i][0]);
        if (opened.empty())
            return extNoInput(stores, {roles[i][0]});
        layers[i] = opened.front();
    }
    stores.createOutputs();
    StoreCore::DataStore* output = riverFirstOutput(stores, "output");
    if (output == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<CartoKernel::BranchRiverSegment> op(CartoKernel::BranchRiverSegment::create());
    op->setDataStoreNarrow(layers[0]);
    op->setDataStoreWide(layers[1]);
    op->setDataStoreLine(layers[2]);
    op->setDstDataStore(output);
    if (!extApplyCalls(*op, branchRiverSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->buildTopology() && op->segmentRiver();
    op.reset();
    return extFinish(stores, ran, "支流分段");
}

bool FunctionsProcessingExt::ParseContourExtremeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kContourExtremeMission, mission, base, plan))
        return false;
    planContourSideOutputs(plan);
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    if (!riverSingleLayer(stores, "source", "FilePath", input, output))
        return false;
    ExtOperatorPtr<CartoKernel::ContourExportHierachy> op(CartoKernel::ContourExportHierachy::create());
    op->addSourceLayer(input);
    op->addResultLayer0(output);
    op->addResultLayer1(riverFirstOutput(stores, "simplified"));
    op->addResultLayer2(riverFirstOutput(stores, "boundary"));
    if (!extApplyCalls(*op, contourExtremeSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    if (ran) {
        op->process();
        ran = op->exportResultData();
    }
    op.reset();
    return extFinish(stores, ran, "极值等高线");
}

} // namespace TaskRunner
} // namespace Vel
