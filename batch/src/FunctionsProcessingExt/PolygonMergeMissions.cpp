// The polygon aggregation and merge missions among ids 100-178, built on
// the operator-mission frame: 100 (field values carried into a destination
// layer), 122 (shrink and expand merge) and 124 (annexing polygons to their
// neighbours).

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/attribute/DataAggregate.h>
#include <CartoOps/polygonmerge/PolygonShrinkExpandMerge.h>
#include <CartoOps/polygontopo/PolygonAnnexor.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The copy block size of a destination changed in place.
constexpr uint64_t kAggregateCopyBlock = 10240;

const SetterBinding<CartoKernel::DataAggregate>& aggregateSetters()
{
    using Op = CartoKernel::DataAggregate;
    static const SetterBinding<Op> kSetters = {
        {"addFieldPair",
            [](Op& op, const SettingValue& value) {
                const TextPair& pair = std::get<TextPair>(value);
                op.addSrcField(pair.first);
                op.addDstField(pair.second);
            }},
        {"setPrimaryFieldIndex", bindSetter<Op, int>(&Op::setPrimaryFieldIndex)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonShrinkExpandMerge>& shrinkExpandSetters()
{
    using Op = CartoKernel::PolygonShrinkExpandMerge;
    static const SetterBinding<Op> kSetters = {
        {"setOffSetDis", bindSetter<Op, double>(&Op::setOffSetDis)},
        {"setEndType", bindSetter<Op, int>(&Op::setEndType)},
        {"setJoinType", bindSetter<Op, int>(&Op::setJoinType)},
        {"setPolyFillType", bindSetter<Op, int>(&Op::setPolyFillType)},
        {"setNormalize", bindSetter<Op, bool>(&Op::setNormalize)},
        {"setSmallOutPut", bindSetter<Op, bool>(&Op::setSmallOutPut)},
        {"setMultiPart", bindSetter<Op, bool>(&Op::setMultiPart)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonAnnexor>& annexSetters()
{
    using Op = CartoKernel::PolygonAnnexor;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPriorityType", bindSetter<Op, int>(&Op::setPriorityType)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setOutputTopoStyle", bindSetter<Op, unsigned char>(&Op::setOutputTopoStyle)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
        {"setIsProcess", bindSetter<Op, bool>(&Op::setIsProcess)},
        {"setIsResultTopology", bindSetter<Op, bool>(&Op::setIsResultTopology)},
        {"setPriorityFieldName", bindTextSetter<Op>(&Op::setPriorityFieldName)},
        {"addPriorityFieldValue",
            [](Op& op, const SettingValue& value) {
                const TextPair& pair = std::get<TextPair>(value);
                op.addPriorityFieldValue(pair.first.c_str(), stringToDouble(pair.second));
            }},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessingExt::ParseDataAggregateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataAggregateMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 SrcFilePath");
    if (plan.layers("destination").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 DstFilePath");
    // The destination is changed in a staged copy of its own name, which
    // takes its place only once the run succeeded.
    plan.outputs.push_back({plan.layers("destination").front().element, "output", "destination", 0, 0});
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* source = stores.list("source").front();
    StoreCore::DataStore* destination = stores.list("destination").front();
    if (source == nullptr)
        return extNoInput(stores, {"source"});
    if (destination == nullptr)
        return extNoInput(stores, {"destination"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaIn/DstFilePath " + layerElementText(plan.outputs.front().element),
            "无法创建它的暂存副本");
    StoreCore::LastError::clear();
    if (!StoreTools::DataStoreSetup::convertDataStore(destination, outputs.front(), kAggregateCopyBlock)) {
        StoreCore::LastError::addContext("复制目标图层 " + layerElementText(plan.outputs.front().element));
        return false;
    }
    stores.releaseInput(destination);
    ExtOperatorPtr<CartoKernel::DataAggregate> aggregate(CartoKernel::DataAggregate::create());
    aggregate->setSrcDataStore(source);
    aggregate->setDstDataStore(outputs.front());
    if (!applyCalls(*aggregate, aggregateSetters(), plan.immediateCalls))
        return false;
    StoreCore::LastError::clear();
    aggregate->exportResult();
    // The operator tells a refused insert only through LastError.
    const bool ran = !StoreCore::LastError::has();
    aggregate.reset();
    return extFinish(stores, ran, "属性汇总");
}

bool FunctionsProcessingExt::ParsePolygonShrinkExpandMerge(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kShrinkExpandMergeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有输入图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList sources = stores.opened("source");
    if (sources.empty())
        return extNoInput(stores, {"source"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    ExtOperatorPtr<CartoKernel::PolygonShrinkExpandMerge> merge(CartoKernel::PolygonShrinkExpandMerge::create());
    for (StoreCore::DataStore* store : sources)
        merge->addOriginDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        merge->addResultDataStore(store);
    if (!applyCalls(*merge, shrinkExpandSetters(), plan.immediateCalls)
        || !applyCalls(*merge, shrinkExpandSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = merge->shrinkExpandMerge();
    merge.reset();
    return extFinish(stores, ran, "收缩扩张合并");
}

bool FunctionsProcessingExt::ParsePolygonAnnex(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonAnnexMission, mission, base, plan))
        return false;
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    if (layers.empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有输入图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList& origins = stores.list("source");
    std::vector<size_t> split;
    for (size_t i = 0; i < layers.size() && i < origins.size(); ++i) {
        if (origins[i] != nullptr && getAttributeText(layers[i].element, "split") == "true")
            split.push_back(i);
    }
    if (split.empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有打开的 split=\"true\" 图层");
    ExtOperatorPtr<CartoKernel::PolygonAnnexor> annexor(CartoKernel::PolygonAnnexor::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        annexor->addOriginDataStore(store);
    if (!applyCalls(*annexor, annexSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    if (stores.outputs("result").empty())
        return extNoOutput("DstDataStores");
    for (StoreCore::DataStore* store : extAlignedOutputs(stores, "result"))
        annexor->addResultDataStore(store);
    const std::string selection = plan.text("SplitAggregationSelection");
    for (size_t i : split) {
        std::string condition;
        StoreCore::LastError::clear();
        if (!conditionForStore(selection, origins[i], condition)) {
            StoreCore::LastError::addContext("图层 " + layerElementText(layers[i].element)
                + " 的 SplitAggregationSelection 条件无法使用");
            return false;
        }
        annexor->addSplitSelections(origins[i], condition.c_str());
    }
    if (!applyCalls(*annexor, annexSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    annexor->buildTopology();
    annexor->annex();
    const bool ran = annexor->exportResultData();
    annexor.reset();
    return extFinish(stores, ran, "多边形归并");
}

} // namespace TaskRunner
} // namespace Vel
