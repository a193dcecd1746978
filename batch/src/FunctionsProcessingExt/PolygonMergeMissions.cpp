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
#include <CartoOps/polygonmerge/PolygonMergeAggregate/PolygonMergeAggregate.h>
#include <CartoOps/polygonmerge/PolygonShrinkExpandMerge.h>
#include <CartoOps/polygontopo/PolygonAnnexor.h>
#include <StoreCore/FeatureSchema.h>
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

const SetterBinding<CartoKernel::PolygonMergeAggregate>& mergeNewSetters()
{
    using Op = CartoKernel::PolygonMergeAggregate;
    static const SetterBinding<Op> kSetters = {
        {"setOffSetDis", bindSetter<Op, double>(&Op::setOffSetDis)},
        {"setRemoveIslandAreaEpsilon", bindSetter<Op, double>(&Op::setRemoveIslandAreaEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setNormalize", bindSetter<Op, bool>(&Op::setNormalize)},
        {"setDistrictIndexFiledName", bindTextSetter<Op>(&Op::setDistrictIndexFiledName)},
        {"setDistrictIslandFiledName", bindTextSetter<Op>(&Op::setDistrictIslandFiledName)},
    };
    return kSetters;
}

// The class field of each opened source, in the store's own encoding: the
// element's classField when the layer has such a field, else none (the
// layer's polygons form one class).
bool mergeNewClassFields(const CallPlan& plan, const OperatorStores& stores, std::vector<std::string>& fields)
{
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        std::string field = getAttributeText(layers[i].element, "classField");
        if (field == kMissingText)
            field.clear();
        if (!field.empty() && !utf8ToLocalInPlace(field, sources[i])) {
            StoreCore::LastError::addContext("图层 " + layerElementText(layers[i].element) + " 的 classField");
            return false;
        }
        const StoreCore::FeatureSchema* schema = sources[i]->GetFeatureSchema();
        if (!field.empty() && (schema == nullptr || schema->GetFieldIndex(field.c_str()) < 0)) {
            MissionReport::warn("图层 " + layerElementText(layers[i].element) + " 没有 classField 字段“"
                + getAttributeText(layers[i].element, "classField") + "”，整层作为一类合并");
            field.clear();
        }
        fields.push_back(field);
    }
    return true;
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

bool FunctionsProcessingExt::ParsePolygonMergeNewMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonMergeNewMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Parameter");
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn", "没有 note=\"srsDataStore\" 的源图层");
    if (childElements(plan.paraOut).empty())
        return StoreCore::LastError::fail("ParaOut", "没有输出图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList sources = stores.opened("source");
    if (sources.empty())
        return extNoInput(stores, {"source"});
    std::vector<std::string> classFields;
    if (!mergeNewClassFields(plan, stores, classFields))
        return false;
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return extNoOutput("ParaOut");
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    std::string listField = plan.text("DstField");
    if (!listField.empty() && !utf8ToLocalInPlace(listField, stores.outputs("output").front())) {
        StoreCore::LastError::addContext("ParaIn/Parameter/DstField");
        return false;
    }
    CartoKernel::PolygonMergeAggregate merge;
    for (size_t i = 0; i < sources.size(); ++i)
        merge.addSourceLayer(sources[i], classFields[i].c_str());
    // With several tool or district-index layers the last one that opened is used.
    const DataStoreList tools = stores.opened("tool");
    const DataStoreList districts = stores.opened("district");
    merge.setToolLayer(tools.empty() ? nullptr : tools.back());
    merge.setDistrictIndexLayer(districts.empty() ? nullptr : districts.back());
    for (StoreCore::DataStore* obstacle : stores.opened("obstacle"))
        merge.addObstacleLayer(obstacle);
    if (!applyCalls(merge, mergeNewSetters(), plan.immediateCalls)
        || !applyCalls(merge, mergeNewSetters(), plan.deferredCalls))
        return false;
    DataStoreList outputs = stores.outputs("output");
    StoreCore::LastError::clear();
    const bool ran = merge.exportResultPolygon(outputs, listField.c_str());
    return extFinish(stores, ran, "多边形合并");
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
