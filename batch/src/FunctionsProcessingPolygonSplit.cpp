// The polygon splitting and bridging missions built on the
// operator-mission frame: 180 (cross lines through polygons), 224
// (polygons split by a grid), 225 (bridges across the gaps between
// polygons inside constraint polygons) and 226 (polygons that share their
// boundary with references copied).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygoncut/DataPolygonSpiltIdentify.h>
#include <CartoOps/polygoncut/PolygonSplitByGridLine.h>
#include <RefineOps/PolygonAnalysis/DataPolygonCrossline.h>
#include <RefineOps/PolygonSplit/PolygonBufferBridger.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::DataPolygonCrossline>& crosslineSetters()
{
    using Op = RefineOps::DataPolygonCrossline;
    static const SetterBinding<Op> kSetters = {
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setIsBeginByFirstPoint", bindSetter<Op, bool>(&Op::setIsBeginByFirstPoint)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonSplitByGridLine>& gridSplitSetters()
{
    using Op = CartoKernel::PolygonSplitByGridLine;
    static const SetterBinding<Op> kSetters = {
        {"setHorize", bindSetter<Op, int>(&Op::setHorize)},
        {"setVertical", bindSetter<Op, int>(&Op::setVertical)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::PolygonBufferBridger>& bufferBridgerSetters()
{
    using Op = RefineOps::PolygonBufferBridger;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRoughMode", bindSetter<Op, bool>(&Op::setRoughMode)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataPolygonSpiltIdentify>& splitIdentifySetters()
{
    using Op = CartoKernel::DataPolygonSpiltIdentify;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthRate", bindSetter<Op, double>(&Op::setLengthRate)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataPolygonCrosslineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonCrosslineMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    // Source i is written into line layer i: a left-out output would
    // shift every later source into the wrong layer.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::DataPolygonCrossline> crossline(RefineOps::DataPolygonCrossline::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        crossline->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        crossline->addDstLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("error"))
        crossline->addDstErrLayer(store);
    if (!applyCalls(*crossline, crosslineSetters(), plan.deferredCalls))
        return false;
    // The operator answers nothing: a refused write leaves its reason.
    crossline->process();
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "面穿越线");
}

bool FunctionsProcessing::ParsePolygonSplitByGridLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitByGridMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut");
    OperatorPtr<CartoKernel::PolygonSplitByGridLine> split(CartoKernel::PolygonSplitByGridLine::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        split->addSourceDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        split->addDstDataStore(store);
    if (!applyCalls(*split, gridSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "面格网分割");
}

bool FunctionsProcessing::ParsePolygonBufferBridgerMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonBufferBridgerMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("constraint").empty())
        return failNoLayers("ConstrainDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"constraint"}))
        return noSourceOpened(stores, {"constraint"});
    stores.createOutputs();
    // Constraint layer i writes into output i: none may be left out.
    if (stores.outputs("output").empty())
        return noOutputMade("DstDataStores");
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::PolygonBufferBridger> bridger(RefineOps::PolygonBufferBridger::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        bridger->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("constraint"))
        bridger->addConstraintLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        bridger->addOutputLayer(store);
    if (!applyCalls(*bridger, bufferBridgerSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, bridger->process(), "面缓冲桥接");
}

bool FunctionsProcessing::ParseDataPolygonSpiltIdentifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitIdentifyMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("reference").empty())
        return failNoLayers("ReferenceDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"reference"}))
        return noSourceOpened(stores, {"reference"});
    stores.createOutputs();
    // The operator works on one source, the last that opened: its output
    // is the one made after it, so the copied polygons keep their schema.
    StoreCore::DataStore* source = stores.opened("source").back();
    StoreCore::DataStore* output = nullptr;
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.templateStore == source)
            output = held.store;
    }
    if (output == nullptr)
        return noOutputMade("DstDataStores");
    OperatorPtr<CartoKernel::DataPolygonSpiltIdentify> identify(CartoKernel::DataPolygonSpiltIdentify::create());
    identify->setSourceDataStore(source);
    identify->setReferenceDataStore(stores.opened("reference").back());
    identify->setOutputDataStore(output);
    if (!applyCalls(*identify, splitIdentifySetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, identify->process(), "面分割识别");
}

} // namespace TaskRunner
} // namespace Vel
