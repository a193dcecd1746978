// The polygon aggregation and merge missions among ids 100-178, built on
// the operator-mission frame: 100 (field values carried into a destination
// layer), 122 (shrink and expand merge) and 124 (annexing polygons to their
// neighbours), and 110 (polygons split and aggregated, pass by pass).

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
#include <CartoOps/polygontopo/PolygonSplitAggregation/PolygonSplitAggregation.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The copy block size of a destination changed in place.
constexpr uint64_t kAggregateCopyBlock = 10240;

// Maps the call names of the data aggregate mission to setters of its operator. The table is a
// function-local static, so it is built on the first call, and the reference handed back stays
// valid for later missions. A new setting needs a row here, with the value type its setter takes.
const SetterBinding<CartoKernel::DataAggregate>& aggregateSetters()
{
    using Op = CartoKernel::DataAggregate;
    static const SetterBinding<Op> kSetters = {
        {"addFieldPair",
            [](Op& op, const SettingValue& value) {
                // The value must hold a TextPair here, since std::get throws when a variant holds
                // another type.
                const TextPair& pair = std::get<TextPair>(value);
                // One call adds one entry to each side, so the source and destination field lists
                // grow together and match by position. With the pairs (A, X) and then (B, Y), A
                // stands opposite X and B opposite Y. Adding to one side alone would shift all
                // later pairs.
                op.addSrcField(pair.first);
                op.addDstField(pair.second);
            }},
        {"setPrimaryFieldIndex", bindSetter<Op, int>(&Op::setPrimaryFieldIndex)},
    };
    return kSetters;
}

// Serves both applyCalls rounds of ParsePolygonMergeNewMission, the immediate and the deferred
// one, so a setting keeps its binding whichever list the plan puts it in.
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
    // The planned layers and the opened stores run in parallel, and the double bound stops at the
    // shorter list.
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        // A source that did not open adds no field at all, not an empty one. The caller reads the
        // result by position beside its own source list, so with three layers of which the second
        // failed, fields holds two entries, for the first and the third layer.
        if (sources[i] == nullptr)
            continue;
        std::string field;
        if (!extClassField(layers[i].element, sources[i], field))
            return false;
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
    // The rows below go through extTopologyEditSetters, and the table it returns is what is kept.
    // The split aggregation table is made the same way, so a change to that helper reaches both
    // operators.
    static const SetterBinding<Op> kSetters = extTopologyEditSetters<Op>({
        {"setPriorityType", bindSetter<Op, int>(&Op::setPriorityType)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
        {"setPriorityFieldName", bindTextSetter<Op>(&Op::setPriorityFieldName)},
        {"addPriorityFieldValue",
            [](Op& op, const SettingValue& value) {
                const TextPair& pair = std::get<TextPair>(value);
                // The pair arrives as two texts: the first stays a text, the second is turned into
                // a number, so the pair (5, 2.5) sets the weight 2.5 for the field value 5.
                op.addPriorityFieldValue(pair.first.c_str(), stringToDouble(pair.second));
            }},
    });
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonSplitAggregation>& splitAggregationSetters()
{
    using Op = CartoKernel::PolygonSplitAggregation;
    static const SetterBinding<Op> kSetters = extTopologyEditSetters<Op>({
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
        {"setTrimSameArcTriangle", bindSetter<Op, bool>(&Op::setTrimSameArcTriangle)},
        {"setUpdateInsertPreparedArc", bindSetter<Op, bool>(&Op::setUpdateInsertPreparedArc)},
        {"setCheckNodeOnSourcePolygon", bindSetter<Op, bool>(&Op::setCheckNodeOnSourcePolygon)},
        {"setBatchInsertPreparedArc", bindSetter<Op, bool>(&Op::setBatchInsertPreparedArc)},
        {"setRemoveBoundaryArc", bindSetter<Op, bool>(&Op::setRemoveBoundaryArc)},
        {"setRemoveSourceTopoPolygonArc", bindSetter<Op, bool>(&Op::setRemoveSourceTopoPolygonArc)},
        {"setDistinguishTrueSplitArc", bindSetter<Op, bool>(&Op::setDistinguishTrueSplitArc)},
        {"setRepairBoundarySplitLine", bindSetter<Op, bool>(&Op::setRepairBoundarySplitLine)},
        {"setRepairShortEdgeSplitLine", bindSetter<Op, double>(&Op::setRepairShortEdgeSplitLine)},
        {"setOptimizeSplitArc", bindSetter<Op, bool>(&Op::setOptimizeSplitArc)},
        {"setWeightSplitArc", bindSetter<Op, bool>(&Op::setWeightSplitArc)},
        {"setPolylineSplitPolygon", bindSetter<Op, bool>(&Op::setPolylineSplitPolygon)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setAttributeField", bindTextSetter<Op>(&Op::setAttributeField)},
        {"setSplitOnlySingleArcLink", bindSetter<Op, bool>(&Op::setSplitOnlySingleArcLink)},
        {"setCrossLength", bindSetter<Op, double>(&Op::setCrossLength)},
        {"setTShapeLength", bindSetter<Op, double>(&Op::setTShapeLength)},
        {"setSmallCrossLength", bindSetter<Op, double>(&Op::setSmallCrossLength)},
        {"setSplitNodeCount", bindSetter<Op, std::uint64_t>(&Op::setSplitNodeCount)},
        {"setSplitNodeCountCondition", bindSetter<Op, unsigned char>(&Op::setSplitNodeCountCondition)},
        {"setSplitFlagField", bindTextSetter<Op>(&Op::setSplitFlagField)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setSourcePolygonTinyTriangleAreaScale", bindSetter<Op, double>(&Op::setSourcePolygonTinyTriangleAreaScale)},
    });
    return kSetters;
}

// The split selection of each opened split layer, in the store's own
// encoding; false naming the layer when it cannot hold the text.
bool splitSelectionsForStore(const std::string& selection, StoreCore::DataStore* store,
    const MissionElement* element, std::string& condition)
{
    // The error state is emptied first so that the context added on failure joins the error of
    // this conversion and not a leftover from an earlier step.
    StoreCore::LastError::clear();
    if (conditionForStore(selection, store, condition))
        return true;
    StoreCore::LastError::addContext("图层 " + layerElementText(element) + " 的 SplitAggregationSelection 条件无法使用");
    return false;
}

} // namespace

// Works on a copy: the destination is converted into a staged output, the operator writes into
// that copy, and extFinish receives the outcome. A refusal on the way returns false before
// extFinish is reached.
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
    // front() relies on the two layer checks above, which already refused a plan without a source
    // or destination layer. A layer that could not be opened shows up as a null entry, hence the
    // separate null checks that follow.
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
    // The copy must be complete before the operator starts, because the aggregation adds to what
    // the destination already holds. A failed copy ends the mission here with the layer named in
    // the error.
    if (!StoreTools::DataStoreSetup::convertDataStore(destination, outputs.front(), kAggregateCopyBlock)) {
        StoreCore::LastError::addContext("复制目标图层 " + layerElementText(plan.outputs.front().element));
        return false;
    }
    // The original is needed only as the origin of the copy. After this line the destination
    // pointer must not be used again; the operator is given the staged output instead.
    stores.releaseInput(destination);
    ExtOperatorPtr<CartoKernel::DataAggregate> aggregate(CartoKernel::DataAggregate::create());
    aggregate->setSrcDataStore(source);
    aggregate->setDstDataStore(outputs.front());
    if (!applyCalls(*aggregate, aggregateSetters(), plan.immediateCalls))
        return false;
    // Success is read from LastError after the run, so text left by an earlier step would turn a
    // good run into a failed one. Nothing that may set an error belongs between this line and the
    // check below.
    StoreCore::LastError::clear();
    aggregate->exportResult();
    // The operator tells a refused insert only through LastError.
    const bool ran = !StoreCore::LastError::has();
    aggregate.reset();
    return extFinish(stores, ran, "属性汇总");
}

// Checks the plan before it opens anything: the parameter element, the source layers, the output
// elements and that the outputs are distinct. Then come the sources, their class fields and the
// outputs, and last the operator, which is fed in full before exportResultPolygon runs.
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
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    std::vector<std::string> classFields;
    if (!mergeNewClassFields(plan, stores, classFields))
        return false;
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return extNoOutput("ParaOut");
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    std::string listField = plan.text("DstField");
    // The field name is converted for the first output layer, so the outputs must exist by now. An
    // empty name skips the conversion and reaches the operator as an empty text.
    if (!listField.empty() && !utf8ToLocalInPlace(listField, stores.outputs("output").front())) {
        StoreCore::LastError::addContext("ParaIn/Parameter/DstField");
        return false;
    }
    CartoKernel::PolygonMergeAggregate merge;
    // Sources and class fields are paired by position, which holds because mergeNewClassFields
    // skips the layers that did not open.
    for (size_t i = 0; i < sources.size(); ++i)
        merge.addSourceLayer(sources[i], classFields[i].c_str());
    // With several tool or district-index layers the last one that opened is used.
    const DataStoreList tools = stores.opened("tool");
    const DataStoreList districts = stores.opened("district");
    merge.setToolLayer(tools.empty() ? nullptr : tools.back());
    merge.setDistrictIndexLayer(districts.empty() ? nullptr : districts.back());
    for (StoreCore::DataStore* obstacle : stores.opened("obstacle"))
        merge.addObstacleLayer(obstacle);
    // The immediate calls run first and the deferred ones after them, so for a setting present in
    // both lists the deferred value is the last one set. If the first round fails, the second is
    // not tried.
    if (!applyCalls(merge, mergeNewSetters(), plan.immediateCalls)
        || !applyCalls(merge, mergeNewSetters(), plan.deferredCalls))
        return false;
    DataStoreList outputs = stores.outputs("output");
    StoreCore::LastError::clear();
    const bool ran = merge.exportResultPolygon(outputs, listField.c_str());
    return extFinish(stores, ran, "多边形合并");
}

// The plain form of the mission frame: plan, open the sources, create the outputs, check that they
// pair up, load the operator, run it. Origins and results are added in list order, and the pair
// check comes before either is handed over.
bool FunctionsProcessingExt::ParsePolygonShrinkExpandMerge(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kShrinkExpandMergeMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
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
    // The operator has been given the raw store pointers, so it is let go before extFinish deals
    // with the stores.
    merge.reset();
    return extFinish(stores, ran, "收缩扩张合并");
}

// Feeds the operator in stages: origins and immediate calls first, then the result stores, the
// split selections and the deferred calls. Only after that is the topology built, the annexing
// done and the result exported, in that order.
bool FunctionsProcessingExt::ParsePolygonAnnex(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonAnnexMission, mission, base, "source", plan))
        return false;
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList& origins = stores.list("source");
    std::vector<size_t> split;
    for (size_t i = 0; i < layers.size() && i < origins.size(); ++i) {
        // Keeps positions rather than stores, because the later loop needs both the store and the
        // layer element, the latter to name the layer in an error. Layers that did not open are
        // left out here, so that loop can use origins[i] without a null check.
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
    // One selection text serves all split layers, but it is converted afresh for each store, as
    // their encodings may differ.
    for (size_t i : split) {
        std::string condition;
        if (!splitSelectionsForStore(selection, origins[i], layers[i].element, condition))
            return false;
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

bool FunctionsProcessingExt::ParsePolygonSplitAggregation(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    // The plan is read here for its refusals only: each pass reads it again.
    if (!planMission(kPolygonSplitAggregationMission, mission, base, plan))
        return false;
    const int count = static_cast<int>(plan.number("MissionWhileNum", 0));
    const int start = static_cast<int>(plan.number("MissionWhileStartIndex", 0));
    // The single run passes -1 as the index, which sets it apart from pass 0 of a series. A count
    // of 0 or 1 with start 0 comes here; a count of 1 with start 2 goes on to the loop and runs
    // pass 2.
    if (count <= 1 && start == 0)
        return ParsePolygonSplitAggregation2(mission, base, -1);
    bool any = false;
    std::string failures;
    // A count of 3 with start 2 runs the passes 2, 3 and 4. A failed pass is reported as a warning
    // and the loop goes on; the mission succeeds as soon as one pass did.
    for (int index = start; index < start + count; ++index) {
        StoreCore::LastError::clear();
        if (ParsePolygonSplitAggregation2(mission, base, index)) {
            any = true;
            continue;
        }
        MissionReport::warn("第 " + std::to_string(index) + " 遍失败：" + StoreCore::LastError::take());
        failures += (failures.empty() ? "" : ", ") + std::to_string(index);
    }
    if (any)
        StoreCore::LastError::clear();
    else
        StoreCore::LastError::set("ParaIn/Parameter/MissionWhileNum",
            count <= 0 ? std::string("没有要运行的遍") : "每一遍都失败（" + failures + "）");
    return any;
}

bool FunctionsProcessingExt::ParsePolygonSplitAggregation2(const MissionElement* mission, const std::string& base,
    int index)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitAggregationMission, mission, base, plan))
        return false;
    // The pass index is written into the inputs and, further down, the outputs before the stores
    // are built from the plan. The plan is local and read anew, so no pass sees the index of
    // another.
    for (auto& entry : plan.inputs) {
        for (PlannedLayer& layer : entry.second)
            layer.index = index;
    }
    // One split-line layer: the first; one no-property layer: the last.
    std::vector<PlannedOutput> outputs;
    bool splitLine = false;
    for (const PlannedOutput& output : plan.outputs) {
        // The list name is tested first, so the flag flips only for a split-line output. The first
        // one gets false back from std::exchange and is kept; later ones get true and are skipped.
        if (output.list == "splitLine" && std::exchange(splitLine, true))
            continue;
        if (output.list == "noProperty") {
            // Drops the no-property output kept so far, so the last one wins. From result,
            // noProperty A, result, noProperty B, the two results and B remain. The iterator must
            // be taken from erase, which invalidates the old one.
            for (auto at = outputs.begin(); at != outputs.end();)
                at = at->list == "noProperty" ? outputs.erase(at) : at + 1;
        }
        outputs.push_back(output);
        outputs.back().index = index;
    }
    // The reduced list replaces the planned one before the distinctness check and the creation of
    // outputs, so dropped layers neither clash with others nor get created.
    plan.outputs = outputs;
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    if (layers.empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有输入图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // The split layers as the origin stores the operator knows them by.
    const DataStoreList& origins = stores.list("source");
    std::vector<size_t> splitOrigin;
    for (size_t i = 0; i < layers.size() && i < origins.size(); ++i) {
        // Unlike in ParsePolygonAnnex, layers that did not open stay in this list, because the
        // flag outputs count their templateIndex along it. Leaving one out would shift the layers
        // behind it, so the loops below test for null instead.
        if (getAttributeText(layers[i].element, "split") == "true")
            splitOrigin.push_back(i);
    }
    bool splitOpened = false;
    for (size_t i : splitOrigin)
        splitOpened = splitOpened || origins[i] != nullptr;
    if (!splitOpened)
        return StoreCore::LastError::fail("ParaIn/Layers", "没有打开的 split=\"true\" 图层");
    if (stores.opened("source").empty())
        return extNoInput(stores, {"source"});
    ExtOperatorPtr<CartoKernel::PolygonSplitAggregation> split(CartoKernel::PolygonSplitAggregation::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        split->addOriginDataStore(store);
    if (!applyCalls(*split, splitAggregationSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    if (stores.outputs("result").empty())
        return extNoOutput("DstDataStores");
    for (StoreCore::DataStore* store : extAlignedOutputs(stores, "result"))
        split->addResultDataStore(store);
    const std::string selection = plan.text("SplitAggregationSelection");
    for (size_t i : splitOrigin) {
        if (origins[i] == nullptr)
            continue;
        std::string condition;
        if (!splitSelectionsForStore(selection, origins[i], layers[i].element, condition))
            return false;
        split->addSplitSelections(origins[i], condition.c_str());
    }
    const DataStoreList lines = stores.outputs("splitLine");
    if (!lines.empty())
        split->setSplitResultDataStore(lines.front());
    std::vector<StoreCore::DataStore*> flagOutputs;
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list != "flag" || held.planned->templateIndex >= splitOrigin.size())
            continue;
        // Two steps lead to the origin. With layers 0 and 2 marked as split, splitOrigin is {0,
        // 2}, and a flag output with templateIndex 1 belongs to origins[2], not origins[1].
        StoreCore::DataStore* origin = origins[splitOrigin[held.planned->templateIndex]];
        if (origin == nullptr)
            continue;
        split->addFlagSplitDataStore(origin, held.store);
        flagOutputs.push_back(held.store);
    }
    for (size_t i = 0; i < layers.size() && i < origins.size(); ++i) {
        const std::string single = getAttributeText(layers[i].element, "splitOnlySingleArcLink");
        // An absent attribute makes no call for the layer, while a present one does: the text true
        // passes true and anything else passes false.
        if (origins[i] != nullptr && single != kMissingText)
            split->addOnlySingleSplitDataStore(origins[i], single == "true");
    }
    const DataStoreList noProperty = stores.outputs("noProperty");
    split->setNoPropertyDataStore(noProperty.empty() ? nullptr : noProperty.front());
    if (!applyCalls(*split, splitAggregationSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    split->buildTopology();
    split->splitAggregate();
    const bool ran = split->exportResultData();
    // A flag layer given a field is a new store object.
    CartoKernel::PolygonSplitAggregation::StoreList flagged;
    split->getFlagSplitDataStores(flagged);
    // Stores are matched by position, so flagOutputs must be filled in the same order as the
    // addFlagSplitDataStore calls. The exchange has to happen before extFinish, which would
    // otherwise work with the store objects from before the run.
    for (size_t i = 0; i < flagged.size() && i < flagOutputs.size(); ++i)
        stores.replaceOutput(flagOutputs[i], flagged[i]);
    split.reset();
    return extFinish(stores, ran, "多边形分割聚合");
}

} // namespace TaskRunner
} // namespace Vel
