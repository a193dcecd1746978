// The boundary and road-crossing missions among ids 100-178, built on the
// operator-mission frame: 147 (boundary lines turned head to tail) and 173
// (small road crossings removed and the roads repaired). Both write every
// source back through the output made after it.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/LineEdit/BoundaryDirChange.h>
#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::BoundaryDirChange>& boundaryDirSetters()
{
    using Op = RefineOps::BoundaryDirChange;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::RoadCrossIdenifyDeleter>& roadCrossSetters()
{
    using Op = RefineOps::RoadCrossIdenifyDeleter;
    static const SetterBinding<Op> kSetters = {
        {"setTopoFields", bindTextSetter<Op>(&Op::setTopoFields)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setIsRepair", bindSetter<Op, bool>(&Op::setIsRepair)},
        {"setIsRepairAddDangle", bindSetter<Op, bool>(&Op::setIsRepairAddDangle)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessingExt::ParseBoundaryDirChangeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBoundaryDirChangeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有边界线图层");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<RefineOps::BoundaryDirChange> op(RefineOps::BoundaryDirChange::create());
    op->addSourceLayer(sources.front());
    op->addResultLayer(outputs.front());
    if (!applyCalls(*op, boundaryDirSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    if (ran) {
        op->process();
        ran = op->exportResultData();
    }
    op.reset();
    return extFinish(stores, ran, "边界线方向调整");
}

bool FunctionsProcessingExt::ParseRoadCrossIdenifyDeleterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kRoadCrossDeleterMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList results = stores.outputs("result");
    // A run without a result layer would remove crossings and write them
    // nowhere.
    if (results.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "result") || !extOutputsInPairs(stores, "source", "error"))
        return false;
    ExtOperatorPtr<RefineOps::RoadCrossIdenifyDeleter> op(RefineOps::RoadCrossIdenifyDeleter::create());
    for (StoreCore::DataStore* source : sources)
        op->addLineSourceLayer(source);
    for (StoreCore::DataStore* result : results)
        op->addOutputLayer(result);
    for (StoreCore::DataStore* error : stores.outputs("error"))
        op->addErrorDataStore(error);
    if (!applyCalls(*op, roadCrossSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->buildTopology() && op->process() && op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路小交叉删除");
}

} // namespace TaskRunner
} // namespace Vel
