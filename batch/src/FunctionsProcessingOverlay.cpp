// The missions of the OverlayOps operators built on the operator-mission
// frame: 192 (line mosaic, or a copy without mosaic layers), 199 (duplicate
// features removed), 201 (containment normalized), 209 (duplicated arcs),
// 213 (arc splitting), 243 (iterative buffer merge), 244 (spatial
// readjustment) and 269 (classes of related reference features written
// beside the source features).
// Each reads its plan from its table, opens what the plan names, applies the
// planned calls and adds what its mission does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <OverlayOps/buffer/DataIterateBufferMerge.h>
#include <OverlayOps/buffer/DataSpatialReadjust.h>
#include <OverlayOps/cut/DataPolylineMosaic.h>
#include <OverlayOps/match/DataDuplicateRemove.h>
#include <OverlayOps/relate/DataContainNormalize.h>
#include <OverlayOps/relate/DataQualitative.h>
#include <OverlayOps/topoops/DataDuplicateArc.h>
#include <OverlayOps/topoops/DataSplitArc.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The copy block size the mission has always passed.
constexpr uint64_t kMosaicCopyBlock = 2048;

const SetterBinding<OverlayOps::DataPolylineMosaic>& mosaicSetters()
{
    using Op = OverlayOps::DataPolylineMosaic;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataSplitArc>& splitArcSetters()
{
    using Op = OverlayOps::DataSplitArc;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setMainIDNormalize", bindSetter<Op, bool>(&Op::setMainIDNormalize)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBreakLengthEpsilon", bindSetter<Op, double>(&Op::setBreakLengthEpsilon)},
        {"setBreakAngleEpsilon", bindSetter<Op, double>(&Op::setBreakAngleEpsilon)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setBreakDistance", bindSetter<Op, double>(&Op::setBreakDistance)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataIterateBufferMerge>& bufferMergeSetters()
{
    using Op = OverlayOps::DataIterateBufferMerge;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setAreaEpsilon", bindSetter<Op, double>(&Op::setAreaEpsilon)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setPriorMode", bindSetter<Op, unsigned char>(&Op::setPriorMode)},
        {"setMergePriorMode", bindSetter<Op, unsigned char>(&Op::setMergePriorMode)},
        {"setNeighborCount", bindSetter<Op, std::uint64_t>(&Op::setNeighborCount)},
        {"addSemanticsFieldName", bindTextSetter<Op>(&Op::addSemanticsFieldName)},
        {"addSemanticsFieldContent", bindTextSetter<Op>(&Op::addSemanticsFieldContent)},
        {"addSemanticsMatchFieldContent", bindPairSetter<Op>(&Op::addSemanticsMatchFieldContent)},
        {"addSemanticsNoMatchFieldContent", bindPairSetter<Op>(&Op::addSemanticsNoMatchFieldContent)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataSpatialReadjust>& readjustSetters()
{
    using Op = OverlayOps::DataSpatialReadjust;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRemoveSmallGeometry", bindSetter<Op, bool>(&Op::setRemoveSmallGeometry)},
        {"setPreContainGeometry", bindSetter<Op, bool>(&Op::setPreContainGeometry)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataDuplicateRemove>& duplicateRemoveSetters()
{
    using Op = OverlayOps::DataDuplicateRemove;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setPrecisionCheck", bindSetter<Op, bool>(&Op::setPrecisionCheck)},
        {"setFIDSort", bindCharSetter<Op>(&Op::setFIDSort)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataContainNormalize>& containNormalizeSetters()
{
    using Op = OverlayOps::DataContainNormalize;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setContainMode", bindSetter<Op, bool>(&Op::setContainMode)},
        {"setRemoveSmallGeometry", bindSetter<Op, bool>(&Op::setRemoveSmallGeometry)},
        {"setInterLayerCheck", bindSetter<Op, bool>(&Op::setInterLayerCheck)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataDuplicateArc>& duplicateArcSetters()
{
    using Op = OverlayOps::DataDuplicateArc;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setDuplicateSize", bindSetter<Op, std::uint64_t>(&Op::setDuplicateSize)},
        {"setSelectMethod", bindCharSetter<Op>(&Op::setSelectMethod)},
        {"setDuplicateMode", bindSetter<Op, unsigned char>(&Op::setDuplicateMode)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
    };
    return kSetters;
}

// Missions 199 and 201: every source that opened with its selection, the
// outputs counted across their elements (so each source templates one output
// at most), the settings, the run.
template <class Operator>
bool overlaySelectionListRun(const MissionTable& table, const MissionElement* mission, const std::string& base,
    const SetterBinding<Operator>& setters, const char* step)
{
    CallPlan plan;
    if (!planMission(table, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<Operator> op(Operator::create());
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        op->addDataStore(sources[i]);
        if (!stores.checkSelection("source", i))
            return false;
        const std::string& sql = plan.layers("source")[i].selection;
        if (!sql.empty())
            op->addFilterSelections(sources[i], sql.c_str());
    }
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        op->addOutputDataStore(store);
    if (!applyCalls(*op, setters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, op->process(), step);
}

// Without mosaic layers every source is copied into the output made after
// it. A source without one of its own takes the next output whose template
// already had one, else the first output; a source whose own output could
// not be made is not copied into another's. The mission fails when a copy
// does.
bool copySources(const CallPlan& plan, OperatorStores& stores)
{
    const DataStoreList& sources = stores.list("source");
    const std::vector<HeldOutput>& outputs = stores.heldOutputs();
    if (stores.opened("source").empty())
        return noSourceOpened(stores, {"source"});
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    std::vector<bool> planned(sources.size(), false);
    for (const PlannedOutput& output : plan.outputs)
        planned[output.templateIndex] = true;
    std::vector<bool> owned(sources.size(), false);
    std::vector<StoreCore::DataStore*> own(sources.size(), nullptr);
    std::vector<StoreCore::DataStore*> spare;
    for (const HeldOutput& held : outputs) {
        const size_t from = held.planned->templateIndex;
        if (owned[from]) {
            spare.push_back(held.store);
        } else {
            owned[from] = true;
            own[from] = held.store;
        }
    }
    size_t nextSpare = 0;
    bool copied = true;
    for (size_t i = 0; i < sources.size() && copied; ++i) {
        if (sources[i] == nullptr)
            continue;
        StoreCore::DataStore* target = own[i];
        if (target == nullptr && planned[i]) {
            MissionReport::warn("源图层 " + layerElementText(plan.layers("source")[i].element) + " 的输出未创建，未复制");
            continue;
        }
        if (target == nullptr)
            target = nextSpare < spare.size() ? spare[nextSpare++] : outputs.front().store;
        copied = StoreTools::DataStoreSetup::convertDataStore(sources[i], target, kMosaicCopyBlock);
        if (!copied)
            StoreCore::LastError::addContext("复制源图层 " + layerElementText(plan.layers("source")[i].element));
    }
    return finishOperatorRun(stores, copied, "图层复制");
}

} // namespace

bool FunctionsProcessing::ParseDataPolylineMosaicMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolylineMosaicMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（SourceDataStore）", "没有非镶嵌（mosaic）的源图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    stores.createOutputs();
    if (stores.opened("mosaic").empty())
        return copySources(plan, stores);

    OperatorPtr<OverlayOps::DataPolylineMosaic> mosaic(OverlayOps::DataPolylineMosaic::create());
    const DataStoreList sources = stores.opened("source");
    if (sources.empty())
        return noSourceOpened(stores, {"source"});
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    if (outputs.size() > plan.layers("source").size())
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）", "输出图层多于源图层");
    for (StoreCore::DataStore* store : sources)
        mosaic->addOriginDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("mosaic"))
        mosaic->addMosaicDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("reference"))
        mosaic->addRefEntityDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        mosaic->addResultDataStore(store);
    if (!applyCalls(*mosaic, mosaicSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, mosaic->process(), "线镶嵌");
}

bool FunctionsProcessing::ParseDataSplitArcMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSplitArcMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source", "split"}))
        return noSourceOpened(stores, {"source", "split"});
    OperatorPtr<OverlayOps::DataSplitArc> split(OverlayOps::DataSplitArc::create());
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!stores.checkSelection("source", i))
            return false;
        const std::string& sql = plan.layers("source")[i].selection;
        if (sources[i] != nullptr && !sql.empty())
            split->addFilterSelections(sources[i], sql.c_str());
    }
    for (StoreCore::DataStore* store : stores.opened("source"))
        split->addOriginDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("split"))
        split->addOriginDataStore(store);
    if (!applyCalls(*split, splitArcSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    for (StoreCore::DataStore* store : outputs)
        split->addResultDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("splitOutput"))
        split->addResultDataStore(store);
    for (StoreCore::DataStore* store : stores.list("split"))
        split->addSplitDataStore(store);
    for (StoreCore::DataStore* store : stores.list("restrict"))
        split->addRestrictDataStore(store);
    if (!applyCalls(*split, splitArcSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "弧段打断");
}

bool FunctionsProcessing::ParseDataIterateBufferMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kIterateBufferMergeMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"common"}))
        return noSourceOpened(stores, {"common"});
    OperatorPtr<OverlayOps::DataIterateBufferMerge> merge(OverlayOps::DataIterateBufferMerge::create());
    const DataStoreList& common = stores.list("common");
    const std::vector<PlannedLayer>& layers = plan.layers("common");
    for (size_t i = 0; i < common.size(); ++i) {
        if (common[i] == nullptr)
            continue;
        merge->addDataStore(common[i]);
        if (!stores.checkSelection("common", i))
            return false;
        if (!layers[i].selection.empty())
            merge->addFilterSelections(common[i], layers[i].selection.c_str());
    }
    if (!applyCalls(*merge, bufferMergeSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        merge->addOutputDataStore(store);
    for (size_t i = 0; i < common.size(); ++i) {
        if (common[i] != nullptr && layers[i].role == "NeedMergeDataStore")
            merge->addNeedMergeDataStore(common[i]);
    }
    for (size_t i = 0; i < common.size(); ++i) {
        if (common[i] != nullptr && layers[i].hasArea)
            merge->addNeedMergeDataStoreArea(common[i], layers[i].area);
    }
    // The last district layer that opened is the one used.
    const DataStoreList districts = stores.opened("district");
    merge->setDistrictDataStore(districts.empty() ? nullptr : districts.back());
    if (!applyCalls(*merge, bufferMergeSetters(), plan.deferredCalls))
        return false;
    merge->setSemanticsMatchFieldName(plan.text("NeedMergeField").c_str(), plan.text("MergeField").c_str());
    return finishOperatorRun(stores, merge->process(), "迭代缓冲合并");
}

bool FunctionsProcessing::ParseDataSpatialReadjustMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSpatialReadjustMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<OverlayOps::DataSpatialReadjust> readjust(OverlayOps::DataSpatialReadjust::create());
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        readjust->addDataStore(sources[i]);
        if (!stores.checkSelection("source", i))
            return false;
        const std::string& sql = plan.layers("source")[i].selection;
        if (!sql.empty())
            readjust->addFilterSelections(sources[i], sql.c_str());
    }
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        readjust->addOutputDataStore(store);
    if (!applyCalls(*readjust, readjustSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, readjust->process(), "空间关系调整");
}

bool FunctionsProcessing::ParseDataDuplicateRemoveMission(const MissionElement* mission, const std::string& base)
{
    return overlaySelectionListRun<OverlayOps::DataDuplicateRemove>(
        kDuplicateRemoveMission, mission, base, duplicateRemoveSetters(), "重复要素删除");
}

bool FunctionsProcessing::ParseDataContainNormalizeMission(const MissionElement* mission, const std::string& base)
{
    return overlaySelectionListRun<OverlayOps::DataContainNormalize>(
        kContainNormalizeMission, mission, base, containNormalizeSetters(), "包含关系规范化");
}

bool FunctionsProcessing::ParseDataDuplicateArcMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDuplicateArcMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<OverlayOps::DataDuplicateArc> duplicates(OverlayOps::DataDuplicateArc::create());
    if (!handSelections(stores, "source", *duplicates))
        return false;
    for (StoreCore::DataStore* store : stores.opened("source"))
        duplicates->addOriginDataStore(store);
    if (!applyCalls(*duplicates, duplicateArcSetters(), plan.immediateCalls))
        return false;
    // The duplicated arcs go into one line layer: the first output that can
    // be made.
    stores.createOutputs(1);
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    duplicates->setResultDataStore(outputs.front());
    if (!applyCalls(*duplicates, duplicateArcSetters(), plan.deferredCalls))
        return false;
    duplicates->buildTopology();
    duplicates->process();
    return finishOperatorRun(stores, duplicates->exportResultData(), "重复弧段提取");
}

namespace {

const SetterBinding<OverlayOps::DataQualitative>& qualitativeSetters()
{
    using Op = OverlayOps::DataQualitative;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"addRefClassifyField", bindTextSetter<Op>(&Op::addRefClassifyField)},
        {"setOutFlagField", bindTextSetter<Op>(&Op::setOutFlagField)},
        {"setAssociationType",
            [](Op& op, const SettingValue& value) {
                op.setAssociationType(static_cast<Op::SpatialAssociationType>(std::get<int>(value)));
            }},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataQualitativeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kQualitativeMission, mission, base, plan))
        return false;
    // A type outside the operator's five would relate by none of them.
    const double type = plan.number("AssociationType", 1);
    if (type < 0 || type > 4)
        return StoreCore::LastError::fail("ParaIn/Parameter/AssociationType", "应为 0-4");
    if (plan.layers("reference").empty())
        return failNoLayers("RefDataStore");
    OperatorStores stores(plan, base);
    TemplatePairs pairs;
    // The outputs are paired with the sources they were made from, so a
    // source that did not open shifts no later one.
    if (!openWithPairedOutputs(stores, "SrsDataStore", "source", "DstDataStores", pairs))
        return false;
    if (!stores.anyOpened({"reference"}))
        return noSourceOpened(stores, {"reference"});
    OperatorPtr<OverlayOps::DataQualitative> relate(OverlayOps::DataQualitative::create());
    if (relate == nullptr)
        return StoreCore::LastError::fail("定性关联", "无法创建算子");
    for (StoreCore::DataStore* store : pairs.inputs)
        relate->addDataStore(store);
    if (!handSelections(stores, "source", *relate))
        return false;
    for (StoreCore::DataStore* store : pairs.outputs)
        relate->addOutputDataStore(store);
    const DataStoreList& references = stores.list("reference");
    const std::vector<PlannedLayer>& referenceLayers = plan.layers("reference");
    for (size_t i = 0; i < references.size(); ++i) {
        if (references[i] == nullptr)
            continue;
        if (!stores.checkSelection("reference", i))
            return false;
        relate->addRefDataStore(references[i]);
        if (!referenceLayers[i].selection.empty())
            relate->addRefFilterSelections(references[i], referenceLayers[i].selection.c_str());
    }
    if (!applyCalls(*relate, qualitativeSetters(), plan.deferredCalls))
        return false;
    const bool ran = relate->process();
    stores.adoptOutputs("output", relate->getResultLayers());
    return finishOperatorRun(stores, ran, "定性关联");
}

} // namespace TaskRunner
} // namespace Vel
