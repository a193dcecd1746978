// The buffer, clip and scatter missions among ids 100-178, built on the
// operator-mission frame: 136 (source layers split at a buffer of the clip
// layers into the parts outside and inside it), 137 (source layers clipped
// by the clip layers) and 160 (polygons sorted into wide and thin parts).

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <OverlayOps/clip/DataBufferClip.h>
#include <OverlayOps/clip/DataOverlayClip.h>
#include <OverlayOps/clip/DataPolygonScatterSel.h>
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
