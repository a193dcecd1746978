// The road and river refinement missions among ids 100-178, built on the
// operator-mission frame: 112 (river arcs extended and normalised) and 116
// (road arcs linked into strokes). Each reads its plan from its table,
// opens what the plan names, applies the planned calls once the operator
// has its layers, and fails when it wrote nothing it names or a run it
// asked for failed.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <RefineOps/RoadNetwork/OverpassCoverIdentifier.h>
#include <RefineOps/RoadNetwork/RoadNetworkNormalizer.h>
#include <RefineOps/RoadNetwork/RoadNetworkProcessory.h>
#include <RefineOps/TopoArc/TopoArcProcessors.h>
#include <StoreCore/LastError.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Ties the call names a river plan may carry to typed setters of the operator, for extApplyCalls
// to use in ParseRiverNormalizeMission. The two lambdas read with std::get, which throws if the
// value holds another type, so a plan must carry a bool for setTesselationMode and an int for
// setPrecision.
const SetterBinding<RefineOps::TopologyArcExtendProcessor>& riverNormalizeSetters()
{
    using Op = RefineOps::TopologyArcExtendProcessor;
    // Built on the first call and kept for the life of the program. Returning a reference to it is
    // therefore sound, and later missions of this kind reuse the same table.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance_Source", bindSetter<Op, double>(&Op::setFuzzyTolerance_Source)},
        {"setIntersectionEpsilon_Source", bindSetter<Op, double>(&Op::setIntersectionEpsilon_Source)},
        {"setRedundancyVertexTolerance_Source", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance_Source)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        // The build settings come from a base the operator does not show:
        // called through the operator itself.
        {"setTesselationMode",
            [](Op& op, const SettingValue& value) { op.setTesselationMode(std::get<bool>(value)); }},
        {"setPrecision", [](Op& op, const SettingValue& value) { op.setPrecision(std::get<int>(value)); }},
        {"setMinDistanceEpsilon", bindSetter<Op, double>(&Op::setMinDistanceEpsilon)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
    };
    return kSetters;
}

// Setter table for the stroke-linking mission. The strings are lookup keys in the operator's own
// spelling: setRestuctEntity here and setRestructEntity in the river table are different keys and
// cannot be swapped. The template type beside each name must fit the setter's parameter, such as
// unsigned char for setLinkMode but int for setTopoProcessType.
const SetterBinding<RefineOps::RoadNetworkProcessory>& roadNetworkSetters()
{
    using Op = RefineOps::RoadNetworkProcessory;
    static const SetterBinding<Op> kSetters = {
        {"setDstFieldName", bindTextSetter<Op>(&Op::setDstFieldName)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setAngleEpsilon_Source", bindSetter<Op, double>(&Op::setAngleEpsilon_Source)},
        {"setBendAngleEpsilon", bindSetter<Op, double>(&Op::setBendAngleEpsilon)},
        {"setNodeNearByBuffer", bindSetter<Op, double>(&Op::setNodeNearByBuffer)},
        {"setResMaxAngleLink", bindSetter<Op, bool>(&Op::setResMaxAngleLink)},
        {"setCacAngleByRoadOrRiver", bindSetter<Op, bool>(&Op::setCacAngleByRoadOrRiver)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setOutTopoLayer", bindTextSetter<Op>(&Op::setOutTopoLayer)},
        {"setOutTopoLayerName", bindTextSetter<Op>(&Op::setOutTopoLayerName)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addSubNameField", bindTextSetter<Op>(&Op::addSubNameField)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        {"setIsLinkByAngleOrEntity", bindSetter<Op, bool>(&Op::setIsLinkByAngleOrEntity)},
        {"setIsLinkByLengthOrSpokeSize", bindSetter<Op, bool>(&Op::setIsLinkByLengthOrSpokeSize)},
        {"setSortAttributeWithName", bindSetter<Op, bool>(&Op::setSortAttributeWithName)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setLinkStrokeEpsilon", bindSetter<Op, double>(&Op::setLinkStrokeEpsilon)},
        {"setLinkStrokeDistanceEpsilon", bindSetter<Op, double>(&Op::setLinkStrokeDistanceEpsilon)},
        {"setTLinkAngleEpsilon", bindSetter<Op, double>(&Op::setTLinkAngleEpsilon)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
    };
    return kSetters;
}

// Setter table for the overpass mission. Unlike in the river table, setTesselationMode is bound
// here directly through bindSetter, with no lambda in between. The keys ending in _Source stand
// beside tolerances without that ending and are separate settings.
const SetterBinding<RefineOps::OverpassCoverIdentifier>& overpassCoverSetters()
{
    using Op = RefineOps::OverpassCoverIdentifier;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setDistanceEpsilon_Source", bindSetter<Op, double>(&Op::setDistanceEpsilon_Source)},
        {"setLenghtEpsilon_Source", bindSetter<Op, double>(&Op::setLenghtEpsilon_Source)},
        {"setAngleEpsilon_Source", bindSetter<Op, double>(&Op::setAngleEpsilon_Source)},
    };
    return kSetters;
}

// Setter table for the road normalising mission. setProcessMode takes an unsigned char while the
// tolerances take doubles, so a new entry needs the type of its own setter.
const SetterBinding<RefineOps::RoadNetworkNormalizer>& roadNormalizeSetters()
{
    using Op = RefineOps::RoadNetworkNormalizer;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// The "linkMode" of every source layer that opened, in document order. A
// text that is no whole number 0-255 fails naming its layer: a road layer
// linked by another mode than meant gives other strokes.
bool roadRefineLinkModes(const CallPlan& plan, const OperatorStores& stores,
    std::vector<std::pair<StoreCore::DataStore*, unsigned char>>& modes)
{
    // The two lists run in parallel: entry i of the stores belongs to planned layer i and is null
    // if that layer did not open. The loop stops at the shorter list, so neither is read past its
    // end.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        // Skipped rather than removed, so that i keeps pointing at the matching planned layer for
        // the entries that follow.
        if (sources[i] == nullptr)
            continue;
        // A layer with no linkMode, or an empty one, adds no pair. The caller then makes no
        // addLayerLinkMode call for it, and the mission goes on.
        const std::string text = getAttributeText(layers[i].element, "linkMode");
        if (text.empty() || text == kMissingText)
            continue;
        // The range is tested on the int before it is narrowed. Without that, 300 would become 44
        // and -1 would become 255 in an unsigned char, and the layer would be linked by a mode
        // nobody asked for.
        bool accepted = false;
        const int mode = stringToInt(text, &accepted);
        if (!accepted || mode < 0 || mode > 255) {
            return StoreCore::LastError::fail(
                "图层 " + layerElementText(layers[i].element) + " 的属性 linkMode “" + text + "”", "不是 0-255 的整数");
        }
        // The store itself is the key, not its position, so gaps left by unopened layers do not
        // matter to the caller.
        modes.emplace_back(sources[i], static_cast<unsigned char>(mode));
    }
    return true;
}

} // namespace

// Runs in two stages, processRiver and then exportResultData, which receives the result list and
// the error list together. A failure before the run returns at once; from the run on, success and
// failure both go through extFinish.
bool FunctionsProcessingExt::ParseRiverNormalizeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kRiverNormalizeMission, mission, base, "source", plan))
        return false;
    // Declared before the operator, so it is destroyed after it. An early return from
    // extApplyCalls therefore drops the operator first and the stores it was given afterwards.
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenAndCreate(stores, "source", sources, {"result", "error"}, "DstDataStores"))
        return false;
    const DataStoreList results = stores.outputs("result");
    ExtOperatorPtr<RefineOps::TopologyArcExtendProcessor> op(RefineOps::TopologyArcExtendProcessor::create());
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    if (!extApplyCalls(*op, riverNormalizeSetters(), plan))
        return false;
    // Forgets messages left over from opening and creating. Otherwise setIfNone below could find
    // an old message in place and the failure of this run would be reported under the wrong cause.
    StoreCore::LastError::clear();
    // Separate lists for the export call. Whatever it does to its arguments, results keeps the
    // stores as they were created.
    DataStoreList resultList = results;
    DataStoreList errorList = stores.outputs("error");
    const bool extended = op->processRiver();
    if (!extended)
        StoreCore::LastError::setIfNone("河流延伸", "运行失败");
    // The && keeps the export from running on arcs that were not extended. If processRiver fails,
    // ran is false and neither list is written by this call.
    const bool ran = extended && op->exportResultData(resultList, errorList);
    // The operator is let go before extFinish works on the stores, so it no longer holds on to
    // them at that point.
    op.reset();
    return extFinish(stores, ran, "河流规范化导出");
}

// Needs three kinds of input: lines, polygons and the polygons of the "and" list. Planned layers
// are checked first and opened stores second, because a layer can be named in the plan and still
// fail to open. Only the first output is written.
bool FunctionsProcessingExt::ParseOverpassCoverIdentifierMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kOverpassCoverMission, mission, base, "polygon", plan))
        return false;
    // Pairs the plan's list key with the role text shown in the error. "polygon" is missing here
    // because it is the list already passed to extPlan above.
    const struct {
        const char* list;
        const char* role;
    } kRoles[] = {{"line", "LineSourceLayer"}, {"and", "AndPolygonSourceLayer"}};
    for (const auto& role : kRoles) {
        if (plan.layers(role.list).empty())
            return StoreCore::LastError::fail(std::string("ParaIn/Layers（") + role.role + "）", "没有输入图层");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    // One opened store of each kind is enough to go on. The check also protects the back() call on
    // the "and" list further down, which would be undefined on an empty list.
    for (const char* list : {"line", "polygon", "and"}) {
        if (stores.opened(list).empty())
            return extNoInput(stores, {list});
    }
    // Outputs are made only after the inputs are known to be there, so a mission stopped for lack
    // of input has created none.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("FilePath");
    ExtOperatorPtr<RefineOps::OverpassCoverIdentifier> op(RefineOps::OverpassCoverIdentifier::create());
    for (StoreCore::DataStore* line : stores.opened("line"))
        op->addLineSourceLayer(line);
    for (StoreCore::DataStore* polygon : stores.opened("polygon"))
        op->addPolygonSourceLayer(polygon);
    // The operator searches the last layer to process only.
    op->addAndPolygonSourceLayer(stores.opened("and").back());
    if (!extApplyCalls(*op, overpassCoverSetters(), plan))
        return false;
    // Set after the planned calls, unlike the input layers. With several outputs created, those
    // after the first are not handed to the operator.
    op->setOutputLayer(outputs.front());
    StoreCore::LastError::clear();
    // process needs the topology, so it is skipped if the build fails. The build sets its own
    // message when the operator left none, which tells the two stages apart in the report.
    bool ran = op->buildTopology();
    if (!ran)
        StoreCore::LastError::setIfNone("立交覆盖拓扑构建", "运行失败");
    ran = ran && op->process();
    op.reset();
    return extFinish(stores, ran, "立交覆盖识别");
}

// Takes required source lines, optional restrict lines and a list of outputs. It plans with
// planMission and makes the source and output checks itself, where the other missions of this
// group go through extPlan.
bool FunctionsProcessingExt::ParseRoadNetworkNormalizeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadNetworkNormalizeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/SrcFilePath", "缺少道路图层");
    // Stands before the stores are built, so outputs that clash end the mission before anything is
    // opened or created.
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenAndCreate(stores, "source", sources, {"output"}, "ParaOut"))
        return false;
    const DataStoreList outputs = stores.outputs("output");
    ExtOperatorPtr<RefineOps::RoadNetworkNormalizer> op(RefineOps::RoadNetworkNormalizer::create());
    for (StoreCore::DataStore* source : sources)
        op->addLineSourceLayer(source);
    // Restrict layers are optional: if none was planned or opened, the list is empty and the loop
    // does nothing.
    for (StoreCore::DataStore* restrict : stores.opened("restrict"))
        op->addRistrictLineLayer(restrict);
    for (StoreCore::DataStore* output : outputs)
        op->addOutputLayer(output);
    if (!extApplyCalls(*op, roadNormalizeSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    if (!ran)
        StoreCore::LastError::setIfNone("道路网拓扑构建", "运行失败");
    // Strict order through &&: build, process, export. The first step that fails stops the rest,
    // and extFinish receives false.
    ran = ran && op->process() && op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路网规范化");
}

// Links road arcs and writes up to three things: the topology if it was asked for, the result
// layers, and the stroke layer if there is one. They are written in that order, and a failure in
// one skips those after it.
bool FunctionsProcessingExt::ParseRoadNetworkProcessorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kRoadNetworkProcessorMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenAndCreate(stores, "source", sources, {"result"}, "FilePath"))
        return false;
    const DataStoreList results = stores.outputs("result");
    std::vector<std::pair<StoreCore::DataStore*, unsigned char>> modes;
    // Read before the operator is created, so a linkMode that cannot be used ends the mission with
    // nothing run.
    if (!roadRefineLinkModes(plan, stores, modes))
        return false;
    // Strokes are an optional output. They are not in the list given to extOpenAndCreate, and an
    // empty list here simply turns off the two stroke steps below.
    const DataStoreList strokes = stores.outputs("stroke");
    ExtOperatorPtr<RefineOps::RoadNetworkProcessory> op(RefineOps::RoadNetworkProcessory::create());
    for (StoreCore::DataStore* source : sources)
        op->addLineSourceLayer(source);
    // Follows addLineSourceLayer, so a mode is given for a layer the operator already has.
    for (const auto& mode : modes)
        op->addLayerLinkMode(mode.first, mode.second);
    if (!extApplyCalls(*op, roadNetworkSetters(), plan))
        return false;
    for (StoreCore::DataStore* result : results)
        op->addOutputLayer(result);
    if (!strokes.empty())
        op->setOutputStrokeLayer(strokes.front());
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    if (!ran)
        StoreCore::LastError::setIfNone("道路网拓扑构建", "运行失败");
    ran = ran && op->process();
    // Both texts are needed: a plan that gives OutTopoLayer without OutTopoLayerName skips this
    // export and still succeeds. The same two names also reach the operator through its setters;
    // here they only decide whether to export.
    if (ran && !plan.text("OutTopoLayer").empty() && !plan.text("OutTopoLayerName").empty()) {
        ran = op->exportResultTopoData();
        if (!ran)
            StoreCore::LastError::setIfNone("ParaIn/Parameter/OutTopoLayer", "道路网拓扑未能写出");
    }
    ran = ran && op->exportResultData();
    // Tests the same list that decided on setOutputStrokeLayer, so the stroke export runs only
    // when a stroke layer was set. If the result export failed, ran is already false and the
    // strokes are not tried.
    if (ran && !strokes.empty()) {
        ran = op->exportResultStroke();
        if (!ran)
            StoreCore::LastError::setIfNone("ParaOut/StrokeFilePath", "笔画图层未能写出");
    }
    op.reset();
    return extFinish(stores, ran, "道路网连接");
}

} // namespace TaskRunner
} // namespace Vel
