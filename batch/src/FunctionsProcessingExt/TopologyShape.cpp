// The missions among ids 100-178 that shape lines and outlines over one
// topology of their layers, built on the operator-mission frame: 159
// (corners squared), 167 (named lines linked along polygon outlines) and 175
// (line pieces linked through their pseudo nodes). Each output is made after
// its own source and committed under its own name only after the run
// succeeded.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygoncut/PolygonLineFind.h>
#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>
#include <CartoOps/topology/DataTopologyRectangularity.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The setter table of mission 159. Distances and angles set here apply to the operator as a whole;
// values for single layers come from rectangularityLayerSettings, which runs before these calls.
const SetterBinding<CartoKernel::DataTopologyRectangularity>& rectangularitySetters()
{
    using Op = CartoKernel::DataTopologyRectangularity;
    static const SetterBinding<Op> kSetters = extToleranceSetters<Op>({
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setDistanceRateEpsilon", bindSetter<Op, double>(&Op::setDistanceRateEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setMaxGroupCount", bindSetter<Op, std::uint64_t>(&Op::setMaxGroupCount)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
        {"setUnCertaintyUseDelagatePoint", bindSetter<Op, bool>(&Op::setUnCertaintyUseDelagatePoint)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
    });
    return kSetters;
}

// The setter table of mission 167. It does not go through extToleranceSetters like its two
// neighbours, so the tolerances this mission accepts are exactly those listed here.
const SetterBinding<CartoKernel::PolygonLineFind>& polygonLineFindSetters()
{
    using Op = CartoKernel::PolygonLineFind;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        // A bit sum; the table refuses a negative one.
        {"setTopoProcessType",
            [](Op& op, const SettingValue& value) {
                // The value must hold an int, otherwise std::get throws. The cast keeps a sum such
                // as 5, made of the bits 1 and 4, unchanged, but would turn -1 into 4294967295
                // with all bits set, hence the need for the table to refuse negative values.
                op.setTopoProcessType(static_cast<std::uint32_t>(std::get<int>(value)));
            }},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setNameField", bindTextSetter<Op>(&Op::setNameField)},
        {"setVoidNameContent", bindTextSetter<Op>(&Op::setVoidNameContent)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// The setter table of mission 175. Names are matched as they are spelled, so setRestuctEntity here
// is a different call from setRestructEntity in the table of mission 159.
const SetterBinding<CartoKernel::DataTopologyLinkLine>& linkLineSetters()
{
    using Op = CartoKernel::DataTopologyLinkLine;
    static const SetterBinding<Op> kSetters = extToleranceSetters<Op>({
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
        {"setEmptyLink", bindSetter<Op, bool>(&Op::setEmptyLink)},
        {"setEmptyValue", bindTextSetter<Op>(&Op::setEmptyValue)},
        {"setMinValField", bindTextSetter<Op>(&Op::setMinValField)},
        {"setMaxValField", bindTextSetter<Op>(&Op::setMaxValField)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        {"setLinkArcMode", bindSetter<Op, unsigned char>(&Op::setLinkArcMode)},
        {"setLinkProcessMode", bindSetter<Op, unsigned char>(&Op::setLinkProcessMode)},
    });
    return kSetters;
}

// The per-layer tolerances and restrictions of mission 159, made for every
// layer element before the sources are handed over (the operator ignores a
// layer that did not open).
void rectangularityLayerSettings(CartoKernel::DataTopologyRectangularity& op, const CallPlan& plan,
    const OperatorStores& stores)
{
    // Elements and stores are matched by position, so the list with its null slots is used and not
    // the opened sources.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        // Shared by both readings below, and used only after a reading has returned true; a layer
        // without a usable value gets no entry of its own.
        double value = 0.0;
        if (rectangularityLayerEpsilon(layers[i].element, "distEpsilon", plan.scale, value))
            op.addRectangularityDistanceEpsilonOfDataStore(sources[i], value);
        // Zero is passed in place of the plan's scale: the rate is read without the scale that the
        // distance above depends on.
        if (rectangularityLayerEpsilon(layers[i].element, "distRateNote", 0.0, value))
            op.addRectangularityDistanceRateEpsilonOfDataStore(sources[i], value);
        // Set for every open layer, also when the attribute is missing. Only the exact text "true"
        // turns it on; "True" or "1" give false.
        op.addRestrictRectangularityOfDataStores(
            sources[i], getAttributeText(layers[i].element, "restrict") == "true");
    }
}

} // namespace

// Runs mission 159. The operator is filled in a fixed order: settings of the layers, sources,
// planned calls, outputs. Only then is the topology built, corrected and exported.
bool FunctionsProcessingExt::ParseDataTopologyRectangularityMission(
    const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kTopologyRectangularityMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    // Opens the sources and creates the outputs in one step, so both are ready before the operator
    // exists.
    if (!extOpenAndCreate(stores, "source", sources, {"output"}, "DstDataStores"))
        return false;
    OperatorPtr<CartoKernel::DataTopologyRectangularity> op(CartoKernel::DataTopologyRectangularity::create());
    rectangularityLayerSettings(*op, plan, stores);
    for (StoreCore::DataStore* source : sources)
        op->addSourceDataStore(source);
    if (!extApplyCalls(*op, rectangularitySetters(), plan))
        return false;
    for (StoreCore::DataStore* output : stores.outputs("output"))
        op->addOutputDataStore(output);
    StoreCore::LastError::clear();
    // Each step works on what the one before it left in the operator. Only the export reports
    // success, and that answer decides about the outputs.
    op->buildTopology();
    op->rectangularity();
    const bool ran = op->exportResult();
    // Destroyed before the run is finished, so the operator has let go of the stores by then.
    op.reset();
    return finishOperatorRun(stores, ran, "拓扑直角化");
}

// Runs mission 167, which needs two sets of inputs: the sources and the targets. Each must be
// planned and have at least one open layer.
bool FunctionsProcessingExt::ParseDataPolygonLineFindMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonLineFindMission, mission, base, "source", plan))
        return false;
    // extPlan is given only the source role, so the targets are checked here, before any store is
    // opened.
    if (plan.layers("target").empty())
        return failNoLayers("TargetDataStores");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    const DataStoreList targets = stores.opened("target");
    if (targets.empty())
        return noSourceOpened(stores, {"target"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    OperatorPtr<CartoKernel::PolygonLineFind> op(CartoKernel::PolygonLineFind::create());
    for (StoreCore::DataStore* source : sources)
        op->addSrsDataStores(source);
    for (StoreCore::DataStore* target : targets)
        op->addTarDataStores(target);
    // This operator takes a single output for all sources together, so only the first one made is
    // handed over.
    op->setDstDataStores(outputs.front());
    if (!extApplyCalls(*op, polygonLineFindSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process2();
    op.reset();
    return finishOperatorRun(stores, ran, "面边线查找");
}

// Runs mission 175. Unlike the two missions above, it takes the list of outputs back from the
// operator after the run.
bool FunctionsProcessingExt::ParseDataTopologyLinkLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kTopologyLinkLineMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenAndCreate(stores, "source", sources, {"output"}, "DstDataStores"))
        return false;
    OperatorPtr<CartoKernel::DataTopologyLinkLine> op(CartoKernel::DataTopologyLinkLine::create());
    for (StoreCore::DataStore* source : sources)
        op->addSourceDataStore(source);
    if (!extApplyCalls(*op, linkLineSetters(), plan))
        return false;
    for (StoreCore::DataStore* output : stores.outputs("output"))
        op->addOutputDataStore(output);
    StoreCore::LastError::clear();
    const bool ran = op->linkLine();
    // The operator's own list replaces what was planned for this role. It has to be fetched while
    // the operator still exists, so this stands before the reset, and it is done whether or not
    // the run succeeded.
    stores.adoptOutputs("output", op->getOutputDataStores());
    op.reset();
    return finishOperatorRun(stores, ran, "拓扑线连接");
}

} // namespace TaskRunner
} // namespace Vel
