// The mission of the CartoOps polygon hole filler built on the
// operator-mission frame: 256 (holes of polygons filled, or the check
// features that meet them written). It reads its plan from its table, opens
// what the plan names, applies the planned calls and adds what its mission
// does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygonrepair/PolygonHoleFiller.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::PolygonHoleFiller>& holeFillerSetters()
{
    using Op = CartoKernel::PolygonHoleFiller;
    static const SetterBinding<Op> kSetters = {
        {"setHoleAreaEpsilon", bindSetter<Op, double>(&Op::setHoleAreaEpsilon)},
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParsePolygonHoleFillerMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonHoleFillerMission, mission, base, plan))
        return false;
    // Without one of its two modes the operator writes nothing, and every
    // output named like its source would replace it with an empty layer.
    if (plan.values.count("ProcessMode") == 0)
        return StoreCore::LastError::fail("ParaIn/Parameter/ProcessMode", "缺少或无法读取，应为 1 或 2");
    if (!checkChildIntRange(plan.parameter, "ProcessMode", "ParaIn/Parameter/ProcessMode", 1, 2))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    // The operator pairs its lists by position: each output goes beside the
    // source it was made after, so a source that did not open, or whose
    // output could not be made, shifts no other source's output.
    DataStoreList sources;
    DataStoreList destinations;
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list != "output")
            continue;
        sources.push_back(held.templateStore);
        destinations.push_back(held.store);
    }
    OperatorPtr<CartoKernel::PolygonHoleFiller> filler(CartoKernel::PolygonHoleFiller::create());
    filler->setSrsDataStores(sources);
    filler->setCheckDataStores(stores.opened("check"));
    filler->setDstDataStores(destinations);
    if (!applyCalls(*filler, holeFillerSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, filler->process(), "面孔洞填充");
}

} // namespace TaskRunner
} // namespace Vel
