// The buffer, clip and scatter missions among ids 100-178, built on the
// operator-mission frame: 136 (source layers split at a buffer of the clip
// layers into the parts outside and inside it), 137 (source layers clipped
// by the clip layers), 140 (point, line and polygon layers merged into
// polygons by buffering and overlaying them) and 160 (polygons sorted into
// wide and thin parts).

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

#include <OverlayOps/buffer/DataBufferOverlay.h>
#include <OverlayOps/clip/DataBufferClip.h>
#include <OverlayOps/clip/DataOverlayClip.h>
#include <OverlayOps/clip/DataPolygonScatterSel.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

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

const SetterBinding<OverlayOps::DataOverlayClip>& overlayClipSetters()
{
    using Op = OverlayOps::DataOverlayClip;
    static const SetterBinding<Op> kSetters = {
        {"setClip", bindSetter<Op, bool>(&Op::setClip)},
        {"setOneByOneClip", bindSetter<Op, bool>(&Op::setOneByOneClip)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataBufferOverlay>& clusterMergeSetters()
{
    using Op = OverlayOps::DataBufferOverlay;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setShrinkDis", bindSetter<Op, double>(&Op::setShrinkDis)},
        {"setPointSymbolSize",
            [](Op& op, const SettingValue& value) {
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
    const std::string text = getAttributeText(element, name);
    return text == kMissingText ? std::string() : text;
}

// Hands each opened source to the operator with its class field (kept only
// when the layer has that field, in the store's own encoding) and its own
// buffer distance, line width and point-symbol size, in ground units.
bool clusterHandSources(const CallPlan& plan, const OperatorStores& stores, OverlayOps::DataBufferOverlay& merge)
{
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    const DataStoreList& sources = stores.list("source");
    for (size_t i = 0; i < layers.size() && i < sources.size(); ++i) {
        StoreCore::DataStore* store = sources[i];
        if (store == nullptr)
            continue;
        const MissionElement* element = layers[i].element;
        std::string field = clusterAttribute(element, "classField");
        if (!field.empty() && !utf8ToLocalInPlace(field, store)) {
            StoreCore::LastError::addContext("图层 " + layerElementText(element) + " 的 classField");
            return false;
        }
        const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
        if (!field.empty() && (schema == nullptr || schema->GetFieldIndex(field.c_str()) < 0)) {
            MissionReport::warn("图层 " + layerElementText(element) + " 没有 classField 字段“"
                + clusterAttribute(element, "classField") + "”，整层作为一类合并");
            field.clear();
        }
        merge.addOriginDataStore(store, field.c_str());
        const std::string distance = clusterAttribute(element, "bufferDis");
        if (!distance.empty())
            merge.addBufferDis(store, mapLengthToGround(stringToDouble(distance), plan.scale));
        const std::string width = clusterAttribute(element, "lineWidth");
        if (!width.empty())
            merge.addLineWidth(store, mapLengthToGround(stringToDouble(width), plan.scale));
        double symbolWidth = 0.0;
        double symbolHeight = 0.0;
        const std::string size = clusterAttribute(element, "pointSymbolSize");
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
    return all.empty() ? nullptr : all.back();
}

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

// The "sql" selections of the list's opened layers, each checked against
// its store's code page, handed to the operator's setter of that list.
template <class Operator>
bool clipHandSelections(const OperatorStores& stores, const std::string& list, Operator& op,
    void (Operator::*add)(StoreCore::DataStore*, const char*))
{
    const DataStoreList& inputs = stores.list(list);
    const std::vector<PlannedLayer>& layers = stores.plan().layers(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!stores.checkSelection(list, i))
            return false;
        if (inputs[i] != nullptr && !layers[i].selection.empty())
            (op.*add)(inputs[i], layers[i].selection.c_str());
    }
    return true;
}

} // namespace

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
    if (!applyCalls(*clip, bufferClipSetters(), plan.deferredCalls))
        return false;
    stores.createOutputs();
    const DataStoreList results = stores.outputs("output");
    const DataStoreList intersects = stores.outputs("intersect");
    if (results.empty() && intersects.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "output") || !extOutputsInPairs(stores, "source", "intersect"))
        return false;
    for (StoreCore::DataStore* store : results)
        clip->addResultDataStore(store);
    for (StoreCore::DataStore* store : intersects)
        clip->addResultDataStoreIntersect(store);
    if (!clipHandSelections<Op>(stores, "source", *clip, &Op::addFilterSelections)
        || !clipHandSelections<Op>(stores, "clip", *clip, &Op::addClipSelections))
        return false;
    StoreCore::LastError::clear();
    const bool ran = clip->process();
    clip.reset();
    return extFinish(stores, ran, "缓冲区裁切");
}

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
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    for (StoreCore::DataStore* store : outputs)
        clip->addResultDataStore(store);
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

bool FunctionsProcessingExt::ParseElementClusterMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kElementClusterMergeMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Parameter");
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有输入图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    CallPlan auxiliary;
    if (!planMission(kElementClusterAuxiliaryLayers, mission, base, auxiliary))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    OperatorStores helpers(auxiliary, base);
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
    if (!clusterHandSources(plan, stores, *merge))
        return false;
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
    stores.adoptOutputs("output", merge->getResultDataStores());
    merge.reset();
    return extFinish(stores, ran, "要素聚类合并");
}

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
    if (wide.empty() && thin.empty())
        return extNoOutput("BigDataStore");
    if (!extOutputsInPairs(stores, "source", "wide") || !extOutputsInPairs(stores, "source", "thin"))
        return false;
    for (StoreCore::DataStore* store : wide)
        scatter->addWideDataStore(store);
    for (StoreCore::DataStore* store : thin)
        scatter->addThinDataStore(store);
    if (!clipHandSelections<Op>(stores, "source", *scatter, &Op::addOriginDataStoreFilter))
        return false;
    for (StoreCore::DataStore* store : stores.opened("line"))
        scatter->addLineDataStore(store);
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
