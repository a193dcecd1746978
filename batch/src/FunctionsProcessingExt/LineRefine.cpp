// The line and double-line refinement missions among ids 100-178, built on
// the operator-mission frame: 139 (lines smoothed), 153 (polygons split
// into wide and thin parts), 162 (double lines closed into polygons), 163
// (double lines derived from polygons) and 176 (lines remade against
// standard lines). Each reads its plan from its table, opens what the plan
// names, applies the planned calls once the operator has its layers and
// answers what its run answered; outputs take their place only then.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <RefineOps/DoubleLine/DataDoublePolylineEntity.h>
#include <RefineOps/DoubleLine/DataEntityDoublePolyline.h>
#include <RefineOps/Jump/DataJumpDrawing/DataJumpDrawing.h>
#include <RefineOps/LineEdit/DataLineStringRemake.h>
#include <RefineOps/LineEdit/DataTopologySmooth.h>
#include <RefineOps/LineEdit/LineStringSmoothing.h>
#include <RefineOps/PolygonSplit/PolygonWidthSpliter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// A double setter fed by a whole-number row.
template <class Operator>
std::function<void(Operator&, const SettingValue&)> lineRefineWholeAsDouble(void (Operator::*setter)(double))
{
    // Reads the int alternative of the value and lets the call widen it, so a planned 5 arrives as
    // 5.0. A value planned as a double would make std::get throw std::bad_variant_access, which is
    // why this binding fits whole-number rows only.
    return [setter](Operator& op, const SettingValue& value) { (op.*setter)(std::get<int>(value)); };
}

const SetterBinding<RefineOps::LineStringSmoothing>& lineSmoothingSetters()
{
    using Op = RefineOps::LineStringSmoothing;
    static const SetterBinding<Op> kSetters = {
        {"setTension", bindSetter<Op, double>(&Op::setTension)},
        {"setSmoothRate", lineRefineWholeAsDouble<Op>(&Op::setSmoothRate)},
        {"setSmoothStyle", bindSetter<Op, std::uint64_t>(&Op::setSmoothStyle)},
    };
    return kSetters;
}

// The per-layer filters have no row here: they belong to a store and a condition, so the mission
// hands them over itself before it applies these calls.
const SetterBinding<RefineOps::PolygonWidthSpliter>& widthSpliterSetters()
{
    using Op = RefineOps::PolygonWidthSpliter;
    static const SetterBinding<Op> kSetters = {
        {"setWidthEpsilon", bindSetter<Op, double>(&Op::setWidthEpsilon)},
        {"setFilterLengthScale", bindSetter<Op, double>(&Op::setFilterLengthScale)},
        {"setFilterAreaScale", bindSetter<Op, double>(&Op::setFilterAreaScale)},
        {"setSharpAngleEpsilon", bindSetter<Op, double>(&Op::setSharpAngleEpsilon)},
        {"setSharpAngleDistanceScale", bindSetter<Op, double>(&Op::setSharpAngleDistanceScale)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
    };
    return kSetters;
}

// The names ending in _Source are separate rows from the tolerances without it, so each set can be
// planned with its own values. All are applied before buildTopology, which the mission calls after
// them.
const SetterBinding<RefineOps::DataDoublePolylineEntity>& doubleEntitySetters()
{
    using Op = RefineOps::DataDoublePolylineEntity;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance_Source", bindSetter<Op, double>(&Op::setFuzzyTolerance_Source)},
        {"setIntersectionEpsilon_Source", bindSetter<Op, double>(&Op::setIntersectionEpsilon_Source)},
        {"setRedundancyVertexTolerance_Source", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance_Source)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setIsCutMode", bindSetter<Op, bool>(&Op::setIsCutMode)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataEntityDoublePolyline>& entityDoubleSetters()
{
    using Op = RefineOps::DataEntityDoublePolyline;
    static const SetterBinding<Op> kSetters = {
        {"setTrustDistanceEpsilon", bindSetter<Op, double>(&Op::setTrustDistanceEpsilon)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setClockwiseType", bindSetter<Op, std::size_t>(&Op::setClockwiseType)},
        {"setIsSkeletonByFirstPoint", bindSetter<Op, bool>(&Op::setIsSkeletonByFirstPoint)},
        {"setIsResultByFirstPoint", bindSetter<Op, bool>(&Op::setIsResultByFirstPoint)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
        {"setMaxWidth", bindSetter<Op, double>(&Op::setMaxWidth)},
        {"setSkeletonLineLengthRate", bindSetter<Op, double>(&Op::setSkeletonLineLengthRate)},
        // The plan holds each pair as its two angles in radians.
        {"addPairAngleEpsilon",
            [](Op& op, const SettingValue& value) {
                // The two texts are read by position and without a size check, so the plan must
                // hold at least two per entry: "0.5" and "1.2" become addPairAngleEpsilon(0.5,
                // 1.2).
                const auto& pair = std::get<std::vector<std::string>>(value);
                op.addPairAngleEpsilon(stringToDouble(pair[0]), stringToDouble(pair[1]));
            }},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataLineStringRemake>& lineRemakeSetters()
{
    using Op = RefineOps::DataLineStringRemake;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setChangeTopo", bindSetter<Op, bool>(&Op::setChangeTopo)},
        {"setProcessMode",
            [](Op& op, const SettingValue& value) {
                // The plan keeps the mode as an unsigned char and std::get must name exactly that
                // type; the cast then gives the plain char the setter takes. Modes up to 127 keep
                // their value whether or not char is signed.
                op.setProcessMode(static_cast<char>(std::get<unsigned char>(value)));
            }},
        {"setFuzzyTolerance_Source", bindSetter<Op, double>(&Op::setFuzzyTolerance_Source)},
        {"setIntersectionEpsilon_Source", bindSetter<Op, double>(&Op::setIntersectionEpsilon_Source)},
        {"setRedundancyVertexTolerance_Source", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance_Source)},
    };
    return kSetters;
}

// Holds the settings that concern the whole run. What differs by layer, such as a rate or a
// no-smooth selection, is passed by topologySmoothLayers together with the store it applies to.
const SetterBinding<RefineOps::DataTopologySmooth>& topologySmoothSetters()
{
    using Op = RefineOps::DataTopologySmooth;
    static const SetterBinding<Op> kSetters = {
        {"setEpsilon", bindSetter<Op, double>(&Op::setEpsilon)},
        {"setTension", bindSetter<Op, double>(&Op::setTension)},
        {"setSimplifyFlattenAngleEpsilon", bindSetter<Op, double>(&Op::setSimplifyFlattenAngleEpsilon)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setSmoothType",
            [](Op& op, const SettingValue& value) {
                // The plan holds the style as an int. The cast gives the setter its enum type and
                // checks no range, so the number has to be a valid style before it gets here.
                op.setSmoothType(static_cast<RefineKernel::LineStringSmoothStyle>(std::get<int>(value)));
            }},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setUnCertaintyUseEnvelopeIntersectAreaRatio",
            bindSetter<Op, double>(&Op::setUnCertaintyUseEnvelopeIntersectAreaRatio)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
        {"setUnCertaintyUseDelagatePoint", bindSetter<Op, bool>(&Op::setUnCertaintyUseDelagatePoint)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
    };
    return kSetters;
}

// Line widths are missing from these rows because each one belongs to a restricting layer's store;
// the mission adds them itself after these calls.
const SetterBinding<RefineOps::DataJumpDrawing>& jumpDrawingSetters()
{
    using Op = RefineOps::DataJumpDrawing;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSrsDistanceEpsilon", bindSetter<Op, double>(&Op::setSrsDistanceEpsilon)},
        {"setResDistanceEpsilon", bindSetter<Op, double>(&Op::setResDistanceEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
        {"setSymbolLen", bindSetter<Op, double>(&Op::setSymbolLen)},
        {"setTimes", bindSetter<Op, double>(&Op::setTimes)},
        // A count the operator refuses keeps its own.
        {"setJumpTimes", [](Op& op, const SettingValue& value) { op.setJumpTimes(std::get<int>(value)); }},
        {"setRemoveOriginal", bindSetter<Op, bool>(&Op::setRemoveOriginal)},
        {"setChangeSlowFirstOrEnd", bindSetter<Op, bool>(&Op::setChangeSlowFirstOrEnd)},
    };
    return kSetters;
}

// The shared-arc roles, per-layer rates and no-smooth selections of the
// layers that opened, handed over in the order the operator takes them.
// False, naming the layer, when a selection cannot be used; one that
// selects nothing exempts nothing and is logged.
bool topologySmoothLayers(RefineOps::DataTopologySmooth& op, const CallPlan& plan, const OperatorStores& stores)
{
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    // Both lists run in parallel: sources[i] is the store of layers[i], or null when that layer
    // did not open. A compact list of opened stores would lose this match between a store and its
    // element's attributes.
    const DataStoreList& sources = stores.list("source");
    std::vector<StoreCore::DataStore*> noSmooth, smooth;
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        StoreCore::DataStore* store = sources[i];
        if (store == nullptr)
            continue;
        const MissionElement* element = layers[i].element;
        double epsilon = 0.0;
        // A layer without a readable epsilon attribute gets no rate of its own; the 0.0 above is
        // not passed on in that case.
        if (layerAttributeNumber(element, "epsilon", epsilon))
            op.addSimplifyEpsilonOfDataStore(store, epsilon);
        // A layer takes one of the two roles or none: any other note, or a missing one, leaves it
        // an ordinary source.
        const std::string note = getAttributeText(element, "note");
        if (note == "commonNoSimplify")
            noSmooth.push_back(store);
        else if (note == "commonSimplify")
            smooth.push_back(store);
    }
    // Nulls are left out here, so the operator gets the opened layers in list order. The roles
    // follow once all sources are known to it.
    for (StoreCore::DataStore* store : compactDataStoreList(sources))
        op.addSourceDataStore(store);
    for (StoreCore::DataStore* store : noSmooth)
        op.addShareArcNoSimplifyDataStore(store);
    for (StoreCore::DataStore* store : smooth)
        op.addShareArcSimplifyDataStore(store);
    // A second pass over the same slots, so that selections arrive after every source and role.
    // Null stores and layers without a condition are skipped.
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        const std::string text = getAttributeText(layers[i].element, "noSimplifySQL");
        if (sources[i] == nullptr || text.empty() || text == kMissingText)
            continue;
        std::string condition;
        StoreCore::LastError::clear();
        if (!conditionForStore(text, sources[i], condition)) {
            StoreCore::LastError::addContext("图层 " + layerElementText(layers[i].element) + " 的 noSimplifySQL 条件无法使用");
            return false;
        }
        // An empty query result can mean a failed query or no match. Clearing the error first lets
        // the check below tell them apart: an error now present refuses the mission, none means
        // that nothing matched, which is just logged.
        StoreCore::LastError::clear();
        if (sources[i]->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects).empty()) {
            if (StoreCore::LastError::has()) {
                StoreCore::LastError::addContext(
                    "图层 " + layerElementText(layers[i].element) + " 的 noSimplifySQL 条件无法使用");
                return false;
            }
            MissionReport::warn("图层 " + layerElementText(layers[i].element) + " 的 noSimplifySQL 条件“" + text
                + "”未选中任何要素");
        }
        // The operator gets the condition in the form made for this store, not the mission's text;
        // one that matched nothing is passed on as well.
        op.addNoSimplifyDataStoreSelection(sources[i], condition.c_str());
    }
    return true;
}

// The selections of the sources that opened, as their stores hold them.
// False, naming layer and condition, when one cannot be used or selects
// nothing: the split would otherwise take the whole layer.
bool widthSpliterSelections(const CallPlan& plan, const OperatorStores& stores,
    std::vector<std::pair<StoreCore::DataStore*, std::string>>& selections)
{
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    // Slots are walked by position to keep each store with its layer's sql condition. A layer
    // without one is skipped and so is split whole.
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        if (sources[i] == nullptr || layers[i].selection.empty() || layers[i].selection == kMissingText)
            continue;
        const std::string where = "图层 " + layerElementText(layers[i].element) + " 的 sql 条件“" + layers[i].selection + "”";
        std::string condition;
        StoreCore::LastError::clear();
        if (!conditionForStore(layers[i].selection, sources[i], condition))
            return StoreCore::LastError::fail(where, "无法使用");
        StoreCore::LastError::clear();
        // A failed query and a query without a match both end the mission here, in contrast to the
        // no-smooth selections, where an empty match is only logged.
        if (sources[i]->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects).empty())
            return StoreCore::LastError::fail(where, "未选中任何要素，未分割");
        StoreCore::LastError::clear();
        // Stores its own copy of the condition, since the local string ends with this pass and the
        // mission passes c_str() to the operator later.
        selections.emplace_back(sources[i], condition);
    }
    return true;
}

// The operator never writes its standard results: one that names its own
// standard layer would replace that layer by an empty one, so the mission
// is refused naming it before anything opens.
bool lineRemakeStandardResultsApart(const CallPlan& plan, const std::string& base)
{
    const std::vector<PlannedLayer>& standard = plan.layers("standard");
    for (const PlannedOutput& output : plan.outputs) {
        // Only results of standard layers matter here, and the index test keeps the lookup of the
        // standard layer below within the list.
        if (output.list != "resStandard" || output.templateIndex >= standard.size())
            continue;
        const OutputStoreReference result = resolveOutputStoreReference(output.element, base, -1);
        const OutputStoreReference source =
            resolveOutputStoreReference(standard[output.templateIndex].element, base, -1);
        // Path and layer must both match: another layer under the same path passes. A result
        // without a layer name is not taken as a match.
        if (!result.layer.empty() && result.path == source.path && result.layer == source.layer) {
            return StoreCore::LastError::fail("ParaOut 输出图层 " + layerElementText(output.element),
                "标准图层的结果不写入要素，写在标准图层本身上会把它清空");
        }
    }
    return true;
}

} // namespace

bool FunctionsProcessingExt::ParseLineStringSmoothingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kLineStringSmoothingMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    // Opens the sources, creates the outputs and refuses a shifted pairing in one step, so the two
    // loops below can add sources and outputs independently and still match by position.
    if (!extOpenAndCreate(stores, "source", sources, {"output"}, "DstDataStores"))
        return false;
    const DataStoreList outputs = stores.outputs("output");
    ExtOperatorPtr<RefineOps::LineStringSmoothing> op(RefineOps::LineStringSmoothing::create());
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    for (StoreCore::DataStore* output : outputs)
        op->addOutputLayer(output);
    // Settings follow the layers here. A call that fails ends the mission before the run, and the
    // outputs created so far are not put in place, since extFinish is not reached.
    if (!extApplyCalls(*op, lineSmoothingSetters(), plan))
        return false;
    // Drops messages left from opening and creating, so what is reported after the run stems from
    // the run.
    StoreCore::LastError::clear();
    const bool ran = op->process();
    // The deleter destroys the operator through Operator::destroy. This happens before extFinish,
    // so that the operator no longer refers to the stores when these are put in place or removed.
    op.reset();
    return extFinish(stores, ran, "线平滑");
}

bool FunctionsProcessingExt::ParsePolygonWidthSpliterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonWidthSpliterMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    std::vector<std::pair<StoreCore::DataStore*, std::string>> selections;
    // Conditions are tested against the opened sources before any output is created, so an
    // unusable sql leaves nothing to remove.
    if (!widthSpliterSelections(plan, stores, selections))
        return false;
    stores.createOutputs();
    const DataStoreList wide = stores.outputs("wide");
    const DataStoreList thin = stores.outputs("thin");
    // Either kind of result may be missing altogether; the mission fails only when there is
    // neither a wide nor a thin layer.
    if (wide.empty() && thin.empty())
        return extNoOutput("WideDataStores、ThinDataStores");
    // Each list is paired with the sources on its own. With sources A and B and only B's wide
    // layer made, that layer would come first and take A's parts, so the mission is refused even
    // if both thin layers exist.
    if (!extOutputsInPairs(stores, "source", "wide") || !extOutputsInPairs(stores, "source", "thin"))
        return false;
    ExtOperatorPtr<RefineOps::PolygonWidthSpliter> op(RefineOps::PolygonWidthSpliter::create());
    for (StoreCore::DataStore* source : sources)
        op->addOriginDataStore(source);
    for (StoreCore::DataStore* store : wide)
        op->addWideDataStore(store);
    for (StoreCore::DataStore* store : thin)
        op->addThinDataStore(store);
    for (const auto& selection : selections)
        op->addOriginDataStoreFilter(selection.first, selection.second.c_str());
    if (!extApplyCalls(*op, widthSpliterSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "多边形宽窄分割");
}

bool FunctionsProcessingExt::ParseDataDoublePolylineEntityMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kDoublePolylineEntityMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    // Both lists are checked for shifted pairs, but only the first one must yield a layer: without
    // results the mission fails, without error layers it goes on.
    if (!extOpenAndCreate(stores, "source", sources, {"result", "error"}, "DstDataStores"))
        return false;
    DataStoreList results = stores.outputs("result");
    DataStoreList errors = stores.outputs("error");
    ExtOperatorPtr<RefineOps::DataDoublePolylineEntity> op(RefineOps::DataDoublePolylineEntity::create());
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    if (!extApplyCalls(*op, doubleEntitySetters(), plan))
        return false;
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    // Fills in a general message only when buildTopology left none, so a more exact one is kept.
    if (!ran)
        StoreCore::LastError::setIfNone("双线拓扑构建", "运行失败");
    // Each step runs only if the one before succeeded: topology, processing, export. A failed
    // build thus never reaches exportResultData, and ran is false for the finish.
    ran = ran && op->process() && op->exportResultData(results, errors);
    op.reset();
    return extFinish(stores, ran, "双线构面");
}

bool FunctionsProcessingExt::ParseDataEntityDoublePolylineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kEntityDoublePolylineMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenAndCreate(stores, "source", sources, {"result", "error"}, "DstDataStores"))
        return false;
    const DataStoreList results = stores.outputs("result");
    ExtOperatorPtr<RefineOps::DataEntityDoublePolyline> op(RefineOps::DataEntityDoublePolyline::create());
    // This operator takes its destinations one by one before the run, and process alone does the
    // work; the mission has no separate topology or export step, unlike the one that closes double
    // lines into polygons.
    for (StoreCore::DataStore* result : results)
        op->addDstLayer(result);
    for (StoreCore::DataStore* error : stores.outputs("error"))
        op->addDstErrLayer(error);
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    if (!extApplyCalls(*op, entityDoubleSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "面生成双线");
}

bool FunctionsProcessingExt::ParseDataLineStringRemakeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kLineStringRemakeMission, mission, base, "operate", plan))
        return false;
    // extPlan refuses an empty list of layers to be remade, but it is told of that list only, so
    // the standard list is checked here.
    if (plan.layers("standard").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（StandardDataStores）", "没有标准图层");
    if (!lineRemakeStandardResultsApart(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList operate = stores.opened("operate");
    const DataStoreList standard = stores.opened("standard");
    if (operate.empty())
        return extNoInput(stores, {"operate"});
    if (standard.empty())
        return extNoInput(stores, {"standard"});
    stores.createOutputs();
    const DataStoreList resOperate = stores.outputs("resOperate");
    const DataStoreList resStandard = stores.outputs("resStandard");
    if (resOperate.empty() && resStandard.empty())
        return extNoOutput("ResOperateDataStores、ResStandardDataStores");
    // Each result list is compared with the sources it was made from: operated lines with
    // "operate", standard lines with "standard". A gap in one is not covered by the other.
    if (!extOutputsInPairs(stores, "operate", "resOperate") || !extOutputsInPairs(stores, "standard", "resStandard"))
        return false;
    ExtOperatorPtr<RefineOps::DataLineStringRemake> op(RefineOps::DataLineStringRemake::create());
    // Whole lists are handed over, so the places in the source and result lists have to agree
    // already; the check above has made sure of that.
    op->setStandardDataStores(standard);
    op->setOperateDataStores(operate);
    op->setResStandardDataStores(resStandard);
    op->setResOperateDataStores(resOperate);
    if (!extApplyCalls(*op, lineRemakeSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "线重构");
}

bool FunctionsProcessingExt::ParseDataTopologySmoothMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kTopologySmoothMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenAndCreate(stores, "source", sources, {"output"}, "DstDataStores"))
        return false;
    const DataStoreList outputs = stores.outputs("output");
    ExtOperatorPtr<RefineOps::DataTopologySmooth> op(RefineOps::DataTopologySmooth::create());
    // Has to come first, as it adds the sources together with their roles, rates and selections.
    // It can refuse a condition, which then ends the mission before any topology is built.
    if (!topologySmoothLayers(*op, plan, stores))
        return false;
    if (!extApplyCalls(*op, topologySmoothSetters(), plan))
        return false;
    // Outputs are added after the settings in this mission, yet before buildTopology, so that all
    // layers are known to the operator when its work starts.
    for (StoreCore::DataStore* output : outputs)
        op->addOutputDataStore(output);
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    if (!ran)
        StoreCore::LastError::setIfNone("拓扑构建", "运行失败");
    // Smoothing needs the topology built above, and the export needs the smoothed result; a
    // failure stops the chain, and extFinish gets false.
    ran = ran && op->smooth() && op->exportResult();
    op.reset();
    return extFinish(stores, ran, "拓扑平滑");
}

bool FunctionsProcessingExt::ParseDataJumpDrawingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kJumpDrawingMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    // Keeps the places of the planned layers, unlike sources, which holds the opened stores only.
    // If the first of three layers failed, sources would still have two entries, and only this
    // list shows that the shared template is missing.
    const DataStoreList& slots = stores.list("source");
    // Every output is made after the first source: without it, none is.
    if (slots.empty() || slots.front() == nullptr) {
        return StoreCore::LastError::fail("ParaIn/Layers 源图层 " + layerElementText(plan.layers("source").front().element),
            "未打开，所有输出都以它为模板");
    }
    stores.createOutputs();
    DataStoreList results = stores.outputs("result");
    if (results.empty())
        return extNoOutput("DstDataStores");
    DataStoreList errors = stores.outputs("error");
    // Restricting layers are optional: when none is planned or none opens, the mission copies
    // instead of drawing.
    const DataStoreList restricts = stores.opened("restrict");
    if (restricts.empty()) {
        // Nothing to draw against: each source is copied into the result
        // at its place, and a copy that fails fails the mission.
        std::vector<const MissionElement*> resultElements;
        // Picks the elements of the result outputs in the same order as results, so that
        // resultElements[j] names the layer behind results[j] in a failure message.
        for (const HeldOutput& held : stores.heldOutputs()) {
            if (held.planned->list == "result")
                resultElements.push_back(held.planned->element);
        }
        bool copied = true;
        // Source j goes to result j. The loop stops at the end of the shorter list or, through the
        // flag, at the first copy that fails.
        for (size_t j = 0; j < sources.size() && j < results.size() && copied; ++j) {
            StoreCore::LastError::clear();
            copied = StoreTools::DataStoreSetup::convertDataStore(sources[j], results[j], 2048);
            if (!copied)
                StoreCore::LastError::setIfNone("源图层复制到 " + layerElementText(resultElements[j]), "复制失败");
        }
        return extFinish(stores, copied, "跳绘复制");
    }
    ExtOperatorPtr<RefineOps::DataJumpDrawing> op(RefineOps::DataJumpDrawing::create());
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    op->setResultLayers(results);
    op->setResultErrorLayers(errors);
    for (StoreCore::DataStore* restrict : restricts)
        op->addRestrictLayer(restrict);
    if (!extApplyCalls(*op, jumpDrawingSetters(), plan))
        return false;
    // The line widths last, after every setter.
    const std::vector<PlannedLayer>& restrictLayers = plan.layers("restrict");
    const DataStoreList& restrictSlots = stores.list("restrict");
    for (size_t i = 0; i < restrictLayers.size() && i < restrictSlots.size(); ++i) {
        const std::string width = getAttributeText(restrictLayers[i].element, "width");
        // A layer that did not open, or has no width, gets no call; a width written on an unopened
        // layer is not even read as a number.
        if (restrictSlots[i] == nullptr || width.empty() || width == kMissingText)
            continue;
        bool accepted = false;
        // accepted tells whether the text was a number: "2.5" passes as 2.5, while "abc" ends the
        // mission with a message naming the layer and the text.
        const double value = stringToDouble(width, &accepted);
        if (!accepted) {
            return StoreCore::LastError::fail(
                "图层 " + layerElementText(restrictLayers[i].element) + " 的属性 width “" + width + "”", "不是数字");
        }
        op->addResLineWidth(restrictSlots[i], value);
    }
    StoreCore::LastError::clear();
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "跳绘");
}

} // namespace TaskRunner
} // namespace Vel
