// The missions of the RefineOps skeleton-line and polygon-branch operators
// built on the operator-mission frame: 247 (polygons split into wide and
// thin parts), 290 (skeleton lines clipped to their polygons), 291 (polygon branches split along lines) and 294 (skeleton
// lines extracted from polygons). Each reads its plan from its table, opens
// what the plan names, applies the planned calls and adds what its mission
// does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/PolygonSplit/DataPolygonBranchSplit.h>
#include <RefineOps/PolygonSplit/PolygonNarrowExtractor.h>
#include <RefineOps/Skeleton/DataSkeletonLineClipRepair.h>
#include <RefineOps/Skeleton/DataSkeletonLineExtract.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::DataSkeletonLineClipRepair>& clipRepairSetters()
{
    using Op = RefineOps::DataSkeletonLineClipRepair;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataPolygonBranchSplit>& branchSplitSetters()
{
    using Op = RefineOps::DataPolygonBranchSplit;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataSkeletonLineExtract>& lineExtractSetters()
{
    using Op = RefineOps::DataSkeletonLineExtract;
    static const SetterBinding<Op> kSetters = {
        {"setTShapeLength", bindSetter<Op, double>(&Op::setTShapeLength)},
        {"setCrossLength", bindSetter<Op, double>(&Op::setCrossLength)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::PolygonNarrowExtractor>& narrowExtractorSetters()
{
    using Op = RefineOps::PolygonNarrowExtractor;
    static const SetterBinding<Op> kSetters = {
        {"setWidthEpsilon", bindSetter<Op, double>(&Op::setWidthEpsilon)},
        {"setFilterWidthLength", bindSetter<Op, double>(&Op::setFilterWidthLength)},
        {"setFilterWidthArea", bindSetter<Op, double>(&Op::setFilterWidthArea)},
        {"setThinToWidthAreaRatio", bindSetter<Op, double>(&Op::setThinToWidthAreaRatio)},
        {"setThinToWidthLength", bindSetter<Op, double>(&Op::setThinToWidthLength)},
        {"setEndThinToWidthLength", bindSetter<Op, double>(&Op::setEndThinToWidthLength)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addSubNameField", bindTextSetter<Op>(&Op::addSubNameField)},
    };
    return kSetters;
}

// Both lists of a line-and-polygon mission given and with a layer that
// opened; the first list named is the one the outputs are made after.
bool skeletonBothListsOpen(const CallPlan& plan, const OperatorStores* stores)
{
    for (const auto& role : {std::make_pair("line", "LineDataStores"), std::make_pair("polygon", "PolygonDataStores")}) {
        if (stores == nullptr && plan.layers(role.first).empty())
            return failNoLayers(role.second);
        if (stores != nullptr && !stores->anyOpened({role.first}))
            return failNoInput(*stores, {role.first});
    }
    return true;
}

} // namespace

bool FunctionsProcessing::ParsePolygonNarrowExtractorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonNarrowExtractorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return failNoInput(stores, {"source"});
    OperatorPtr<RefineOps::PolygonNarrowExtractor> narrow(RefineOps::PolygonNarrowExtractor::create());
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!stores.checkSelection("source", i))
            return false;
        if (sources[i] != nullptr)
            narrow->addOriginDataStore(sources[i]);
    }
    for (StoreCore::DataStore* store : stores.opened("line"))
        narrow->addLineDataStore(store);
    stores.createOutputs();
    const DataStoreList wide = stores.outputs("wide");
    const DataStoreList thin = stores.outputs("thin");
    if (wide.empty() && thin.empty())
        return failNoOutput("WideDataStores、ThinDataStores");
    for (StoreCore::DataStore* store : wide)
        narrow->addWideDataStore(store);
    for (StoreCore::DataStore* store : thin)
        narrow->addThinDataStore(store);
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& sql = plan.layers("source")[i].selection;
        if (sources[i] != nullptr && !sql.empty())
            narrow->addOriginDataStoreFilter(sources[i], sql.c_str());
    }
    if (!applyCalls(*narrow, narrowExtractorSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, narrow->process(), "面狭长部分提取");
}

bool FunctionsProcessing::ParseDataSkeletonLineClipRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineClipRepairMission, mission, base, plan) || !skeletonBothListsOpen(plan, nullptr))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!skeletonBothListsOpen(plan, &stores))
        return false;
    stores.createOutputs();
    OperatorPtr<RefineOps::DataSkeletonLineClipRepair> clip(RefineOps::DataSkeletonLineClipRepair::create());
    for (StoreCore::DataStore* store : stores.opened("line"))
        clip->addLineLayer(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        clip->addPolygonLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        clip->addResultLayer(store);
    if (!applyCalls(*clip, clipRepairSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, clip->process(), "骨架线裁切修复");
}

bool FunctionsProcessing::ParseDataPolygonBranchSplitMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonBranchSplitMission, mission, base, plan) || !skeletonBothListsOpen(plan, nullptr))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!skeletonBothListsOpen(plan, &stores))
        return false;
    stores.createOutputs();
    OperatorPtr<RefineOps::DataPolygonBranchSplit> split(RefineOps::DataPolygonBranchSplit::create());
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        split->addPolygonLayer(store);
    for (StoreCore::DataStore* store : stores.opened("line"))
        split->addLineLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        split->addResultLayer(store);
    if (!applyCalls(*split, branchSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "面分支分割");
}

bool FunctionsProcessing::ParseDataSkeletonLineExtractMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLineExtractMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return failNoInput(stores, {"source"});
    OperatorPtr<RefineOps::DataSkeletonLineExtract> extract(RefineOps::DataSkeletonLineExtract::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        extract->addSourceLayer(store);
    // The run answers only with what it wrote: without an output it would
    // pass for done having made nothing. The restrict layer is opened and
    // let go, as the mission has always done.
    stores.createOutputs();
    const DataStoreList lines = stores.outputs("line");
    const DataStoreList optimized = stores.outputs("optimize");
    if (lines.empty() && optimized.empty())
        return failNoOutput("无 note 的线输出或 OptimizeSrsDataStores");
    for (StoreCore::DataStore* store : lines)
        extract->addOutputLayer(store);
    for (StoreCore::DataStore* store : optimized)
        extract->addOptimizeSourceLayer(store);
    if (!applyCalls(*extract, lineExtractSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, extract->process(), "骨架线提取");
}

} // namespace TaskRunner
} // namespace Vel
