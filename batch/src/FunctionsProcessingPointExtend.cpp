// The mission of the CartoOps point extension built on the operator-mission
// frame: 259 (points joined to the nearest reference line). It reads its
// plan from its table, opens what the plan names, applies the planned calls
// and adds what its mission does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/point/DataPointMoveVectorToLine.h>
#include <CartoOps/topology/DataPointExtendToLine.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::DataPointExtendToLine>& pointExtendSetters()
{
    using Op = CartoKernel::DataPointExtendToLine;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
        {"setFlagValue", bindTextSetter<Op>(&Op::setFlagValue)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataPointMoveVectorToLine>& pointMoveVectorSetters()
{
    using Op = CartoKernel::DataPointMoveVectorToLine;
    static const SetterBinding<Op> kSetters = {
        {"setXMoveField", bindTextSetter<Op>(&Op::setXMoveField)},
        {"setYMoveField", bindTextSetter<Op>(&Op::setYMoveField)},
        {"setXLocationField", bindTextSetter<Op>(&Op::setXLocationField)},
        {"setYLocationField", bindTextSetter<Op>(&Op::setYLocationField)},
        {"setMoveDisEpsilon", bindSetter<Op, double>(&Op::setMoveDisEpsilon)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataPointExtendToLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointExtendToLineMission, mission, base, plan))
        return false;
    if (plan.layers("point").empty())
        return failNoLayers("PointDataStores");
    if (plan.layers("reference").empty())
        return failNoLayers("RefDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    if (!stores.anyOpened({"reference"}))
        return noSourceOpened(stores, {"reference"});
    stores.createOutputs();
    OperatorPtr<CartoKernel::DataPointExtendToLine> extend(CartoKernel::DataPointExtendToLine::create());
    for (StoreCore::DataStore* store : stores.opened("point"))
        extend->addSrcPointDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("reference"))
        extend->addRestrictDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        extend->addSrcPolygonDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        extend->addResLineDataStore(store);
    if (!applyCalls(*extend, pointExtendSetters(), plan.deferredCalls))
        return false;
    const bool ran = extend->process();
    // The flag field reopens an output it is added to: the operator's list
    // holds the store that is there now.
    stores.adoptOutputs("output", extend->getResultDataStores());
    return finishOperatorRun(stores, ran, "点延伸连线");
}

bool FunctionsProcessing::ParseDataPointMoveVectorToLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointMoveVectorToLineMission, mission, base, plan))
        return false;
    if (plan.layers("point").empty())
        return failNoLayers("PointDataStore");
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    stores.createOutputs();
    // The operator writes point layer i into output i: only opened layers
    // go to it, each beside the output made after it, and every one needs
    // its own.
    const TemplatePairs points = pairedWithTemplates(stores, "point", "output");
    if (points.outputs.empty())
        return noOutputMade("DstDataStore");
    if (points.outputs.size() != points.inputs.size())
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStore）",
            "打开的点图层 " + std::to_string(points.inputs.size()) + " 个，只创建了 "
                + std::to_string(points.outputs.size()) + " 个输出图层");
    OperatorPtr<CartoKernel::DataPointMoveVectorToLine> move(CartoKernel::DataPointMoveVectorToLine::create());
    move->setSrcPointDataStores(points.inputs);
    move->setSrcLineDataStores(stores.opened("line"));
    move->setResPointDataStores(points.outputs);
    if (!applyCalls(*move, pointMoveVectorSetters(), plan.deferredCalls))
        return false;
    const bool ran = move->process();
    // A move field added to an output may reopen it.
    stores.adoptOutputs("output", move->getResPointDataStores());
    return finishOperatorRun(stores, ran, "点移位向量");
}

} // namespace TaskRunner
} // namespace Vel
