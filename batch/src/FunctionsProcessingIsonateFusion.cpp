// The isolated-feature and buffer-clip missions of the OverlayOps
// operators built on the operator-mission frame: 262 (features no other
// feature comes near, selected by area and length, also against reference
// layers) and 282 (the lines of fusion layers cut by buffers around the
// source features, outside pieces and inside pieces written apart).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <OverlayOps/clip/DataBufferClipFusion.h>
#include <OverlayOps/relate/DataSpatialIsonate.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Maps setting names to the DataSpatialIsonate setters they drive. applyCalls gets this table
// together with the plan's deferred calls, so a setting must be spelled the same here as in the
// plan.
const SetterBinding<OverlayOps::DataSpatialIsonate>& isonateSetters()
{
    using Op = OverlayOps::DataSpatialIsonate;
    // The second template argument is the value type a setter takes: unsigned char for the two
    // FilterMethod entries, bool for the two union switches, double for the rest. The static is
    // built on the first call and lives until the program ends, which is what lets the function
    // return a reference.
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setFilterArea", bindSetter<Op, double>(&Op::setFilterArea)},
        {"setFilterLength", bindSetter<Op, double>(&Op::setFilterLength)},
        {"setFilterMethod", bindSetter<Op, unsigned char>(&Op::setFilterMethod)},
        {"setFilterUnion", bindSetter<Op, bool>(&Op::setFilterUnion)},
        {"setRefFilterArea", bindSetter<Op, double>(&Op::setRefFilterArea)},
        {"setRefFilterLength", bindSetter<Op, double>(&Op::setRefFilterLength)},
        {"setRefFilterMethod", bindSetter<Op, unsigned char>(&Op::setRefFilterMethod)},
        {"setRefFilterUnion", bindSetter<Op, bool>(&Op::setRefFilterUnion)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataBufferClipFusion>& clipFusionSetters()
{
    using Op = OverlayOps::DataBufferClipFusion;
    // Two entries take bool, setDifferenceLine and setPrepairedClipPolygon; the other seven take
    // double.
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setDifferenceLine", bindSetter<Op, bool>(&Op::setDifferenceLine)},
        {"setPrepairedClipPolygon", bindSetter<Op, bool>(&Op::setPrepairedClipPolygon)},
        {"setValidLength", bindSetter<Op, double>(&Op::setValidLength)},
        {"setRoughValidLength", bindSetter<Op, double>(&Op::setRoughValidLength)},
        {"setAlongBufferDis", bindSetter<Op, double>(&Op::setAlongBufferDis)},
    };
    return kSetters;
}

} // namespace

// Plans the mission, opens the sources together with their outputs, fills the operator and runs
// it. Every step that fails returns before process(), so the operator never runs on a half-filled
// set of layers or settings.
bool FunctionsProcessing::ParseDataSpatialIsonateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataSpatialIsonateMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    TemplatePairs pairs;
    // Each output is paired with the source it was made from, so a source
    // that did not open shifts no later one.
    if (!openWithPairedOutputs(stores, "SrsDataStore", "source", "DstDataStores", pairs))
        return false;
    // Declared after stores, so it is destroyed before them on every return: the operator holds
    // store pointers that it does not own.
    OperatorPtr<OverlayOps::DataSpatialIsonate> isonate(OverlayOps::DataSpatialIsonate::create());
    if (isonate == nullptr)
        return StoreCore::LastError::fail("孤立要素提取", "无法创建算子");
    for (StoreCore::DataStore* store : pairs.inputs)
        isonate->addDataStore(store);
    // Selections refer to sources, so they follow the addDataStore calls.
    if (!handSelections(stores, "source", *isonate))
        return false;
    for (StoreCore::DataStore* store : pairs.outputs)
        isonate->addOutputDataStore(store);
    // Reference layers are optional here: nothing checks that one opened, and with an empty list
    // the loop does nothing.
    for (StoreCore::DataStore* store : stores.opened("reference"))
        isonate->addRefDataStore(store);
    // Settings come last, once sources, selections, outputs and references are all in the
    // operator.
    if (!applyCalls(*isonate, isonateSetters(), plan.deferredCalls))
        return false;
    // Drops whatever earlier steps left in LastError, so that a reason found after process() does
    // not stem from the preparation.
    StoreCore::LastError::clear();
    return finishOperatorRun(stores, isonate->process(), "孤立要素提取");
}

// Unlike mission 262, this one makes its outputs itself in a separate step, after the inputs are
// open and the settings applied. The operator gets the source layers as origins and the fusion
// layers as the data to cut.
bool FunctionsProcessing::ParseDataBufferClipFusionMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataBufferClipFusionMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    // Created before any layer is opened, so a failure here leaves no store to close.
    OperatorPtr<OverlayOps::DataBufferClipFusion> fusion(OverlayOps::DataBufferClipFusion::create());
    if (fusion == nullptr)
        return StoreCore::LastError::fail("缓冲裁剪融合", "无法创建算子");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source", "fusion"}))
        return noSourceOpened(stores, {"source", "fusion"});
    for (StoreCore::DataStore* store : stores.opened("source"))
        fusion->addOriginDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("fusion"))
        fusion->addFusionDataStore(store);
    // A setting that cannot be applied ends the mission here, before createOutputs has made
    // anything.
    if (!applyCalls(*fusion, clipFusionSetters(), plan.immediateCalls))
        return false;
    // Result and intersection layer k are both made after source k; the
    // operator writes fusion layer k into the k-th of each list, so a gap
    // would shift every later layer into another's output.
    stores.createOutputs();
    // One empty list is accepted, since a mission may ask for the outside pieces or the inside
    // pieces alone; it fails only when both are empty.
    if (stores.outputs("result").empty() && stores.outputs("intersect").empty())
        return noOutputMade("DstDataStores、DstIntersectDataStores");
    if (!stores.everyOutputMade())
        return false;
    for (StoreCore::DataStore* store : stores.outputs("result"))
        fusion->addResultDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("intersect"))
        fusion->addResultDataStoreIntersect(store);
    if (!handSelections(stores, "source", *fusion))
        return false;
    // list() keeps a place for each planned layer, null where one did not open, while opened() is
    // used above for plain iteration. Only list() can be indexed side by side with the plan.
    const DataStoreList& fusions = stores.list("fusion");
    const std::vector<PlannedLayer>& fusionLayers = plan.layers("fusion");
    // With three planned fusion layers of which the second did not open, index 2 still names the
    // third in both lists, so its selection cannot land on another layer. checkSelection is asked
    // for every position, and a refusal stops the mission before the run.
    for (size_t i = 0; i < fusions.size(); ++i) {
        if (!stores.checkSelection("fusion", i))
            return false;
        // A layer without selection text gets no call at all, rather than a call with an empty
        // selection.
        if (fusions[i] != nullptr && !fusionLayers[i].selection.empty())
            fusion->addFusionSelections(fusions[i], fusionLayers[i].selection.c_str());
    }
    StoreCore::LastError::clear();
    return finishOperatorRun(stores, fusion->process(), "缓冲裁剪融合");
}

} // namespace TaskRunner
} // namespace Vel
