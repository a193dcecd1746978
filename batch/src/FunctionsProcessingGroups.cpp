// The polygon group missions built on the operator-mission frame: 73
// merges polygons with tool, district-index and obstacle layers, 80 turns
// the small parts of lakes into the centre lines of their rivers, through
// staged copies of both so that a failed run leaves them as they were.
// Each reads its plan from its table, opens what the plan names, applies
// the planned calls and adds what its mission does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygonmerge/PolygonMergeProcessor.h>
#include <CartoOps/polygontopo/PolygonMusterSplitter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>
#include <variant>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::PolygonMergeProcessor>& groupMergeSetters()
{
    using Op = CartoKernel::PolygonMergeProcessor;
    static const SetterBinding<Op> kSetters = {
        {"setDensityLength", bindSetter<Op, double>(&Op::setDensityLength)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setDistanceFilterEpsilon", bindSetter<Op, double>(&Op::setDistanceFilterEpsilon)},
        {"setObtuseAngleEpsilon", bindSetter<Op, double>(&Op::setObtuseAngleEpsilon)},
        {"setIslandAreaEpsilon", bindSetter<Op, double>(&Op::setIslandAreaEpsilon)},
        {"setIslandRemovedFlag", bindSetter<Op, bool>(&Op::setIslandRemovedFlag)},
        {"setRectlizeTriangleFlag", bindSetter<Op, bool>(&Op::setRectlizeTriangleFlag)},
        {"setOutDistrictProcess", bindSetter<Op, bool>(&Op::setOutDistrictProcess)},
        {"setMergeSelfFlag", bindSetter<Op, bool>(&Op::setMergeSelfFlag)},
        {"setAverageLengthThreshold", bindSetter<Op, double>(&Op::setAverageLengthThreshold)},
        {"setSingleHeightThreshold", bindSetter<Op, double>(&Op::setSingleHeightThreshold)},
        {"setGapWidthEpsilon", bindSetter<Op, double>(&Op::setGapWidthEpsilon)},
        {"setGapLengthWidthRatioEpsilon", bindSetter<Op, double>(&Op::setGapLengthWidthRatioEpsilon)},
        {"setClusterFiledName", bindTextSetter<Op>(&Op::setClusterFiledName)},
        {"setDistrictIndexFiledName", bindTextSetter<Op>(&Op::setDistrictIndexFiledName)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonMusterSplitterExt>& groupSplitSetters()
{
    using Op = CartoKernel::PolygonMusterSplitterExt;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLimitPolygonArea", bindSetter<Op, double>(&Op::setLimitPolygonArea)},
    };
    return kSetters;
}

// The first of the list's stores that opened, or null.
StoreCore::DataStore* groupFirstOpened(const OperatorStores& stores, const char* list)
{
    const DataStoreList opened = stores.opened(list);
    return opened.empty() ? nullptr : opened.front();
}

} // namespace

bool FunctionsProcessing::ParsePolygonMergeProcessorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonMergeProcessorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn（note=\"srsDataStore\"）", "没有给出源图层");
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Parameter");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    using Op = CartoKernel::PolygonMergeProcessor;
    OperatorPtr<Op> merge(Op::create());
    if (merge == nullptr)
        return StoreCore::LastError::fail("多边形合并", "无法创建算子");
    merge->setSourceLayer(stores.opened("source").front());
    if (StoreCore::DataStore* tool = groupFirstOpened(stores, "tool"))
        merge->setToolLayer(tool);
    if (StoreCore::DataStore* district = groupFirstOpened(stores, "district"))
        merge->setDistrictIndexLayer(district);
    for (StoreCore::DataStore* obstacle : stores.opened("obstacle"))
        merge->addObstacleLayer(obstacle);
    if (!applyCalls(*merge, groupMergeSetters(), plan.deferredCalls))
        return false;
    const std::string field = plan.text("DstField");
    const bool classify = std::get<bool>(plan.values.at("IsSimpleCluster"));
    // The export may hand back another store for its output (a field
    // added to it): the set commits that one.
    StoreCore::DataStore* output = outputs.front();
    // Classifying writes each polygon's group beside it in the output, by
    // its FID: the output holds a copy of the source first, or there would
    // be no polygon to write the group to.
    if (classify && !StoreTools::DataStoreSetup::convertDataStore(stores.opened("source").front(), output, 2048)) {
        StoreCore::LastError::setIfNone("ParaOut 输出图层", "无法复制源图层");
        return finishOperatorRun(stores, false, "多边形分组");
    }
    StoreCore::LastError::clear();
    if (classify)
        merge->exportClassifyPolygons(output, field.c_str());
    else
        merge->exportResultPolygon(output, field.c_str());
    if (output != outputs.front())
        stores.replaceOutput(outputs.front(), output);
    return finishOperatorRun(stores, !StoreCore::LastError::has(), classify ? "多边形分组" : "多边形合并");
}

bool FunctionsProcessing::ParsePolygonMusterSplitterExtMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonMusterSplitterExtMission, mission, base, plan))
        return false;
    planMusterSplitLayers(plan);
    for (const char* role : {"LayersRiver", "LayersLake"}) {
        if (firstChildElement(plan.paraIn, role) == nullptr)
            return StoreCore::LastError::fail("任务元素", std::string("缺少 ParaIn/") + role);
    }
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Parameter");
    if (plan.layers("river").empty())
        return StoreCore::LastError::fail("ParaIn/LayersRiver", "没有 FilePath 河流图层");
    if (plan.layers("lake").empty())
        return StoreCore::LastError::fail("ParaIn/LayersLake", "没有 FilePath 湖泊图层");
    // Rivers take the lines and lakes lose their parts in place: through
    // staged copies that replace them only once the run succeeded.
    std::vector<PlannedOutput> riverEdits;
    std::vector<PlannedOutput> lakeEdits;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"river"}))
        return noSourceOpened(stores, {"river"});
    if (!stores.anyOpened({"lake"}))
        return noSourceOpened(stores, {"lake"});
    if (!stageInPlaceCopies(stores, riverEdits, "river", "riverEdit")
        || !stageInPlaceCopies(stores, lakeEdits, "lake", "lakeEdit"))
        return finishOperatorRun(stores, false, "湖泊面分割");
    using Op = CartoKernel::PolygonMusterSplitterExt;
    OperatorPtr<Op> split(Op::create());
    if (split == nullptr)
        return StoreCore::LastError::fail("湖泊面分割", "无法创建算子");
    for (StoreCore::DataStore* store : stores.outputs("riverEdit"))
        split->addOriginDataStore(store, false);
    for (StoreCore::DataStore* store : stores.outputs("lakeEdit"))
        split->addOriginDataStore(store, true);
    if (!applyCalls(*split, groupSplitSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    split->buildTopology();
    if (StoreCore::LastError::has())
        return finishOperatorRun(stores, false, "湖泊面分割");
    // The chosen faces are recorded inside the operator; the split lines
    // are kept there for the export.
    const bool ran = split->cacSplitLines(split->getValidNetPolygons()) && split->exportResult();
    return finishOperatorRun(stores, ran, "湖泊面分割");
}

} // namespace TaskRunner
} // namespace Vel
