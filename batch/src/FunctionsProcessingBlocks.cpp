// The building and block missions of the operator-mission frame: buildings
// merged hierarchically, work area by work area of a tool layer or over the
// whole layer (64); city blocks built from the faces of road layers and
// filtered by their shape and by the buildings and grass covering them (68,
// and 681 on the same body); building necks cut into a layer of their own
// (82). Every output is staged and takes its place only after the run
// succeeded.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/building/BlockBuilder.h>
#include <CartoOps/building/BuildingNeckProcessor.h>
#include <CartoOps/building/BuildingProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The last child of the parent, from the first one named from on (null:
// every child), whose note is the text; null when none has it. The reader
// of the children is told of each child it took.
const MissionElement* blockLastNoted(const MissionElement* parent, const char* from, const char* note)
{
    const MissionElement* found = nullptr;
    bool reached = from == nullptr;
    for (const MissionElement* child : childElements(parent)) {
        reached = reached || elementName(child) == from;
        if (reached && getAttributeText(child, "note") == note) {
            found = child;
            MissionReport::noteAsked(parent, child->name());
        }
    }
    return found;
}

// A cover layer of mission 68, planned from the last child of ParaIn with
// the note.
void blockPlanCover(CallPlan& plan, const char* note, const char* list)
{
    std::vector<PlannedLayer>& layers = plan.inputs[list];
    layers.clear();
    if (const MissionElement* element = blockLastNoted(plan.paraIn, nullptr, note)) {
        PlannedLayer layer;
        layer.element = element;
        layer.role = note;
        layers.push_back(layer);
    }
}

// The one store of a list of one planned layer, or null when it did not
// open.
StoreCore::DataStore* blockOnlyStore(const OperatorStores& stores, const std::string& list)
{
    const DataStoreList opened = stores.opened(list);
    return opened.empty() ? nullptr : opened.front();
}

// The position of the first opened store of the list.
size_t blockFirstOpenedIndex(const OperatorStores& stores, const std::string& list)
{
    const DataStoreList& inputs = stores.list(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] != nullptr)
            return i;
    }
    return 0;
}

const SetterBinding<CartoKernel::BlockBuilder>& blockBuilderSetters()
{
    using Op = CartoKernel::BlockBuilder;
    static const SetterBinding<Op> kSetters = {
        {"setBuildingFilterEpsilon", bindSetter<Op, double>(&Op::setBuildingFilterEpsilon)},
        {"setGrassFilterEpsilon", bindSetter<Op, double>(&Op::setGrassFilterEpsilon)},
        {"setLongWidthRatio", bindSetter<Op, double>(&Op::setLongWidthRatio)},
        {"setAreaPerimeterRatio", bindSetter<Op, double>(&Op::setAreaPerimeterRatio)},
        {"setNarrowIndicator", bindSetter<Op, double>(&Op::setNarrowIndicator)},
        {"setAverageWidth", bindSetter<Op, double>(&Op::setAverageWidth)},
        {"setMinArea", bindSetter<Op, double>(&Op::setMinArea)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTopoPolygonWithIsland", bindSetter<Op, bool>(&Op::setTopoPolygonWithIsland)},
        {"setTopologyStandardize", bindSetter<Op, bool>(&Op::setTopologyStandardize)},
        {"setUnionFilter", bindSetter<Op, bool>(&Op::setUnionFilter)},
        {"setIsOutputFilteredPolygon", bindSetter<Op, bool>(&Op::setIsOutputFilteredPolygon)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::BuildingNeckProcessor>& buildingNeckSetters()
{
    using Op = CartoKernel::BuildingNeckProcessor;
    static const SetterBinding<Op> kSetters = {
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setDensityScal", bindSetter<Op, double>(&Op::setDensityScal)},
        {"setAverageLengthThreshold", bindSetter<Op, double>(&Op::setAverageLengthThreshold)},
        {"setSingleHeightThreshold", bindSetter<Op, double>(&Op::setSingleHeightThreshold)},
        {"setAngleThreshold", bindSetter<Op, double>(&Op::setAngleThreshold)},
        {"setTinyAreaScale", bindSetter<Op, double>(&Op::setTinyAreaScale)},
        {"setGroupTinyAreaScale", bindSetter<Op, double>(&Op::setGroupTinyAreaScale)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseBuildingHierarchicalMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBuildingHierarchicalMergeMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Parameter");
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn", "没有 note=\"srsDataStore\" 的建筑物图层");
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut", "没有输出图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* source = blockOnlyStore(stores, "source");
    if (source == nullptr)
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    // Without a tool layer (none given, or none that opened) the whole
    // source is one work area: the region form needs regions to merge in.
    StoreCore::DataStore* tool = blockOnlyStore(stores, "tool");
    const std::string field = plan.text("DstField");
    const double density = plan.number("DensityThreshold", 0.0);
    const double merge = plan.number("MergeThreshold", 0.0);
    const char distanceMode = static_cast<char>(std::get<unsigned char>(plan.values.at("DistanceMode")));
    const char mergeMode = static_cast<char>(std::get<unsigned char>(plan.values.at("MergeMode")));
    StoreCore::LastError::clear();
    bool ran = false;
    if (tool != nullptr) {
        ran = CartoKernel::BuildingProcessor::processBuildingHierarchicalMerge(source, tool, outputs.front(),
            field.c_str(), density, merge, distanceMode, mergeMode);
    } else {
        StoreCore::StoreCoreVectorT<int> every;
        ran = CartoKernel::BuildingProcessor::processBuildingHierarchicalMerge(source, every, outputs.front(),
            field.c_str(), density, merge, distanceMode, mergeMode);
    }
    return finishOperatorRun(stores, ran, "建筑物层次合并");
}

bool FunctionsProcessing::ParseBlockBuilderMission(const MissionElement* mission, const std::string& base)
{
    // 681 runs the body of 68: the id is never read.
    CallPlan plan;
    if (!planMission(kBlockBuilderMission, mission, base, plan))
        return false;
    if (plan.layers("roads").empty())
        return failNoLayers("Layers");
    blockPlanCover(plan, "BuildingLayer", "building");
    blockPlanCover(plan, "GrassLayer", "grass");
    const std::vector<const MissionElement*> outputElements = childElements(plan.paraOut);
    if (outputElements.empty())
        return StoreCore::LastError::fail("ParaOut", "没有输出图层");
    // The set keeps pointing at its planned output: it outlives the set.
    PlannedOutput planned{outputElements.front(), "output", "building"};
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"roads"}))
        return noSourceOpened(stores, {"roads"});
    const DataStoreList roads = stores.opened("roads");
    StoreCore::DataStore* building = blockOnlyStore(stores, "building");
    StoreCore::DataStore* grass = blockOnlyStore(stores, "grass");
    // The blocks take the building layer's fields when there is one;
    // otherwise they are polygons after the first road layer.
    StoreCore::DataStore* outputTemplate = building;
    if (building == nullptr) {
        planned.templateList = "roads";
        planned.templateIndex = blockFirstOpenedIndex(stores, "roads");
        planned.geometryType = 4;
        outputTemplate = roads.front();
    }
    if (!stores.createOutputFrom(planned, outputTemplate))
        return noOutputMade("ParaOut");
    StoreCore::DataStore* output = stores.outputs("output").front();
    using Op = CartoKernel::BlockBuilder;
    OperatorPtr<Op> builder(Op::create());
    if (builder == nullptr)
        return finishOperatorRun(stores, false, "街区构建");
    for (StoreCore::DataStore* road : roads)
        builder->addRoadLayer(road);
    if (building != nullptr)
        builder->setBuildingLayer(building);
    if (grass != nullptr)
        builder->setGrassLayer(grass);
    builder->setResultLayer(output);
    if (!applyCalls(*builder, blockBuilderSetters(), plan.deferredCalls))
        return false;
    // The builder answers nothing: a road layer it could not read whole or a
    // block the output refused leaves its reason.
    StoreCore::LastError::clear();
    builder->dealFilter();
    builder->exportResultPolygon();
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "街区构建");
}

bool FunctionsProcessing::ParseBuildingNeckProcessorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBuildingNeckProcessorMission, mission, base, plan))
        return false;
    if (plan.layers("input").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath");
    if (firstChildElement(plan.paraOut, "FilePath") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut/FilePath");
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Parameter");
    // The outputs are chosen by note from the first FilePath on; a note
    // given twice counts with its later element.
    const MissionElement* resultElement = blockLastNoted(plan.paraOut, "FilePath", "dstDataStore");
    const MissionElement* neckElement = blockLastNoted(plan.paraOut, "FilePath", "neckDataStore");
    if (resultElement == nullptr && neckElement == nullptr)
        return StoreCore::LastError::fail("ParaOut", "没有 note=\"dstDataStore\" 或 note=\"neckDataStore\" 的输出图层");
    // The set keeps pointing at its planned outputs: they outlive it.
    PlannedOutput resultPlanned{resultElement, "result", "input"};
    PlannedOutput neckPlanned{neckElement, "neck", "input"};
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* input = blockOnlyStore(stores, "input");
    if (input == nullptr)
        return noSourceOpened(stores, {"input"});
    StoreCore::DataStore* result = nullptr;
    StoreCore::DataStore* neck = nullptr;
    if (resultElement != nullptr && stores.createOutputFrom(resultPlanned, input))
        result = stores.outputs("result").front();
    if (neckElement != nullptr && stores.createOutputFrom(neckPlanned, input))
        neck = stores.outputs("neck").front();
    if (result == nullptr && neck == nullptr)
        return noOutputMade("ParaOut");
    using Op = CartoKernel::BuildingNeckProcessor;
    OperatorPtr<Op> processor(Op::create());
    if (processor == nullptr)
        return finishOperatorRun(stores, false, "建筑物狭窄部分处理");
    processor->setOriginDataStore(input);
    if (result != nullptr)
        processor->setResultDataStore(result);
    if (neck != nullptr)
        processor->setNeckDataStore(neck);
    if (!applyCalls(*processor, buildingNeckSetters(), plan.deferredCalls))
        return false;
    // The processor answers nothing: a building the output refused leaves
    // its reason.
    StoreCore::LastError::clear();
    processor->exportResultData();
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "建筑物狭窄部分处理");
}

} // namespace TaskRunner
} // namespace Vel
