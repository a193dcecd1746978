// The road feature missions among ids 136-178 on the operator-mission
// frame: dangling roads deleted (156), roads broken at overpasses (158),
// road bridges selected (161), centre lines absorbed into road polygons
// (164), exits and entries merged (168) and bridges selected against roads
// (169). Each reads its plan from its table, opens what the plan names,
// applies the planned calls and answers what its operator answered.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/RoadLayerMarks.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/roadfeature/BreakOverpassRoad.h>
#include <CartoOps/roadfeature/BridgeSelect.h>
#include <CartoOps/roadfeature/ExitEntryMerge.h>
#include <CartoOps/roadfeature/RoadBridgeSelection.h>
#include <CartoOps/roadnet/DeleteSuspendRoad.h>
#include <CartoOps/roadsurface/RoadCentreLineAbsorb.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The topology settings of the road feature operators, added to bindings.
template <class Operator>
SetterBinding<Operator> roadFeatureSetters(SetterBinding<Operator> bindings)
{
    // emplace leaves an existing key alone, so if a caller's own rows already held one of these
    // five names, the caller's row would stay. The template compiles only for operators that have
    // all five setters; the tables of 161 and 168 are built without it.
    bindings.emplace("setFuzzyTolerance", bindSetter<Operator, double>(&Operator::setFuzzyTolerance));
    bindings.emplace("setIntersectionEpsilon", bindSetter<Operator, double>(&Operator::setIntersectionEpsilon));
    bindings.emplace(
        "setRedundancyVertexTolerance", bindSetter<Operator, double>(&Operator::setRedundancyVertexTolerance));
    bindings.emplace("setSplitArcCheckDuplicate", bindSetter<Operator, bool>(&Operator::setSplitArcCheckDuplicate));
    bindings.emplace("setPrecision", bindSetter<Operator, int>(&Operator::setPrecision));
    // bindings is a by-value parameter, so returning it moves the finished table out, and each
    // caller keeps it in its own static.
    return bindings;
}

const SetterBinding<CartoKernel::DeleteSuspendRoad>& suspendRoadSetters()
{
    using Op = CartoKernel::DeleteSuspendRoad;
    // Three rows of its own plus the five shared ones make eight.
    static const SetterBinding<Op> kSetters = roadFeatureSetters<Op>({
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setLimitLength", bindSetter<Op, double>(&Op::setLimitLength)},
        {"setDealIsolateArc", bindSetter<Op, bool>(&Op::setDealIsolateArc)},
    });
    return kSetters;
}

const SetterBinding<CartoKernel::BreakOverpassRoad>& overpassBreakSetters()
{
    using Op = CartoKernel::BreakOverpassRoad;
    // This width is set once for the operator. The widths of single layers do not pass through the
    // table: they go in with each layer in ParseBreakOverpassRoadMission.
    static const SetterBinding<Op> kSetters = roadFeatureSetters<Op>({
        {"setRoadWidth", bindSetter<Op, double>(&Op::setRoadWidth)},
    });
    return kSetters;
}

const SetterBinding<CartoKernel::RoadBridgeSelection>& roadBridgeSetters()
{
    using Op = CartoKernel::RoadBridgeSelection;
    // These rows stand alone, without the shared topology settings, and are applied by applyCalls
    // to the plan's deferred calls instead of by extApplyCalls.
    static const SetterBinding<Op> kSetters = {
        {"setLimitLength", bindSetter<Op, double>(&Op::setLimitLength)},
        {"setLimtArea", bindSetter<Op, double>(&Op::setLimtArea)},
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::RoadCentreLineAbsorb>& centreLineSetters()
{
    using Op = CartoKernel::RoadCentreLineAbsorb;
    static const SetterBinding<Op> kSetters = roadFeatureSetters<Op>({
        {"setMaxRoadWidth", bindSetter<Op, double>(&Op::setMaxRoadWidth)},
    });
    return kSetters;
}

const SetterBinding<CartoKernel::ExitEntryMerge>& exitEntrySetters()
{
    using Op = CartoKernel::ExitEntryMerge;
    static const SetterBinding<Op> kSetters = {
        // An empty name adds nothing: the operator then refuses to export.
        {"addFieldName",
            [](Op& op, const SettingValue& value) {
                // std::get requires the value to hold a string and throws std::bad_variant_access
                // otherwise.
                const std::string& name = std::get<std::string>(value);
                if (!name.empty())
                    op.addFieldName(name.c_str());
            }},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::BridgeSelect>& bridgeSelectSetters()
{
    using Op = CartoKernel::BridgeSelect;
    static const SetterBinding<Op> kSetters = roadFeatureSetters<Op>({
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setLimitLength", bindSetter<Op, double>(&Op::setLimitLength)},
    });
    return kSetters;
}

// Opens the inputs and makes the outputs; false, naming the role, when none
// of the main list opened or no output was made.
bool roadFeatureOpen(OperatorStores& stores, const std::vector<std::string>& required)
{
    stores.openInputs();
    // Every list named by the caller must have at least one opened layer. One is enough: of three
    // line layers, two may fail and the mission still goes on. The first list without any is the
    // one reported, and no output has been made by then.
    for (const std::string& list : required) {
        if (!stores.anyOpened({list}))
            return extNoInput(stores, {list});
    }
    stores.createOutputs();
    // The list name is fixed, so the plan of each mission using this helper has to call its
    // results "output".
    if (stores.outputs("output").empty())
        return extNoOutput("DstDataStores");
    return true;
}

} // namespace

bool FunctionsProcessingExt::ParseDeleteSuspendRoadMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDeleteSuspendRoadMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("SourceDataStoreLine");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    // The point list is left out of the required ones on purpose of the branch below: a mission
    // without points is not an error here but a copy.
    if (!roadFeatureOpen(stores, {"line"}))
        return false;
    const DataStoreList points = stores.opened("point");
    if (points.empty()) {
        // Nothing to measure the dangles against: each road layer is copied
        // into its output, and a failed copy fails the mission.
        return extFinish(stores, extCopySourcesIntoOutputs(stores), "悬挂道路删除（复制）");
    }
    ExtOperatorPtr<CartoKernel::DeleteSuspendRoad> op(CartoKernel::DeleteSuspendRoad::create());
    for (StoreCore::DataStore* line : stores.opened("line"))
        op->addOriginDataStore(line);
    for (StoreCore::DataStore* point : points)
        op->addOriginDataStorePoint(point);
    // The results are lined up with the line list, not with the points, since it is the road
    // layers that are written out.
    for (StoreCore::DataStore* output : extAlignedOutputs(stores, "output", "line"))
        op->addResultDataStoreLine(output);
    if (!extApplyCalls(*op, suspendRoadSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // This operator has no separate processing call here; exporting is the whole run, and its
    // answer is the mission's.
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "悬挂道路删除");
}

bool FunctionsProcessingExt::ParseBreakOverpassRoadMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBreakOverpassRoadMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("SourceDataStoreLine");
    if (plan.layers("point").empty())
        return failNoLayers("SourceDataStorePoint");
    std::vector<OverpassLayerMark> marks;
    // The marks are read first, and both checks end the mission before any layer is opened.
    if (!overpassLayerMarks(plan, marks) || !checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    if (!roadFeatureOpen(stores, {"line", "point"}))
        return false;
    ExtOperatorPtr<CartoKernel::BreakOverpassRoad> op(CartoKernel::BreakOverpassRoad::create());
    // This uses list() and not opened(), because marks[i] belongs to the i-th planned layer. If
    // the second of three layers did not open, the third must still get marks[2]; in a list
    // without the gap it would get marks[1].
    const DataStoreList& lines = stores.list("line");
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != nullptr)
            op->addOriginDataStore(lines[i], marks[i].breakRoads, marks[i].roadWidth);
    }
    for (StoreCore::DataStore* point : stores.opened("point"))
        op->addOriginDataStorePoint(point);
    for (StoreCore::DataStore* output : extAlignedOutputs(stores, "output", "line"))
        op->addResultDataStoreLine(output);
    if (!extApplyCalls(*op, overpassBreakSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "立交道路打断");
}

bool FunctionsProcessingExt::ParseRoadBridgeSelectionMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadBridgeSelectionMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    if (!roadFeatureOpen(stores, {"source"}))
        return false;
    // The operator pairs its results with its layers by position: every
    // input element needs its own result.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    // The counts are compared with the planned elements, not with the layers that opened. Three
    // elements and two outputs stop the mission here, because from the gap on each result would be
    // paired with the wrong layer.
    if (stores.outputs("output").size() != layers.size()) {
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）",
            "输出图层 " + std::to_string(stores.outputs("output").size()) + " 个，与输入图层元素 "
                + std::to_string(layers.size()) + " 个不等，未运行");
    }
    ExtOperatorPtr<CartoKernel::RoadBridgeSelection> op(CartoKernel::RoadBridgeSelection::create());
    const DataStoreList& sources = stores.list("source");
    for (StoreCore::DataStore* source : sources)
        op->addOriginDataStore(source);
    for (StoreCore::DataStore* output : stores.outputs("output"))
        op->addResultDataStore(output);
    const std::string selection = plan.text("Selection");
    // layers and sources are walked with one index, so the split attribute is read from the
    // element that names sources[i].
    for (size_t i = 0; i < layers.size(); ++i) {
        // The text must be exactly "true"; "TRUE" or "1" leaves the layer without a selection.
        if (getAttributeText(layers[i].element, "split") != "true")
            continue;
        // Without a selection the whole split layer is read.
        if (selection.empty())
            continue;
        std::string condition;
        // The condition is worked out anew for each split layer, since it is made for that
        // particular store. One that cannot be used fails the mission instead of letting the layer
        // be read whole, and the layer's name is added to the error.
        if (!conditionForStore(selection, sources[i], condition)) {
            StoreCore::LastError::addContext("图层 " + layerElementText(layers[i].element) + " 的 Selection 条件无法使用");
            return false;
        }
        op->addSelections(sources[i], condition.c_str());
    }
    // The settings are applied after the layers and their selections are in place.
    if (!applyCalls(*op, roadBridgeSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路桥梁选取");
}

bool FunctionsProcessingExt::ParseRoadCentreLineAbsorbMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadCentreLineAbsorbMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("DataStoreLine");
    if (plan.layers("polygon").empty())
        return failNoLayers("DataStorePolygon");
    // Checked on the plan alone, so two outputs with the same target are refused before any layer
    // is opened or made.
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    if (!roadFeatureOpen(stores, {"line", "polygon"}))
        return false;
    ExtOperatorPtr<CartoKernel::RoadCentreLineAbsorb> op(CartoKernel::RoadCentreLineAbsorb::create());
    for (StoreCore::DataStore* line : stores.opened("line"))
        op->addOriginDataStoreRoadCentreLine(line);
    for (StoreCore::DataStore* polygon : stores.opened("polygon"))
        op->addOriginDataStoreRoad(polygon);
    // Lines and polygons are both read, but the results are lined up with the line layers alone.
    for (StoreCore::DataStore* output : extAlignedOutputs(stores, "output", "line"))
        op->addResultDataStoreLine(output);
    if (!extApplyCalls(*op, centreLineSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路中心线吸收");
}

bool FunctionsProcessingExt::ParseExitEntryMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kExitEntryMergeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    if (!roadFeatureOpen(stores, {"source"}))
        return false;
    ExtOperatorPtr<CartoKernel::ExitEntryMerge> op(CartoKernel::ExitEntryMerge::create());
    for (StoreCore::DataStore* source : stores.opened("source"))
        op->addOriginDataStore(source);
    // No list is named here, unlike in the other missions of this frame, so extAlignedOutputs
    // falls back on its default.
    for (StoreCore::DataStore* output : extAlignedOutputs(stores, "output"))
        op->addResultDataStore(output);
    if (!extApplyCalls(*op, exitEntrySetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // When the planned field name was empty, no field was added, and the refusal of the operator
    // arrives here as a false answer.
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "出入口合并");
}

bool FunctionsProcessingExt::ParseBridgeSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBridgeSelectMission, mission, base, plan))
        return false;
    if (plan.layers("road").empty())
        return failNoLayers("DataStoreRoad");
    if (plan.layers("bridge").empty())
        return failNoLayers("DataStoreBridge");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    if (!roadFeatureOpen(stores, {"road", "bridge"}))
        return false;
    ExtOperatorPtr<CartoKernel::BridgeSelect> op(CartoKernel::BridgeSelect::create());
    for (StoreCore::DataStore* road : stores.opened("road"))
        op->addSrsDataStores(road);
    for (StoreCore::DataStore* bridge : stores.opened("bridge"))
        op->addSrsBridgeDataStores(bridge);
    // The results follow the bridge layers. The roads serve as the other side of the comparison
    // and get no output of their own.
    for (StoreCore::DataStore* output : extAlignedOutputs(stores, "output", "bridge"))
        op->addTarBridgeDataStores(output);
    if (!extApplyCalls(*op, bridgeSelectSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // The run is started by process(), not by exportResultData() as in the other missions of this
    // frame, and its answer is passed on in the same way.
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "桥梁选取");
}

} // namespace TaskRunner
} // namespace Vel
