// The refinement missions of the operator-mission frame: a layer adjoined
// to one in another spatial reference (10), grid selection layer by layer
// (89) and linear entities repaired over several layers (91).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/RefineMissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/EntityRepair/DataEntityRepair.h>
#include <RefineOps/PolygonAnalysis/DataAdjoinProcessor.h>
#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Maps the setter names used in a mission's planned calls to the operator's members, so that
// applyCalls can run a plan without knowing the class. A name in the plan has to match its key
// here letter for letter.
const SetterBinding<RefineOps::DataEntityRepair>& entityRepairSetters()
{
    using Op = RefineOps::DataEntityRepair;
    // Built once, on the first call, and shared afterwards. Nothing in it belongs to a single run,
    // because the operator is passed in with each call.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setConnectDisEpsilon", bindSetter<Op, double>(&Op::setConnectDisEpsilon)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setCollinearLineDisEpsilon", bindSetter<Op, double>(&Op::setCollinearLineDisEpsilon)},
        {"setShortArcLengthEpsilon", bindSetter<Op, double>(&Op::setShortArcLengthEpsilon)},
        {"setProMode", bindSetter<Op, int>(&Op::setProMode)},
        {"setProDataMode",
            [](Op& op, const SettingValue& value) { op.setProDataMode(static_cast<Op::ProDataMode>(std::get<int>(value))); }},
        {"setTurnAngleEpsilon", bindSetter<Op, double>(&Op::setTurnAngleEpsilon)},
        {"setTurnLengthEpsilon", bindSetter<Op, double>(&Op::setTurnLengthEpsilon)},
        {"setTurnLengthRatioEpsilon", bindSetter<Op, double>(&Op::setTurnLengthRatioEpsilon)},
        {"setContourInterval", bindSetter<Op, double>(&Op::setContourInterval)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
    };
    return kSetters;
}

// Keys follow the operator's own spelling, as in setWholeSelcetNum. Correcting the spelling of a
// key alone would part it from the plan that uses the name.
const SetterBinding<RefineOps::DataGridSelector>& gridSelectorSetters()
{
    using Op = RefineOps::DataGridSelector;
    static const SetterBinding<Op> kSetters = {
        {"setGridWidthNum", bindSetter<Op, int>(&Op::setGridWidthNum)},
        {"setGridHeightNum", bindSetter<Op, int>(&Op::setGridHeightNum)},
        {"setGridSelNum", bindSetter<Op, int>(&Op::setGridSelNum)},
        {"setGridSelMaxNum", bindSetter<Op, int>(&Op::setGridSelMaxNum)},
        {"setRemoveEqualAtrributeField", bindTextSetter<Op>(&Op::setRemoveEqualAtrributeField)},
        {"setGridSize", bindSetter<Op, double>(&Op::setGridSize)},
        {"setSelRate", bindSetter<Op, double>(&Op::setSelRate)},
        {"setSelMaxRate", bindSetter<Op, double>(&Op::setSelMaxRate)},
        {"setMinDistance", bindSetter<Op, double>(&Op::setMinDistance)},
        {"setHasBlankRate", bindSetter<Op, double>(&Op::setHasBlankRate)},
        {"setWholeSelcetNum", bindSetter<Op, int>(&Op::setWholeSelcetNum)},
        {"setSortPriorWithFeatureCount", bindSetter<Op, bool>(&Op::setSortPriorWithFeatureCount)},
        {"setGridPrior", bindSetter<Op, bool>(&Op::setGridPrior)},
        {"setSelectNumLayerAverage", bindSetter<Op, bool>(&Op::setSelectNumLayerAverage)},
        {"setSelNumScaleMode",
            [](Op& op, const SettingValue& value) {
                // std::get must name the exact type the value is held as, which is std::uint64_t.
                // The conversion to std::size_t follows as a separate step.
                op.setSelNumScaleMode(static_cast<std::size_t>(std::get<std::uint64_t>(value)));
            }},
        {"setOnlyMinDistanceValid", bindSetter<Op, bool>(&Op::setOnlyMinDistanceValid)},
    };
    return kSetters;
}

// The type given to bindSetter has to agree with the type the plan stores for that setting: bool
// for the switches, std::uint64_t for the transform resolution and double for the rest.
const SetterBinding<RefineOps::DataAdjoinProcessor>& adjoinSetters()
{
    using Op = RefineOps::DataAdjoinProcessor;
    static const SetterBinding<Op> kSetters = {
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setCrossLength", bindSetter<Op, double>(&Op::setCrossLength)},
        {"setTShapeLength", bindSetter<Op, double>(&Op::setTShapeLength)},
        {"setSmallCrossLength", bindSetter<Op, double>(&Op::setSmallCrossLength)},
        {"setEndTShapeScale", bindSetter<Op, double>(&Op::setEndTShapeScale)},
        {"setTipAngle", bindSetter<Op, double>(&Op::setTipAngle)},
        {"setLinkDoubleTShapeScale", bindSetter<Op, double>(&Op::setLinkDoubleTShapeScale)},
        {"setLinkTCrossShapeScale", bindSetter<Op, double>(&Op::setLinkTCrossShapeScale)},
        {"setLShapeToIShapeScale", bindSetter<Op, double>(&Op::setLShapeToIShapeScale)},
        {"setLShapeToIShapeLength", bindSetter<Op, double>(&Op::setLShapeToIShapeLength)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setAreaRatioThreshold", bindSetter<Op, double>(&Op::setAreaRatioThreshold)},
        {"setAddSrsGeoCommonEdge", bindSetter<Op, bool>(&Op::setAddSrsGeoCommonEdge)},
        {"setIsOnlyOutputSkeletonLine", bindSetter<Op, bool>(&Op::setIsOnlyOutputSkeletonLine)},
        {"setUseCoorTransform", bindSetter<Op, bool>(&Op::setUseCoorTransform)},
        {"setCoorTransformResolution", bindSetter<Op, std::uint64_t>(&Op::setCoorTransformResolution)},
    };
    return kSetters;
}

// Mission 10's outputs: the children of the first ParaOut/Layers element
// and every sibling after it, by the element's note: the result layer
// (lines only with OnlyOutputSkeletonLine) and the error layer, both after
// the main layer.
void adjoinPlanOutputs(CallPlan& plan)
{
    // The plan must already hold this setting as a bool, so the function has to run after
    // planMission. std::get throws when the value has another type.
    const bool onlyLines = std::get<bool>(plan.values["OnlyOutputSkeletonLine"]);
    for (const MissionElement* element = firstChildElement(plan.paraOut, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        // next_sibling() without a name walks over every kind of node, including comments and
        // text, so anything that is not an element is passed over here.
        if (element->type() != rapidxml::node_element)
            continue;
        const std::string note = getAttributeText(element, "note");
        const bool result = note == "DstDataStores";
        // An element with another note, or with none, adds no outputs. It does not end the walk,
        // so a later sibling can still contribute.
        if (!result && note != "DstErrorDataStores")
            continue;
        // Each child becomes one planned output that refers to entry 0 of the main list. For
        // example, two children under DstDataStores and one under DstErrorDataStores give two
        // "result" entries and one "error" entry. The line type is forced on results alone; 0 is
        // passed otherwise.
        for (const MissionElement* child : childElements(element))
            plan.outputs.push_back({child, result ? "result" : "error", "main", 0,
                result && onlyLines ? static_cast<int>(Geometries::GeometryType_LineString) : 0});
    }
}

} // namespace

// Plans the mission, cuts each input list down to one layer, adds the calls and outputs special to
// this mission, then opens, creates, runs and finishes. Each stage returns on failure, so the
// operator is not built until both inputs and a result store exist.
bool FunctionsProcessing::ParseDataAdjoinProcessorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataAdjoinProcessorMission, mission, base, plan))
        return false;
    // Tested apart from the empty lists below, so that a mission without the element gets a
    // different reason from one whose layers are all of one kind.
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaIn/Layers", "未给出");
    for (const char* list : {"main", "insrs"}) {
        std::vector<PlannedLayer>& layers = plan.inputs[list];
        // The last layer of each list wins: of three main layers, the first two are dropped. The
        // size test keeps end() - 1 from being formed on an empty list.
        if (layers.size() > 1)
            layers.erase(layers.begin(), layers.end() - 1);
    }
    if (plan.layers("main").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有主图层（InSrsLayer 不为 true 的图层）");
    if (plan.layers("insrs").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有 InSrsLayer=\"true\" 的图层");
    planAdjoinCalls(plan);
    // The outputs have to be in the plan before the stores are created from it. They refer to
    // entry 0 of the main list, which is the single layer left by the cut above.
    adjoinPlanOutputs(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    // The lists are tested one at a time because the operator needs a layer from both, and so that
    // the reason names the list that failed.
    for (const char* list : {"main", "insrs"}) {
        if (!stores.anyOpened({list}))
            return noSourceOpened(stores, {list});
    }
    stores.createOutputs();
    const DataStoreList results = stores.outputs("result");
    if (results.empty())
        return noOutputMade("DstDataStores");
    RefineOps::DataAdjoinProcessor adjoin;
    adjoin.setOutSrsLayer(stores.list("main").front());
    adjoin.setInSrsLayer(stores.list("insrs").front());
    // With several result stores the last one is used, in line with the choice of the last input
    // layer above. The list was found not empty, so back() is valid.
    adjoin.setResultLayer(results.back());
    if (!applyCalls(adjoin, adjoinSetters(), plan.deferredCalls))
        return false;
    // The call that follows is judged by the error record alone. A reason left from opening or
    // creating stores would otherwise turn a good run into a failure.
    StoreCore::LastError::clear();
    adjoin.exportResult();
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "跨坐标系接边");
}

// Keeps three lists in step by position: the planned layers, the opened sources and the outputs.
// Layers that could not be opened are left out of the sources and outputs alike, so the operator
// gets two lists that still match.
bool FunctionsProcessing::ParseDataGridSelectorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataGridSelectorMission, mission, base, plan))
        return false;
    // A reference into the plan, used again below to read each layer's attributes. The plan must
    // therefore outlive the loop and its source list must not change meanwhile.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    if (layers.empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有要选取的图层");
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut/Layers", "没有输出图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut/Layers");
    // Layer k goes to output k: an opened layer without its output would
    // pair every later layer with the wrong output.
    if (!stores.everyOutputMade())
        return false;
    // One slot for each planned layer, null until its output is found. Outputs are placed by
    // templateIndex and not by the order in which they were created.
    std::vector<StoreCore::DataStore*> outputs(layers.size(), nullptr);
    for (const HeldOutput& held : stores.heldOutputs()) {
        // Outputs without a plan entry, or whose index lies beyond the planned layers, are passed
        // over, so the write stays within the vector.
        if (held.planned != nullptr && held.planned->templateIndex < outputs.size())
            outputs[held.planned->templateIndex] = held.store;
    }
    OperatorPtr<RefineOps::DataGridSelector> selector(RefineOps::DataGridSelector::create());
    if (!applyCalls(*selector, gridSelectorSetters(), plan.deferredCalls))
        return false;
    const DataStoreList& sources = stores.list("source");
    std::vector<std::pair<StoreCore::DataStore*, GridLayerAttributes>> paired;
    for (size_t k = 0; k < sources.size(); ++k) {
        // Position k means the same layer in all three lists. With three layers of which the
        // second did not open, the pairs are made from positions 0 and 2.
        if (sources[k] != nullptr && outputs[k] != nullptr)
            paired.emplace_back(sources[k], readGridLayerAttributes(layers[k].element));
    }
    if (paired.empty())
        return noOutputMade("ParaOut/Layers");
    // All sources go in before any output, in the order of the pairs. The calls below name a
    // source again, so it has to be known to the operator by then.
    for (const auto& [source, attributes] : paired)
        selector->addSourceLayer(source, attributes.prior);
    for (size_t k = 0; k < sources.size(); ++k) {
        // The same test as in the pairing loop, so the outputs come in the same order and number
        // as the sources. In the example above, outputs 0 and 2 become the operator's first and
        // second. Changing one test without the other would break the match.
        if (sources[k] != nullptr && outputs[k] != nullptr)
            selector->addOutputLayer(outputs[k]);
    }
    for (const auto& [source, attributes] : paired) {
        // A constraint layer is passed a second time, in addition to its place among the sources,
        // so it still has an output of its own.
        if (attributes.constraint)
            selector->addConstraintLayer(source);
    }
    for (const auto& [source, attributes] : paired) {
        // Only layers that carry a rate of their own get this call. For the others no rate is
        // passed here.
        if (attributes.hasRate)
            selector->setLayerSelectRate(source, attributes.rate);
    }
    return finishOperatorRun(stores, selector->select(), "格网选取");
}

// Unlike the grid selection, this hands over whole lists at once and checks that they have the
// same length, since the operator matches sources and results by position.
bool FunctionsProcessing::ParseDataEntityRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataEntityRepairMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有线图层");
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut/Layers", "没有输出图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut/Layers");
    // The operator writes source k into result k: a source without its
    // output would shift every later one.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::DataEntityRepair> repair(RefineOps::DataEntityRepair::create());
    if (!applyCalls(*repair, entityRepairSetters(), plan.deferredCalls))
        return false;
    RefineOps::DataEntityRepair::StoreList sources;
    // Takes the opened stores alone, so a layer that could not be opened leaves no gap in the
    // list.
    for (StoreCore::DataStore* store : stores.opened("source"))
        sources.push_back(store);
    RefineOps::DataEntityRepair::StoreList results;
    for (StoreCore::DataStore* store : stores.outputs("output"))
        results.push_back(store);
    // Counts are compared before the operator sees either list. With three opened layers and two
    // outputs the mission fails here, with both numbers in the reason, and nothing is processed.
    if (sources.size() != results.size())
        return StoreCore::LastError::fail("ParaOut/Layers", "输出图层 " + std::to_string(results.size())
                + " 个，与打开的线图层 " + std::to_string(sources.size()) + " 个不对应");
    repair->setSourceLayers(sources);
    repair->setResultLayers(results);
    // The result of process() is passed on to finishOperatorRun together with the stores, so the
    // mission's answer depends on both the run and the finishing step.
    return finishOperatorRun(stores, repair->process(), "线实体修复");
}

} // namespace TaskRunner
} // namespace Vel
