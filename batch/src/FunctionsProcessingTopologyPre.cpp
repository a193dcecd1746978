// The topology pre-processing mission (70) built on the operator-mission
// frame: the source layers read into one topology, their doubtful
// positions repaired (against each other, or each arc against itself with
// IsSelfProcess), and every source written into its cleaned layer with
// the positions left over in its error layer. Source i writes into result
// and error output i, so an output that cannot be made fails the mission
// before the operator runs.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/TopoArc/TopoArcProcessors.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The settings both processors take; the pre-processor between arcs adds
// its own below.
template <class Op>
SetterBinding<Op> topoPreSharedSetters()
{
    return {
        {"setFuzzyTolerance_Source", bindSetter<Op, double>(&Op::setFuzzyTolerance_Source)},
        {"setIntersectionEpsilon_Source", bindSetter<Op, double>(&Op::setIntersectionEpsilon_Source)},
        {"setRedundancyVertexTolerance_Source", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance_Source)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        // The build settings come from a base the operator does not show:
        // called through the operator itself.
        {"setTesselationMode",
            [](Op& op, const SettingValue& value) { op.setTesselationMode(std::get<bool>(value)); }},
        {"setPrecision", [](Op& op, const SettingValue& value) { op.setPrecision(std::get<int>(value)); }},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setRestructStyle", bindSetter<Op, unsigned char>(&Op::setRestructStyle)},
    };
}

const SetterBinding<RefineOps::TopologySelfPreProcessor>& topoPreSelfSetters()
{
    static const SetterBinding<RefineOps::TopologySelfPreProcessor> kSetters =
        topoPreSharedSetters<RefineOps::TopologySelfPreProcessor>();
    return kSetters;
}

const SetterBinding<RefineOps::TopologyPreProcessor>& topoPreBetweenSetters()
{
    using Op = RefineOps::TopologyPreProcessor;
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = topoPreSharedSetters<Op>();
        setters["setSmallAngleEpsilon"] = bindSetter<Op, double>(&Op::setSmallAngleEpsilon);
        setters["setWeightProcess"] = bindSetter<Op, bool>(&Op::setWeightProcess);
        setters["setSpeedMode"] = bindSetter<Op, bool>(&Op::setSpeedMode);
        setters["setImportTopoConnectionString"] = bindTextSetter<Op>(&Op::setImportTopoConnectionString);
        setters["setExportTopoConnectionString"] = bindTextSetter<Op>(&Op::setExportTopoConnectionString);
        return setters;
    }();
    return kSetters;
}

// A step the operator answers false fails the run by its name.
bool topoPreStep(bool done, const char* step)
{
    if (!done)
        StoreCore::LastError::setIfNone(step, "运行失败");
    return done;
}

template <class Op>
bool topoPreRun(OperatorStores& stores, const CallPlan& plan, const SetterBinding<Op>& setters)
{
    OperatorPtr<Op> op(Op::create());
    if (!op)
        return StoreCore::LastError::fail("拓扑预处理", "无法创建处理器");
    for (StoreCore::DataStore* source : stores.opened("source"))
        op->addSourceLayer(source);
    if (!applyCalls(*op, setters, plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    op->buildTopology();
    bool ran = true;
    if constexpr (std::is_same_v<Op, RefineOps::TopologyPreProcessor>)
        ran = topoPreStep(op->processDoubtablePos(), "拓扑预处理（可疑位置查找）");
    ran = ran && topoPreStep(op->dealProcessUnits(), "拓扑预处理（处理单元）");
    DataStoreList results = stores.outputs("result");
    DataStoreList errors = stores.outputs("error");
    ran = ran && topoPreStep(op->exportResultData(results, errors), "拓扑预处理（结果导出）");
    op.reset();
    return finishOperatorRun(stores, ran, "拓扑预处理");
}

} // namespace

bool FunctionsProcessing::ParseTopologySelfPreProcessorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kTopologyPreProcessorMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Layers");
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("result").empty())
        return noOutputMade("DstDataStores");
    // Source i writes into output i: a missing one would shift every later
    // source into another's layer.
    if (!stores.everyOutputMade())
        return false;
    auto self = plan.values.find("IsSelfProcess");
    if (self != plan.values.end() && std::get<bool>(self->second))
        return topoPreRun(stores, plan, topoPreSelfSetters());
    return topoPreRun(stores, plan, topoPreBetweenSetters());
}

} // namespace TaskRunner
} // namespace Vel
