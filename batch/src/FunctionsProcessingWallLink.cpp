// The RefineOps wall linking mission beside the building handlers, built on
// the operator-mission frame: 272 (loose wall ends linked with the help of
// buildings and attachments). It reads its plan from its table, opens what
// the plan names, applies the planned calls and adds what its mission does
// beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/Building/DataWallLinkBuilding.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::DataWallLinkBuilding>& wallLinkSetters()
{
    using Op = RefineOps::DataWallLinkBuilding;
    static const SetterBinding<Op> kSetters = {
        {"setFilterLinkAngleMode", bindSetter<Op, unsigned char>(&Op::setFilterLinkAngleMode)},
        {"setFilterLinkLengthMode", bindSetter<Op, unsigned char>(&Op::setFilterLinkLengthMode)},
        {"setProcessType", bindSetter<Op, unsigned char>(&Op::setProcessType)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setLinkAngleEpsilon", bindSetter<Op, double>(&Op::setLinkAngleEpsilon)},
        {"setLinkLengthEpsilon", bindSetter<Op, double>(&Op::setLinkLengthEpsilon)},
        {"setDangleSearchDis", bindSetter<Op, double>(&Op::setDangleSearchDis)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataWallLinkBuildingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kWallLinkBuildingMission, mission, base, plan))
        return false;
    if (plan.layers("building").empty())
        return failNoLayers("BuildingDataStore");
    OperatorStores stores(plan, base);
    TemplatePairs walls;
    if (!openWithPairedOutputs(stores, "WallDataStore", "wall", "DstDataStores", walls))
        return false;
    OperatorPtr<RefineOps::DataWallLinkBuilding> link(RefineOps::DataWallLinkBuilding::create());
    for (StoreCore::DataStore* store : walls.inputs)
        link->addWallLayer(store);
    for (StoreCore::DataStore* store : stores.opened("building"))
        link->addBuildingLayer(store);
    for (StoreCore::DataStore* store : stores.opened("attachment"))
        link->addAttachmentLayer(store);
    for (StoreCore::DataStore* store : walls.outputs)
        link->addResultLayer(store);
    if (!applyCalls(*link, wallLinkSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, link->process(), "墙线连接");
}

} // namespace TaskRunner
} // namespace Vel
