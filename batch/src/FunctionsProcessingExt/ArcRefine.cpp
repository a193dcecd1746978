// The topology arc refinement missions among ids 100-178, built on the
// operator-mission frame: 131 (arcs classified and the unwanted kinds taken
// out). It reads its plan from its table, opens what the plan names, gives
// each selected layer that opened its id among the opened layers, applies
// the planned calls and commits each result over the layer it was made
// from, only once the run and its export succeeded.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <RefineOps/TopoArc/TopoArcClassifier.h>
#include <RefineOps/TopoArc/TopoArcMatcher.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Rows pair a call name from the plan with the setter that carries it out; extApplyCalls receives
// this table together with the plan. Each std::get converts nothing: the value must already hold
// exactly the named type, and an int where a double is asked for throws std::bad_variant_access. A
// new row therefore has to name the type the plan stores for that setting.
const SetterBinding<RefineOps::TopoArcClassifier>& arcClassifySetters()
{
    using Op = RefineOps::TopoArcClassifier;
    // The build settings come from a base the operator does not show:
    // called through the operator itself.
    static const SetterBinding<Op> kSetters = {
        {"setTopoProcessType", [](Op& op, const SettingValue& value) { op.setTopoProcessType(std::get<int>(value)); }},
        {"setLinkArcStyle",
            [](Op& op, const SettingValue& value) { op.setLinkArcStyle(std::get<unsigned char>(value)); }},
        {"setFuzzyTolerance", [](Op& op, const SettingValue& value) { op.setFuzzyTolerance(std::get<double>(value)); }},
        {"setIntersectionEpsilon",
            [](Op& op, const SettingValue& value) { op.setIntersectionEpsilon(std::get<double>(value)); }},
        {"setRedundancyVertexTolerance",
            [](Op& op, const SettingValue& value) { op.setRedundancyVertexTolerance(std::get<double>(value)); }},
        {"setMemeoryLinkFIDs", [](Op& op, const SettingValue& value) { op.setMemeoryLinkFIDs(std::get<bool>(value)); }},
        {"setTesselationMode", [](Op& op, const SettingValue& value) { op.setTesselationMode(std::get<bool>(value)); }},
        {"setPrecision", [](Op& op, const SettingValue& value) { op.setPrecision(std::get<int>(value)); }},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setAreaEpsilon", bindSetter<Op, double>(&Op::setAreaEpsilon)},
        {"setProcessType", bindSetter<Op, int>(&Op::setProcessType)},
        {"setSelectMethod", bindSetter<Op, int>(&Op::setSelectMethod)},
        {"setIsUnion", bindSetter<Op, bool>(&Op::setIsUnion)},
        {"setIsRingArea", bindSetter<Op, bool>(&Op::setIsRingArea)},
        // The plan holds each kind's code, length and area.
        {"setProcessEpsilon",
            [](Op& op, const SettingValue& value) {
                // The three texts are taken by position, so {"3", "0.5", "2"} becomes
                // setProcessEpsilon(3, 0.5, 2.0). The setting needs at least three entries, and
                // swapping the last two would exchange length and area without any type error.
                const auto& texts = std::get<std::vector<std::string>>(value);
                op.setProcessEpsilon(stringToInt(texts[0]), stringToDouble(texts[1]), stringToDouble(texts[2]));
            }},
    };
    return kSetters;
}

const SetterBinding<RefineOps::TopoArcMatcher>& arcMatcherSetters()
{
    using Op = RefineOps::TopoArcMatcher;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. The template argument of bindSetter is the setter's value type; if a
    // setter changes its parameter, its row has to change with it.
    static const SetterBinding<Op> kSetters = {
        {"setMatchEdgeBuffer", bindSetter<Op, double>(&Op::setMatchEdgeBuffer)},
        {"setDirectExtend", bindSetter<Op, bool>(&Op::setDirectExtend)},
        {"setOnlyExtendArcNode", bindSetter<Op, bool>(&Op::setOnlyExtendArcNode)},
        {"setFuzzyTolerance_Source", bindSetter<Op, double>(&Op::setFuzzyTolerance_Source)},
        {"setIntersectionEpsilon_Source", bindSetter<Op, double>(&Op::setIntersectionEpsilon_Source)},
        {"setRedundancyVertexTolerance_Source", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance_Source)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
    };
    return kSetters;
}

// The match-edge layer's id: its place among the opened sources, of the
// layers noted MatchEdge the last that opened; -1 when none did.
int arcMatcherEdgeId(const CallPlan& plan, const OperatorStores& stores)
{
    // The two lists run in parallel: entry i of sources is the store opened for planned layer i,
    // or null when it did not open. That is why the full list is walked here rather than the list
    // of opened stores, which no longer shows which layer a store came from.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    int edge = -1;
    int opened = 0;
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        // With layers A, B and C, A and C noted MatchEdge and B not opened, A sets edge to 0, B is
        // passed over without being counted, and C sets it to 1. The result is 1, not C's planned
        // position 2.
        if (getAttributeText(layers[i].element, "note") == "MatchEdge")
            edge = opened;
        ++opened;
    }
    return edge;
}

// The ids among the opened layers of the selected layers that opened. A
// selected layer that did not open selects nothing (its id would be the
// next opened layer's) and is warned about.
std::vector<int> arcClassifyLayerIds(const CallPlan& plan, const OperatorStores& stores)
{
    std::vector<int> ids;
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    int opened = 0;
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        const bool selected = getAttributeText(layers[i].element, "select") == "true";
        // The id is the number of layers opened before this one, so it is pushed before the count
        // moves on. For an opened unselected layer, a selected one that failed and a selected one
        // that opened, the ids are {1} and the middle layer gets the warning.
        if (selected && sources[i] != nullptr)
            ids.push_back(opened);
        else if (selected)
            MissionReport::warn("选中的图层 " + layerElementText(layers[i].element) + " 未打开，不选任何图层");
        if (sources[i] != nullptr)
            ++opened;
    }
    return ids;
}

} // namespace

// Setup failures return straight away, before the operator has run. From buildTopology onwards a
// failure travels in ran instead, so the operator is released and extFinish is reached whether or
// not the run succeeded.
bool FunctionsProcessingExt::ParseTopoArcClassifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kTopoArcClassifyMission, mission, base, "source", plan))
        return false;
    if (firstChildElement(plan.paraOut, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaOut", "缺少 Layers");
    OperatorStores stores(plan, base);
    // Names the input list that the outputs were modelled on, taken from the first planned output,
    // or "source" when none is planned. The pairing checks for both results and removed arcs
    // compare against this one list.
    const std::string templates = plan.outputs.empty() ? std::string("source") : plan.outputs.front().templateList;
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    // Outputs are created after the inputs have opened, so a mission whose inputs fail returns
    // without having created a layer.
    stores.createOutputs();
    const DataStoreList results = stores.outputs("result");
    if (results.empty())
        return extNoOutput("DstDataStores");
    // Results pair by position with the layers they were made from.
    if (!extOutputsInPairs(stores, templates, "result") || !extOutputsInPairs(stores, templates, "removed"))
        return false;
    ExtOperatorPtr<RefineOps::TopoArcClassifier> op(RefineOps::TopoArcClassifier::create());
    // The order of these calls matters: arcClassifyLayerIds counts opened layers in plan order,
    // and the ids added next refer to the layers by that count. Adding the sources in another
    // order would make the ids select the wrong layers.
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    for (int id : arcClassifyLayerIds(plan, stores))
        op->addProcessLayerID(id);
    // Removed-arc layers are optional, unlike the results: with none created the operator is
    // simply not given a list and the run goes on.
    const DataStoreList removed = stores.outputs("removed");
    if (!removed.empty())
        op->setRemoveArcDataStores(removed);
    if (!extApplyCalls(*op, arcClassifySetters(), plan))
        return false;
    // Emptied just before the run, so that a message left over from the setup does not keep
    // setIfNone from recording the failure of the build.
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    if (!ran)
        StoreCore::LastError::setIfNone("弧段分类拓扑构建", "运行失败");
    ran = ran && op->processClassify();
    DataStoreList written = results;
    ran = ran && op->exportResultData(written);
    // A field added to a removed-arc layer may have replaced its store.
    const DataStoreList& replaced = op->getRemoveArcDataStores();
    // Matched by position: removed {p, q} against replaced {p, r} calls replaceOutput(q, r). This
    // happens even when ran is false, because extFinish works on the stores afterwards and has to
    // know the current ones. It also has to come before op.reset(), as the list is obtained from
    // the operator.
    for (size_t i = 0; i < removed.size() && i < replaced.size(); ++i) {
        if (replaced[i] != removed[i])
            stores.replaceOutput(removed[i], replaced[i]);
    }
    op.reset();
    return extFinish(stores, ran, "弧段分类");
}

// The match-edge layer is one of the source layers, marked by its note, and reaches the operator
// as an id beside the full source list. Buffer layers are a separate, optional input.
bool FunctionsProcessingExt::ParseTopoArcMatcherMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kTopoArcMatcherMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "please input MatchLayer!（没有接边图层与源图层）");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    // Can be worked out only after the inputs were opened, since the id counts opened layers. A
    // plan that notes a MatchEdge layer which then fails to open ends here as well, before any
    // output is created.
    const int edge = arcMatcherEdgeId(plan, stores);
    if (edge < 0)
        return StoreCore::LastError::fail("ParaIn/Layers（MatchEdge）", "please input MatchLayer!（没有打开的接边图层）");
    stores.createOutputs();
    if (!extOutputsInPairs(stores, "source", "result") || !extOutputsInPairs(stores, "source", "error"))
        return false;
    ExtOperatorPtr<RefineOps::TopoArcMatcher> op(RefineOps::TopoArcMatcher::create());
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    for (StoreCore::DataStore* result : stores.outputs("result"))
        op->addResultDataStore(result);
    for (StoreCore::DataStore* error : stores.outputs("error"))
        op->addErrorDataStore(error);
    // Refers to the order of the addSourceLayer calls above, so both must keep the plan's order of
    // opened layers.
    op->setMatchEdgeLayerID(edge);
    if (!extApplyCalls(*op, arcMatcherSetters(), plan))
        return false;
    // No check precedes this loop: without opened buffer layers it adds nothing and the matching
    // still runs.
    for (StoreCore::DataStore* buffer : stores.opened("buffer"))
        op->addMatchEdgeBufferLayer(buffer);
    StoreCore::LastError::clear();
    bool ran = op->dealProcessUnits2();
    if (!ran)
        StoreCore::LastError::setIfNone("接边处理", "运行失败");
    // The export is skipped after a failed run, yet extFinish is still called and is told the
    // outcome through ran.
    ran = ran && op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "弧段接边");
}

} // namespace TaskRunner
} // namespace Vel
