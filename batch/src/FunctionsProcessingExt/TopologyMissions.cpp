// The topology missions among ids 100-178, built on the operator-mission
// frame: 106 (topology simplification) and 123 (topology filter). Each reads
// its plan from its table, opens what the plan names, applies the planned
// calls and adds what its mission does beyond the table.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/boundary/DataBoundarySplitSeam.h>
#include <CartoOps/simplify/DataTopologySimplify.h>
#include <OverlayOps/topology/DataTopologyFilter.h>
#include <StoreCore/LastError.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The setter table of mission 123, used for both the immediate and the deferred calls of its plan.
// Each entry ties a call name to a setter of the filter, and bindTextSetter is used where the
// value is text.
const SetterBinding<OverlayOps::DataTopologyFilter>& topologyFilterSetters()
{
    using Op = OverlayOps::DataTopologyFilter;
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid and later missions reuse the same table.
    static const SetterBinding<Op> kSetters = extToleranceSetters<Op>({
        {"setIntersectMultiLayer", bindSetter<Op, bool>(&Op::setIntersectMultiLayer)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
    });
    return kSetters;
}

// The setter table of mission 106. The type given to bindSetter has to suit the parameter of the
// setter it names, so a new entry needs both the exact method name and its type. What is set here
// goes to the operator as a whole; settings that belong to a single layer go through
// topologySimplifyLayers instead.
const SetterBinding<CartoKernel::DataTopologySimplify>& topologySimplifySetters()
{
    using Op = CartoKernel::DataTopologySimplify;
    static const SetterBinding<Op> kSetters = extToleranceSetters<Op>({
        {"setSimplifyType", bindSetter<Op, int>(&Op::setSimplifyType)},
        {"setEpsilon", bindSetter<Op, double>(&Op::setEpsilon)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setUnCertaintyUseEnvelopeIntersectAreaRatio",
            bindSetter<Op, double>(&Op::setUnCertaintyUseEnvelopeIntersectAreaRatio)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
        {"setUnCertaintyUseDelagatePoint", bindSetter<Op, bool>(&Op::setUnCertaintyUseDelagatePoint)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
        {"setSingleLayerSimplify", bindSetter<Op, bool>(&Op::setSingleLayerSimplify)},
        {"setBreakFittingTolerance", bindSetter<Op, double>(&Op::setBreakFittingTolerance)},
        {"setMinOffsetDis", bindSetter<Op, double>(&Op::setMinOffsetDis)},
        {"setSelfCorrectMode", bindSetter<Op, unsigned char>(&Op::setSelfCorrectMode)},
        {"setDealStyle", bindSetter<Op, std::uint64_t>(&Op::setDealStyle)},
        {"setPolygonAreaLimit", bindSetter<Op, double>(&Op::setPolygonAreaLimit)},
        {"setIslandAreaLimit", bindSetter<Op, double>(&Op::setIslandAreaLimit)},
        {"setLimitAngle", bindSetter<Op, double>(&Op::setLimitAngle)},
        {"setLimitAreaPercent", bindSetter<Op, double>(&Op::setLimitAreaPercent)},
        {"setLimitArea", bindSetter<Op, double>(&Op::setLimitArea)},
        {"setLimitLengthRate", bindSetter<Op, double>(&Op::setLimitLengthRate)},
        {"setObtuseAngleLimit", bindSetter<Op, double>(&Op::setObtuseAngleLimit)},
        {"setRedundancyVertexTolerance2", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance2)},
        {"setSameLinePointAngle", bindSetter<Op, double>(&Op::setSameLinePointAngle)},
        {"setLengthWidthRatio", bindSetter<Op, double>(&Op::setLengthWidthRatio)},
        {"setUConcaveArea", bindSetter<Op, double>(&Op::setUConcaveArea)},
        {"setUConcaveAreaAmplifyRatio", bindSetter<Op, double>(&Op::setUConcaveAreaAmplifyRatio)},
        {"setAcuteAngleLimit", bindSetter<Op, double>(&Op::setAcuteAngleLimit)},
        {"setAcuteArea", bindSetter<Op, double>(&Op::setAcuteArea)},
        {"setAcuteAreaPercent", bindSetter<Op, double>(&Op::setAcuteAreaPercent)},
        {"setLimitLengthRateAcute", bindSetter<Op, double>(&Op::setLimitLengthRateAcute)},
        {"setFlattenAngleParallelLimit", bindSetter<Op, double>(&Op::setFlattenAngleParallelLimit)},
        {"setFlattenAngleLimit", bindSetter<Op, double>(&Op::setFlattenAngleLimit)},
        {"setFlattenAngleArea", bindSetter<Op, double>(&Op::setFlattenAngleArea)},
        {"setFlattenAngleLimitMin", bindSetter<Op, double>(&Op::setFlattenAngleLimitMin)},
        {"setFlattenAngleAreaMin", bindSetter<Op, double>(&Op::setFlattenAngleAreaMin)},
        {"setLimitLengthZ", bindSetter<Op, double>(&Op::setLimitLengthZ)},
        {"setLimitAreaZ", bindSetter<Op, double>(&Op::setLimitAreaZ)},
        {"setLimitAreaZPercent", bindSetter<Op, double>(&Op::setLimitAreaZPercent)},
        {"setLimitAngleZ", bindSetter<Op, double>(&Op::setLimitAngleZ)},
        {"setRightAngleLimit", bindSetter<Op, double>(&Op::setRightAngleLimit)},
        {"setRatioRightAngle", bindSetter<Op, double>(&Op::setRatioRightAngle)},
        {"setRightAreaLimit", bindSetter<Op, double>(&Op::setRightAreaLimit)},
        {"setArcAngleLimit", bindSetter<Op, double>(&Op::setArcAngleLimit)},
        {"setArcSegmentRatio", bindSetter<Op, double>(&Op::setArcSegmentRatio)},
        {"setArcAngleDifference", bindSetter<Op, double>(&Op::setArcAngleDifference)},
        {"setManualOrNature", bindSetter<Op, bool>(&Op::setManualOrNature)},
        {"setRectCountRatio", bindSetter<Op, double>(&Op::setRectCountRatio)},
        {"setRectAngleLimit", bindSetter<Op, double>(&Op::setRectAngleLimit)},
    });
    return kSetters;
}

// The setter table of the seam mission. It starts from extTopologyEditSetters, not from
// extToleranceSetters as the two tables above do, so a change to the shared tolerance entries has
// to be checked against both helpers.
const SetterBinding<CartoKernel::DataBoundarySplitSeam>& splitSeamSetters()
{
    using Op = CartoKernel::DataBoundarySplitSeam;
    static const SetterBinding<Op> kSetters = extTopologyEditSetters<Op>({
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setCoorTransformResolution", bindSetter<Op, std::uint64_t>(&Op::setCoorTransformResolution)},
        {"setMergeRoadGeometry", bindSetter<Op, bool>(&Op::setMergeRoadGeometry)},
        {"setBoundaryHorVerEpsilon", bindSetter<Op, double>(&Op::setBoundaryHorVerEpsilon)},
        {"setBoundaryRelateArcInRoad", bindSetter<Op, bool>(&Op::setBoundaryRelateArcInRoad)},
        {"setUpdateInsertPreparedArc", bindSetter<Op, bool>(&Op::setUpdateInsertPreparedArc)},
        {"setSeamGridCount", bindSetter<Op, std::uint64_t>(&Op::setSeamGridCount)},
    });
    return kSetters;
}

// Without any result output made after its own source, the first child of
// each output role takes the first source that opened as its template.
void splitSeamSecondPass(const CallPlan& plan, OperatorStores& stores, std::deque<PlannedOutput>& extra)
{
    // The list has one slot per planned source layer, with null where a layer did not open. The
    // search therefore yields a position in the plan as well as a store, and both are needed
    // below.
    const DataStoreList& sources = stores.list("source");
    size_t first = 0;
    while (first < sources.size() && sources[first] == nullptr)
        ++first;
    // Without any open source there is no template, so nothing is made and the caller goes on with
    // the outputs it has.
    if (first == sources.size())
        return;
    for (const MissionElement* element = firstChildElement(plan.paraOut, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        // next_sibling() without a name also visits comments, text and elements of other names.
        // The type test drops what is not an element, and the note decides about the rest.
        if (element->type() != rapidxml::node_element)
            continue;
        const std::string note = getAttributeText(element, "note");
        // Only these two notes stand for output roles; an element with any other note, or with
        // none, is passed over.
        const char* list = note == "DstDataStores" ? "result" : note == "DstErrorDataStores" ? "error" : nullptr;
        if (list == nullptr)
            continue;
        for (const MissionElement* child : childElements(element)) {
            // Tested before each child, so the first child that yields an output ends the role.
            // With three children of which the first cannot be made, the second is tried, and once
            // it succeeds the third is left alone. A role that already got an output from its own
            // source is not touched at all.
            if (!stores.outputs(list).empty())
                break;
            // A deque keeps its elements in place when it grows at the end, so the reference
            // passed on in the next step stays valid after later additions. A vector could move
            // them.
            extra.push_back({child, list, "source", first, 0});
            stores.createOutputFrom(extra.back(), sources[first]);
        }
    }
}

// A layer attribute's text, empty when it is missing.
std::string topologyLayerAttribute(const MissionElement* element, const char* name)
{
    // An attribute that is missing and one that is present but empty both come back as empty text,
    // so the callers need a single test for "not given".
    const std::string text = getAttributeText(element, name);
    return text == kMissingText ? std::string() : text;
}

// The per-layer roles and selections of the source layers, handed over in
// the order the operator takes them. False, naming the layer, when a
// selection cannot be used on its layer.
bool topologySimplifyLayers(CartoKernel::DataTopologySimplify& op, const CallPlan& plan, const OperatorStores& stores)
{
    using Op = CartoKernel::DataTopologySimplify;
    // The planned layers and the source list run in parallel: the store at position i belongs to
    // the element at position i. Roles are first collected in local lists and handed over after
    // the loop, because the order of the calls goes by kind and not by layer.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    std::vector<StoreCore::DataStore*> noSimplify, simplify, river;
    // A condition waiting to be handed over, with the element and attribute it came from so that a
    // failure can name both. The pointers are borrowed from the stores, the mission's document and
    // the attribute names below.
    struct Selection {
        StoreCore::DataStore* store;
        std::string condition;
        const MissionElement* element;
        const char* attribute;
    };
    // The index 0 to 2 links three arrays: these lists, the attribute names and the adder methods
    // further down. A new kind of selection has to be put at the same position in all of them.
    std::vector<Selection> selections[3];
    const char* kSelectionAttributes[3] = {"noSimplifySQL", "rectSQL", "selfCorrectSQL"};
    std::vector<std::pair<StoreCore::DataStore*, int>> types;
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        StoreCore::DataStore* store = sources[i];
        // Skipping keeps the positions in step. With sources A, null, C the third store still
        // reads the third element, which would go wrong if the list were compacted before this
        // loop.
        if (store == nullptr)
            continue;
        const MissionElement* element = layers[i].element;
        const std::string epsilon = topologyLayerAttribute(element, "epsilon");
        if (!epsilon.empty()) {
            // The layer's epsilon is a length on the map and is converted with the plan's scale
            // before the operator gets it. Text that is not a number costs a warning only: the
            // layer stays in the run without a value of its own. This is the one setting passed on
            // inside the loop, ahead of the sources.
            bool accepted = false;
            const double value = stringToDouble(epsilon, &accepted);
            if (accepted)
                op.addSimplifyEpsilonOfDataStore(store, mapLengthToGround(value, plan.scale));
            else
                MissionReport::warn("图层 " + layerElementText(element) + " 的属性 epsilon “" + epsilon + "”不是数字，未用");
        }
        // A layer has one note and so takes at most one of these roles. Any other note puts it in
        // none of them, yet it is still added as a source below.
        const std::string note = topologyLayerAttribute(element, "note");
        if (note == "commonNoSimplify")
            noSimplify.push_back(store);
        else if (note == "commonSimplify")
            simplify.push_back(store);
        else if (note == "correctRiver")
            river.push_back(store);
        // Unlike the note, the three selections do not exclude each other; one layer may carry all
        // of them.
        for (int s = 0; s < 3; ++s) {
            const std::string text = topologyLayerAttribute(element, kSelectionAttributes[s]);
            if (!text.empty())
                selections[s].push_back({store, text, element, kSelectionAttributes[s]});
        }
        const std::string type = topologyLayerAttribute(element, "simplifyType");
        if (!type.empty()) {
            // A type that is not an integer is reported and left out, like the epsilon above, and
            // does not stop the mission.
            bool accepted = false;
            const int value = stringToInt(type, &accepted);
            if (accepted)
                types.emplace_back(store, value);
            else
                MissionReport::warn("图层 " + layerElementText(element) + " 的属性 simplifyType “" + type + "”不是整数，未用");
        }
    }
    // From here on the positions no longer matter, so the compacted list is used. All sources are
    // added before any role, selection or type refers to them.
    for (StoreCore::DataStore* store : compactDataStoreList(sources))
        op.addSourceDataStore(store);
    for (StoreCore::DataStore* store : noSimplify)
        op.addShareArcNoSimplifyDataStore(store);
    for (StoreCore::DataStore* store : simplify)
        op.addShareArcSimplifyDataStore(store);
    // Member pointers let one loop serve the three kinds, which are handed over kind by kind: all
    // selections of the first attribute, then those of the second, then the third.
    bool (Op::*const kAdders[3])(StoreCore::DataStore*, const char*) = {&Op::addNoSimplifyDataStoreSelection,
        &Op::addRectSimplifyDataStoreSelection, &Op::addSelfCorrectDataStoreSelection};
    for (int s = 0; s < 3; ++s) {
        for (const Selection& selection : selections[s]) {
            std::string condition;
            // Cleared for each selection, so that the context added on failure joins the error of
            // this condition and not an older one.
            StoreCore::LastError::clear();
            // The adder runs only when the condition could be turned into one for this store. Its
            // text lives for this pass of the loop, so the pointer from c_str() is valid during
            // the call only.
            if (!conditionForStore(selection.condition, selection.store, condition)
                || !(op.*kAdders[s])(selection.store, condition.c_str())) {
                StoreCore::LastError::addContext(
                    "图层 " + layerElementText(selection.element) + " 的 " + selection.attribute + " 条件无法使用");
                // The operator is only partly filled at this point. The caller gives up the
                // mission and drops it, so nothing has to be undone here.
                return false;
            }
        }
    }
    for (const auto& type : types)
        op.addSimplifyTypeOfDataStore(type.first, type.second);
    // The point layers are optional: with none open the loop adds nothing and the mission goes on.
    for (StoreCore::DataStore* store : compactDataStoreList(stores.list("point")))
        op.addPointDataStore(store);
    for (StoreCore::DataStore* store : river)
        op.addCorrectRiverSimplifyDataStore(store);
    return true;
}

} // namespace

// Runs mission 106. Layer roles and planned calls are applied before any output is created, so a
// selection or a call that fails ends the mission while there are still no output stores to deal
// with.
bool FunctionsProcessingExt::ParseDataTopologySimplifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kTopologySimplifyMission, mission, base, "source", plan))
        return false;
    // The stores are built from the plan and declared after it, so they are destroyed first.
    OperatorStores stores(plan, base);
    stores.openInputs();
    // One open source is enough to go on; layers that did not open are skipped later by their null
    // slot.
    if (stores.opened("source").empty())
        return extNoInput(stores, {"source"});
    ExtOperatorPtr<CartoKernel::DataTopologySimplify> op(CartoKernel::DataTopologySimplify::create());
    if (!topologySimplifyLayers(*op, plan, stores))
        return false;
    // The immediate calls come before the deferred ones, and either group can end the mission.
    if (!applyCalls(*op, topologySimplifySetters(), plan.immediateCalls)
        || !applyCalls(*op, topologySimplifySetters(), plan.deferredCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStores");
    // The operator receives its outputs as a plain sequence, without being told which source each
    // belongs to. The pairing is therefore checked before any of them is handed over.
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    for (StoreCore::DataStore* output : outputs)
        op->addOutputDataStore(output);
    // Cleared right before the run, so that an error found afterwards comes from the run itself.
    StoreCore::LastError::clear();
    const bool ran = op->process();
    // The operator is destroyed before the stores are finished, so it no longer works on them at
    // that point.
    op.reset();
    return extFinish(stores, ran, "拓扑化简");
}

// Runs mission 123. The sources are analysed once and the result is then exported by kind. The
// output kinds are optional one by one, so no check for missing outputs is made; the mission fails
// at the end if none of the five kinds exported anything.
bool FunctionsProcessingExt::ParseDataTopologyFilter(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kTopologyFilterMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    ExtOperatorPtr<OverlayOps::DataTopologyFilter> filter(OverlayOps::DataTopologyFilter::create());
    if (!applyCalls(*filter, topologyFilterSetters(), plan.immediateCalls)
        || !applyCalls(*filter, topologyFilterSetters(), plan.deferredCalls))
        return false;
    for (StoreCore::DataStore* source : sources)
        filter->addOriginDataStore(source);
    // The boundary output is optional and decides about extra work: the islands are calculated
    // only when there is a store to take the boundary.
    const DataStoreList boundary = stores.outputs("boundary");
    // The order matters: the topology is built from the sources added above, the valid polygons
    // are calculated next, and the exports below read what these steps produced.
    filter->buildTopology();
    filter->cacValidPolygons();
    if (!boundary.empty())
        filter->cacBoundaryIslands();
    // Ties the name of an output list to the method that fills it, so the five kinds share one
    // loop.
    struct Kind {
        const char* list;
        bool (OverlayOps::DataTopologyFilter::*exporter)(OverlayOps::DataTopologyFilter::StoreList&);
    };
    using Filter = OverlayOps::DataTopologyFilter;
    const Kind kinds[] = {{"valid", &Filter::exportValidData}, {"intersect", &Filter::exportIntersectData},
        {"contain", &Filter::exportContainData}, {"gap", &Filter::exportGapData}, {"hole", &Filter::exportHoleData}};
    bool exported = false;
    for (const Kind& kind : kinds) {
        // A local, changeable copy of the list, since the exporters take it by non-const
        // reference.
        DataStoreList outputs = extAlignedOutputs(stores, kind.list);
        // Every exporter is called, even after one has succeeded. If only the gap export returns
        // true, the other four have still been tried and the mission counts as successful.
        if ((filter.get()->*kind.exporter)(outputs))
            exported = true;
    }
    // Only the first boundary store is used, and the outcome does not touch the flag: a boundary
    // alone does not make the mission succeed.
    if (!boundary.empty())
        filter->exportBoundaryData(boundary.front(), true);
    filter.reset();
    // One successful kind is enough, so an error left by a kind without results is dropped. With
    // no success at all, a single message about all five kinds replaces whatever the last exporter
    // left.
    if (exported)
        StoreCore::LastError::clear();
    else
        StoreCore::LastError::set("拓扑检查：有效、相交、包含、缝隙和洞多边形都没有，未导出任何多边形");
    return extFinish(stores, exported, "拓扑检查");
}

// Splits the seams between source layers along an overlay layer. The plan is read by planMission,
// so the checks for layers and for distinct outputs follow here one by one, each with its own
// message, before any store is opened.
bool FunctionsProcessingExt::ParseBoundarySplitSeamMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBoundarySplitSeamMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Layers");
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有源图层");
    if (plan.layers("overlay").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（overlay）", "没有叠加图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    // The extra outputs' plans outlive the stores made after them.
    std::deque<PlannedOutput> extra;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // A layer may be planned and still fail to open, so both roles are tested again after opening.
    // The overlay comes first and is the one reported when both are missing.
    const DataStoreList overlays = stores.opened("overlay");
    if (overlays.empty())
        return extNoInput(stores, {"overlay"});
    if (stores.opened("source").empty())
        return extNoInput(stores, {"source"});
    stores.createOutputs();
    // The second pass depends on the result role alone: once one result exists it is skipped, even
    // if no error output could be made.
    if (stores.outputs("result").empty())
        splitSeamSecondPass(plan, stores, extra);
    ExtOperatorPtr<CartoKernel::DataBoundarySplitSeam> op(CartoKernel::DataBoundarySplitSeam::create());
    // The full list with its null slots is passed, not the opened ones, because the result and
    // error lists are lined up with the sources by position.
    op->setSourceLayers(stores.list("source"));
    op->setResultLayers(extAlignedOutputs(stores, "result"));
    op->setResultErrorLayers(extAlignedOutputs(stores, "error"));
    // With several overlay layers the last one gives the seams.
    op->setOverlayLayer(overlays.back());
    // The road layer is optional. Null tells the operator there is none, and of several open ones
    // the first is taken, whereas the overlay takes the last.
    const DataStoreList roads = stores.opened("road");
    op->setRoadGeometryLayer(roads.empty() ? nullptr : roads.front());
    if (!applyCalls(*op, splitSeamSetters(), plan.immediateCalls)
        || !applyCalls(*op, splitSeamSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    // Building, splitting and exporting have to follow in this order, and the export's answer
    // alone decides whether the mission succeeded.
    op->buildTopology();
    op->splitSeam();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "接边分割");
}

} // namespace TaskRunner
} // namespace Vel
