// The refinement missions of the operator-mission frame: linear entities
// repaired over several layers (91).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/EntityRepair/DataEntityRepair.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::DataEntityRepair>& entityRepairSetters()
{
    using Op = RefineOps::DataEntityRepair;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setConnectDisEpsilon", bindSetter<Op, double>(&Op::setConnectDisEpsilon)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setCollinearLineDisEpsilon", bindSetter<Op, double>(&Op::setCollinearLineDisEpsilon)},
        {"setShortArcLengthEpsilon", bindSetter<Op, double>(&Op::setShortArcLengthEpsilon)},
        {"setProMode", bindSetter<Op, int>(&Op::setProMode)},
        {"setProDataMode",
            [](Op& op, const SettingValue& value) { op.setProDataMode(static_cast<Op::ProDataMode>(std::get<int>(value))); }},
        {"setTurnAngleEpsilon", bindSetter<Op, double>(&Op::setTurnAngleEpsilon)},
        {"setTurnLengthEpsilon", bindSetter<Op, double>(&Op::setTurnLengthEpsilon)},
        {"setTurnLengthRatioEpsilon", bindSetter<Op, double>(&Op::setTurnLengthRatioEpsilon)},
        {"setContourInterval", bindSetter<Op, double>(&Op::setContourInterval)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataEntityRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataEntityRepairMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有线图层");
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut/Layers", "没有输出图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut/Layers");
    // The operator writes source k into result k: a source without its
    // output would shift every later one.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::DataEntityRepair> repair(RefineOps::DataEntityRepair::create());
    if (!applyCalls(*repair, entityRepairSetters(), plan.deferredCalls))
        return false;
    RefineOps::DataEntityRepair::StoreList sources;
    for (StoreCore::DataStore* store : stores.opened("source"))
        sources.push_back(store);
    RefineOps::DataEntityRepair::StoreList results;
    for (StoreCore::DataStore* store : stores.outputs("output"))
        results.push_back(store);
    if (sources.size() != results.size())
        return StoreCore::LastError::fail("ParaOut/Layers", "输出图层 " + std::to_string(results.size())
                + " 个，与打开的线图层 " + std::to_string(sources.size()) + " 个不对应");
    repair->setSourceLayers(sources);
    repair->setResultLayers(results);
    return finishOperatorRun(stores, repair->process(), "线实体修复");
}

} // namespace TaskRunner
} // namespace Vel
