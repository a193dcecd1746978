// The OverlayOps edit missions built on the operator-mission frame: 271
// (a grid of trimming cells over the sources), 274 (lines split at points)
// and 281 (layers moved, turned, scaled or projected). Each reads its plan
// from its table, opens what the plan names, applies the planned calls and
// adds what its mission does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <OverlayOps/cut/DataStoreTrimGrid.h>
#include <OverlayOps/geometry/DataGeometryTransform.h>
#include <OverlayOps/topoops/DataPointSplitArc.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Runs three overlay edits from a mission element. In each mission planMission fills a CallPlan,
// an OperatorStores built on that plan opens the inputs and makes the outputs, and the operator is
// handed those stores. applyCalls then plays the plan's deferred calls through a table that pairs
// setter names with member functions. What such a table cannot carry, such as stores and pairs of
// numbers, is set directly by the mission. Outputs are made after their inputs because they take
// an input as template, and a step that fails ends the mission with false before process() is
// reached.
const SetterBinding<OverlayOps::DataStoreTrimGrid>& trimGridSetters()
{
    using Op = OverlayOps::DataStoreTrimGrid;
    // Built on the first call and shared by later ones. The setters for grid number, size and
    // origin are absent because they take two numbers each, while an entry here binds one value;
    // the mission calls them itself.
    static const SetterBinding<Op> kSetters = {
        {"setAmendBuffer", bindSetter<Op, double>(&Op::setAmendBuffer)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setGridMode", bindSetter<Op, unsigned char>(&Op::setGridMode)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataPointSplitArc>& pointSplitSetters()
{
    using Op = OverlayOps::DataPointSplitArc;
    // The keys are plain text, so the compiler does not check them against the member beside them.
    // A renamed setter needs its key looked at too, including the unusual spelling of
    // setMemeoryLinkFIDs, which is the same on both sides.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setBreakDistance", bindSetter<Op, double>(&Op::setBreakDistance)},
    };
    return kSetters;
}

const SetterBinding<OverlayOps::DataGeometryTransform>& geometryTransformSetters()
{
    using Op = OverlayOps::DataGeometryTransform;
    // Location, offset, angle and scale each have two forms: a number for the whole run, and a
    // field name bound as text. The projection layer is a store, not a planned value, so the
    // mission passes it separately.
    static const SetterBinding<Op> kSetters = {
        {"setLocateX", bindSetter<Op, double>(&Op::setLocateX)},
        {"setLocateY", bindSetter<Op, double>(&Op::setLocateY)},
        {"setOffsetX", bindSetter<Op, double>(&Op::setOffsetX)},
        {"setOffsetY", bindSetter<Op, double>(&Op::setOffsetY)},
        {"setRotateAngle", bindSetter<Op, double>(&Op::setRotateAngle)},
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
        {"setCoordinateScale", bindSetter<Op, int>(&Op::setCoordinateScale)},
        {"setLocateXField", bindTextSetter<Op>(&Op::setLocateXField)},
        {"setLocateYField", bindTextSetter<Op>(&Op::setLocateYField)},
        {"setOffsetXField", bindTextSetter<Op>(&Op::setOffsetXField)},
        {"setOffsetYField", bindTextSetter<Op>(&Op::setOffsetYField)},
        {"setRotateAngleField", bindTextSetter<Op>(&Op::setRotateAngleField)},
        {"setScaleField", bindTextSetter<Op>(&Op::setScaleField)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// The first two pieces of a pair setting of mission 271, read as numbers;
// fewer than two pieces give 0 and 0.
std::vector<double> trimGridPair(const CallPlan& plan, const char* element, bool whole)
{
    const auto found = plan.values.find(element);
    // get_if gives null for a value of another type, so a missing element, a value that is not a
    // list and a list that is too short all end in the same pair of zeros.
    const std::vector<std::string>* pieces =
        found != plan.values.end() ? std::get_if<std::vector<std::string>>(&found->second) : nullptr;
    if (pieces == nullptr || pieces->size() < 2)
        return {0.0, 0.0};
    // Whole values pass through stringToInt before they are widened, so comparing them with 0.0
    // and casting them back to int is exact. Pieces "3" and "4" give 3.0 and 4.0; a third piece
    // would be ignored.
    if (whole)
        return {static_cast<double>(stringToInt((*pieces)[0])), static_cast<double>(stringToInt((*pieces)[1]))};
    return {stringToDouble((*pieces)[0]), stringToDouble((*pieces)[1])};
}

// The reference of a projection layer lent to the sources of mission 281
// while their outputs are made (an output is created in its template's
// reference), each source's own given back when the loan ends: the
// transform reads it to project from. Only the open stores change, never
// a file.
class TransformReferenceLoan {
public:
    TransformReferenceLoan(StoreCore::DataStore* lender, const DataStoreList& sources)
    {
        // Without a lender nothing is recorded, so the destructor has nothing to give back and the
        // loan does nothing.
        if (lender == nullptr)
            return;
        for (StoreCore::DataStore* source : sources) {
            // The source's own reference is copied as text before it is overwritten below. A null
            // pointer is replaced first, because a std::string cannot be built from null.
            m_own.push_back({source, source->GetSpatialRef() != nullptr ? source->GetSpatialRef() : "",
                source->GetRefFrameType()});
            source->SetSpatialRef(lender->GetSpatialRef());
            source->SetRefFrameType(lender->GetRefFrameType());
        }
    }
    // Runs at the end of the enclosing scope, also when creating the outputs throws, so the
    // sources do not keep the lent reference.
    ~TransformReferenceLoan()
    {
        for (const Own& own : m_own) {
            own.store->SetSpatialRef(own.reference.c_str());
            own.store->SetRefFrameType(own.type);
        }
    }
    // A copy would hold the same records and give the references back a second time, perhaps while
    // another loan is running.
    TransformReferenceLoan(const TransformReferenceLoan&) = delete;
    TransformReferenceLoan& operator=(const TransformReferenceLoan&) = delete;

private:
    // The store is only pointed to, not owned, and has to outlive the loan. The reference is held
    // by value because the store's own has been replaced meanwhile.
    struct Own {
        StoreCore::DataStore* store;
        std::string reference;
        StoreCore::SpatialReferenceType type;
    };
    std::vector<Own> m_own;
};

} // namespace

// Checks what the plan alone can tell before a store is opened, then sorts the opened layers by
// their attributes into sources, small layers and the clip layer.
bool FunctionsProcessing::ParseDataStoreTrimGridMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kStoreTrimGridMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Layers");
    const std::vector<PlannedLayer>& layers = plan.layers("layer");
    bool anySource = false;
    bool anyClip = false;
    for (const PlannedLayer& layer : layers) {
        // The roles are independent, so one layer may hold several. Note that source is marked
        // with "true" but clip with the word "clip".
        anySource = anySource || getAttributeText(layer.element, "source") == "true";
        anyClip = anyClip || getAttributeText(layer.element, "clip") == "clip";
    }
    if (!anySource)
        return StoreCore::LastError::fail("ParaIn/Layers", "没有标记 source=\"true\" 的源图层");
    // Without two grid counts the cells come only from a clip layer: with
    // neither the grid cannot be laid.
    const std::vector<double> counts = trimGridPair(plan, "GridNumber", true);
    // Counts of 4 and 0 fail here unless a clip layer is marked, while 4 and 5 pass without one.
    // Either count being zero is enough to need the clip layer.
    if ((counts[0] == 0.0 || counts[1] == 0.0) && !anyClip)
        return StoreCore::LastError::fail("ParaIn/Parameter/GridNumber、ParaIn/Layers（clip=\"clip\"）",
            "格网行列数不足两个非零值，且没有裁切图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    OperatorPtr<OverlayOps::DataStoreTrimGrid> grid(OverlayOps::DataStoreTrimGrid::create());
    if (!handSelections(stores, "layer", *grid))
        return false;
    // This list keeps a null entry for a layer that did not open, so index i means the same layer
    // here and in the planned layers whose attributes are read below.
    const DataStoreList& opened = stores.list("layer");
    StoreCore::DataStore* clip = nullptr;
    // The list size stands for "none found". With three layers, where the first source did not
    // open and the third did, this ends as 2; with no opened source it stays 3 and the mission
    // fails below.
    size_t firstSource = opened.size();
    for (size_t i = 0; i < opened.size(); ++i) {
        if (opened[i] == nullptr)
            continue;
        if (getAttributeText(layers[i].element, "source") == "true") {
            grid->addSourceDataStore(opened[i]);
            firstSource = std::min(firstSource, i);
        }
        if (getAttributeText(layers[i].element, "small") == "true")
            grid->addSmallDataStore(opened[i]);
        // When several opened layers are marked as clip, the last one replaces those before it.
        if (getAttributeText(layers[i].element, "clip") == "clip")
            clip = opened[i];
    }
    if (firstSource == opened.size())
        return noSourceOpened(stores, {"layer"});
    // The grid is a polygon layer after the first source that opened.
    for (PlannedOutput& output : plan.outputs)
        output.templateIndex = firstSource;
    // Has to follow the loop above, which points each planned output at its template.
    stores.createOutputs();
    const DataStoreList made = stores.outputs("grid");
    if (made.empty())
        return noOutputMade("DstDataStores");
    grid->setClipDataStore(clip);
    grid->setGridDataStore(made.back());
    const std::vector<double> size = trimGridPair(plan, "GridSize", false);
    const std::vector<double> origin = trimGridPair(plan, "GridOrigin", false);
    // The counts were already read for the check above; the casts only undo the widening to
    // double.
    grid->setGridNumber(static_cast<int>(counts[0]), static_cast<int>(counts[1]));
    grid->setGridSize(size[0], size[1]);
    grid->setGridOrigin(origin[0], origin[1]);
    if (!applyCalls(*grid, trimGridSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, grid->process(), "格网裁切");
}

// Splits the line layers at the points. Each line layer is worked on together with its own output,
// and each point layer can bring its own selection.
bool FunctionsProcessing::ParseDataPointSplitArcMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointSplitArcMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    TemplatePairs lines;
    // Opens the inputs and makes the outputs in one step, which is why neither is called
    // separately in this mission.
    if (!openWithPairedOutputs(stores, "LineDataStore", "line", "DstDataStores", lines))
        return false;
    OperatorPtr<OverlayOps::DataPointSplitArc> split(OverlayOps::DataPointSplitArc::create());
    for (StoreCore::DataStore* store : lines.inputs)
        split->addOriginDataStore(store);
    if (!handSelections(stores, "line", *split))
        return false;
    const DataStoreList& points = stores.list("point");
    // Goes by index because the selection belongs to the planned layer at the same position. The
    // selection is checked before the null test, so a bad one stops the mission even when its
    // layer did not open.
    for (size_t i = 0; i < points.size(); ++i) {
        if (!stores.checkSelection("point", i))
            return false;
        if (points[i] == nullptr)
            continue;
        split->addPointDataStore(points[i]);
        // The filter is tied to this one point store; a layer without a selection gets none.
        if (!plan.layers("point")[i].selection.empty())
            split->addPointFilter(points[i], plan.layers("point")[i].selection.c_str());
    }
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        split->addRestrictDataStore(store);
    // Results are added in the order of the inputs above, both taken from the same pairs, so that
    // result i belongs to line layer i.
    for (StoreCore::DataStore* store : lines.outputs)
        split->addResultDataStore(store);
    if (!applyCalls(*split, pointSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "点打断线");
}

// Transforms the source layers into their paired outputs. If the mode includes projecting, the
// outputs must be created in the projection layer's reference while the sources still have their
// own when the transform runs.
bool FunctionsProcessing::ParseDataGeometryTransformMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kGeometryTransformMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    const DataStoreList projections = stores.opened("projection");
    // Only the first projection layer that opened is used; null means there is none.
    StoreCore::DataStore* projection = projections.empty() ? nullptr : projections.front();
    const auto mode = plan.values.find("ProcessMode");
    // The mode is a set of bits, so projecting is found whatever other bits are set. A plan
    // without a mode does not project.
    const bool projecting = mode != plan.values.end()
        && (std::get<unsigned char>(mode->second) & OverlayOps::DataGeometryTransform::kModeProject) != 0;
    // The outputs are made after their sources, never after the projection
    // layer (whose path an output may name): a projection only lends the
    // sources its reference while their outputs are created.
    {
        // The inner braces end the loan as soon as the outputs exist. Widening the scope would let
        // the transform see the lent reference as the one to project from. The loan keeps its own
        // store pointers, so the temporary list passed here may go.
        TransformReferenceLoan loan(projecting ? projection : nullptr, stores.opened("source"));
        stores.createOutputs();
    }
    const TemplatePairs sources = pairedWithTemplates(stores, "source", "output");
    if (sources.outputs.empty())
        return noOutputMade("DstDataStores");
    OperatorPtr<OverlayOps::DataGeometryTransform> transform(OverlayOps::DataGeometryTransform::create());
    for (StoreCore::DataStore* store : sources.inputs)
        transform->addOriginDataStore(store);
    if (!handSelections(stores, "source", *transform))
        return false;
    for (StoreCore::DataStore* store : sources.outputs)
        transform->addResultDataStore(store);
    // Passed whether or not the mode projects, and null when no projection layer opened.
    transform->setPrjDataStore(projection);
    if (!applyCalls(*transform, geometryTransformSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, transform->process(), "几何变换");
}

} // namespace TaskRunner
} // namespace Vel
