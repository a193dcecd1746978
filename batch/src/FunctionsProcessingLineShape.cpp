// The missions that change line features with reference to other layers,
// built on the operator-mission frame: 182 (direction by polygons, RefineOps),
// 187 (angles revised, RefineOps), 194 (stretched to points, RefineOps), 195
// (oriented by heights, RefineOps) and 232 (building lines rotated to roads,
// CartoKernel). Line layer k goes into the output made after it.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/building/LineRotate.h>
#include <RefineOps/LineEdit/DataLineStringAngleRevise.h>
#include <RefineOps/LineOrient/DataLineDirChangeRefPoly.h>
#include <RefineOps/LineOrient/DataLineOrientedRefPoint.h>
#include <RefineOps/LineOrient/DataLineStretchRefPoint.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Runs five line missions, each by the same path: the mission element is planned into a CallPlan,
// OperatorStores opens the inputs and makes the outputs, an operator receives the stores, and
// applyCalls replays the plan's deferred calls before process(). The setter functions in this
// namespace give applyCalls one table per operator, pairing a setter's name with a typed binding.
// Planning comes first and a failed step returns at once, so process() is reached only with its
// layers and settings in place. LineRotate differs by working on single layers and handing its
// result back to the stores.
const SetterBinding<RefineOps::DataLineDirChangeRefPoly>& dirChangeSetters()
{
    using Op = RefineOps::DataLineDirChangeRefPoly;
    // Built once, on the first call, and shared by later ones, so the returned reference stays
    // valid for the whole run.
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// The type given to bindSetter has to fit the parameter of the member: the two styles are bound as
// unsigned char, the angles and lengths as double, and the preprocessing switch as bool.
const SetterBinding<RefineOps::DataLineStringAngleRevise>& angleReviseSetters()
{
    using Op = RefineOps::DataLineStringAngleRevise;
    static const SetterBinding<Op> kSetters = {
        {"setAngleReference", bindSetter<Op, double>(&Op::setAngleReference)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setLengthRestrictStyle", bindSetter<Op, unsigned char>(&Op::setLengthRestrictStyle)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setPreProcessWithLengthEpsilon", bindSetter<Op, bool>(&Op::setPreProcessWithLengthEpsilon)},
    };
    return kSetters;
}

// setAngleField names a field and so goes through bindTextSetter, while the distances, the added
// angle and the two switches use bindSetter with their value type.
const SetterBinding<RefineOps::DataLineStretchRefPoint>& stretchSetters()
{
    using Op = RefineOps::DataLineStretchRefPoint;
    static const SetterBinding<Op> kSetters = {
        {"setParallelDistance", bindSetter<Op, double>(&Op::setParallelDistance)},
        {"setBiasDistance", bindSetter<Op, double>(&Op::setBiasDistance)},
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setClockwiseAngle", bindSetter<Op, bool>(&Op::setClockwiseAngle)},
        {"setAddAngle", bindSetter<Op, double>(&Op::setAddAngle)},
        {"setAngleDegreeMeasure", bindSetter<Op, bool>(&Op::setAngleDegreeMeasure)},
    };
    return kSetters;
}

// The keys are plain text that the compiler does not check against the members, so an odd spelling
// such as setOutPutOrder has to be kept in the key as it is in the operator.
const SetterBinding<RefineOps::DataLineOrientedRefPoint>& orientedSetters()
{
    using Op = RefineOps::DataLineOrientedRefPoint;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setHeightField", bindTextSetter<Op>(&Op::setHeightField)},
        {"setOutputHeightField", bindTextSetter<Op>(&Op::setOutputHeightField)},
        {"setOutPutOrder", bindSetter<Op, bool>(&Op::setOutPutOrder)},
        {"setUseDoubleLineMode", bindSetter<Op, bool>(&Op::setUseDoubleLineMode)},
        {"setSingleLineModeMulti", bindSetter<Op, bool>(&Op::setSingleLineModeMulti)},
        {"setIntersectLengthScale", bindSetter<Op, double>(&Op::setIntersectLengthScale)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
    };
    return kSetters;
}

// setBasePointMode is bound as a 64-bit unsigned integer, unlike the unsigned char modes of the
// other tables.
const SetterBinding<CartoKernel::LineRotate>& lineRotateSetters()
{
    using Op = CartoKernel::LineRotate;
    static const SetterBinding<Op> kSetters = {
        {"setBasePointMode", bindSetter<Op, std::uint64_t>(&Op::setBasePointMode)},
        {"setAngleThreshhold", bindSetter<Op, double>(&Op::setAngleThreshhold)},
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataLineDirChangeRefPolyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineDirChangeRefPolyMission, mission, base, plan))
        return false;
    // Only the line role is named here. The polygon role is not part of the pairing, and if none
    // of its layers opened, the loop over it below adds nothing.
    OperatorStores stores(plan, base);
    if (!openPairedInputsAndOutputs(stores, "line", "LineDataStore", "DstDataStores"))
        return false;
    // Declared after stores, so it is destroyed before stores on every return; the operator keeps
    // no store pointer beyond the life of the object that handed it out.
    OperatorPtr<RefineOps::DataLineDirChangeRefPoly> turn(RefineOps::DataLineDirChangeRefPoly::create());
    if (turn == nullptr)
        return StoreCore::LastError::fail("线方向参考面调整", "无法创建算子");
    // Lines and outputs are added in list order, because line k belongs to output k; reordering
    // either loop's list would send features to the wrong output.
    for (StoreCore::DataStore* store : stores.opened("line"))
        turn->addLineDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        turn->addOutputDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        turn->addPolygonDataStore(store);
    // The deferred calls run after all layers are added and before process(). If one cannot be
    // applied, the mission ends without running the operator.
    if (!applyCalls(*turn, dirChangeSetters(), plan.deferredCalls))
        return false;
    // process() is evaluated first, as an argument, so finishOperatorRun gets its result together
    // with the stores and decides what the mission returns.
    return finishOperatorRun(stores, turn->process(), "线方向参考面调整");
}

// Same path as the direction mission, but the outputs fall into two kinds, result layers and error
// layers, which the operator takes through different methods.
bool FunctionsProcessing::ParseDataLineStringAngleReviseMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineStringAngleReviseMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Without any output the run would pass for done having written nothing.
    if (!openPairedInputsAndOutputs(stores, "source", nullptr, "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataLineStringAngleRevise> revise(RefineOps::DataLineStringAngleRevise::create());
    if (revise == nullptr)
        return StoreCore::LastError::fail("线串角度修正", "无法创建算子");
    // One pass over the held outputs sorts them by the list they were planned for: "output" goes
    // to addDstLayer and every other list name to addDstErrLayer. A further output list added to
    // the mission would therefore land among the error layers unless this test is extended.
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list == "output")
            revise->addDstLayer(held.store);
        else
            revise->addDstErrLayer(held.store);
    }
    for (StoreCore::DataStore* store : stores.opened("source"))
        revise->addSourceLayer(store);
    if (!applyCalls(*revise, angleReviseSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, revise->process(), "线串角度修正");
}

// Sources are paired with outputs by position; the "restrict" layers are the points to stretch to
// and belong to no particular source, so their number need not match.
bool FunctionsProcessing::ParseDataLineStretchRefPointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineStretchRefPointMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    if (!openPairedInputsAndOutputs(stores, "source", "SourceDataStore", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataLineStretchRefPoint> stretch(RefineOps::DataLineStretchRefPoint::create());
    if (stretch == nullptr)
        return StoreCore::LastError::fail("线参考点延伸", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("source"))
        stretch->addSourceDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        stretch->addOutputDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        stretch->addRestrictPointDataStore(store);
    if (!applyCalls(*stretch, stretchSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, stretch->process(), "线参考点延伸");
}

// Sources and outputs are paired as in the stretching mission, but the operator is given exactly
// one restricting layer.
bool FunctionsProcessing::ParseDataLineOrientedRefPointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineOrientedRefPointMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    if (!openPairedInputsAndOutputs(stores, "source", "SourceDataStore", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataLineOrientedRefPoint> orient(RefineOps::DataLineOrientedRefPoint::create());
    if (orient == nullptr)
        return StoreCore::LastError::fail("线参考点定向", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("source"))
        orient->addSourceDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        orient->addOutputDataStore(store);
    // The heights come from one layer: the first of the role that opened.
    const DataStoreList restricting = stores.opened("restrict");
    // The test for an empty list keeps restricting[0] from reading past the end. With no layer
    // opened the operator is handed a null pointer; with three opened, the second and third are
    // not used.
    orient->addRestrictDataStore(restricting.empty() ? nullptr : restricting[0]);
    if (!applyCalls(*orient, orientedSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, orient->process(), "线参考点定向");
}

// Takes one building layer, one road layer and one output, so it checks and opens the roles itself
// instead of calling openPairedInputsAndOutputs.
bool FunctionsProcessing::ParseLineRotateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineRotateMission, mission, base, plan))
        return false;
    // Has to come before the checks below, which test the plan as this call leaves it.
    keepLastLayerOfEachNote(plan);
    // A role with no planned layer fails here, before any store is opened or any output created.
    if (plan.layers("building").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath（BuidingLineLayer）", "没有建筑物线图层");
    if (plan.layers("road").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath（RoadLayer）", "没有道路图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // A layer can be planned and still fail to open. These two tests also guarantee that
    // opened("building")[0] and opened("road")[0] exist further down.
    if (!stores.anyOpened({"building"}))
        return noSourceOpened(stores, {"building"});
    if (!stores.anyOpened({"road"}))
        return noSourceOpened(stores, {"road"});
    // Outputs are created only once both inputs are open, so a mission that cannot read its layers
    // creates none.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    // Guards outputs[0], which is passed to setResultLayer.
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    OperatorPtr<CartoKernel::LineRotate> rotate(CartoKernel::LineRotate::create());
    if (rotate == nullptr)
        return StoreCore::LastError::fail("线旋转", "无法创建算子");
    rotate->setBuildingLineLayer(stores.opened("building")[0]);
    rotate->setRoadLayer(stores.opened("road")[0]);
    rotate->setResultLayer(outputs[0]);
    if (!applyCalls(*rotate, lineRotateSetters(), plan.deferredCalls))
        return false;
    // The outcome is kept in a variable because the result layer must be fetched after process()
    // and adopted before finishOperatorRun is called.
    const bool ran = rotate->process();
    DataStoreList result;
    result.push_back(rotate->getResultLayer());
    // Puts the layer the operator reports in place under "output", so the finishing step works on
    // that one. This happens whether or not the run succeeded; ran carries the failure on.
    stores.adoptOutputs("output", result);
    return finishOperatorRun(stores, ran, "线旋转");
}

} // namespace TaskRunner
} // namespace Vel
