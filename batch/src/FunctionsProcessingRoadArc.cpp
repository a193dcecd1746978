// The missions of the RefineOps road and arc operators built on the
// operator-mission frame: 249 (parallel canals selected), 250 (road
// attributes linked along the network), 258 (road strokes over the roads'
// topology), 288 (collinear arcs merged), 292 (roads selected by their
// place in the network's hierarchy, RoadGraphOps) and 257 (overpasses
// recognised, CartoOps) and 287 (pipe crossings repaired against their
// attachments), 251 (lines grouped by direction in blocks) and 276 (lines
// selected by the side their reference polygons lie on), 264 (arc ends
// adjusted onto polygon boundaries), 266 (lines grouped into parallel
// strokes) and 284 (auxiliary roads recognised beside main roads).
// Each reads its plan from its table, opens what
// the plan names, applies the planned calls and adds what its mission does
// beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"
#include <TaskRunner/OperatorMission/RoadLayerMarks.h>

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/roadfeature/DataOverpassRecognize.h>
#include <RefineOps/BlockGroup/DataPolylineDirGroup.h>
#include <RefineOps/BlockGroup/ParallelCanalSelector.h>
#include <RefineOps/LineEdit/DataDirPolylineSelect.h>
#include <RefineOps/RoadNetwork/DataRoadStrokeBuilding.h>
#include <RefineOps/RoadNetwork/RoadAttributeLinker.h>
#include <RefineOps/RoadShape/DataColliearArcRemove.h>
#include <RefineOps/RoadShape/DataCrossRoadRepair.h>
#include <RefineOps/BlockGroup/DataPolylineStrokeGroup.h>
#include <RefineOps/RoadShape/DataAuxiRoadRecognize.h>
#include <RefineOps/TopoArc/TopoArcEndAdjuster.h>
#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelector.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Settings of the stroke building, keyed by the name a planned call carries. The per-layer link
// mode is not among them: it comes from an attribute of the layer element and is handed over by
// the mission itself through addLayerLinkMode.
const SetterBinding<RefineOps::DataRoadStrokeBuilding>& roadStrokeSetters()
{
    using Op = RefineOps::DataRoadStrokeBuilding;
    static const SetterBinding<Op> kSetters = {
        {"setStrokeNameField", bindTextSetter<Op>(&Op::setStrokeNameField)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addSubNameField", bindTextSetter<Op>(&Op::addSubNameField)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        {"setGeoLinkMode", bindSetter<Op, unsigned char>(&Op::setGeoLinkMode)},
        {"setGeoNodeLinkMode", bindSetter<Op, unsigned char>(&Op::setGeoNodeLinkMode)},
        {"setStrategyMode", bindSetter<Op, unsigned char>(&Op::setStrategyMode)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setLinkStrokeEpsilon", bindSetter<Op, double>(&Op::setLinkStrokeEpsilon)},
        {"setLinkStrokeDistanceEpsilon", bindSetter<Op, double>(&Op::setLinkStrokeDistanceEpsilon)},
        {"setHLinkAngleEpsilon", bindSetter<Op, double>(&Op::setHLinkAngleEpsilon)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
    };
    return kSetters;
}

// Settings of the collinear merge. setTopoProcessType is bound here as a 64-bit number, while the
// stroke, canal and attribute operators take an int: the type follows the operator's own setter,
// so an entry copied from a neighbouring set may need its type changed.
const SetterBinding<RefineOps::DataColliearArcRemove>& collinearArcSetters()
{
    using Op = RefineOps::DataColliearArcRemove;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
    };
    return kSetters;
}

// The block-frame layers of missions 249 and 251 in the order the frame
// reads them: blocks, the two kinds of output, the name and boundary
// layers, and these again as further line sources.
template <class BlockOperator>
void handBlockFrameLayers(BlockOperator& op, const OperatorStores& stores, const DataStoreList& selected,
    const DataStoreList& unselected)
{
    // Shared by missions 249, 251 and 266, so a change of order here reaches all three. The layers
    // of the "line" role are not handled here: each caller must have added its own as line sources
    // before this call.
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        op.addPolygonDataStore(store);
    for (StoreCore::DataStore* store : selected)
        op.addOutputLayer(store);
    for (StoreCore::DataStore* store : unselected)
        op.addNoSelectOutputLayer(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        op.addNameLayer(store);
    for (StoreCore::DataStore* store : stores.opened("boundary"))
        op.addBoundaryLayer(store);
    // Because the callers add their line layers earlier, these come after them among the line
    // sources. With two line layers, one restrict layer and one boundary layer, the restrict layer
    // is the third line source and the boundary layer the fourth.
    for (const char* list : {"restrict", "boundary"}) {
        for (StoreCore::DataStore* store : stores.opened(list))
            op.addLineSourceLayer(store);
    }
}

// The settings the direction groups and the parallel strokes share: their
// topology, their strokes and their boundary arcs.
template <class Op>
SetterBinding<Op> roadArcGroupSetters()
{
    // Returned by value so that each user gets its own copy: the direction groups take it as it
    // is, the parallel strokes add setMultiParallelMode to theirs. A name put in here must
    // therefore exist, with the same parameter type, on both operators.
    return {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addSubNameField", bindTextSetter<Op>(&Op::addSubNameField)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
        {"setBendRatio", bindSetter<Op, double>(&Op::setBendRatio)},
        {"setAngleDiffEpsilon", bindSetter<Op, double>(&Op::setAngleDiffEpsilon)},
        {"setInterValMaxDis", bindSetter<Op, double>(&Op::setInterValMaxDis)},
        {"setInterValDis", bindSetter<Op, double>(&Op::setInterValDis)},
        {"setStepNumber", bindSetter<Op, std::uint64_t>(&Op::setStepNumber)},
        {"setStrokeLength", bindSetter<Op, double>(&Op::setStrokeLength)},
        {"setBoundaryArcAreaRatio", bindSetter<Op, double>(&Op::setBoundaryArcAreaRatio)},
        {"setBoundaryArcLengthRatio", bindSetter<Op, double>(&Op::setBoundaryArcLengthRatio)},
        {"setBoundaryStrokeLength", bindSetter<Op, double>(&Op::setBoundaryStrokeLength)},
        {"setBoundaryStepNumber", bindSetter<Op, std::uint64_t>(&Op::setBoundaryStepNumber)},
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
        {"setParallelDistrictCount", bindSetter<Op, std::uint64_t>(&Op::setParallelDistrictCount)},
        {"setIdentifyFieldName", bindTextSetter<Op>(&Op::setIdentifyFieldName)},
    };
}

// Nothing is added to the shared settings, so the static is initialised straight from the
// template, without the lambda that strokeGroupSetters needs.
const SetterBinding<RefineOps::DataPolylineDirGroup>& dirGroupSetters()
{
    static const SetterBinding<RefineOps::DataPolylineDirGroup> kSetters
        = roadArcGroupSetters<RefineOps::DataPolylineDirGroup>();
    return kSetters;
}

// The end of a direction-group or parallel-stroke run: the identify
// polygon layers handed over, the settings applied, the block loop run, and
// the identify layers taken back (one may be reopened when its group field
// is added).
template <class Op>
bool runRoadArcGroups(Op& op, OperatorStores& stores, const CallPlan& plan, const DataStoreList& identify,
    const SetterBinding<Op>& setters, const char* step)
{
    // Expects an operator that already has its line sources, blocks, outputs and marked layers;
    // only the identify layers are still to come. An empty list is fine, as the callers let a run
    // go ahead on any one of the three kinds of output.
    for (StoreCore::DataStore* store : identify)
        op.addIdentifyPolygonDataStore(store);
    if (!applyCalls(op, setters, plan.deferredCalls))
        return false;
    // The answer is held back so that the identify layers can be adopted first, whether or not the
    // run succeeded. finishOperatorRun then works on the stores the operator holds now and not on
    // ones it has since reopened.
    const bool ran = op.process2();
    stores.adoptOutputs("identify", op.getIdentifyPolygonDataStores());
    return finishOperatorRun(stores, ran, step);
}

// Settings of the selection by side. setProcessMode takes a byte here but a 64-bit number in
// roadArcGroupSetters, so the same name stands for different types in the two sets.
const SetterBinding<RefineOps::DataDirPolylineSelect>& dirPolylineSetters()
{
    using Op = RefineOps::DataDirPolylineSelect;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// Settings of the canal selection, listed in full. Many names also occur in roadArcGroupSetters,
// but this operator lacks some of those (setStepNumber and the boundary arc ratios, for instance),
// so it cannot be built from that template and a shared change has to be made in both places.
const SetterBinding<RefineOps::ParallelCanalSelector>& parallelCanalSetters()
{
    using Op = RefineOps::ParallelCanalSelector;
    static const SetterBinding<Op> kSetters = {
        {"setDstFieldName", bindTextSetter<Op>(&Op::setDstFieldName)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setAngleEpsilon_Source", bindSetter<Op, double>(&Op::setAngleEpsilon_Source)},
        {"setNodeNearByBuffer", bindSetter<Op, double>(&Op::setNodeNearByBuffer)},
        {"setResMaxAngleLink", bindSetter<Op, bool>(&Op::setResMaxAngleLink)},
        {"setCacAngleByRoadOrRiver", bindSetter<Op, bool>(&Op::setCacAngleByRoadOrRiver)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addSubNameField", bindTextSetter<Op>(&Op::addSubNameField)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        {"setIsLinkByAngleOrEntity", bindSetter<Op, bool>(&Op::setIsLinkByAngleOrEntity)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setLinkStrokeEpsilon", bindSetter<Op, double>(&Op::setLinkStrokeEpsilon)},
        {"setLinkStrokeDistanceEpsilon", bindSetter<Op, double>(&Op::setLinkStrokeDistanceEpsilon)},
        {"setTLinkAngleEpsilon", bindSetter<Op, double>(&Op::setTLinkAngleEpsilon)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
        {"setBendRatio", bindSetter<Op, double>(&Op::setBendRatio)},
        {"setAngleDiffEpsilon", bindSetter<Op, double>(&Op::setAngleDiffEpsilon)},
        {"setInterValDis", bindSetter<Op, double>(&Op::setInterValDis)},
        {"setSmallStep", bindSetter<Op, double>(&Op::setSmallStep)},
        {"setReplaceSmallStep", bindSetter<Op, double>(&Op::setReplaceSmallStep)},
        {"setStepBuffer", bindSetter<Op, double>(&Op::setStepBuffer)},
        {"setArtificialRiverRatio", bindSetter<Op, double>(&Op::setArtificialRiverRatio)},
        {"setParallelHitRatio", bindSetter<Op, double>(&Op::setParallelHitRatio)},
        {"setParallelInterValDis", bindSetter<Op, double>(&Op::setParallelInterValDis)},
        {"setParallelRatio", bindSetter<Op, double>(&Op::setParallelRatio)},
    };
    return kSetters;
}

// Settings of the attribute linking. Note setRestructEntity: this operator and TopoArcEndAdjuster
// spell it so, while the canal, group and auxiliary road operators have setRestuctEntity. Each key
// follows its own operator, and evening out the spelling in one place would part it from the
// member or from the planned call.
const SetterBinding<RefineOps::RoadAttributeLinker>& attributeLinkerSetters()
{
    using Op = RefineOps::RoadAttributeLinker;
    static const SetterBinding<Op> kSetters = {
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
        {"setSemanticGBField", bindTextSetter<Op>(&Op::setSemanticGBField)},
        {"setSemanticNameField", bindTextSetter<Op>(&Op::setSemanticNameField)},
        {"addSemanticsGBContent", bindTextSetter<Op>(&Op::addSemanticsGBContent)},
    };
    return kSetters;
}

// The first role element of ParaOut must be the outputs' and hold one
// layer element for every line and reference layer element, so that output
// k is written after the k-th of them.
bool attributeLinkerCountRule(const CallPlan& plan)
{
    // Works on the plan alone, so a wrong count is reported before any store is opened. With two
    // line and one reference elements the first Layers element of ParaOut must have three
    // children. All planned elements count, including those whose layer later turns out not to
    // open.
    const MissionElement* first = firstChildElement(plan.paraOut, "Layers");
    const size_t wanted = plan.layers("line").size() + plan.layers("reference").size();
    const size_t given = first != nullptr ? childElements(first).size() : 0;
    // The null test comes first because the note is read from the element. A first role with
    // another note fails even when its number of children is right; the message names both the
    // wanted and the given number.
    if (first == nullptr || getAttributeText(first, "note") != "DstDataStore" || given != wanted) {
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStore）",
            "第一个输出角色须为 DstDataStore，且有 " + std::to_string(wanted) + " 个图层元素（线图层与参考图层之和），实有 "
                + std::to_string(given) + " 个");
    }
    return true;
}

// The linkMode attribute of each source layer element, read before any
// store opens: (position in the source list, mode). A mode outside a byte
// fails the mission naming its layer.
bool roadStrokeLinkModes(const CallPlan& plan, std::vector<std::pair<size_t, unsigned char>>& modes)
{
    // Only elements with a usable mode end up in modes, so it can be shorter than the source list.
    // That is why the position is stored with each one.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string text = getAttributeText(layers[i].element, "linkMode");
        // An absent attribute and an empty one both mean that the layer has no mode of its own,
        // which is not an error.
        if (text.empty() || text == kMissingText)
            continue;
        bool accepted = false;
        const int mode = stringToInt(text, &accepted);
        // The range is tested on the int, before the cast: "300" parses well but would become 44
        // as an unsigned char and select some other mode without a word. accepted catches the text
        // that is no number at all.
        if (!accepted || mode < 0 || mode > 255) {
            return StoreCore::LastError::fail("图层 " + layerElementText(layers[i].element) + " 的属性 linkMode",
                "“" + text + "”不是 0-255 的整数");
        }
        // The position stands in for the store, which does not exist yet. It is valid later as an
        // index into stores.list("source"), which keeps the places of the planned layers.
        modes.emplace_back(i, static_cast<unsigned char>(mode));
    }
    return true;
}


// The six field names here are what the hierarchy selection adds. They are passed through
// roadSelectorSetters, and its answer is the set that is kept.
const SetterBinding<RoadGraphOps::RoadNetworkHierarchicalSelector>& hierarchySetters()
{
    using Op = RoadGraphOps::RoadNetworkHierarchicalSelector;
    static const SetterBinding<Op> kSetters = roadSelectorSetters<Op>({
        {"setBCField", bindTextSetter<Op>(&Op::setBCField)},
        {"setCCField", bindTextSetter<Op>(&Op::setCCField)},
        {"setDCField", bindTextSetter<Op>(&Op::setDCField)},
        {"setLengthField", bindTextSetter<Op>(&Op::setLengthField)},
        {"setWeightField", bindTextSetter<Op>(&Op::setWeightField)},
        {"setStrokeTypeField", bindTextSetter<Op>(&Op::setStrokeTypeField)},
    });
    return kSetters;
}

// The three settings of the overpass operator. ProcessMode is used twice in its mission:
// overpassMode reads it from the plan's values to decide what to open, and the setter here hands
// it to the operator.
const SetterBinding<CartoKernel::DataOverpassRecognize>& overpassRecognizeSetters()
{
    using Op = CartoKernel::DataOverpassRecognize;
    static const SetterBinding<Op> kSetters = {
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
    };
    return kSetters;
}

// The mode decides the whole run: without the flagging or the restoring
// bit the operator would do nothing, so the mission fails before anything
// opens.
bool overpassMode(const CallPlan& plan, unsigned char& mode)
{
    // A mode that was not given counts as 0 and fails below. A given one must have been planned as
    // an unsigned char, since std::get accepts no other type and throws on a mismatch.
    auto found = plan.values.find("ProcessMode");
    mode = found != plan.values.end() ? std::get<unsigned char>(found->second) : 0;
    // One of the two bits is enough, and further bits do no harm. With flagging as 1 and restoring
    // as 2, as the message has them, 5 passes because of its lowest bit, while 4 shares no bit
    // with either and is refused.
    if ((mode & (CartoKernel::DataOverpassRecognize::kFlagMode | CartoKernel::DataOverpassRecognize::kRestoreMode)) == 0) {
        return StoreCore::LastError::fail("ParaIn/Parameter/ProcessMode",
            "缺少或为 " + std::to_string(mode) + "：应含 1（标记立交点）或 2（恢复立交）");
    }
    return true;
}

// Settings of the crossing repair. The three tolerances are the same as elsewhere; the link mode
// and link angle are this operator's own choice of how pipes are joined.
const SetterBinding<RefineOps::DataCrossRoadRepair>& crossRoadSetters()
{
    using Op = RefineOps::DataCrossRoadRepair;
    static const SetterBinding<Op> kSetters = {
        {"setLinkAngleEpsilon", bindSetter<Op, double>(&Op::setLinkAngleEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseParallelCanalSelectorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kParallelCanalSelectorMission, mission, base, plan))
        return false;
    // The two checks on the plan come before any store is opened: a role without a single layer
    // element is reported as such, apart from the later case where layers were named but none
    // opened.
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Both roles need at least one open layer. The blocks are asked about first, so when neither
    // role opened it is the polygon role that the message names.
    if (!stores.anyOpened({"polygon"}))
        return noSourceOpened(stores, {"polygon"});
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    OperatorPtr<RefineOps::ParallelCanalSelector> canals(RefineOps::ParallelCanalSelector::create());
    // The canals go in before handBlockFrameLayers is called, which adds the restrict and boundary
    // layers as further line sources behind them.
    for (StoreCore::DataStore* store : stores.opened("line"))
        canals->addLineSourceLayer(store);
    // The run answers only with what it wrote: without an output it would
    // pass for done having made nothing.
    stores.createOutputs();
    const DataStoreList selected = stores.outputs("output");
    const DataStoreList unselected = stores.outputs("noSelect");
    // Either kind of output will do: a mission that asks only for the lines left out is as valid
    // as one that asks only for the selected ones. It fails only when both lists are empty.
    if (selected.empty() && unselected.empty())
        return noOutputMade("DstDataStores、NoSelectDstDataStores");
    handBlockFrameLayers(*canals, stores, selected, unselected);
    // Only the exact lower-case word marks a layer artificial.
    const DataStoreList& lines = stores.list("line");
    // Goes through list() and not opened(), because i must also find the element in the plan. With
    // {a, null, c} the attribute of the third element belongs to c; counting opened layers would
    // read the second element's. A marked canal is added on top of its role as a line source, not
    // instead of it.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != nullptr && getAttributeText(plan.layers("line")[i].element, "artificial") == "true")
            canals->addArtificialDataStore(lines[i]);
    }
    // The settings follow once the layers are all in place. A setting that cannot be applied ends
    // the mission before the run begins.
    if (!applyCalls(*canals, parallelCanalSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, canals->process2(), "平行渠道选取");
}

bool FunctionsProcessing::ParseDataPolylineDirGroupMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolylineDirGroupMission, mission, base, plan))
        return false;
    // Lines and blocks must both be named in the mission, but only the lines are asked about again
    // after opening.
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    OperatorPtr<RefineOps::DataPolylineDirGroup> groups(RefineOps::DataPolylineDirGroup::create());
    // Added before the block frame layers, so that the mission's own lines stand first among the
    // line sources.
    for (StoreCore::DataStore* store : stores.opened("line"))
        groups->addLineSourceLayer(store);
    // The block loop answers only with what it wrote: a run that can write
    // nothing would pass for done.
    stores.createOutputs();
    // Three kinds of output are possible here, one more than in mission 249, and any one of them
    // justifies the run. The first two go in with the block frame layers; the identify polygons
    // are handed over by runRoadArcGroups.
    const DataStoreList selected = stores.outputs("output");
    const DataStoreList unselected = stores.outputs("noSelect");
    const DataStoreList identify = stores.outputs("identify");
    if (selected.empty() && unselected.empty() && identify.empty())
        return noOutputMade("DstDataStores、NoSelectDstDataStores、IdentifyPolygonDataStores");
    handBlockFrameLayers(*groups, stores, selected, unselected);
    // Only the exact lower-case word selects a layer; its sqlInPoly, when
    // given, narrows it to the features the text names.
    const DataStoreList& lines = stores.list("line");
    // The conditions are collected while the layers are walked and applied afterwards, so each
    // selected layer has been added before the first filter is set. The vector owns the texts and
    // lives until the function returns, which keeps the pointers passed to addFilterArtificial
    // valid throughout the run.
    std::vector<std::pair<StoreCore::DataStore*, std::string>> filters;
    for (size_t i = 0; i < lines.size(); ++i) {
        const MissionElement* element = plan.layers("line")[i].element;
        // The place i belongs to the plan, so an unopened layer is skipped without moving the
        // others. The null test also keeps a null store from being added.
        if (lines[i] == nullptr || getAttributeText(element, "select") != "true")
            continue;
        groups->addArtificialDataStore(lines[i]);
        const std::string where = getAttributeText(element, "sqlInPoly");
        // A selected layer without a condition stays in with all its features. For two selected
        // layers of which only the second has sqlInPoly, both are added above and filters holds
        // one entry.
        if (!where.empty() && where != kMissingText)
            filters.emplace_back(lines[i], where);
    }
    for (const auto& filter : filters)
        groups->addFilterArtificial(filter.first, filter.second.c_str());
    return runRoadArcGroups(*groups, stores, plan, identify, dirGroupSetters(), "线方向分组");
}

bool FunctionsProcessing::ParseDataDirPolylineSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDirPolylineSelectMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Filled by the call below with two lists, the opened lines and the outputs made for them.
    // They are used in place of stores.opened and stores.outputs, since the pairing is what
    // decides which result belongs to which line.
    TemplatePairs lines;
    // Covers opening, the check for open lines and the making of the outputs; a false answer has
    // ended the mission already.
    if (!openWithPairedOutputs(stores, "LineDataStore", "line", "DstDataStores", lines))
        return false;
    OperatorPtr<RefineOps::DataDirPolylineSelect> select(RefineOps::DataDirPolylineSelect::create());
    for (StoreCore::DataStore* store : lines.inputs)
        select->addLineLayer(store);
    // The reference polygons are kept under the role "other". They are handed over without a
    // check, so a mission in which none opened reaches the operator with lines and outputs only.
    for (StoreCore::DataStore* store : stores.opened("other"))
        select->addPolygonLayer(store);
    for (StoreCore::DataStore* store : lines.outputs)
        select->addResultLayer(store);
    if (!applyCalls(*select, dirPolylineSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, select->process(), "按侧选线");
}

bool FunctionsProcessing::ParseRoadAttributeLinkerMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadAttributeLinkerMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    // Checked on the plan before opening. The results are written by position over lines and
    // references together, so a count that differs would give a layer the output meant for
    // another.
    if (!attributeLinkerCountRule(plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    OperatorPtr<RefineOps::RoadAttributeLinker> linker(RefineOps::RoadAttributeLinker::create());
    // Kept as a list of its own because its length is needed again: it is the first id given to a
    // reference layer.
    const DataStoreList lines = stores.opened("line");
    for (StoreCore::DataStore* store : lines)
        linker->addLineLayer(store);
    // A reference layer's id is its place among every layer handed over.
    const DataStoreList references = stores.opened("reference");
    // The lines must all have been added by now. With three open lines and two references the ids
    // are 3 and 4; if one of the lines did not open, they are 2 and 3, because ids count the
    // layers handed over and not the elements of the mission.
    for (size_t j = 0; j < references.size(); ++j) {
        linker->addRefLayer(references[j]);
        linker->addRestrictLayerID(static_cast<int>(lines.size() + j));
    }
    // The outputs are made only after the inputs are open. They do not go to the operator here as
    // in the other missions but are passed to exportResultData once the network is linked.
    stores.createOutputs();
    if (!applyCalls(*linker, attributeLinkerSetters(), plan.deferredCalls))
        return false;
    // The results are written only from a network that was built and
    // linked; a failed run leaves every output to be removed.
    bool ran = linker->process();
    // ran is overwritten by the export's answer, so a network that linked well but could not be
    // written still ends as a failed run.
    if (ran) {
        DataStoreList outputs = stores.outputs("output");
        ran = linker->exportResultData(outputs);
    }
    return finishOperatorRun(stores, ran, "道路属性连接");
}

bool FunctionsProcessing::ParseDataRoadStrokeBuildingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadStrokeBuildingMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    // The modes are read this early so that a wrong attribute fails the mission while nothing has
    // been opened or made.
    std::vector<std::pair<size_t, unsigned char>> linkModes;
    if (!roadStrokeLinkModes(plan, linkModes))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataRoadStrokeBuilding> strokes(RefineOps::DataRoadStrokeBuilding::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        strokes->addLineSourceLayer(store);
    // A layer that did not open gets no mode.
    const DataStoreList& sources = stores.list("source");
    // mode.first was taken from the plan's source list, which list() mirrors place by place, so
    // the index is within range. If modes were given for layers 0 and 2 and layer 2 did not open,
    // only layer 0 gets its mode.
    for (const auto& mode : linkModes) {
        if (sources[mode.first] != nullptr)
            strokes->addLayerLinkMode(sources[mode.first], mode.second);
    }
    stores.createOutputs();
    // The number of outputs is not tested in this mission: with none made the loop adds nothing
    // and the run goes ahead.
    for (StoreCore::DataStore* store : stores.outputs("output"))
        strokes->addOutputLayer(store);
    if (!applyCalls(*strokes, roadStrokeSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, strokes->process(), "道路 stroke 构建");
}

bool FunctionsProcessing::ParseDataColliearArcRemoveMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kCollinearArcRemoveMission, mission, base, plan))
        return false;
    // Tells a mission that names no source apart from one whose sources could not be opened, which
    // is reported after openInputs.
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataColliearArcRemove> collinear(RefineOps::DataColliearArcRemove::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        collinear->addLineSourceLayer(store);
    // The run answers only with what it wrote: without an output it would
    // pass for done having made nothing.
    stores.createOutputs();
    // Fetched once and used for both the test and the hand-over, so what was checked is exactly
    // what the operator gets.
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        collinear->addOutputLayer(store);
    if (!applyCalls(*collinear, collinearArcSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, collinear->process(), "共线弧段合并");
}

bool FunctionsProcessing::ParseRoadNetworkHierarchicalSelectorMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadNetworkHierarchicalSelectorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    // One entry for each planned source layer, in the same order, so marks[i] belongs to
    // sources[i] further down. The marks are read before anything opens; one that cannot be read
    // ends the mission here.
    std::vector<RoadLayerMarks> marks;
    if (!roadLayerMarks(plan, marks))
        return false;
    // Has to stand before the stores are made from the plan, because the "tool" role is asked of
    // those stores later on.
    planRoadToolLayer(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RoadGraphOps::RoadNetworkHierarchicalSelector> selector(
        RoadGraphOps::RoadNetworkHierarchicalSelector::create());
    // Positions are those of the opened layers, the order the selector
    // received them in.
    const DataStoreList& sources = stores.list("source");
    // Pairs the selector's layer id with the marks of that layer. The pointers lead into marks,
    // which must not grow or be reordered from here on, or they would dangle.
    std::vector<std::pair<int, const RoadLayerMarks*>> opened;
    bool anySelected = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        selector->addSourceLayer(sources[i]);
        // The size is taken before the entry is added and so equals the number of layers added
        // earlier. With sources {a, null, c}, a gets id 0 with marks[0] and c gets id 1 with
        // marks[2]: the id closes the gap, the marks do not.
        opened.emplace_back(static_cast<int>(opened.size()), &marks[i]);
        // Only open layers count. If the one marked layer failed to open, the mission goes the
        // copying way below.
        anySelected = anySelected || marks[i].selected;
    }
    stores.createOutputs();
    for (StoreCore::DataStore* store : stores.outputs("output"))
        selector->addDstLayer(store);
    // This branch ends the mission without running the selector: neither the marks nor the planned
    // settings are applied, and the simplify lengths have no effect on the copies.
    if (!anySelected) {
        // Nothing to select by: each output is a copy of the source it was
        // made after. A copy that fails fails the mission rather than
        // leaving a part-written layer in the source's place.
        bool copied = true;
        // Each held output knows the store it was made after, so source and target need not be
        // matched by position.
        for (const HeldOutput& output : stores.heldOutputs()) {
            if (!StoreTools::DataStoreSetup::convertDataStore(output.templateStore, output.store, 2048)) {
                copied = false;
                // The first failed copy settles the outcome, so the rest are not attempted;
                // finishOperatorRun receives false for the whole set.
                break;
            }
        }
        return finishOperatorRun(stores, copied, "道路网络层次选取（复制）");
    }
    // Tool layers are optional. When several opened, the last one is used.
    const DataStoreList tools = stores.opened("tool");
    if (!tools.empty())
        selector->setToolDataStore(tools.back());
    // Ids given here must be those under which addSourceLayer received the layers, hence the walk
    // over opened and not over sources.
    for (const auto& layer : opened) {
        if (layer.second->selected) {
            selector->addSelectLayerID(layer.first);
            // A layer marked without a rate is selected by its id alone. The rate is passed on
            // only when the mission gave one, so an unset value never reaches the selector as if
            // it were chosen.
            if (layer.second->hasRate)
                selector->addSelectLayerIDAndRate(layer.first, layer.second->rate);
        }
        // Outside the test for selection: the simplify length is passed for each open layer,
        // whether it is selected or merely takes part in the network.
        selector->addLayerSimLen(layer.first, layer.second->simplifyLength);
    }
    if (!applyCalls(*selector, hierarchySetters(), plan.deferredCalls))
        return false;
    // Two steps: the selection is worked out first and written to the outputs second. The outcome
    // of the mission is the answer of the export.
    selector->process();
    return finishOperatorRun(stores, selector->exportDataResult(), "道路网络层次选取");
}

bool FunctionsProcessing::ParseDataOverpassRecognizeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kOverpassRecognizeMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    if (plan.layers("point").empty())
        return failNoLayers("PointDataStores");
    // Settled before the stores are made, since it decides further down whether the point output
    // is created at all.
    unsigned char mode = 0;
    if (!overpassMode(plan, mode))
        return false;
    // Both modes write into the lines (the flagging mode their keys, the
    // restoring mode their vertices): each opened line layer is edited as
    // a copy of itself that takes its place only after a successful run.
    std::vector<PlannedOutput> lineEdits;
    // One planned copy for each line element, opened or not, so lineEdits[i], lineLayers[i] and
    // lines[i] speak of the same layer. The copy carries the line's own element, which is why it
    // ends up in the place of that layer.
    const std::vector<PlannedLayer>& lineLayers = plan.layers("line");
    for (size_t i = 0; i < lineLayers.size(); ++i)
        lineEdits.push_back({lineLayers[i].element, "lineEdit", "line", i});
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    const DataStoreList& lines = stores.list("line");
    // Makes a copy only for the lines that opened, so the list of copies may be shorter than
    // lineEdits. These must be the first outputs the set holds, as the loop that fills them relies
    // on it.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == nullptr)
            continue;
        if (!stores.createOutputFrom(lineEdits[i], lines[i]))
            return StoreCore::LastError::fail("线图层 " + layerElementText(lineLayers[i].element), "无法建立编辑副本");
    }
    const DataStoreList copies = stores.outputs("lineEdit");
    // Here i counts copies and also indexes the held outputs. That agrees only while nothing but
    // line copies has been made, so createOutputs has to stay below this loop: a result layer held
    // earlier would shift the template stores.
    for (size_t i = 0; i < copies.size(); ++i) {
        // A new copy takes over the features of its line before the operator sees it. If one
        // cannot be filled, the run ends as failed and the line layers stay as they were.
        if (!StoreTools::DataStoreSetup::convertDataStore(stores.heldOutputs()[i].templateStore, copies[i], 2048))
            return finishOperatorRun(stores, false, "立交识别（编辑副本）");
    }
    // The result points are made for the flagging mode only. In a run that just restores, no
    // output is created and an output named in the mission is left alone.
    if ((mode & CartoKernel::DataOverpassRecognize::kFlagMode) != 0)
        stores.createOutputs();
    const DataStoreList results = stores.outputs("output");
    // Null when no result layer was made, which is the normal state of a restoring run; of
    // several, the last is used. The pointer is needed again after the run, as the store to be
    // replaced.
    StoreCore::DataStore* result = results.empty() ? nullptr : results.back();
    OperatorPtr<CartoKernel::DataOverpassRecognize> overpass(CartoKernel::DataOverpassRecognize::create());
    // The operator gets the copies and never the opened lines themselves, while the points are
    // passed as they were opened.
    for (StoreCore::DataStore* store : copies)
        overpass->addSrcLineDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("point"))
        overpass->addPointDataStore(store);
    overpass->setResPointDataStore(result);
    if (!applyCalls(*overpass, overpassRecognizeSetters(), plan.deferredCalls))
        return false;
    // The answer waits until the stores have been exchanged below, since a failed run may have
    // reopened some of them too.
    const bool ran = overpass->process();
    // Adding the flag field may reopen a line copy or the result layer: the
    // set commits the stores the operator holds now.
    DataStoreList edited;
    // Takes the operator's line stores over into the list type that adoptOutputs expects, in the
    // order the operator gives them.
    for (StoreCore::DataStore* store : overpass->getSrcLineDataStores())
        edited.push_back(store);
    stores.adoptOutputs("lineEdit", edited);
    // Exchanges the result layer known before the run for the one the operator holds after it. It
    // is done separately from the line copies because it belongs to another role.
    stores.replaceOutput(result, overpass->getResPointDataStore());
    return finishOperatorRun(stores, ran, "立交识别");
}

bool FunctionsProcessing::ParseDataCrossRoadRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kCrossRoadRepairMission, mission, base, plan))
        return false;
    // Pipes and attachments must both be named in the mission. After opening, only the pipes are
    // asked about again: without them there would be nothing to repair.
    if (plan.layers("pipe").empty())
        return failNoLayers("PipeDataStore");
    if (plan.layers("attachment").empty())
        return failNoLayers("AttachmentDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"pipe"}))
        return noSourceOpened(stores, {"pipe"});
    OperatorPtr<RefineOps::DataCrossRoadRepair> repair(RefineOps::DataCrossRoadRepair::create());
    // In this mission the pipes are what the operator calls wall layers, so addWallLayer is the
    // intended counterpart of the "pipe" role.
    for (StoreCore::DataStore* store : stores.opened("pipe"))
        repair->addWallLayer(store);
    for (StoreCore::DataStore* store : stores.opened("attachment"))
        repair->addAttachmentLayer(store);
    // Buildings are optional: no check asks for them, and with none open the loop adds nothing.
    for (StoreCore::DataStore* store : stores.opened("building"))
        repair->addBuildingLayer(store);
    stores.createOutputs();
    // The operator would have nowhere to write without an output, so an empty list ends the
    // mission before any setting is applied.
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        repair->addResultLayer(store);
    if (!applyCalls(*repair, crossRoadSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, repair->process(), "管线交叉修复");
}

namespace {

// Settings of the end adjustment. The entries with a lambda read the value by its exact type and
// pass it on; std::get throws if the planned value has another type, so the type named in each
// must agree with the one the mission's table gives.
const SetterBinding<RefineOps::TopoArcEndAdjuster>& arcEndAdjusterSetters()
{
    using Op = RefineOps::TopoArcEndAdjuster;
    static const SetterBinding<Op> kSetters = {
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setRateEpsilon", bindSetter<Op, double>(&Op::setRateEpsilon)},
        {"setExtendEpsilon", bindSetter<Op, double>(&Op::setExtendEpsilon)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setTopoProcessType", [](Op& op, const SettingValue& value) { op.setTopoProcessType(std::get<int>(value)); }},
        {"setLinkArcStyle", [](Op& op, const SettingValue& value) { op.setLinkArcStyle(std::get<unsigned char>(value)); }},
        {"setFuzzyTolerance", [](Op& op, const SettingValue& value) { op.setFuzzyTolerance(std::get<double>(value)); }},
        {"setIntersectionEpsilon",
            [](Op& op, const SettingValue& value) { op.setIntersectionEpsilon(std::get<double>(value)); }},
        {"setRedundancyVertexTolerance",
            [](Op& op, const SettingValue& value) { op.setRedundancyVertexTolerance(std::get<double>(value)); }},
        {"setMemeoryLinkFIDs", [](Op& op, const SettingValue& value) { op.setMemeoryLinkFIDs(std::get<bool>(value)); }},
        {"setRestructEntity", bindSetter<Op, bool>(&Op::setRestructEntity)},
        {"setImportTopoConnectionString", [](Op& op, const SettingValue& value) {
             // The pointer belongs to the string inside value and is good for the length of this
             // call. The same holds for the export string below.
             op.setImportTopoConnectionString(std::get<std::string>(value).c_str());
         }},
        {"setExportTopoConnectionString", [](Op& op, const SettingValue& value) {
             op.setExportTopoConnectionString(std::get<std::string>(value).c_str());
         }},
    };
    return kSetters;
}

// In the whole mode every input, line, polygon and reference alike, is
// written back through the output of its place: the first output element
// must name exactly as many layers as the three roles give, or some layer
// would land in another's output. The other modes write the lines only.
bool arcEndOutputsMatchInputs(const CallPlan& plan)
{
    // The mode is read from the plan because the operator, which gets it through setProcessMode,
    // does not exist yet. A mission without a mode counts as 0 and so is not in the whole mode.
    auto found = plan.values.find("ProcessMode");
    const unsigned char mode = found != plan.values.end() ? std::get<unsigned char>(found->second) : 0;
    if ((mode & RefineOps::TopoArcEndAdjuster::kWholeMode) == 0)
        return true;
    // Counts planned elements, not open layers. Two lines, one polygon layer and one reference
    // layer ask for four outputs.
    const size_t inputs = plan.layers("line").size() + plan.layers("polygon").size() + plan.layers("reference").size();
    const MissionElement* first = firstChildElement(plan.paraOut, "Layers");
    // A missing element or one with another note counts as no outputs. The caller has made sure of
    // at least one line layer, so inputs is 1 or more and such a mission cannot pass the
    // comparison below.
    const size_t outputs = first != nullptr && getAttributeText(first, "note") == "DstDataStore"
        ? childElements(first).size()
        : 0;
    if (outputs == inputs)
        return true;
    return StoreCore::LastError::fail("ParaOut/Layers（DstDataStore）", "ProcessMode " + std::to_string(mode) + " 下有 "
            + std::to_string(outputs) + " 个输出图层，应与输入图层（LineDataStores、PolygonDataStores、RefDataStores）同为 "
            + std::to_string(inputs) + " 个");
}

// The shared group settings plus the one that only the parallel strokes have. Since the template
// returns a copy, adding to it here leaves the direction groups' set untouched.
const SetterBinding<RefineOps::DataPolylineStrokeGroup>& strokeGroupSetters()
{
    using Op = RefineOps::DataPolylineStrokeGroup;
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = roadArcGroupSetters<Op>();
        setters.emplace("setMultiParallelMode", bindSetter<Op, unsigned char>(&Op::setMultiParallelMode));
        return setters;
    }();
    return kSetters;
}

// Used twice by its mission, for the calls made before the polygons are added and for those made
// after, so it has to hold the names of both. addCodePair is the one entry that takes two values
// at once.
const SetterBinding<RefineOps::DataAuxiRoadRecognize>& auxiRoadSetters()
{
    using Op = RefineOps::DataAuxiRoadRecognize;
    static const SetterBinding<Op> kSetters = {
        {"setCodeFieldName", bindTextSetter<Op>(&Op::setCodeFieldName)},
        {"addSemanticsFieldContent", bindTextSetter<Op>(&Op::addSemanticsFieldContent)},
        {"addCodePair", bindPairSetter<Op>(&Op::addCodePair)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
        {"setAngleDiffEpsilon", bindSetter<Op, double>(&Op::setAngleDiffEpsilon)},
        {"setInterValDis", bindSetter<Op, double>(&Op::setInterValDis)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseTopoArcEndAdjusterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kArcEndAdjusterMission, mission, base, plan))
        return false;
    // At least one line must be named before the counts are compared; arcEndOutputsMatchInputs
    // relies on it to tell a missing output role from a matching one.
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    if (!arcEndOutputsMatchInputs(plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    // Every mode writes the lines into the outputs of their places: one
    // missing would shift every later layer into another's output.
    stores.createOutputs();
    // Two tests with different ends: an empty list means that no output was made and gets its own
    // message, while everyOutputMade catches the case where some exist and others are missing.
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::TopoArcEndAdjuster> adjuster(RefineOps::TopoArcEndAdjuster::create());
    // Lines, polygons and references go in by role in this fixed order, the same in which the
    // whole mode counts them, and the outputs follow in the order of the mission. With two lines
    // and one polygon layer, the third output is the polygon layer's.
    for (StoreCore::DataStore* store : stores.opened("line"))
        adjuster->addLineLayer(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        adjuster->addPolygonLayer(store);
    for (StoreCore::DataStore* store : stores.opened("reference"))
        adjuster->addRefLayer(store);
    for (StoreCore::DataStore* store : outputs)
        adjuster->addResultLayer(store);
    if (!applyCalls(*adjuster, arcEndAdjusterSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, adjuster->process(), "弧段端点调整");
}

bool FunctionsProcessing::ParseDataPolylineStrokeGroupMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolylineStrokeGroupMission, mission, base, plan))
        return false;
    // Only the lines are required. Unlike missions 249 and 251, this one does not insist on
    // blocks, so the polygon list handed to the block frame may be empty.
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    OperatorPtr<RefineOps::DataPolylineStrokeGroup> strokes(RefineOps::DataPolylineStrokeGroup::create());
    // As in missions 249 and 251, the mission's lines come before the restrict and boundary layers
    // that handBlockFrameLayers adds as line sources.
    for (StoreCore::DataStore* store : stores.opened("line"))
        strokes->addLineSourceLayer(store);
    // The block loop writes line layer k into the grouped output of its
    // place: a run that can write nothing would pass for done, and a
    // missing output would shift the later layers.
    stores.createOutputs();
    const DataStoreList selected = stores.outputs("output");
    const DataStoreList unselected = stores.outputs("noSelect");
    const DataStoreList identify = stores.outputs("identify");
    // Any one of the three kinds is enough to get past this test, but each output the mission did
    // ask for must then have been made, which the next test sees to.
    if (selected.empty() && unselected.empty() && identify.empty())
        return noOutputMade("DstDataStores、NoSelectDstDataStores、IdentifyPolygonDataStores");
    if (!stores.everyOutputMade())
        return false;
    handBlockFrameLayers(*strokes, stores, selected, unselected);
    // Only the exact lower-case word marks a layer artificial.
    const DataStoreList& lines = stores.list("line");
    // The list keeps a null for an unopened layer, so i finds the right element in the plan. The
    // attribute is "select", as in mission 251, but no sqlInPoly condition is read here: a marked
    // layer counts with all its features.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != nullptr && getAttributeText(plan.layers("line")[i].element, "select") == "true")
            strokes->addArtificialDataStore(lines[i]);
    }
    // The identify layers are not yet with the operator at this point; the shared ending hands
    // them over, applies the settings and runs the block loop.
    return runRoadArcGroups(*strokes, stores, plan, identify, strokeGroupSetters(), "平行线划分组");
}

bool FunctionsProcessing::ParseDataAuxiRoadRecognizeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kAuxiRoadRecognizeMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Road layer k is written into output k; without an output the run
    // would recognise the roads and write them nowhere.
    if (!openPairedInputsAndOutputs(stores, "road", "SrsDataStores", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataAuxiRoadRecognize> auxiliary(RefineOps::DataAuxiRoadRecognize::create());
    // The roads are added before the first round of settings, so those calls find the operator
    // with its line sources but without polygons or outputs.
    for (StoreCore::DataStore* store : stores.opened("road"))
        auxiliary->addLineSourceLayer(store);
    // The only mission here that applies the plan's immediate calls. They are made between the
    // roads and the polygons, in contrast to the deferred ones, which wait until every layer is
    // in. Moving a setting from one group to the other changes what the operator holds when it is
    // called.
    if (!applyCalls(*auxiliary, auxiRoadSetters(), plan.immediateCalls))
        return false;
    // Polygon layers are optional: none is asked for, and the loop passes on those that opened.
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        auxiliary->addPolygonDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        auxiliary->addOutputLayer(store);
    // The second round uses the same setter set on the other list of calls. A failure in either
    // round ends the mission before process2 is reached.
    if (!applyCalls(*auxiliary, auxiRoadSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, auxiliary->process2(), "辅路识别");
}

} // namespace TaskRunner
} // namespace Vel
