// The building and residential point missions built on the operator-mission
// frame: 207 (buildings kept along skeleton lines), 239 (residential points
// and lines linked to each other and to residential polygons) and 233
// (building points carrying the angle of their building), 267 (road widths
// from the buildings beside the roads), 268 (buildings cut along roads),
// 285 (points kept where their symbol and label find room), 286
// (building patterns recognised), 265 (aggregate outlines of classified
// features) and 283 (pipe ends linked to buildings and attachments).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/BatchLog.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/building/PointHouseAngleCalculate.h>
#include <CartoOps/polygonmerge/DataAggregateGeoOutline.h>
#include <CartoOps/settlement/RespAndReslMerge.h>
#include <RefineOps/Building/DataBuildingSelector.h>
#include <RefineOps/Building/DataBuildingPatternRecognize.h>
#include <RefineOps/Building/DataBuildingSplitRefRoad.h>
#include <RefineOps/Building/DataPipeLinkBuilding/DataPipeLinkBuilding.h>
#include <RefineOps/PointSelect/DataPointLabelSelect.h>
#include <RefineOps/RoadNetwork/DataRoadWidthRefBuilding.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Ties each call name a mission may give to the typed setter of the selector that answers to it.
// ParseDataBuildingSelectorMission passes the table to applyCalls with plan.deferredCalls, so a
// new selector setting needs a row here as well as the member itself. The other setter tables
// below follow the same pattern, one for each operator class.
const SetterBinding<RefineOps::DataBuildingSelector>& buildingSelectorSetters()
{
    using Op = RefineOps::DataBuildingSelector;
    // A function-local static is built once, on the first call, and lives until the program ends,
    // which is why the accessor can hand out a reference. bindTextSetter is used for setters that
    // take text; bindSetter names the argument type explicitly, so that type has to stay in step
    // with the setter's signature.
    static const SetterBinding<Op> kSetters = {
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setAngleIn180", bindSetter<Op, bool>(&Op::setAngleIn180)},
        {"setClusterAngleEpsilon", bindSetter<Op, double>(&Op::setClusterAngleEpsilon)},
        {"setSampleCount", bindSetter<Op, std::uint64_t>(&Op::setSampleCount)},
        {"setSkeletonSplit", bindSetter<Op, bool>(&Op::setSkeletonSplit)},
        {"setSkeletonInPolygon", bindSetter<Op, unsigned char>(&Op::setSkeletonInPolygon)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
    };
    return kSetters;
}

// Used by ParseRespAndReslMergeMission. All of these are single-value settings; the line, point,
// polygon, tool and result layers are set directly by the mission method, because they come from
// opened stores and not from values in the mission.
const SetterBinding<CartoKernel::RespAndReslMerge>& residentialLinkSetters()
{
    using Op = CartoKernel::RespAndReslMerge;
    static const SetterBinding<Op> kSetters = {
        {"setSpaceDistance", bindSetter<Op, double>(&Op::setSpaceDistance)},
        {"setLinkAngle", bindSetter<Op, double>(&Op::setLinkAngle)},
        {"setLinkParaDis", bindSetter<Op, double>(&Op::setLinkParaDis)},
        {"setPointAngleFieldName", bindTextSetter<Op>(&Op::setPointAngleFieldName)},
        {"setAngleDirection", bindSetter<Op, bool>(&Op::setAngleDirection)},
        {"setVerticalAngleEpsilon", bindSetter<Op, double>(&Op::setVerticalAngleEpsilon)},
        {"setMinLinkLineLength", bindSetter<Op, double>(&Op::setMinLinkLineLength)},
        {"setPointAngleAdjustRatio", bindSetter<Op, double>(&Op::setPointAngleAdjustRatio)},
        {"setIsTwoPointLine", bindSetter<Op, bool>(&Op::setIsTwoPointLine)},
        {"setLineSimEpsilon", bindSetter<Op, double>(&Op::setLineSimEpsilon)},
        {"setExtendAngle", bindSetter<Op, double>(&Op::setExtendAngle)},
    };
    return kSetters;
}

// Used by ParsePointHouseAngleCalculateMission, which applies these after the layer pairs are
// added and before process runs.
const SetterBinding<CartoKernel::PointHouseAngleCalculate>& pointHouseSetters()
{
    using Op = CartoKernel::PointHouseAngleCalculate;
    static const SetterBinding<Op> kSetters = {
        {"setFieldName", bindTextSetter<Op>(&Op::setFieldName)},
        {"setInnerPointMode", bindSetter<Op, unsigned char>(&Op::setInnerPointMode)},
        {"setAngleDirection", bindSetter<Op, bool>(&Op::setAngleDirection)},
    };
    return kSetters;
}

// Used by ParseDataRoadWidthRefBuildingMission. Two rows bind add members rather than set members;
// they go through the same text binding, since each also takes one text per call.
const SetterBinding<RefineOps::DataRoadWidthRefBuilding>& roadWidthSetters()
{
    using Op = RefineOps::DataRoadWidthRefBuilding;
    static const SetterBinding<Op> kSetters = {
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"addFlagField", bindTextSetter<Op>(&Op::addFlagField)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setMaxBufferWidth", bindSetter<Op, double>(&Op::setMaxBufferWidth)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
    };
    return kSetters;
}

// Used by ParseDataBuildingSplitRefRoadMission. The line width can arrive in two ways, as the name
// of a field through setLineWidthFieldName or as one number through setLineWidth; the table offers
// both and does not choose between them.
const SetterBinding<RefineOps::DataBuildingSplitRefRoad>& buildingSplitSetters()
{
    using Op = RefineOps::DataBuildingSplitRefRoad;
    static const SetterBinding<Op> kSetters = {
        {"setLineWidthFieldName", bindTextSetter<Op>(&Op::setLineWidthFieldName)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLineWidth", bindSetter<Op, double>(&Op::setLineWidth)},
        {"setCutLengthEpsilon", bindSetter<Op, double>(&Op::setCutLengthEpsilon)},
        {"setCutLengthRatioEpsilon", bindSetter<Op, double>(&Op::setCutLengthRatioEpsilon)},
    };
    return kSetters;
}

// Used by ParseDataPointLabelSelectMission. The rows cover setters of one argument only;
// setMinDistance and setSymbolSize take two numbers each, so they have no row and are called
// directly by the mission method.
const SetterBinding<RefineOps::DataPointLabelSelect>& pointLabelSetters()
{
    using Op = RefineOps::DataPointLabelSelect;
    // Modes are bound as unsigned char and counts as std::uint64_t, so a mode goes to the operator
    // as a small number and not as a character text.
    static const SetterBinding<Op> kSetters = {
        {"setFontSize", bindSetter<Op, double>(&Op::setFontSize)},
        {"setProceeMode", bindSetter<Op, unsigned char>(&Op::setProceeMode)},
        {"setPriorField", bindTextSetter<Op>(&Op::setPriorField)},
        {"setWeightField", bindTextSetter<Op>(&Op::setWeightField)},
        {"setRestrictEnvelopeModeField", bindTextSetter<Op>(&Op::setRestrictEnvelopeModeField)},
        {"setResEnvelopeModeField", bindTextSetter<Op>(&Op::setResEnvelopeModeField)},
        {"setNameField", bindTextSetter<Op>(&Op::setNameField)},
        {"setLineBreak", bindTextSetter<Op>(&Op::setLineBreak)},
        {"setRowWordNum", bindSetter<Op, std::uint64_t>(&Op::setRowWordNum)},
    };
    return kSetters;
}

// Used by ParseDataBuildingPatternRecognizeMission. The classify and identify field names set here
// matter again after the run, because fields added to an output are the reason that method takes
// the result stores back.
const SetterBinding<RefineOps::DataBuildingPatternRecognize>& buildingPatternSetters()
{
    using Op = RefineOps::DataBuildingPatternRecognize;
    static const SetterBinding<Op> kSetters = {
        {"setFacingRatio", bindSetter<Op, double>(&Op::setFacingRatio)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setVisualDistance", bindSetter<Op, double>(&Op::setVisualDistance)},
        {"setLOrientDiff", bindSetter<Op, double>(&Op::setLOrientDiff)},
        {"setGOrientDiff", bindSetter<Op, double>(&Op::setGOrientDiff)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setMaxBufferWidth", bindSetter<Op, double>(&Op::setMaxBufferWidth)},
        {"setClassifyField", bindTextSetter<Op>(&Op::setClassifyField)},
        {"setIdentifyField", bindTextSetter<Op>(&Op::setIdentifyField)},
    };
    return kSetters;
}

// Used by ParseDataAggregateGeoOutlineMission; the distance and the classify fields are the only
// settings that mission hands to its operator.
const SetterBinding<CartoKernel::DataAggregateGeoOutline>& aggregateOutlineSetters()
{
    using Op = CartoKernel::DataAggregateGeoOutline;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"addClassifyFieldName", bindTextSetter<Op>(&Op::addClassifyFieldName)},
    };
    return kSetters;
}

// Used by ParseDataPipeLinkBuildingMission. A row's key is the text looked up from the mission and
// its member the call made, so renaming a setter in the operator must leave the key alone or
// existing missions stop matching.
const SetterBinding<RefineOps::DataPipeLinkBuilding>& pipeLinkSetters()
{
    using Op = RefineOps::DataPipeLinkBuilding;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setLinkLengthEpsilon", bindSetter<Op, double>(&Op::setLinkLengthEpsilon)},
        {"setLinkAngleEpsilon", bindSetter<Op, double>(&Op::setLinkAngleEpsilon)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

} // namespace

// Runs in fixed stages: plan the mission, check the listed layers, open the inputs, create the
// outputs, fill the operator, apply the deferred settings, run, finish. Each stage before the run
// returns false on failure, so select is never reached with a required role empty.
bool FunctionsProcessing::ParseDataBuildingSelectorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataBuildingSelectorMission, mission, base, plan))
        return false;
    // These three checks look at what the mission lists, before anything is opened. The loop after
    // openInputs looks at what did open: a mission listing two skeleton layers that both fail to
    // open passes here and is stopped there.
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("skeleton").empty())
        return failNoLayers("SkeletonDataStores");
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Each role is tested in a pass of its own, because all three are required. One call with all
    // three names, as the residential link mission does for lines and points, would ask about the
    // roles together, and the failure could not name the one that is lacking.
    for (const char* list : {"source", "skeleton", "polygon"}) {
        if (!stores.anyOpened({list}))
            return noSourceOpened(stores, {list});
    }
    // Outputs come after the inputs because each held output remembers the source store it was
    // made from, as templateStore. The feeding loops below depend on that link.
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("DstDataStores");
    // Source i is written into output i: the pairs are the outputs with the
    // source each was made from.
    const size_t sources = stores.opened("source").size();
    // With 3 sources opened and 2 outputs made the mission stops here, and the message reports
    // both numbers. Going on would leave one source without an output and could pair the later
    // ones wrongly.
    if (stores.outputs("output").size() != sources)
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）", "创建了 "
                + std::to_string(stores.outputs("output").size()) + " 个输出图层，与打开的源图层 "
                + std::to_string(sources) + " 个不对应");
    // The operator is declared after stores, so it is destroyed first, on early returns too. It
    // holds plain pointers handed out by stores, and this order keeps stores alive for as long as
    // the operator exists.
    OperatorPtr<RefineOps::DataBuildingSelector> selector(RefineOps::DataBuildingSelector::create());
    // Sources are taken from heldOutputs and not from opened("source"). The output loop below
    // walks the same list in the same order, so the source added as number i and the output added
    // as number i belong to one pair. Changing just one of the two loops to another list would
    // lose that guarantee.
    for (const HeldOutput& held : stores.heldOutputs())
        selector->addSourceLayer(held.templateStore);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        selector->addPolygonLayer(store);
    for (StoreCore::DataStore* store : stores.opened("skeleton"))
        selector->addSkeletonLayer(store);
    for (const HeldOutput& held : stores.heldOutputs())
        selector->addOutputLayer(held.store);
    // The deferred calls wait until the operator exists and has its layers, and must come before
    // select to have an effect on it. If one cannot be applied, the mission ends without running,
    // although the outputs have been created by then.
    if (!applyCalls(*selector, buildingSelectorSetters(), plan.deferredCalls))
        return false;
    const bool ran = selector->select();
    // A failed run does not return early: the flag goes to finishOperatorRun, which closes the
    // mission for both results and supplies the return value.
    return finishOperatorRun(stores, ran, "建筑物选取");
}

// Unlike the paired missions, this one gathers all line and point layers into a single linking run
// and writes at most one line output and one point output. Lines and points are each optional, as
// long as one of them is there; polygon and tool layers are optional as well.
bool FunctionsProcessing::ParseRespAndReslMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRespAndReslMergeMission, mission, base, plan))
        return false;
    // Fails only when both roles are empty. A mission with 2 line layers and no point layer goes
    // on, and the operator then receives an empty point list.
    if (plan.layers("line").empty() && plan.layers("point").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（LineDataStores、PointDataStores）", "没有给出图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Both roles are asked about in one call, matching the check on the listed layers: here either
    // role is enough to continue.
    if (!stores.anyOpened({"line", "point"}))
        return noSourceOpened(stores, {"line", "point"});
    // A point layer that did not open leaves no gap among the templates.
    takeTemplatesAmongOpened(plan, stores);
    // Must follow takeTemplatesAmongOpened, which settles the templates against the layers that
    // did open; outputs created earlier would be made from the templates as first planned.
    stores.createOutputs();
    const DataStoreList lineOutputs = stores.outputs("lineOutput");
    const DataStoreList pointOutputs = stores.outputs("pointOutput");
    // One kind of output is enough. When just the point output was made, setResLineLayer is not
    // called further down and the operator runs with a point result layer alone.
    if (lineOutputs.empty() && pointOutputs.empty())
        return noOutputMade("DstLineDataStore、DstPointDataStore");
    OperatorPtr<CartoKernel::RespAndReslMerge> merge(CartoKernel::RespAndReslMerge::create());
    merge->setLineLayers(stores.opened("line"));
    merge->setPointLayers(stores.opened("point"));
    const DataStoreList polygons = stores.opened("polygon");
    // The operator takes a single polygon layer, so the first one opened is used and later ones
    // have no part in the run. The tool layer is handled the same way. With none opened the setter
    // is skipped, which also avoids calling front on an empty list.
    if (!polygons.empty())
        merge->setPolygonLayer(polygons.front());
    const DataStoreList tools = stores.opened("tool");
    if (!tools.empty())
        merge->setToolLayer(tools.front());
    // Only the first output of each role is written; the others stay empty.
    if (!lineOutputs.empty())
        merge->setResLineLayer(lineOutputs.front());
    if (!pointOutputs.empty())
        merge->setResPointLayer(pointOutputs.front());
    if (!applyCalls(*merge, residentialLinkSetters(), plan.deferredCalls))
        return false;
    // The three steps depend on each other and run in this order. Each later one is guarded by
    // ran, so if preProcess returns false, neither processLink nor exportResult is called, and
    // finishOperatorRun still receives the false result.
    bool ran = merge->preProcess();
    writeMissionLogLine(ran ? "preProcess over!" : "preProcess failed");
    ran = ran && merge->processLink();
    if (ran)
        writeMissionLogLine("processLink over!");
    // Exporting is a step of its own and its result counts: when linking succeeds but the export
    // fails, the mission is finished as failed.
    ran = ran && merge->exportResult();
    return finishOperatorRun(stores, ran, "居民地点线连接");
}

// Pairs every building layer with the point output made from it, runs the angle calculation once
// over all pairs, then takes the operator's result stores back before finishing.
bool FunctionsProcessing::ParsePointHouseAngleCalculateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointHouseAngleCalculateMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<CartoKernel::PointHouseAngleCalculate> house(CartoKernel::PointHouseAngleCalculate::create());
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    // No output at all is reported here with its own message; everyOutputMade then deals with the
    // partial case, such as 3 building layers and 2 outputs, which would break the pairing.
    if (outputs.empty())
        return noOutputMade("ParaOut");
    // Building layer i is written into point layer i.
    if (!stores.everyOutputMade())
        return false;
    // Origin and result are added together from one held pair, so both of the operator's lists
    // grow in step and equal positions always belong together.
    for (const HeldOutput& held : stores.heldOutputs()) {
        house->addOriginDataStore(held.templateStore);
        house->addResultDataStore(held.store);
    }
    // The name of the angle field is among these settings, so they have to be in place before
    // process writes to the outputs.
    if (!applyCalls(*house, pointHouseSetters(), plan.deferredCalls))
        return false;
    const bool ran = house->process();
    // A field added to an output may leave a new handle for it.
    stores.adoptOutputs("output", house->getResultDataStores());
    return finishOperatorRun(stores, ran, "房屋点角度");
}

// Roads are paired one to one with outputs, while buildings only serve as reference: their number
// need not match the roads, but at least one must be listed and opened.
bool FunctionsProcessing::ParseDataRoadWidthRefBuildingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadWidthRefBuildingMission, mission, base, plan))
        return false;
    if (plan.layers("building").empty())
        return failNoLayers("BuildingDataStores");
    OperatorStores stores(plan, base);
    // Road i is written into output i: a road without its output would
    // shift every later one.
    if (!openPairedInputsAndOutputs(stores, "road", "SrsDataStores", "DstDataStores"))
        return false;
    // This can be asked only now, because the paired helper above is what opens the inputs in this
    // method; there is no separate openInputs call.
    if (!stores.anyOpened({"building"}))
        return noSourceOpened(stores, {"building"});
    OperatorPtr<RefineOps::DataRoadWidthRefBuilding> widths(RefineOps::DataRoadWidthRefBuilding::create());
    for (StoreCore::DataStore* store : stores.opened("road"))
        widths->addLineSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("building"))
        widths->addBuildingLayer(store);
    // Outputs are added in list order, as the roads were above. The operator gets no explicit
    // pairs, so position is all that ties a road to its output; neither loop may skip or reorder a
    // store.
    for (StoreCore::DataStore* store : stores.outputs("output"))
        widths->addOutputLayer(store);
    if (!applyCalls(*widths, roadWidthSetters(), plan.deferredCalls))
        return false;
    const bool ran = widths->process();
    // The width field added to an output may leave a new handle for it.
    stores.adoptOutputs("output", widths->getResultLayers());
    // Has to come after adoptOutputs, so that finishing works on the stores the operator ended
    // with and not on the handles it was first given.
    return finishOperatorRun(stores, ran, "道路宽度");
}

// Buildings are the paired role here and roads the reference, the reverse of the road width
// mission. All building layers are cut in one run against all opened road layers.
bool FunctionsProcessing::ParseDataBuildingSplitRefRoadMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBuildingSplitRefRoadMission, mission, base, plan))
        return false;
    // Checked before any store is opened, so a mission without roads ends with no output created.
    if (plan.layers("road").empty())
        return failNoLayers("RoadDataStore");
    OperatorStores stores(plan, base);
    // Building layer i is cut into output i.
    if (!openPairedInputsAndOutputs(stores, "building", "BuildingDataStore", "DstDataStores"))
        return false;
    if (!stores.anyOpened({"road"}))
        return noSourceOpened(stores, {"road"});
    OperatorPtr<RefineOps::DataBuildingSplitRefRoad> split(RefineOps::DataBuildingSplitRefRoad::create());
    for (StoreCore::DataStore* store : stores.opened("building"))
        split->addBuildingDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("road"))
        split->addRoadDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        split->addResBuildingDataStore(store);
    // The width settings of the cut are among these calls, so they must be applied before process,
    // which runs inside the return statement below.
    if (!applyCalls(*split, buildingSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "建筑物道路切分");
}

// Points are paired with outputs; the restrict layers are optional. With none opened their loop
// adds nothing, and the selection runs on the points alone.
bool FunctionsProcessing::ParseDataPointLabelSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointLabelSelectMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Point layer i is written into output i.
    if (!openPairedInputsAndOutputs(stores, "point", "SrsDataStore", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataPointLabelSelect> labels(RefineOps::DataPointLabelSelect::create());
    for (StoreCore::DataStore* store : stores.opened("point"))
        labels->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        labels->addRestrictLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        labels->addOutputLayer(store);
    if (!applyCalls(*labels, pointLabelSetters(), plan.deferredCalls))
        return false;
    // Each pair of numbers goes in through one call, with 0.0 for a value the mission does not
    // give: XMinDistance 5 without YMinDistance becomes setMinDistance(5, 0). Both calls are made
    // on every run, so leaving the numbers out sets zeros instead of keeping whatever the operator
    // started with.
    labels->setMinDistance(plan.number("XMinDistance", 0.0), plan.number("YMinDistance", 0.0));
    labels->setSymbolSize(plan.number("SymWidth", 0.0), plan.number("SymHeight", 0.0));
    const bool ran = labels->process();
    // Done whether or not process succeeded, since the handles may have been replaced by the time
    // a run fails.
    stores.adoptOutputs("output", labels->getDstDataStores());
    return finishOperatorRun(stores, ran, "点注记选取");
}

// Buildings are paired with outputs; district layers are optional and are not matched to buildings
// by position, so their number is free.
bool FunctionsProcessing::ParseDataBuildingPatternRecognizeMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBuildingPatternRecognizeMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Building layer i is written into output i.
    if (!openPairedInputsAndOutputs(stores, "building", "SrsDataStore", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataBuildingPatternRecognize> patterns(RefineOps::DataBuildingPatternRecognize::create());
    for (StoreCore::DataStore* store : stores.opened("building"))
        patterns->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("district"))
        patterns->addDistrictLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        patterns->addOutputLayer(store);
    if (!applyCalls(*patterns, buildingPatternSetters(), plan.deferredCalls))
        return false;
    const bool ran = patterns->process();
    // The classify and identify fields added to an output may leave a new
    // handle for it.
    stores.adoptOutputs("output", patterns->getDstDataStores());
    return finishOperatorRun(stores, ran, "建筑物模式识别");
}

// One run covers all sources. Classify fields and the buffer distance are shared by every source
// layer, as the operator is configured once and not per pair.
bool FunctionsProcessing::ParseDataAggregateGeoOutlineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kAggregateGeoOutlineMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // The outlines of source i go into output i, made as a polygon layer
    // whatever the source's geometry.
    if (!openPairedInputsAndOutputs(stores, "source", "SrsDataStore", "DstDataStore"))
        return false;
    OperatorPtr<CartoKernel::DataAggregateGeoOutline> outline(CartoKernel::DataAggregateGeoOutline::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        outline->addSrcDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        outline->addResDataStore(store);
    if (!applyCalls(*outline, aggregateOutlineSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, outline->process(), "聚合轮廓");
}

// Pipes are the paired role. Attachments and buildings are both optional at this level: a role
// with no opened store adds no layer, and the run still starts.
bool FunctionsProcessing::ParseDataPipeLinkBuildingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPipeLinkBuildingMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Pipe layer i is written into output i.
    if (!openPairedInputsAndOutputs(stores, "pipe", "PipeDataStore", "DstDataStores"))
        return false;
    OperatorPtr<RefineOps::DataPipeLinkBuilding> link(RefineOps::DataPipeLinkBuilding::create());
    // The operator's name for the pipe role is wall layer, so the pipes go in through
    // addWallLayer. They are added in the order of the outputs below, which is what joins pipe
    // layer i to result layer i.
    for (StoreCore::DataStore* store : stores.opened("pipe"))
        link->addWallLayer(store);
    for (StoreCore::DataStore* store : stores.opened("attachment"))
        link->addAttachmentLayer(store);
    for (StoreCore::DataStore* store : stores.opened("building"))
        link->addBuildingLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        link->addResultLayer(store);
    if (!applyCalls(*link, pipeLinkSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, link->process(), "管线连接建筑物");
}

} // namespace TaskRunner
} // namespace Vel
