// The polygon set, buffer, clip and scatter missions among ids 100-178,
// built on the operator-mission frame: 107 and 130 (polygon set operations
// and offsets of subject layers against clip layers, on Clipper and on
// GEOS), 145 (a polygon mosaic of source and mosaic layers, or a copy of
// the sources without mosaic layers), 157 (a field's values checked
// against a range), 136 (source layers split at a buffer of the clip
// layers into the parts outside and inside it), 137 (source layers clipped
// by the clip layers), 140 (point, line and polygon layers merged into
// polygons by buffering and overlaying them) and 160 (polygons sorted into
// wide and thin parts) and 165 (the features a source lacks supplemented
// from a second layer).

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/polygonselect/DataPolygonNeighborStatistics.h>
#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/buffer/DataBufferOverlay.h>
#include <OverlayOps/clip/DataBufferClip.h>
#include <OverlayOps/clip/DataOverlayClip.h>
#include <OverlayOps/clip/DataPolygonScatterSel.h>
#include <OverlayOps/match/DataEntityOperator.h>
#include <OverlayOps/match/DataSupplement.h>
#include <OverlayOps/topoops/DataIntersectionNode.h>
#include <OverlayOps/topoops/DataPolygonMosaic.h>
#include <OverlayOps/rules/DataAttributeCheck.h>
#include <OverlayOps/polygonset/DataPolygonOperator.h>
#include <OverlayOps/polygonset/DataPolygonOperatorGeos.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>
#include <StoreTools/DataStoreTrim.h>

#include <Geometries/Envelope.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Creates the planned outputs of the "output" list (DstDataStores), each
// paired by position with the opened input of the list it was made after.
// False, named, when none was made or a pair would shift.
bool overlayPairedOutputs(OperatorStores& stores, const char* sourceList, DataStoreList& outputs)
{
    // The inputs must be opened before this runs, because an output takes its shape from the
    // opened input at its templateIndex. All the planned lists are created by this one call, so a
    // mission that also plans "noclip" or "error" outputs finds them in the stores afterwards and
    // need not call it again.
    stores.createOutputs();
    outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStores");
    // The operators take sources and results as two separate lists and see no names, so position
    // is the only link between them. With sources A, B, C and B's output missing, the results
    // would be a, c, and B would be matched with c.
    return extOutputsInPairs(stores, sourceList, "output");
}

// The setters both polygon set operators share.
template <class Operator>
SetterBinding<Operator> polygonSetSetters(SetterBinding<Operator> bindings)
{
    // The binding arrives by value, so the operator's own setters passed in by the caller are
    // extended here and handed back as one table. The member pointers are taken from Operator
    // itself, so both operators must offer these five setters under the same names and argument
    // types, or the template does not compile.
    bindings.emplace(
        "setPolygonSelftwineProcess", bindSetter<Operator, bool>(&Operator::setPolygonSelftwineProcess));
    bindings.emplace("setFuzzyTolerance", bindSetter<Operator, double>(&Operator::setFuzzyTolerance));
    bindings.emplace("setIntersectionEpsilon", bindSetter<Operator, double>(&Operator::setIntersectionEpsilon));
    bindings.emplace(
        "setRedundancyVertexTolerance", bindSetter<Operator, double>(&Operator::setRedundancyVertexTolerance));
    bindings.emplace("setHoleRate", bindSetter<Operator, double>(&Operator::setHoleRate));
    return bindings;
}

// Like the other setter tables below, this one is a function-local static: built once on the first
// call, and returned by reference, which stays valid for the rest of the run. The text keys are
// what ties a planned call to a method, so a renamed key has to be renamed in the mission table
// too.
const SetterBinding<OverlayOps::DataPolygonOperator>& polygonOperatorSetters()
{
    using Op = OverlayOps::DataPolygonOperator;
    static const SetterBinding<Op> kSetters = polygonSetSetters<Op>({
        {"setPolyFillType", bindSetter<Op, int>(&Op::setPolyFillType)},
        {"setNormalize", bindSetter<Op, bool>(&Op::setNormalize)},
    });
    return kSetters;
}

const SetterBinding<OverlayOps::DataPolygonOperatorGeos>& polygonOperatorGeosSetters()
{
    // The empty list means that the GEOS operator has the shared setters and nothing more. A
    // planned setPolyFillType or setNormalize has no entry here; those two belong to the Clipper
    // table above.
    static const SetterBinding<OverlayOps::DataPolygonOperatorGeos> kSetters =
        polygonSetSetters<OverlayOps::DataPolygonOperatorGeos>({});
    return kSetters;
}

// A flag of the plan, or fallback when the mission gives none.
bool polygonSetFlag(const CallPlan& plan, const char* element, bool fallback)
{
    // The lookup falls back in two cases: the element is not among the plan's values, or it is
    // there but holds something other than a bool, for which get_if gives null.
    auto found = plan.values.find(element);
    const bool* value = found == plan.values.end() ? nullptr : std::get_if<bool>(&found->second);
    return value != nullptr ? *value : fallback;
}

// Reads an enumeration or count that the plan keeps as a general number. The cast cuts any
// fraction toward zero, so 2.9 becomes 2.
int polygonSetInt(const CallPlan& plan, const char* element, int fallback)
{
    return static_cast<int>(plan.number(element, fallback));
}

// The run of 107 and 130 up to the operation: subjects and clips handed
// over, outputs made after the subjects (polygon layers when offsetting)
// and the settings applied. False, named, when nothing opened or no output
// could be made.
template <class Operator>
bool polygonSetPrepare(CallPlan& plan, OperatorStores& stores, Operator& op, const SetterBinding<Operator>& setters)
{
    // The steps from here on depend on their order: the inputs are opened first, since both the
    // operator and the outputs need them, and the results are handed over only once the pairs are
    // known to hold.
    stores.openInputs();
    // One opened layer in either list is enough to go on at this point; a missing partner list is
    // not an error by itself, as an offset or a union can work on one list.
    if (!stores.anyOpened({"subject", "clip"}))
        return extNoInput(stores, {"subject", "clip"});
    for (StoreCore::DataStore* store : stores.opened("subject"))
        op.addSubjectDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("clip"))
        op.addClipDataStore(store);
    // The immediate calls come before any output exists, so a setting refused here ends the
    // mission without having created a result layer. The deferred calls at the end run when the
    // operator already holds its subjects, clips and results.
    if (!applyCalls(op, setters, plan.immediateCalls))
        return false;
    DataStoreList outputs;
    if (!overlayPairedOutputs(stores, "subject", outputs))
        return false;
    for (StoreCore::DataStore* store : outputs)
        op.addResultDataStore(store);
    return applyCalls(op, setters, plan.deferredCalls);
}

// Plans 107 or 130: outputs become polygon layers when offsetting. Without
// Parameter the operator keeps all its own settings (no setter is called)
// and the layers are united.
bool polygonSetPlan(const MissionTable& table, const MissionElement* mission, const std::string& base, CallPlan& plan)
{
    // The plan is completed and corrected here, before any store is opened. Both polygon set
    // missions read their operation from plan.values later on, so what is cleared or changed in
    // this method decides which branch they take.
    if (!planMission(table, mission, base, plan))
        return false;
    // planMission may have planned calls and values from the table's defaults even though the
    // mission has no Parameter, so all three are emptied. With values empty, IsOffsetOperator
    // later reads as false and OperateType as its fallback 2, and that is how the union comes
    // about.
    if (plan.parameter == nullptr) {
        plan.immediateCalls.clear();
        plan.deferredCalls.clear();
        plan.values.clear();
    }
    if (plan.layers("subject").empty() && plan.layers("clip").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有 SubjectDataStore 或 ClipDataStore 图层");
    // The offset of a point or a line is an area, so an output modelled on a point or line subject
    // could not hold the result. The type has to be changed in the plan, since the layers are
    // created from it later. Without offsetting, each output keeps the planned type.
    if (polygonSetFlag(plan, "IsOffsetOperator", false)) {
        for (PlannedOutput& output : plan.outputs)
            output.geometryType = 4;
    }
    return checkDistinctOutputs(plan, base);
}

// The copy block size the mosaic mission has always passed.
constexpr uint64_t kPolygonMosaicCopyBlock = 2048;

// Only the deferred calls of the mosaic plan are looked up in this table. It is not used at all
// when the mission has no opened mosaic layer, because the copy takes no settings.
const SetterBinding<OverlayOps::DataPolygonMosaic>& polygonMosaicSetters()
{
    using Op = OverlayOps::DataPolygonMosaic;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setIsClearInsideArc", bindSetter<Op, bool>(&Op::setIsClearInsideArc)},
        {"setSameFeatureSchema", bindSetter<Op, bool>(&Op::setSameFeatureSchema)},
    };
    return kSetters;
}

// Without mosaic layers every opened source is copied into the result made
// after it, or into the first result when it has none of its own. A copy
// needs a source that opened, and a failed copy fails the mission.
bool polygonMosaicCopy(const CallPlan& plan, OperatorStores& stores)
{
    // The caller has already opened the inputs and created the outputs. Unlike the mosaic itself,
    // the copy does not ask for complete pairs; it works out the target of each source below.
    if (stores.opened("source").empty())
        return extNoInput(stores, {"source"});
    const DataStoreList results = stores.outputs("output");
    if (results.empty())
        return extNoOutput("DstDataStores");
    // This list keeps a slot for each planned source, null where one did not open, so its index
    // matches plan.layers("source") and templateIndex. The list from opened() leaves the nulls out
    // and could not be indexed that way.
    const DataStoreList& sources = stores.list("source");
    // planned[i] tells whether the mission asked for a result of its own for source i, and own[i]
    // below tells whether that result exists. Both are needed to tell "none requested", where the
    // first result is shared, from "requested but not created", which is an error.
    std::vector<bool> planned(sources.size(), false);
    // A source can serve as template for several outputs, so a true set by an earlier one is kept
    // by the "or". It is written out in full because the elements of vector<bool> are proxies
    // without a |= operator.
    for (const PlannedOutput& output : plan.outputs)
        planned[output.templateIndex] = planned[output.templateIndex] || output.list == "output";
    std::vector<StoreCore::DataStore*> own(sources.size(), nullptr);
    // When several results were made after the same source, the first one held is its target and
    // the later ones get no copy here.
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list == "output" && own[held.planned->templateIndex] == nullptr)
            own[held.planned->templateIndex] = held.store;
    }
    // Example with three opened sources and outputs planned for the first and third: source 0 goes
    // to its own result and source 1 to results.front(), the same layer. If the third output could
    // not be created, the loop stops at source 2 with an error, and the two copies already made
    // stay as they are.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        // A source whose own result could not be made is not poured into
        // another source's.
        if (own[i] == nullptr && planned[i])
            return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）",
                "源图层 " + layerElementText(plan.layers("source")[i].element) + " 的输出未创建");
        StoreCore::DataStore* target = own[i] != nullptr ? own[i] : results.front();
        // Cleared for each source, so the context added after a failed copy is attached to the
        // error of that copy and not to one left from opening or creating layers.
        StoreCore::LastError::clear();
        if (!StoreTools::DataStoreSetup::convertDataStore(sources[i], target, kPolygonMosaicCopyBlock)) {
            StoreCore::LastError::addContext("复制源图层 " + layerElementText(plan.layers("source")[i].element));
            return extFinish(stores, false, "图层复制");
        }
    }
    return extFinish(stores, true, "图层复制");
}

const SetterBinding<OverlayOps::DataAttributeCheck>& attributeCheckSetters()
{
    using Op = OverlayOps::DataAttributeCheck;
    static const SetterBinding<Op> kSetters = {
        {"setFieldName", bindTextSetter<Op>(&Op::setFieldName)},
        {"setIsAttributeRange", bindSetter<Op, bool>(&Op::setIsAttributeRange)},
        {"setAttributeRange", bindTextSetter<Op>(&Op::setAttributeRange)},
    };
    return kSetters;
}

// The process mode is bound as an unsigned char, so it has to fit 0 to 255. The identity field is
// bound as text.
const SetterBinding<OverlayOps::DataSupplement>& supplementSetters()
{
    using Op = OverlayOps::DataSupplement;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setIdentityField", bindTextSetter<Op>(&Op::setIdentityField)},
    };
    return kSetters;
}

// These setters are applied before the outputs are created, while the "sql" selections of the
// source and clip layers go to the operator separately, through clipHandSelections.
const SetterBinding<OverlayOps::DataBufferClip>& bufferClipSetters()
{
    using Op = OverlayOps::DataBufferClip;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setDifferenceLine", bindSetter<Op, bool>(&Op::setDifferenceLine)},
        {"setClipPolygonSingle", bindSetter<Op, bool>(&Op::setClipPolygonSingle)},
        {"setPrepairedClipPolygon", bindSetter<Op, bool>(&Op::setPrepairedClipPolygon)},
    };
    return kSetters;
}

// Only two switches can be set from the mission here; the clip takes no tolerance through this
// table.
const SetterBinding<OverlayOps::DataOverlayClip>& overlayClipSetters()
{
    using Op = OverlayOps::DataOverlayClip;
    static const SetterBinding<Op> kSetters = {
        {"setClip", bindSetter<Op, bool>(&Op::setClip)},
        {"setOneByOneClip", bindSetter<Op, bool>(&Op::setOneByOneClip)},
    };
    return kSetters;
}

// The values in this table apply to the operator as a whole. Buffer distance, line width and
// symbol size can also be given for a single source, and those go through clusterHandSources with
// the store as key.
const SetterBinding<OverlayOps::DataBufferOverlay>& clusterMergeSetters()
{
    using Op = OverlayOps::DataBufferOverlay;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setShrinkDis", bindSetter<Op, double>(&Op::setShrinkDis)},
        {"setPointSymbolSize",
            [](Op& op, const SettingValue& value) {
                // A pair of texts is expected here, and std::get throws std::bad_variant_access
                // for any other kind of value, so the mission table must plan this setting as a
                // TextPair. The lambda is needed because the setter takes two arguments, which the
                // one-value bindings do not cover.
                const TextPair& size = std::get<TextPair>(value);
                op.setPointSymbolSize(stringToDouble(size.first), stringToDouble(size.second));
            }},
        {"setPointRotateField", bindTextSetter<Op>(&Op::setPointRotateField)},
        {"setAntiClockwise", bindSetter<Op, bool>(&Op::setAntiClockwise)},
        {"setLineWidth", bindSetter<Op, double>(&Op::setLineWidth)},
        {"setPolygonLineWidth", bindSetter<Op, double>(&Op::setPolygonLineWidth)},
        {"setExpandShrinkMode", bindSetter<Op, unsigned char>(&Op::setExpandShrinkMode)},
        {"setRemoveIslandAreaEpsilon", bindSetter<Op, double>(&Op::setRemoveIslandAreaEpsilon)},
        {"setBufferDisField", bindTextSetter<Op>(&Op::setBufferDisField)},
        {"setRemoveIslandAreaEpsilonField", bindTextSetter<Op>(&Op::setRemoveIslandAreaEpsilonField)},
        {"addMergeInfoField", bindTextSetter<Op>(&Op::addMergeInfoField)},
        {"setIsolateDataMode", bindSetter<Op, bool>(&Op::setIsolateDataMode)},
        {"setToolOverlayRatio", bindSetter<Op, double>(&Op::setToolOverlayRatio)},
        {"setDistrictOverlayRatio", bindSetter<Op, double>(&Op::setDistrictOverlayRatio)},
        {"setPolygonSelftwineProcess", bindSetter<Op, bool>(&Op::setPolygonSelftwineProcess)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setHoleRate", bindSetter<Op, double>(&Op::setHoleRate)},
        {"setAggregateMode", bindSetter<Op, unsigned char>(&Op::setAggregateMode)},
        {"setOutPutEntity", bindSetter<Op, bool>(&Op::setOutPutEntity)},
        {"setSingleLayerMerge", bindSetter<Op, bool>(&Op::setSingleLayerMerge)},
        {"setObstacleLineExtendEpsilon", bindSetter<Op, double>(&Op::setObstacleLineExtendEpsilon)},
    };
    return kSetters;
}

// The attribute of a source element as text, empty when missing.
std::string clusterAttribute(const MissionElement* element, const char* name)
{
    // getAttributeText marks an absent attribute with the text kMissingText. Turning it into an
    // empty string lets the callers treat bufferDis="" and no bufferDis at all alike, with a
    // single empty() test.
    const std::string text = getAttributeText(element, name);
    return text == kMissingText ? std::string() : text;
}

// Hands each opened source to the operator with its class field (as
// extClassField reads it) and its own
// buffer distance, line width and point-symbol size, in ground units.
bool clusterHandSources(const CallPlan& plan, const OperatorStores& stores, OverlayOps::DataBufferOverlay& merge)
{
    // The layers and the stores run in parallel: sources[i] was opened from layers[i], and is null
    // if that failed. Walking the full list, not the opened one, keeps each store together with
    // the attributes of its own element.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        StoreCore::DataStore* store = sources[i];
        if (store == nullptr)
            continue;
        const MissionElement* element = layers[i].element;
        std::string field;
        // A class field that cannot be settled ends the whole mission, even if earlier sources
        // have already been handed over; the caller then drops the operator without running it.
        if (!extClassField(element, store, field))
            return false;
        merge.addOriginDataStore(store, field.c_str());
        // The three per-source values are stored under the store handle, not by position, so a
        // source without the attribute simply gets no call and leaves no gap for the next one. The
        // lengths are map lengths and need plan.scale to become ground lengths.
        const std::string distance = clusterAttribute(element, "bufferDis");
        if (!distance.empty())
            merge.addBufferDis(store, mapLengthToGround(stringToDouble(distance), plan.scale));
        const std::string width = clusterAttribute(element, "lineWidth");
        if (!width.empty())
            merge.addLineWidth(store, mapLengthToGround(stringToDouble(width), plan.scale));
        double symbolWidth = 0.0;
        double symbolHeight = 0.0;
        const std::string size = clusterAttribute(element, "pointSymbolSize");
        // One attribute text holds both sides of the symbol, so the helper splits and scales it in
        // one go and fills the two variables. With an empty text they stay 0.0 and are not handed
        // over.
        if (!size.empty()) {
            elementClusterSymbolSize(size, plan.scale, symbolWidth, symbolHeight);
            merge.addPointSymbolSize(store, symbolWidth, symbolHeight);
        }
    }
    return true;
}

// The store of the last element of the list, or null when that one did not
// open: a later tool or district element replaces an earlier one.
StoreCore::DataStore* clusterLastOf(const OperatorStores& stores, const std::string& list)
{
    const DataStoreList& all = stores.list(list);
    // The last slot is taken from the full list, nulls included. With two tool elements of which
    // only the first opened, the result is null and not the first tool, so the mission then runs
    // without one.
    return all.empty() ? nullptr : all.back();
}

// Filter type and method are passed on as plain integers, without a range check in this table. The
// width, length and area limits are bound as doubles.
const SetterBinding<OverlayOps::DataPolygonScatterSel>& scatterSelSetters()
{
    using Op = OverlayOps::DataPolygonScatterSel;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setFilterType", bindSetter<Op, int>(&Op::setFilterType)},
        {"setMethod", bindSetter<Op, int>(&Op::setMethod)},
        {"setIsUnion", bindSetter<Op, bool>(&Op::setIsUnion)},
        {"setAreaEpsilon", bindSetter<Op, double>(&Op::setAreaEpsilon)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setNarrowLength", bindSetter<Op, double>(&Op::setNarrowLength)},
        {"setAverageWidth", bindSetter<Op, double>(&Op::setAverageWidth)},
    };
    return kSetters;
}

// This table serves both rounds of calls in the trim mission, the immediate ones before the
// targets exist and the deferred ones after the stores have been handed over, so a setter may be
// planned for either round without a change here.
const SetterBinding<StoreTools::DataStoreTrim>& storeTrimSetters()
{
    using Op = StoreTools::DataStoreTrim;
    static const SetterBinding<Op> kSetters = {
        {"setClipEnvelope",
            [](Op& op, const SettingValue& value) {
                // The value is the text of the setting and is parsed only here. An envelope that
                // cannot be read gives a warning and leaves the operator without this setting, but
                // does not fail the mission: the lambda returns nothing, so applyCalls does not
                // hear of it.
                Geometries::Envelope envelope;
                if (StoreTools::DataStoreStream::loadBoundingBoxFromXML(
                        std::get<std::string>(value).c_str(), envelope, "ClipEnvelope"))
                    op.setClipEnvelope(envelope);
                else
                    MissionReport::warn("ClipEnvelope 没有给出 minx、miny、maxx、maxy 四个数，未用");
            }},
        {"setMultiClipInOneFolder", bindSetter<Op, bool>(&Op::setMultiClipInOneFolder)},
        {"setClipResultSingleGeo", bindSetter<Op, bool>(&Op::setClipResultSingleGeo)},
        {"setOnceMaxCountTransfer", bindSetter<Op, std::uint64_t>(&Op::setOnceMaxCountTransfer)},
        {"setNewFeatureIDReset", bindSetter<Op, bool>(&Op::setNewFeatureIDReset)},
        {"setClip", bindSetter<Op, bool>(&Op::setClip)},
        {"setFIDIdentityFieldName", bindTextSetter<Op>(&Op::setFIDIdentityFieldName)},
        {"setMultiClip", bindSetter<Op, bool>(&Op::setMultiClip)},
        {"setMultiClipOutNoClip", bindSetter<Op, bool>(&Op::setMultiClipOutNoClip)},
        {"setMultiGridClip", bindSetter<Op, bool>(&Op::setMultiGridClip)},
        {"setGridSize",
            [](Op& op, const SettingValue& value) {
                // Both grid numbers are converted to integers, in the order in which the pair
                // holds them, unlike the division point below, which keeps its fractions.
                const TextPair& size = std::get<TextPair>(value);
                op.setGridSize(stringToInt(size.first), stringToInt(size.second));
            }},
        {"setMultiGridClipBuffer", bindSetter<Op, double>(&Op::setMultiGridClipBuffer)},
        {"setUseDivisionPoint", bindSetter<Op, bool>(&Op::setUseDivisionPoint)},
        // Read as numbers: a division point lies between whole units as often as on them.
        {"setFourGridDivisionPoint",
            [](Op& op, const SettingValue& value) {
                const TextPair& point = std::get<TextPair>(value);
                op.setFourGridDivisionPoint(stringToDouble(point.first), stringToDouble(point.second));
            }},
    };
    return kSetters;
}

// There are two groups of selection settings, one for the polygon's own size and shape and one for
// its topology, each with its own mode and its own union switch. The filter text is not in the
// table; the mission hands it over for each selected layer.
const SetterBinding<CartoKernel::DataPolygonNeighborStatistics>& neighborStatisticsSetters()
{
    using Op = CartoKernel::DataPolygonNeighborStatistics;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setIsUnionModePolygonSelect", bindSetter<Op, bool>(&Op::setIsUnionModePolygonSelect)},
        {"setModePolygonSelect", bindSetter<Op, int>(&Op::setModePolygonSelect)},
        {"setPolygonArea", bindSetter<Op, double>(&Op::setPolygonArea)},
        {"setPolygonAverageWidth", bindSetter<Op, double>(&Op::setPolygonAverageWidth)},
        {"setPolygonNarrowLength", bindSetter<Op, double>(&Op::setPolygonNarrowLength)},
        {"setPolygonLength", bindSetter<Op, double>(&Op::setPolygonLength)},
        {"setIsUnionModeTopologySelect", bindSetter<Op, bool>(&Op::setIsUnionModeTopologySelect)},
        {"setModeTopologySelect", bindSetter<Op, int>(&Op::setModeTopologySelect)},
        {"setNeighborPolygonsWithCommonArcSize", bindSetter<Op, int>(&Op::setNeighborPolygonsWithCommonArcSize)},
        {"setConnectTopoArcSize", bindSetter<Op, int>(&Op::setConnectTopoArcSize)},
        {"setNeighborPolygonsWithCommonNodeSize", bindSetter<Op, int>(&Op::setNeighborPolygonsWithCommonNodeSize)},
    };
    return kSetters;
}

// The match style is bound as a 64-bit unsigned value while the operator code is an int, so the
// plan has to hold the two numbers in different types.
const SetterBinding<OverlayOps::DataEntityOperator>& entityOperatorSetters()
{
    using Op = OverlayOps::DataEntityOperator;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setEntityOperator", bindSetter<Op, int>(&Op::setEntityOperator)},
        {"setRoughPolygonOperator", bindSetter<Op, bool>(&Op::setRoughPolygonOperator)},
        {"setMatchStyle", bindSetter<Op, std::uint64_t>(&Op::setMatchStyle)},
    };
    return kSetters;
}

// The shared tolerance names also appear in the mosaic and neighbour tables, but the entries
// cannot be reused from there, as each holds a pointer to a method of its own operator class.
const SetterBinding<OverlayOps::DataIntersectionNode>& intersectionNodeSetters()
{
    using Op = OverlayOps::DataIntersectionNode;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setSpokeArcSize", bindSetter<Op, std::uint64_t>(&Op::setSpokeArcSize)},
        {"setSelectMethod", bindSetter<Op, int>(&Op::setSelectMethod)},
        {"setIsAnyOfIntersectionLayer", bindSetter<Op, bool>(&Op::setIsAnyOfIntersectionLayer)},
        {"setArcSplit", bindSetter<Op, bool>(&Op::setArcSplit)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// Covers the ratios, match styles and field names of the statistics. The layers themselves,
// including the tool layer, are handed over by the mission and not by a planned call.
const SetterBinding<OverlayOps::DataOverlayStatics>& overlayStaticsSetters()
{
    using Op = OverlayOps::DataOverlayStatics;
    static const SetterBinding<Op> kSetters = {
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
        {"setFeatureMatchStyle", bindSetter<Op, int>(&Op::setFeatureMatchStyle)},
        {"addIdentityField", bindTextSetter<Op>(&Op::addIdentityField)},
        {"setTargetUpdateOrigin", bindSetter<Op, bool>(&Op::setTargetUpdateOrigin)},
        {"setToolLayerField", bindTextSetter<Op>(&Op::setToolLayerField)},
        {"setTargetLayFieldUpdate", bindSetter<Op, bool>(&Op::setTargetLayFieldUpdate)},
    };
    return kSetters;
}

// The "sql" selections of the list's opened layers, each checked against
// its store's code page, handed to the operator's setter of that list.
template <class Operator>
bool clipHandSelections(const OperatorStores& stores, const std::string& list, Operator& op,
    void (Operator::*add)(StoreCore::DataStore*, const char*))
{
    // inputs and layers share their index, so the selection text of an element always meets the
    // store opened from it. The setter comes in as a member pointer, which lets one walk serve
    // operators that name their selection methods differently. Callers write <Op> explicitly,
    // which also admits a setter inherited from a base class, whose pointer type would otherwise
    // clash with Op in the deduction.
    const DataStoreList& inputs = stores.list(list);
    const std::vector<PlannedLayer>& layers = stores.plan().layers(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The check comes before the text is handed on, and the first selection that fails ends
        // the mission. Selections already given to the operator do no harm, since it is not run
        // after that.
        if (!stores.checkSelection(list, i))
            return false;
        // A layer without a selection gets no call at all, so no empty condition reaches the
        // operator.
        if (inputs[i] != nullptr && !layers[i].selection.empty())
            (op.*add)(inputs[i], layers[i].selection.c_str());
    }
    return true;
}

} // namespace

// Runs the polygon set operation on Clipper: the plan is made and corrected, polygonSetPrepare
// loads the operator, then either the offset or the set operation is computed and exported. Each
// earlier stage that fails returns false before anything is computed.
bool FunctionsProcessingExt::ParseDataPolygonOperatorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!polygonSetPlan(kPolygonOperatorMission, mission, base, plan))
        return false;
    // The declaration order matters on an early return. Locals are destroyed in reverse, so the
    // operator goes first, then the stores whose handles it holds, and last the plan from which
    // the stores were made.
    OperatorStores stores(plan, base);
    using Op = OverlayOps::DataPolygonOperator;
    ExtOperatorPtr<Op> op(Op::create());
    if (!polygonSetPrepare(plan, stores, *op, polygonOperatorSetters()))
        return false;
    // Opening several layers can leave an error behind although the mission goes on with the
    // others. Clearing it here means that an error found after the run comes from the run itself.
    StoreCore::LastError::clear();
    // The same flag already turned the outputs into polygon layers during planning, so both places
    // must read it with the same fallback, false. JoinType falls back to 1 here but to 0 in the
    // GEOS mission, so the two calls cannot share their defaults.
    if (polygonSetFlag(plan, "IsOffsetOperator", false)) {
        op->offsetGeometry(plan.number("OffsetDelta", 0.0), polygonSetInt(plan, "JoinType", 1),
            polygonSetInt(plan, "EndType", 0), polygonSetFlag(plan, "OffsetIsUnion", false));
    } else {
        op->execute(polygonSetInt(plan, "OperateType", 2));
    }
    // The offset and the set operation leave their result inside the operator; this call moves it
    // into the result stores, and its return value is what counts as success of the run.
    const bool ran = op->exportResultData();
    // The operator still holds handles of the stores, so it is released before extFinish deals
    // with them.
    op.reset();
    return extFinish(stores, ran, "多边形集合运算");
}

// Follows the same path as the Clipper mission, with the table and setters of the GEOS operator.
// The difference lies in the offset call, which takes more parameters and counts its styles
// differently.
bool FunctionsProcessingExt::ParseDataPolygonOperatorGeosMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!polygonSetPlan(kPolygonOperatorGeosMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    using Op = OverlayOps::DataPolygonOperatorGeos;
    ExtOperatorPtr<Op> op(Op::create());
    if (!polygonSetPrepare(plan, stores, *op, polygonOperatorGeosSetters()))
        return false;
    StoreCore::LastError::clear();
    // With nothing given, EndType and JoinType both become 0 + 1 = 1, which is the round cap and
    // the round join in GEOS. QuadrantSegments 8 means eight edges for each quarter circle, so a
    // full circle is drawn with 32. The set operation ignores all of these and reads only
    // OperateType.
    if (polygonSetFlag(plan, "IsOffsetOperator", false)) {
        // The mission's styles count from 0, GEOS's from 1.
        op->offsetGeometry(plan.number("OffsetDelta", 0.0), polygonSetInt(plan, "QuadrantSegments", 8),
            polygonSetInt(plan, "EndType", 0) + 1, polygonSetInt(plan, "JoinType", 0) + 1,
            plan.number("MitreLimit", 5.0), polygonSetFlag(plan, "OffsetIsUnion", false));
    } else {
        op->execute(polygonSetInt(plan, "OperateType", 2));
    }
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "多边形集合运算（GEOS）");
}

// Builds a mosaic from source and mosaic layers, or falls back to a plain copy. Which of the two
// happens depends on what opened, not on what was planned: mosaic layers that are listed but all
// fail to open lead to the copy as well.
bool FunctionsProcessingExt::ParseDataPolygonMosaic(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonMosaicMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // The outputs are created before the choice between mosaic and copy, since both need them. The
    // pairs are checked only on the mosaic path, because the copy can do with fewer results than
    // sources.
    stores.createOutputs();
    if (stores.opened("mosaic").empty())
        return polygonMosaicCopy(plan, stores);
    const DataStoreList sources = stores.opened("source");
    if (sources.empty())
        return extNoInput(stores, {"source"});
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    using Op = OverlayOps::DataPolygonMosaic;
    ExtOperatorPtr<Op> mosaic(Op::create());
    for (StoreCore::DataStore* store : sources)
        mosaic->addOriginDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("mosaic"))
        mosaic->addMosaicDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        mosaic->addResultDataStore(store);
    // Of this plan only the deferred calls are applied, as in the other missions below except the
    // trim. A setter that a table plans as immediate would not reach the operator here.
    if (!applyCalls(*mosaic, polygonMosaicSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    // The three steps build on each other: the topology comes from the layers handed over above,
    // the processing works on that topology, and the export writes what it produced.
    mosaic->buildTopology();
    mosaic->process();
    const bool ran = mosaic->exportResultData();
    mosaic.reset();
    return extFinish(stores, ran, "多边形镶嵌");
}

// Checks a field of the source layers. Sources and results go in as parallel lists, so
// overlayPairedOutputs must succeed before the operator sees a result store.
bool FunctionsProcessingExt::ParseDataAttributeCheckMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kAttributeCheckMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    using Op = OverlayOps::DataAttributeCheck;
    ExtOperatorPtr<Op> check(Op::create());
    for (StoreCore::DataStore* store : sources)
        check->addOriginDataStore(store);
    DataStoreList outputs;
    if (!overlayPairedOutputs(stores, "source", outputs))
        return false;
    for (StoreCore::DataStore* store : outputs)
        check->addResultDataStore(store);
    if (!applyCalls(*check, attributeCheckSetters(), plan.deferredCalls))
        return false;
    // Everything that can be refused beforehand, from missing layers to settings, has returned by
    // now, so what follows belongs to the check alone.
    StoreCore::LastError::clear();
    // A refused insert is a failure, not a check that ran.
    const bool ran = check->check();
    check.reset();
    return extFinish(stores, ran, "属性值检查");
}

// Supplements a source from a second layer into one result layer. It plans with planMission and
// tests the layer lists itself, because a mission with layers in just one of the two lists gets
// past the planning.
bool FunctionsProcessingExt::ParseDataSupplementMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSupplementMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty() && plan.layers("supplement").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有 SourceDataStore 或 SupplementDataStore 图层");
    // The operator writes one result layer: the last output the mission names.
    if (plan.outputs.size() > 1)
        plan.outputs.erase(plan.outputs.begin(), plan.outputs.end() - 1);
    // The stores are built after the list of outputs was cut down, so the dropped ones are never
    // created. With outputs a, b, c planned, the range from begin to end - 1 is erased and c
    // remains; an empty list stays empty and is reported further down as a missing output.
    OperatorStores stores(plan, base);
    stores.openInputs();
    // A supplement layer alone is not enough here, although it passed the test of the plan:
    // without an opened source there is nothing to be supplemented.
    if (!stores.anyOpened({"source"}))
        return extNoInput(stores, {"source"});
    using Op = OverlayOps::DataSupplement;
    ExtOperatorPtr<Op> supplement(Op::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        supplement->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.list("supplement"))
        supplement->addSupplementLayer(store);
    // The selections go to the operator after the layers they refer to, and before the output is
    // created, so a selection that fails leaves no empty result layer behind.
    if (!handSelections(stores, "source", *supplement))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStore");
    supplement->setResultLayer(outputs.back());
    if (!applyCalls(*supplement, supplementSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = supplement->process();
    supplement.reset();
    return extFinish(stores, ran, "数据补充");
}

// Computes neighbour statistics over all the origin layers, while the filter applies just to those
// marked select="true". The marked layers are therefore handed over twice, once as origin and once
// with the filter text.
bool FunctionsProcessingExt::ParseDataPolygonNeighborStatistics(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonNeighborStatisticsMission, mission, base, "origin", plan))
        return false;
    const std::vector<PlannedLayer>& layers = plan.layers("origin");
    // Tested on the plan, before any store is opened. none_of is also true for an empty list, so a
    // mission without origin layers would fail here as well.
    if (std::none_of(layers.begin(), layers.end(), [](const PlannedLayer& layer) { return layer.flagged; }))
        return StoreCore::LastError::fail("ParaIn/Layers", "没有 select=\"true\" 的图层");
    OperatorStores stores(plan, base);
    DataStoreList origins;
    if (!extOpenInputs(stores, "origin", origins))
        return false;
    // The layers marked select are origin layers too: the same stores.
    const DataStoreList& opened = stores.list("origin");
    // The index has to run over the list with its null slots, because layers[i].flagged belongs to
    // the planned position. With three layers of which the second did not open, the third is still
    // index 2 here, while it is index 1 in origins.
    DataStoreList selected;
    for (size_t i = 0; i < opened.size(); ++i) {
        if (opened[i] != nullptr && layers[i].flagged)
            selected.push_back(opened[i]);
    }
    // This differs from the test on the plan: marked layers exist, but none of them opened. Going
    // on would run the statistics without any filtered layer.
    if (selected.empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "select=\"true\" 的图层都没有打开");
    DataStoreList outputs;
    if (!overlayPairedOutputs(stores, "origin", outputs) || !extOutputsInPairs(stores, "origin", "error"))
        return false;
    using Op = CartoKernel::DataPolygonNeighborStatistics;
    ExtOperatorPtr<Op> statistics(Op::create());
    for (StoreCore::DataStore* store : origins)
        statistics->addOriginDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        statistics->addResultDataStore(store);
    // One text serves all the selected layers. It is kept in a local string, so the pointer from
    // c_str() stays valid until the method ends, past the run of the operator.
    const std::string filter = plan.text("Filter");
    for (StoreCore::DataStore* store : selected)
        statistics->addFilterSelections(store, filter.c_str());
    if (!applyCalls(*statistics, neighborStatisticsSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    // The topology must stand before the statistics are computed on it, and only the export fills
    // the result stores; its return value decides the outcome.
    statistics->buildTopology();
    statistics->process();
    const bool ran = statistics->exportResult();
    statistics.reset();
    return extFinish(stores, ran, "多边形邻域统计");
}

// Trims the source layers by a clip layer, an envelope, a grid or window layers, whichever the
// mission gives. It is the one mission after the two polygon set missions that applies its calls
// in two rounds, around the creation of the outputs.
bool FunctionsProcessingExt::ParseDataStoreTrimMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kStoreTrimMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("ParaIn/Layers");
    if (!checkDistinctOutputs(plan, base))
        return false;
    // The grid layer's plan outlives the stores made from it.
    PlannedOutput gridPlan;
    // The stores are declared after the grid's plan on purpose: locals are destroyed in reverse
    // order, so a grid output held by the stores never points to a plan that is already gone.
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList sources = stores.opened("source");
    if (sources.empty())
        return noSourceOpened(stores, {"source"});
    using Op = StoreTools::DataStoreTrim;
    ExtOperatorPtr<Op> trim(Op::create());
    // Source and clip selections go to the same setter, as the operator tells them apart by the
    // store they come with.
    if (!clipHandSelections<Op>(stores, "source", *trim, &Op::addFilterSelections)
        || !clipHandSelections<Op>(stores, "clip", *trim, &Op::addFilterSelections))
        return false;
    const DataStoreList clips = stores.opened("clip");
    // The last clip layer that opened is used, and the others are left out. If the mission names
    // two and the second fails to open, the first one serves.
    if (!clips.empty())
        trim->setClipDataStore(clips.back());
    // A setting refused in this round ends the mission before any target layer has been created.
    if (!applyCalls(*trim, storeTrimSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList targets = stores.outputs("output");
    if (targets.empty())
        return extNoOutput("DstDataStores");
    // Both lists are tied to the sources by position, the parts inside the clip and the parts left
    // outside it, so each is checked on its own against the source list.
    if (!extOutputsInPairs(stores, "source", "output") || !extOutputsInPairs(stores, "source", "noclip"))
        return false;
    const MissionElement* gridLayer = firstChildElement(plan.parameter, "GridLayer");
    const std::vector<const MissionElement*> gridChildren = childElements(gridLayer);
    // The grid layer is optional, and only the first child of GridLayer counts. It is made after
    // the last opened source: with sources 0 and 2 opened out of three, opened.back() is 2, the
    // planned position of the store that sources.back() returns. The type 4 makes it a polygon
    // layer, whatever the source holds.
    if (!gridChildren.empty()) {
        const std::vector<size_t> opened = extOpenedPositions(stores, "source");
        gridPlan = PlannedOutput{gridChildren.front(), "grid", "source", opened.back(), 4};
        stores.createOutputFrom(gridPlan, sources.back());
        const DataStoreList grid = stores.outputs("grid");
        trim->setGridDataStore(grid.empty() ? nullptr : grid.front());
    }
    trim->setSourceDataStore(sources);
    trim->setTargertDataStore(targets);
    const DataStoreList noClip = stores.outputs("noclip");
    if (!noClip.empty())
        trim->setNoClipDataStore(noClip);
    // The second round runs when the operator already holds its sources, targets, grid and layers
    // for the outside parts.
    if (!applyCalls(*trim, storeTrimSetters(), plan.deferredCalls))
        return false;
    // The window layers are read after both rounds of calls, so a ClipEnvelope setting has been
    // applied by then. Without an opened window layer the operator keeps whatever envelope it has.
    const DataStoreList windows = stores.opened("window");
    if (!windows.empty())
        trim->setClipEnvelopeFromDataStore(windows);
    StoreCore::LastError::clear();
    const bool ran = trim->beginTrim();
    // A field added to a target may have given it a new handle.
    stores.adoptOutputs("output", trim->getTargertDataStore());
    // The trim may be released only after its target list was read and adopted above. Swapped
    // round, the list would be asked of a released operator, and the stores would finish with the
    // old handles.
    trim.reset();
    return extFinish(stores, ran, "数据裁切");
}

// Matches source features against one tool layer and writes statistics for each source. The
// operator knows the sources as origin and the tool as target, so the "target" in its setter names
// means the tool layer, not the result.
bool FunctionsProcessingExt::ParseDataOverlayStaticsMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kOverlayStaticsMission, mission, base, "source", plan))
        return false;
    if (plan.layers("tool").empty())
        return failNoLayers("ToolDataStore");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    // The tool layer is the first of its group that opened.
    const DataStoreList tools = stores.opened("tool");
    // The plan has tool layers, but that does not mean that one of them opened, hence this second
    // test.
    if (tools.empty())
        return noSourceOpened(stores, {"tool"});
    // Counting starts at 1 to spare the first tool, which is used below. With t0, t1, t2 opened,
    // t1 and t2 are released before the outputs are made. The list is a copy, so releasing a store
    // does not disturb the loop.
    for (size_t i = 1; i < tools.size(); ++i)
        stores.releaseInput(tools[i]);
    DataStoreList outputs;
    if (!overlayPairedOutputs(stores, "source", outputs))
        return false;
    using Op = OverlayOps::DataOverlayStatics;
    ExtOperatorPtr<Op> statics(Op::create());
    for (StoreCore::DataStore* store : sources)
        statics->addOriginDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        statics->addResultDataStore(store);
    statics->setTargetDataStore(tools.front());
    if (!applyCalls(*statics, overlayStaticsSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = statics->featureMatch();
    statics.reset();
    return extFinish(stores, ran, "叠加统计");
}

// Relates the features of one first layer to those of any number of second layers and writes one
// result layer. The position "at" links the store, its selection and its planned element all the
// way through.
bool FunctionsProcessingExt::ParseDataEntityOperatorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kEntityOperatorMission, mission, base, "first", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList firsts;
    if (!extOpenInputs(stores, "first", firsts))
        return false;
    // The first layer is the first of its group that opened, with the
    // selection of its own element.
    const DataStoreList& opened = stores.list("first");
    // This search has no bound of its own: it relies on extOpenInputs having returned false when
    // no first layer opened. The position is kept rather than just the store, because the
    // selection is looked up by it.
    size_t at = 0;
    while (opened[at] == nullptr)
        ++at;
    StoreCore::DataStore* first = opened[at];
    // The remaining first layers take no part in the run and are released early. The loop starts
    // behind "at", as the slots before it are known to be null.
    for (size_t i = at + 1; i < opened.size(); ++i) {
        if (opened[i] != nullptr)
            stores.releaseInput(opened[i]);
    }
    // Checked before the output is created, so a selection that does not fit the store's code page
    // leaves no empty result layer behind.
    if (!stores.checkSelection("first", at))
        return false;
    // One output: the last planned one, made after the first layer.
    const PlannedOutput* last = nullptr;
    // The loop goes through the whole list and keeps overwriting, so it ends with the last entry
    // of the "output" list, or null if there is none.
    for (const PlannedOutput& planned : plan.outputs) {
        if (planned.list == "output")
            last = &planned;
    }
    // createOutputFrom makes this one layer alone and models it on the store in use, whatever
    // template the plan names. createOutputs would have made the other planned results as well.
    if (last == nullptr || !stores.createOutputFrom(*last, first))
        return extNoOutput("DstDataStores");
    using Op = OverlayOps::DataEntityOperator;
    ExtOperatorPtr<Op> entity(Op::create());
    entity->setFirstDataStore(first);
    const std::string& selection = plan.layers("first")[at].selection;
    if (!selection.empty())
        entity->setFirstDataStoreFilter(selection.c_str());
    for (StoreCore::DataStore* store : stores.opened("second"))
        entity->addSecondDataStore(store);
    entity->setOutputDataStore(stores.outputs("output").front());
    if (!applyCalls(*entity, entityOperatorSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    // The && keeps the order and stops early: the match result is written only after a successful
    // process(), and either failure fails the mission.
    const bool ran = entity->process() && entity->outPutMatchResult();
    entity.reset();
    return extFinish(stores, ran, "实体关系运算");
}

// Finds nodes where the arc layers meet and writes them into one result layer. A layer marked in
// the plan is handed over in two roles, as intersection layer and as ordinary origin.
bool FunctionsProcessingExt::ParseDataIntersectionNodeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kIntersectionNodeMission, mission, base, "arc", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList arcs;
    if (!extOpenInputs(stores, "arc", arcs))
        return false;
    using Op = OverlayOps::DataIntersectionNode;
    ExtOperatorPtr<Op> nodes(Op::create());
    const DataStoreList& opened = stores.list("arc");
    const std::vector<PlannedLayer>& layers = plan.layers("arc");
    // The walk uses the full list, since the flag and the selection belong to the planned
    // position. Slots that did not open are skipped before their selection is checked, so a broken
    // selection on a missing layer does not stop the mission.
    for (size_t i = 0; i < opened.size(); ++i) {
        if (opened[i] == nullptr)
            continue;
        if (layers[i].flagged)
            nodes->addIntersectionLayer(opened[i]);
        if (!stores.checkSelection("arc", i))
            return false;
        if (!layers[i].selection.empty())
            nodes->addFilterSelections(opened[i], layers[i].selection.c_str());
    }
    // All the opened arc layers go in here, the marked ones too, so being an intersection layer
    // does not take a layer out of the topology.
    for (StoreCore::DataStore* store : arcs)
        nodes->addOriginDataStore(store);
    // The argument limits the creation to one output, as the operator takes a single result store;
    // further planned outputs are not created.
    stores.createOutputs(1);
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStore");
    nodes->setResultDataStore(outputs.front());
    if (!applyCalls(*nodes, intersectionNodeSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    // The nodes come out of the topology, so it is built first, then evaluated, then exported.
    nodes->buildTopology();
    nodes->process();
    const bool ran = nodes->exportResultData();
    nodes.reset();
    return extFinish(stores, ran, "交叉结点");
}

// Splits the source layers at a buffer of the clip layers. The part outside goes to the "output"
// list and the part inside to "intersect", two result lists which both pair with the same sources.
bool FunctionsProcessingExt::ParseDataBufferClip(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kBufferClipMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source", "clip"}))
        return extNoInput(stores, {"source", "clip"});
    using Op = OverlayOps::DataBufferClip;
    ExtOperatorPtr<Op> clip(Op::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        clip->addOriginDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("clip"))
        clip->addClipDataStore(store);
    // The settings are applied before the outputs are created, unlike in most missions here, so a
    // refused setting leaves no new layers behind.
    if (!applyCalls(*clip, bufferClipSetters(), plan.deferredCalls))
        return false;
    stores.createOutputs();
    const DataStoreList results = stores.outputs("output");
    const DataStoreList intersects = stores.outputs("intersect");
    // One of the two result lists is enough; a mission may ask for the outside or the inside parts
    // alone. Only when neither was created is there nothing to write to.
    if (results.empty() && intersects.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "output") || !extOutputsInPairs(stores, "source", "intersect"))
        return false;
    for (StoreCore::DataStore* store : results)
        clip->addResultDataStore(store);
    for (StoreCore::DataStore* store : intersects)
        clip->addResultDataStoreIntersect(store);
    // Here the two lists go to different setters: the source selections limit what is split, the
    // clip selections what is buffered. The || stops at the first list that fails.
    if (!clipHandSelections<Op>(stores, "source", *clip, &Op::addFilterSelections)
        || !clipHandSelections<Op>(stores, "clip", *clip, &Op::addClipSelections))
        return false;
    StoreCore::LastError::clear();
    const bool ran = clip->process();
    clip.reset();
    return extFinish(stores, ran, "缓冲区裁切");
}

// Clips the source layers by the clip layers without a buffer. Sources, results, clips and the two
// sets of selections are all in the operator before the settings are applied and the run begins.
bool FunctionsProcessingExt::ParseDataOverlayClipMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kOverlayClipMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    using Op = OverlayOps::DataOverlayClip;
    ExtOperatorPtr<Op> clip(Op::create());
    for (StoreCore::DataStore* store : sources)
        clip->addOriginDataStore(store);
    DataStoreList outputs;
    if (!overlayPairedOutputs(stores, "source", outputs))
        return false;
    for (StoreCore::DataStore* store : outputs)
        clip->addResultDataStore(store);
    // The source selections follow the source layers, and the clip selections below likewise come
    // after their own layers, so each selection refers to a store the operator has already been
    // given.
    if (!clipHandSelections<Op>(stores, "source", *clip, &Op::addFilterSelections))
        return false;
    for (StoreCore::DataStore* store : stores.opened("clip"))
        clip->addClipDataStore(store);
    if (!clipHandSelections<Op>(stores, "clip", *clip, &Op::addClipSelections)
        || !applyCalls(*clip, overlayClipSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = clip->process();
    clip.reset();
    return extFinish(stores, ran, "叠加裁切");
}

// Merges point, line and polygon layers into polygons. The work is spread over two plans of the
// same mission element: one for the sources and outputs, one for the optional tool, district and
// obstacle layers.
bool FunctionsProcessingExt::ParseElementClusterMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kElementClusterMergeMission, mission, base, plan))
        return false;
    // This mission does not fall back to defaults as the polygon set missions do: without
    // Parameter it is refused before anything is opened.
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Parameter");
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有输入图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    // The helper layers are planned from a table of their own. Kept apart, they cannot shift the
    // positions that pair sources with outputs. This plan must live as long as the stores made
    // from it, hence a local beside the main one.
    CallPlan auxiliary;
    if (!planMission(kElementClusterAuxiliaryLayers, mission, base, auxiliary))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    OperatorStores helpers(auxiliary, base);
    // Whether any helper opened is not tested, since tool, district and obstacles are all
    // optional. Outputs are created from the main stores only.
    helpers.openInputs();
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("ParaOut");
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    using Op = OverlayOps::DataBufferOverlay;
    ExtOperatorPtr<Op> merge(Op::create());
    for (StoreCore::DataStore* store : outputs)
        merge->addResultDataStore(store);
    // The sources go in after the results, each with its class field and its own sizes. The
    // planned calls with the values for the operator as a whole follow further down.
    if (!clusterHandSources(plan, stores, *merge))
        return false;
    // Tool and district each take one layer, and a null result means that the call is left out.
    // Obstacles below are different: every one that opened is added.
    if (StoreCore::DataStore* tool = clusterLastOf(helpers, "tool"))
        merge->setToolDataStore(tool);
    if (StoreCore::DataStore* district = clusterLastOf(helpers, "district"))
        merge->setDistrictIndexDataStore(district);
    for (StoreCore::DataStore* obstacle : helpers.opened("obstacle"))
        merge->addObstacleDataStore(obstacle);
    if (!applyCalls(*merge, clusterMergeSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = merge->mergeBufferOverlay();
    // The result handles are read back from the operator and adopted before it is released, so
    // that extFinish works on the stores that now hold the results, even if the run replaced a
    // handle.
    stores.adoptOutputs("output", merge->getResultDataStores());
    merge.reset();
    return extFinish(stores, ran, "要素聚类合并");
}

// Sorts the polygons of each source into a wide and a thin result layer, with optional line layers
// as further input. Calculation and export are one step in this operator.
bool FunctionsProcessingExt::ParseDataPolygonScatterSelMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonScatterSelMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    using Op = OverlayOps::DataPolygonScatterSel;
    ExtOperatorPtr<Op> scatter(Op::create());
    for (StoreCore::DataStore* store : sources)
        scatter->addOriginDataStore(store);
    stores.createOutputs();
    const DataStoreList wide = stores.outputs("wide");
    const DataStoreList thin = stores.outputs("thin");
    // As with the buffer clip, either list will do, so a mission can ask for the wide or the thin
    // polygons alone. An empty list simply adds no stores below.
    if (wide.empty() && thin.empty())
        return extNoOutput("BigDataStore");
    // Each list is compared with the sources on its own, so a gap among the thin layers is found
    // even if the wide ones are complete.
    if (!extOutputsInPairs(stores, "source", "wide") || !extOutputsInPairs(stores, "source", "thin"))
        return false;
    for (StoreCore::DataStore* store : wide)
        scatter->addWideDataStore(store);
    for (StoreCore::DataStore* store : thin)
        scatter->addThinDataStore(store);
    // The source selections use addOriginDataStoreFilter, while addFilterSelections takes those of
    // the line layers further down. Both setters have the same signature, so mixing them up would
    // compile without complaint.
    if (!clipHandSelections<Op>(stores, "source", *scatter, &Op::addOriginDataStoreFilter))
        return false;
    for (StoreCore::DataStore* store : stores.opened("line"))
        scatter->addLineDataStore(store);
    // The line layers were added just above, so their selections meet stores the operator already
    // knows. The settings come last and are not applied if a selection failed.
    if (!clipHandSelections<Op>(stores, "line", *scatter, &Op::addFilterSelections)
        || !applyCalls(*scatter, scatterSelSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = scatter->processAndExport();
    scatter.reset();
    return extFinish(stores, ran, "多边形宽窄分选");
}

} // namespace TaskRunner
} // namespace Vel
