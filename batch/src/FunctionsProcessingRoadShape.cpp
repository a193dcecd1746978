// The missions of the RefineOps road shape operators built on the
// operator-mission frame: 215 (back shapes), 230 (small shapes), 289
// (stroke selection) and 295 (roads of dense meshes thinned). Each writes
// only the road layers: output k of the operator receives its k-th
// road layer, restricting layers are never written, so an output made after
// a restricting layer is not made at all.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/RoadShape/RoadSmallShapeProcessory.h>
#include <RefineOps/RoadShape/StrokeSelectionOperator.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Only warns and returns nothing, so an output lost to a restricting layer does not stop the
// mission by itself; the callers go on with the road outputs that remain.
void roadShapeOutputNotMade(const MissionElement* output)
{
    MissionReport::warn("输出图层 " + layerElementText(output) + " 对应限制图层，限制图层不输出，未创建");
}

// The keys repeat the operator's own method names letter for letter, setMemeoryLinkFIDs and
// setRestuctEntity included, and applyCalls receives the table together with the deferred calls of
// the plan. Op has to declare all of these methods, or the instantiation does not compile.
template <class Op>
SetterBinding<Op> roadShapeCommonSetters()
{
    // Text settings go through bindTextSetter and the others through bindSetter, whose second
    // template argument states the value type. When an operator changes a parameter type, the
    // entry here has to follow.
    return {
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
        {"setLinkArcLength", bindSetter<Op, double>(&Op::setLinkArcLength)},
        {"setLinkArcLength2", bindSetter<Op, double>(&Op::setLinkArcLength2)},
    };
}

// The settings 215 and 289 share: the back-shape and stroke lengths, the
// end-stroke rules and the Polygon group.
template <class Op>
SetterBinding<Op> strokeShapeSetters()
{
    // The common table is returned by value, so the entries added below stay out of the tables of
    // the other operators.
    SetterBinding<Op> setters = roadShapeCommonSetters<Op>();
    setters.insert({
        {"setBackArcLength", bindSetter<Op, double>(&Op::setBackArcLength)},
        {"setIArcLength", bindSetter<Op, double>(&Op::setIArcLength)},
        {"setFArcLength", bindSetter<Op, double>(&Op::setFArcLength)},
        {"setBackMode", bindSetter<Op, unsigned char>(&Op::setBackMode)},
        {"setPreserveTopology", bindSetter<Op, bool>(&Op::setPreserveTopology)},
        {"setbqStyle", bindSetter<Op, unsigned char>(&Op::setbqStyle)},
        {"setNetPolygonStyle", bindSetter<Op, unsigned char>(&Op::setNetPolygonStyle)},
        {"setIsProcessByStroke", bindSetter<Op, bool>(&Op::setIsProcessByStroke)},
        {"setLinkArcLength3", bindSetter<Op, double>(&Op::setLinkArcLength3)},
        {"setRingArcLength", bindSetter<Op, double>(&Op::setRingArcLength)},
        {"setEndStrokeCurvity", bindSetter<Op, double>(&Op::setEndStrokeCurvity)},
        {"setEndStrokeLengthRatio", bindSetter<Op, double>(&Op::setEndStrokeLengthRatio)},
        {"setEndStrokeControlType", bindSetter<Op, std::uint64_t>(&Op::setEndStrokeControlType)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setPolygonNarrowLength", bindSetter<Op, double>(&Op::setPolygonNarrowLength)},
        {"setPolygonAverageWidth", bindSetter<Op, double>(&Op::setPolygonAverageWidth)},
        {"setPolygonArea", bindSetter<Op, double>(&Op::setPolygonArea)},
        {"setPolygonLength", bindSetter<Op, double>(&Op::setPolygonLength)},
        {"setIsUnionPolygon", bindSetter<Op, bool>(&Op::setIsUnionPolygon)},
        {"setPolygonMethod", bindSetter<Op, int>(&Op::setPolygonMethod)},
        {"setNarrowLengthReverse", bindSetter<Op, bool>(&Op::setNarrowLengthReverse)},
    });
    return setters;
}

// The table is built on the first call and kept for the rest of the program, so the returned
// reference stays valid and later missions reuse it.
const SetterBinding<RefineOps::RoadBackShapeProcessory>& backShapeSetters()
{
    static const SetterBinding<RefineOps::RoadBackShapeProcessory> kSetters =
        strokeShapeSetters<RefineOps::RoadBackShapeProcessory>();
    return kSetters;
}

const SetterBinding<RefineOps::RoadSmallShapeProcessory>& smallShapeSetters()
{
    using Op = RefineOps::RoadSmallShapeProcessory;
    // The lambda is called on the spot, which lets the table be filled with insert and still end
    // up const.
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = roadShapeCommonSetters<Op>();
        setters.insert({
            {"setSmallNetPolygonArea", bindSetter<Op, double>(&Op::setSmallNetPolygonArea)},
            {"setSmallArcLength", bindSetter<Op, double>(&Op::setSmallArcLength)},
            {"setShortStrokeLength", bindSetter<Op, double>(&Op::setShortStrokeLength)},
            {"setLinkModeStyle", bindSetter<Op, unsigned char>(&Op::setLinkModeStyle)},
            {"setBackShapeArea", bindSetter<Op, double>(&Op::setBackShapeArea)},
            {"setBackShapeLength", bindSetter<Op, double>(&Op::setBackShapeLength)},
            {"setBackShapeBendRatio", bindSetter<Op, double>(&Op::setBackShapeBendRatio)},
            {"setNoRelateRistrictStrokeLength", bindSetter<Op, double>(&Op::setNoRelateRistrictStrokeLength)},
            {"setClassifyStroke", bindSetter<Op, bool>(&Op::setClassifyStroke)},
            {"addFlagField", bindTextSetter<Op>(&Op::addFlagField)},
        });
        return setters;
    }();
    return kSetters;
}

// The comparison is exact: "True", "1" or any text other than "true" makes the layer a road, which
// is then given an output.
bool roadShapeRestricting(const PlannedLayer& layer)
{
    return getAttributeText(layer.element, "restrict") == "true";
}

// Mission 215's layers: restricting layers first, then the roads, each in
// document order; the output elements of ParaOut pair with that list by
// position.
void backShapePlanLayers(CallPlan& plan)
{
    // This is a reference into the plan, so the assignment further down reorders the plan itself
    // and not a copy.
    std::vector<PlannedLayer>& layers = plan.inputs["layers"];
    std::vector<PlannedLayer> combined;
    // Two passes keep document order inside each group, which one pass with swaps would not. Road
    // A, restricting R, road B become R, A, B.
    for (const PlannedLayer& layer : layers) {
        if (roadShapeRestricting(layer))
            combined.push_back(layer);
    }
    for (const PlannedLayer& layer : layers) {
        if (!roadShapeRestricting(layer))
            combined.push_back(layer);
    }
    // The new order has to be stored before the outputs are paired, because k below counts in this
    // list and is kept as the output's template position.
    layers = combined;
    const std::vector<const MissionElement*> outputs = flatLayerElements(plan.paraOut);
    // The loop stops at the shorter list, so surplus outputs or layers are passed over without a
    // message. With layers R, A, B and three outputs, output 0 is only warned about, output 1 is
    // planned after A with index 1 and output 2 after B with index 2.
    for (size_t k = 0; k < outputs.size() && k < layers.size(); ++k) {
        if (roadShapeRestricting(layers[k]))
            roadShapeOutputNotMade(outputs[k]);
        else
            plan.outputs.push_back({outputs[k], "output", "layers", k, 0});
    }
}

// The missions over one stroke-selection operator (215, 289, 295): road
// and restricting layers as direct elements of ParaIn, restricting ones
// first, and output k made after the k-th of them.
template <class Op>
bool runStrokeSelectionMission(const MissionTable& table, const SetterBinding<Op>& setters, const char* step,
    const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(table, mission, base, plan))
        return false;
    // The reordering comes before the stores are built from the plan and before the restricting
    // layers are counted, as both depend on the restricting-first order.
    backShapePlanLayers(plan);
    const std::vector<PlannedLayer>& layers = plan.layers("layers");
    // Counts the leading run of restricting layers, which is their full number only because they
    // were moved to the front. R, R, A gives 2, and positions 0 and 1 are then the restricting
    // ones.
    size_t restricting = 0;
    while (restricting < layers.size() && roadShapeRestricting(layers[restricting]))
        ++restricting;
    // Equality also covers an empty layer list, where both sides are 0, so a mission with no
    // layers at all ends here with the same message.
    if (restricting == layers.size())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有道路线图层（restrict 不为 true 的图层）");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // One opened layer is enough to go on; those that failed stay in the list as nulls and are
    // skipped below.
    if (!stores.anyOpened({"layers"}))
        return noSourceOpened(stores, {"layers"});
    OperatorPtr<Op> selector(Op::create());
    if (selector == nullptr)
        return StoreCore::LastError::fail(step, "无法创建算子");
    // The operator takes the first layers it is given, as many as are
    // restricting, as the restricting ones.
    const DataStoreList& sources = stores.list("layers");
    // The loop goes by position and skips nulls, because a list of only the opened stores would
    // shift the boundary. If the first of R1, R2, A fails, the list is null, R2, A with
    // restricting at 2, so R2 is still restricting and A a road. In a compacted list A would sit
    // at 1 and be taken for a restricting layer.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        if (i < restricting)
            selector->addResLineSourceLayer(sources[i]);
        else
            selector->addLineSourceLayer(sources[i]);
    }
    // Without an output the run would pass for done having written nothing.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    // This can happen although ParaOut has an element: a single output paired with a leading
    // restricting layer is only warned about.
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut", "没有创建任何道路输出图层");
    // One failed output among several ends the mission too, before the operator has been given any
    // of them.
    if (!stores.everyOutputMade())
        return false;
    for (StoreCore::DataStore* store : outputs)
        selector->addOutputLayer(store);
    // The settings of the mission are applied once the layers are attached and have to be in place
    // before process() runs.
    if (!applyCalls(*selector, setters, plan.deferredCalls))
        return false;
    // process() runs while the arguments are evaluated, so finishOperatorRun starts after the
    // operator is done and receives its answer.
    return finishOperatorRun(stores, selector->process(), step);
}

// The setting names equal those of the back-shape table, but they are bound to members of another
// class, so the two tables have different types and cannot be exchanged.
const SetterBinding<RefineOps::FeatureStrokeSelector>& featureStrokeSetters()
{
    static const SetterBinding<RefineOps::FeatureStrokeSelector> kSetters =
        strokeShapeSetters<RefineOps::FeatureStrokeSelector>();
    return kSetters;
}

const SetterBinding<RefineOps::RoadMeshDensitySelector>& meshDensitySetters()
{
    using Op = RefineOps::RoadMeshDensitySelector;
    static const SetterBinding<Op> kSetters = [] {
        // Starts from the common settings and not from strokeShapeSetters, whose instantiation
        // would demand methods such as setBackArcLength of this operator. Settings found in both
        // tables, setAngleEpsilon for one, are listed twice, and a change to one entry does not
        // reach the other.
        SetterBinding<Op> setters = roadShapeCommonSetters<Op>();
        setters.insert({
            {"setPreserveTopology", bindSetter<Op, bool>(&Op::setPreserveTopology)},
            {"setIsProcessByStroke", bindSetter<Op, bool>(&Op::setIsProcessByStroke)},
            {"setStrokeLength", bindSetter<Op, double>(&Op::setStrokeLength)},
            {"setEndStrokeCurvity", bindSetter<Op, double>(&Op::setEndStrokeCurvity)},
            {"setEndStrokeLengthRatio", bindSetter<Op, double>(&Op::setEndStrokeLengthRatio)},
            {"setEndStrokeControlType", bindSetter<Op, std::uint64_t>(&Op::setEndStrokeControlType)},
            {"setEndStrokeSortType", bindSetter<Op, unsigned char>(&Op::setEndStrokeSortType)},
            {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
            {"setMeshDensity", bindSetter<Op, double>(&Op::setMeshDensity)},
            {"setDealMeshStyle", bindSetter<Op, unsigned char>(&Op::setDealMeshStyle)},
        });
        return setters;
    }();
    return kSetters;
}

} // namespace

// The step text is the subject of the error when the operator cannot be created, and it also goes
// to finishOperatorRun with the outcome.
bool FunctionsProcessing::ParseRoadBackShapeProcessoryMission(const MissionElement* mission, const std::string& base)
{
    return runStrokeSelectionMission(kRoadBackShapeMission, backShapeSetters(), "道路回头弯处理", mission, base);
}

bool FunctionsProcessing::ParseFeatureStrokeSelectorMission(const MissionElement* mission, const std::string& base)
{
    return runStrokeSelectionMission(kFeatureStrokeSelectorMission, featureStrokeSetters(), "要素 stroke 选取", mission,
        base);
}

// Layer order, output pairing and failure rules are those of runStrokeSelectionMission; a change
// there for one mission also alters the other two that call it.
bool FunctionsProcessing::ParseRoadMeshDensitySelectorMission(const MissionElement* mission, const std::string& base)
{
    return runStrokeSelectionMission(kRoadMeshDensitySelectorMission, meshDensitySetters(), "道路网眼密度选取", mission,
        base);
}

bool FunctionsProcessing::ParseRoadSmallShapeProcessoryMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadSmallShapeMission, mission, base, plan))
        return false;
    // Here roads and restricting layers arrive in separate lists, "source" and "restrict", so no
    // reordering is needed and the number of planned roads is the boundary between them.
    const size_t roads = plan.layers("source").size();
    if (roads == 0)
        return StoreCore::LastError::fail("ParaIn/Layers（SrsDataStores）", "没有道路线图层");
    std::vector<PlannedOutput> written;
    // An output whose template position lies past the roads belongs to a restricting layer. With
    // two roads and outputs at positions 0, 1 and 2, the first two are kept and the third is only
    // warned about.
    for (const PlannedOutput& output : plan.outputs) {
        if (output.templateIndex < roads)
            written.push_back(output);
        else
            roadShapeOutputNotMade(output.element);
    }
    // The reduced list has to be in the plan before the stores are built from it, or createOutputs
    // would still be asked for the dropped ones.
    plan.outputs = written;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Only the roads are required to open; a restricting layer that fails does not end the
    // mission.
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::RoadSmallShapeProcessory> smallShapes(
        RefineOps::RoadSmallShapeProcessory::create());
    if (smallShapes == nullptr)
        return StoreCore::LastError::fail("道路小图形处理", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("source"))
        smallShapes->addLineSourceLayer(store);
    // Restricting layers are line sources as well, added after the roads so that the roads keep
    // the leading positions. They are handed over a second time, as restricting layers, once the
    // outputs are attached.
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        smallShapes->addLineSourceLayer(store);
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    if (!stores.everyOutputMade())
        return false;
    for (StoreCore::DataStore* store : outputs)
        smallShapes->addOutputLayer(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        smallShapes->addRistrictLayer(store);
    if (!applyCalls(*smallShapes, smallShapeSetters(), plan.deferredCalls))
        return false;
    // The answer is kept in a variable because the result layers have to be adopted between the
    // run and finishOperatorRun, which must see the current handles.
    const bool ran = smallShapes->process();
    // A flag field added to an output may answer a new handle for it.
    stores.adoptOutputs("output", smallShapes->getResultLayers());
    return finishOperatorRun(stores, ran, "道路小图形处理");
}

} // namespace TaskRunner
} // namespace Vel
