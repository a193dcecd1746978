// The missions of the CartoOps topology operators built on the
// operator-mission frame: 200 (the owner of every shared part), 203 (arc
// attributes shifted from the shift layers) and 231 (line ends repaired).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/topology/DataArcSemanticShift.h>
#include <CartoOps/topology/DataPartDuplicateRemove.h>
#include <CartoOps/topology/DataPolylineEndRepair.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::DataPartDuplicateRemove>& partDuplicateSetters()
{
    using Op = CartoKernel::DataPartDuplicateRemove;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setOutputTopoStyle", bindSetter<Op, unsigned char>(&Op::setOutputTopoStyle)},
        {"setIsResultTopology", bindSetter<Op, bool>(&Op::setIsResultTopology)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataArcSemanticShift>& semanticShiftSetters()
{
    using Op = CartoKernel::DataArcSemanticShift;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setOutputTopoStyle", bindSetter<Op, unsigned char>(&Op::setOutputTopoStyle)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
        {"setIsProcess", bindSetter<Op, bool>(&Op::setIsProcess)},
        {"setIsResultTopology", bindSetter<Op, bool>(&Op::setIsResultTopology)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataPolylineEndRepair>& endRepairSetters()
{
    using Op = CartoKernel::DataPolylineEndRepair;
    static const SetterBinding<Op> kSetters = {
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setEndTwoPointLength", bindSetter<Op, double>(&Op::setEndTwoPointLength)},
        {"setEndAngle", bindSetter<Op, double>(&Op::setEndAngle)},
        {"setEndLengthScale", bindSetter<Op, double>(&Op::setEndLengthScale)},
        {"setProjectMode", bindSetter<Op, bool>(&Op::setProjectMode)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataPartDuplicateRemoveMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPartDuplicateRemoveMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<CartoKernel::DataPartDuplicateRemove> parts(CartoKernel::DataPartDuplicateRemove::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        parts->addOriginDataStore(store);
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        parts->addResultDataStore(store);
    // Every split layer that opened gets the selection text, the empty
    // text (every feature) without one.
    const std::string selection = plan.text("SplitAggregationSelection");
    const DataStoreList& sources = stores.list("source");
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != nullptr && getAttributeText(layers[i].element, "split") == "true")
            parts->addSplitSelections(sources[i], selection.c_str());
    }
    if (!applyCalls(*parts, partDuplicateSetters(), plan.deferredCalls))
        return false;
    parts->process();
    return finishOperatorRun(stores, parts->exportResultData(), "重复部件归属");
}

bool FunctionsProcessing::ParseDataArcSemanticShiftMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kArcSemanticShiftMission, mission, base, plan))
        return false;
    if (plan.outputs.size() > plan.layers("source").size())
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）", "输出图层多于源图层（SrsDataStore）");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    // The shift layers hold the auxiliary lines whose arcs take the
    // attributes of the features around them: without one there is nothing
    // to shift.
    if (plan.layers("shift").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（ShiftDataStore）", "没有辅助线图层");
    if (!stores.anyOpened({"shift"}))
        return noSourceOpened(stores, {"shift"});
    OperatorPtr<CartoKernel::DataArcSemanticShift> shift(CartoKernel::DataArcSemanticShift::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        shift->addSourceLayer(store);
    if (!applyCalls(*shift, semanticShiftSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        shift->addResultLayer(store);
    for (StoreCore::DataStore* store : stores.opened("shift"))
        shift->addShiftLayer(store);
    if (!applyCalls(*shift, semanticShiftSetters(), plan.deferredCalls))
        return false;
    shift->buildTopology();
    shift->process();
    return finishOperatorRun(stores, shift->exportResultData(), "弧段语义转移");
}

bool FunctionsProcessing::ParseDataPolylineEndRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolylineEndRepairMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<CartoKernel::DataPolylineEndRepair> repair(CartoKernel::DataPolylineEndRepair::create());
    if (!handSelections(stores, "source", *repair))
        return false;
    for (StoreCore::DataStore* store : stores.opened("source"))
        repair->addOriginDataStore(store);
    if (!applyCalls(*repair, endRepairSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    for (StoreCore::DataStore* store : outputs)
        repair->addResultDataStore(store);
    if (!applyCalls(*repair, endRepairSetters(), plan.deferredCalls))
        return false;
    repair->buildTopology();
    repair->process();
    return finishOperatorRun(stores, repair->exportResultData(), "线端修复");
}

} // namespace TaskRunner
} // namespace Vel
