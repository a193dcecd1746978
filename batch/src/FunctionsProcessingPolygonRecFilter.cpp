// Mission 237 on the operator-mission frame: the polygons of each input
// layer kept by the sides of their minimum bounding rectangles, written
// into the output made after that layer.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/building/PolygonRecFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::PolygonRecFilter>& recFilterMissionSetters()
{
    using Op = CartoKernel::PolygonRecFilter;
    static const SetterBinding<Op> kSetters = {
        {"setWidthFilterMethod", bindSetter<Op, int>(&Op::setWidthFilterMethod)},
        {"setWidthFilterValue", bindSetter<Op, double>(&Op::setWidthFilterValue)},
        {"setLengthFilterMethod", bindSetter<Op, int>(&Op::setLengthFilterMethod)},
        {"setLengthFilterValue", bindSetter<Op, double>(&Op::setLengthFilterValue)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParsePolygonRecFilterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonRecFilterMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    if (!openPairedInputsAndOutputs(stores, "polygon", "PolygonDataStores", "DstDataStores"))
        return false;
    // Each layer is written into the output of its own position: a layer
    // left without one would be dropped unseen.
    const TemplatePairs pairs = pairedWithTemplates(stores, "polygon", "output");
    if (pairs.inputs.size() != pairs.outputs.size())
        return StoreCore::LastError::fail("ParaOut/DstDataStores", "输出图层数 " + std::to_string(pairs.outputs.size())
            + " 与输入图层数 " + std::to_string(pairs.inputs.size()) + " 不符");
    OperatorPtr<CartoKernel::PolygonRecFilter> filter(CartoKernel::PolygonRecFilter::create());
    if (filter == nullptr)
        return StoreCore::LastError::fail("多边形外接矩形筛选", "无法创建算子");
    if (!applyCalls(*filter, recFilterMissionSetters(), plan.deferredCalls))
        return false;
    // The filter answers nothing; a block its output refused leaves the
    // reason behind, and the run is then failed rather than reported done.
    bool ran = true;
    StoreCore::LastError::clear();
    for (size_t i = 0; i < pairs.inputs.size() && ran; ++i) {
        filter->setSrcDataStore(pairs.inputs[i]);
        filter->setDstDataStore(pairs.outputs[i]);
        filter->select();
        filter->reset();
        ran = !StoreCore::LastError::has();
    }
    return finishOperatorRun(stores, ran, "多边形外接矩形筛选");
}

} // namespace TaskRunner
} // namespace Vel
