// The missions of the RefineOps topology arc operators built on the
// operator-mission frame: 196 (branches revised to meet restricting lines
// at right angles), 205 (dangling arcs hooked) and 242 (pseudo nodes
// removed). Each writes every source layer back through the output made
// after it, so every output a source asks for must exist before the run.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/LineEdit/DataRemovePsudoNode.h>
#include <RefineOps/TopoArc/TopoArcHooker.h>
#include <RefineOps/TopoArc/TopoArcVerticalResiver.h>
#include <StoreCore/LastError.h>

#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Only the exact text "true" counts as a mark. "True", "1" or an empty attribute leaves the layer
// unmarked, so it is treated as an ordinary layer and not as a restricting one.
bool topoArcMarked(const PlannedLayer& layer, const char* attribute)
{
    return getAttributeText(layer.element, attribute) == "true";
}

// The mission hands this table to applyCalls together with the calls of its plan, and each entry
// turns a setter name into a call on the operator. Entries written as lambdas take the value out
// with std::get, which throws if the setting holds another type, so the type named here has to
// agree with the type the plan reads for that setting.
const SetterBinding<RefineOps::TopoArcVerticalResiver>& verticalResiveSetters()
{
    using Op = RefineOps::TopoArcVerticalResiver;
    // Built on the first call and kept for the rest of the program, so the reference handed out
    // stays valid and later missions reuse the same table.
    static const SetterBinding<Op> kSetters = {
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setTopoProcessType", [](Op& op, const SettingValue& value) { op.setTopoProcessType(std::get<int>(value)); }},
        {"setLinkArcStyle", [](Op& op, const SettingValue& value) { op.setLinkArcStyle(std::get<unsigned char>(value)); }},
        {"setFuzzyTolerance", [](Op& op, const SettingValue& value) { op.setFuzzyTolerance(std::get<double>(value)); }},
        {"setIntersectionEpsilon", [](Op& op, const SettingValue& value) { op.setIntersectionEpsilon(std::get<double>(value)); }},
        {"setRedundancyVertexTolerance", [](Op& op, const SettingValue& value) { op.setRedundancyVertexTolerance(std::get<double>(value)); }},
        {"setMemeoryLinkFIDs", [](Op& op, const SettingValue& value) { op.setMemeoryLinkFIDs(std::get<bool>(value)); }},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setTesselationMode", [](Op& op, const SettingValue& value) { op.setTesselationMode(std::get<bool>(value)); }},
        {"setPrecision", [](Op& op, const SettingValue& value) { op.setPrecision(std::get<int>(value)); }},
    };
    return kSetters;
}

// Works as verticalResiveSetters does, for the hooker. The type given to bindSetter belongs to the
// entry: the mode and extend styles are 64-bit while the bend, cross and link styles are single
// bytes, so an entry copied for a new setter needs its type checked.
const SetterBinding<RefineOps::TopoArcHooker>& hookerSetters()
{
    using Op = RefineOps::TopoArcHooker;
    static const SetterBinding<Op> kSetters = {
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setLargeDistanceEpsilon", bindSetter<Op, double>(&Op::setLargeDistanceEpsilon)},
        {"setScaleEpsilon", bindSetter<Op, double>(&Op::setScaleEpsilon)},
        {"setCrossArc", bindSetter<Op, bool>(&Op::setCrossArc)},
        {"setCrossPolygon", bindSetter<Op, bool>(&Op::setCrossPolygon)},
        {"setToPolygonModeStyle", bindSetter<Op, unsigned char>(&Op::setToPolygonModeStyle)},
        {"setFittingNodeEpsilon", bindSetter<Op, double>(&Op::setFittingNodeEpsilon)},
        {"setFittingNodeLargeEpsilon", bindSetter<Op, double>(&Op::setFittingNodeLargeEpsilon)},
        {"setFittingNodeLargeAngleEpsilon", bindSetter<Op, double>(&Op::setFittingNodeLargeAngleEpsilon)},
        {"setDelDistanceEpsilon", bindSetter<Op, double>(&Op::setDelDistanceEpsilon)},
        {"setCornerArcDistanceEpsilon", bindSetter<Op, double>(&Op::setCornerArcDistanceEpsilon)},
        {"setCornerArcDistRate", bindSetter<Op, double>(&Op::setCornerArcDistRate)},
        {"setDangleArcLength", bindSetter<Op, double>(&Op::setDangleArcLength)},
        {"setDangleArcSmallAngle", bindSetter<Op, double>(&Op::setDangleArcSmallAngle)},
        {"setTCrossStyle", bindSetter<Op, unsigned char>(&Op::setTCrossStyle)},
        {"setTCrossAngleEpsilon", bindSetter<Op, double>(&Op::setTCrossAngleEpsilon)},
        {"setTCrossDistanceEpsilon", bindSetter<Op, double>(&Op::setTCrossDistanceEpsilon)},
        {"setNodeLinkDistance", bindSetter<Op, double>(&Op::setNodeLinkDistance)},
        {"setNodeLinkAngleEpsilon", bindSetter<Op, double>(&Op::setNodeLinkAngleEpsilon)},
        {"setStaggerDistance", bindSetter<Op, double>(&Op::setStaggerDistance)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setBreakAngleEpsilon", bindSetter<Op, double>(&Op::setBreakAngleEpsilon)},
        {"setBendRatio", bindSetter<Op, double>(&Op::setBendRatio)},
        {"setHitRatio", bindSetter<Op, double>(&Op::setHitRatio)},
        {"setBendStyle", bindSetter<Op, unsigned char>(&Op::setBendStyle)},
        {"setExtendStyle", bindSetter<Op, std::uint64_t>(&Op::setExtendStyle)},
        {"setModeStyle", bindSetter<Op, std::uint64_t>(&Op::setModeStyle)},
        {"setTopoProcessType", [](Op& op, const SettingValue& value) { op.setTopoProcessType(std::get<int>(value)); }},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", [](Op& op, const SettingValue& value) { op.setMemeoryLinkFIDs(std::get<bool>(value)); }},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setImportTopoConnectionString", [](Op& op, const SettingValue& value) { op.setImportTopoConnectionString(std::get<std::string>(value).c_str()); }},
        {"setExportTopoConnectionString", [](Op& op, const SettingValue& value) { op.setExportTopoConnectionString(std::get<std::string>(value).c_str()); }},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataRemovePsudoNode>& pseudoNodeSetters()
{
    using Op = RefineOps::DataRemovePsudoNode;
    // The types differ from the other two tables for the same setter name: setTopoProcessType is
    // bound as std::uint64_t here and read as int there. setRestuctEntity is also spelled
    // differently from their setRestructEntity, in the key as in the method, so entries cannot be
    // moved between tables unchanged.
    static const SetterBinding<Op> kSetters = {
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setDistinguishLayerIDOfNameID", bindSetter<Op, bool>(&Op::setDistinguishLayerIDOfNameID)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        {"setIsExportEntity", bindSetter<Op, bool>(&Op::setIsExportEntity)},
        {"setEntityField", bindTextSetter<Op>(&Op::setEntityField)},
        {"setFilterSQL", bindTextSetter<Op>(&Op::setFilterSQL)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
    };
    return kSetters;
}

// Mission 196 writes the process layers only: unless the first output
// element names every input, its children are made after the process
// layers (the inputs not marked restrict) in their order.
void verticalResiveTemplates(CallPlan& plan)
{
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const MissionElement* first = firstChildElement(plan.paraOut, "Layers");
    // The count is taken against all planned inputs, restricting ones included. With three inputs
    // of which one restricts, three children keep the planned outputs as they are, while two
    // children, or another note, lead to the remapping below.
    if (first != nullptr && getAttributeText(first, "note") == "DstDataStore"
        && childElements(first).size() == layers.size())
        return;
    // Holds positions in the planned input list, not layers: inputs A, B (restrict) and C give {0,
    // 2}.
    std::vector<size_t> process;
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!topoArcMarked(layers[i], "restrict"))
            process.push_back(i);
    }
    std::vector<PlannedOutput> outputs;
    // Each output is taken by copy, because its index is changed while plan.outputs is still being
    // walked.
    for (PlannedOutput output : plan.outputs) {
        // An output beyond the number of process layers has no layer left to be made after and is
        // dropped. With process {0, 2}, an output with index 2 goes.
        if (output.templateIndex >= process.size())
            continue;
        // The old index counts process layers and the new one counts all inputs. With process {0,
        // 2}, index 1 becomes 2, so the second output is made after C and not after the
        // restricting B.
        output.templateIndex = process[output.templateIndex];
        outputs.push_back(output);
    }
    plan.outputs = outputs;
}

// Mission 205 pairs every input, line, polygon and reference alike, with an
// output: the first output element must hold exactly as many children as
// the three roles hold layers, a later element of a role replacing an
// earlier one. Told before any setting is read.
bool hookerOutputsMatchInputs(const MissionElement* mission)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    // With either element absent there is nothing to compare, so the check passes and the mission
    // goes on to planMission.
    if (paraIn == nullptr || paraOut == nullptr)
        return true;
    // Keyed by role so that a repeated role overwrites its count instead of adding to it: two
    // LineDataStores elements of 3 and 2 children count as 2.
    std::map<std::string, size_t> inputs;
    for (const MissionElement* element = firstChildElement(paraIn, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        // next_sibling without a name steps through every kind of node, so comments and text
        // between the elements have to be passed over. It also accepts siblings of any element
        // name; from here on only the note decides.
        if (element->type() != rapidxml::node_element)
            continue;
        const std::string role = getAttributeText(element, "note");
        if (role == "LineDataStores" || role == "PolygonDataStores" || role == "RefDataStores")
            inputs[role] = childElements(element).size();
    }
    size_t total = 0;
    for (const auto& entry : inputs)
        total += entry.second;
    // Only the first Layers element is looked at. If it is absent or carries another note the
    // outputs count as 0, which passes only when the inputs also add up to 0.
    const MissionElement* first = firstChildElement(paraOut, "Layers");
    const size_t outputs = first != nullptr && getAttributeText(first, "note") == "DstDataStore"
        ? childElements(first).size()
        : 0;
    if (outputs == total)
        return true;
    // For 3 lines, 1 polygon and 1 reference the total is 5, so a mission with 4 output layers
    // stops here and the message gives both numbers.
    return StoreCore::LastError::fail("ParaOut/Layers（DstDataStore）", "有 " + std::to_string(outputs)
            + " 个输出图层，应与输入图层（LineDataStores、PolygonDataStores、RefDataStores）同为 "
            + std::to_string(total) + " 个");
}

} // namespace

// Runs mission 196: the plan's outputs are narrowed to the process layers, the sources are opened
// and given ids, and the outputs are made before the settings are applied and the arcs processed.
// One opened source is enough to go on; those that did not open are left out of the ids and the
// run.
bool FunctionsProcessing::ParseTopoArcVerticalResiverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kArcVerticalResiveMission, mission, base, plan))
        return false;
    // Has to come before the stores are built from the plan, since it replaces the plan's outputs.
    verticalResiveTemplates(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::TopoArcVerticalResiver> resiver(RefineOps::TopoArcVerticalResiver::create());
    // A layer's id is its position among the layers that opened.
    const DataStoreList& sources = stores.list("source");
    int layerId = 0;
    // The list keeps a null where a layer did not open, so i still matches the planned layers
    // while layerId counts opened ones only. If A opens, B fails and C is marked restrict, C is
    // found at i = 2 but gets id 1.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        if (topoArcMarked(plan.layers("source")[i], "restrict"))
            resiver->addResLayerID(layerId);
        else
            resiver->addProcessLayerID(layerId);
        ++layerId;
    }
    // The ids handed over above are positions in this sequence, so the layers must be added in the
    // order in which they were counted.
    for (StoreCore::DataStore* store : stores.opened("source"))
        resiver->addSourceLayer(store);
    stores.createOutputs();
    DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    // Catches the partial case the check above lets through: with two of three outputs made the
    // list is not empty, but the run still stops before process.
    if (!stores.everyOutputMade())
        return false;
    if (!applyCalls(*resiver, verticalResiveSetters(), plan.deferredCalls))
        return false;
    // The export is skipped when process fails, yet finishOperatorRun is reached either way and is
    // told the outcome.
    const bool ran = resiver->process() && resiver->exportResultData(outputs);
    return finishOperatorRun(stores, ran, "弧段垂直修正");
}

// Runs mission 205 over three roles of input. Only lines are required, both in the plan and among
// the opened stores; empty polygon or reference lists simply add nothing. The output count is
// checked first, against the layers the mission lists and not those that later open.
bool FunctionsProcessing::ParseTopoArcHookerMission(const MissionElement* mission, const std::string& base)
{
    if (!hookerOutputsMatchInputs(mission))
        return false;
    CallPlan plan;
    if (!planMission(kArcHookerMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（LineDataStores）", "没有线图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    OperatorPtr<RefineOps::TopoArcHooker> hooker(RefineOps::TopoArcHooker::create());
    stores.createOutputs();
    DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    if (!stores.everyOutputMade())
        return false;
    // Layer ids run on across the three lists, lines first.
    int layerId = 0;
    // One counter serves all three loops and is never reset. With 2 lines, 1 polygon and 2
    // references, the lines get 0 and 1, the polygon 2 and the references 3 and 4. Reordering the
    // loops would renumber the layers.
    for (StoreCore::DataStore* store : stores.opened("line")) {
        hooker->addLineLayer(store);
        hooker->addLineLayerID(layerId++);
    }
    for (StoreCore::DataStore* store : stores.opened("polygon")) {
        hooker->addPolygonLayer(store);
        hooker->addPolygonLayerID(layerId++);
    }
    for (StoreCore::DataStore* store : stores.opened("reference")) {
        hooker->addRefLayer(store);
        hooker->addRefLayerID(layerId++);
    }
    if (!applyCalls(*hooker, hookerSetters(), plan.deferredCalls))
        return false;
    const bool ran = hooker->process() && hooker->exportResultData(outputs);
    return finishOperatorRun(stores, ran, "悬挂弧段连接");
}

// Runs mission 242. Unlike the other two it applies settings in two rounds from the same table,
// immediate calls before the outputs are made and deferred calls once all layers are set, and it
// hands its outputs to the operator before the run instead of at the export.
bool FunctionsProcessing::ParseDataRemovePsudoNodeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRemovePseudoNodeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（SrsDataStores）", "没有线图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataRemovePsudoNode> pseudo(RefineOps::DataRemovePsudoNode::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        pseudo->addLineSourceLayer(store);
    // A failure in this round ends the mission before createOutputs, so no output has been made
    // yet.
    if (!applyCalls(*pseudo, pseudoNodeSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    // A run without an output would merge the arcs and write them nowhere.
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    if (!stores.everyOutputMade())
        return false;
    for (StoreCore::DataStore* store : outputs)
        pseudo->addOutputLayer(store);
    const DataStoreList& sources = stores.list("source");
    // Restricting layers are passed as stores, not as ids, and were already added as line sources
    // above, so the mark comes on top of that. The null test has to come first, as the list keeps
    // a gap for each layer that did not open.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != nullptr && topoArcMarked(plan.layers("source")[i], "restrict"))
            pseudo->addRestrictSourceLayer(sources[i]);
    }
    // Last point at which settings can reach the operator before the topology is built from its
    // layers.
    if (!applyCalls(*pseudo, pseudoNodeSetters(), plan.deferredCalls))
        return false;
    // Whether any pseudo node was found is not the mission's outcome: the
    // lines are written either way.
    pseudo->buildTopology();
    pseudo->process();
    const bool ran = pseudo->exportResultData();
    // The entity export may answer a new handle for a layer it added a
    // field to: that is the one to finish.
    stores.adoptOutputs("output", pseudo->getResultLayers());
    return finishOperatorRun(stores, ran, "伪节点删除");
}

} // namespace TaskRunner
} // namespace Vel
