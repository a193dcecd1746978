// The road surface and road point missions built on the operator-mission
// frame: 57 (road surfaces and crossings kept where centre lines run
// through them), 58 (road outlines repaired from road polygons), 59 (the
// outline lines lying on road polygons), 61 (points kept around roads) and
// 98 (road faces at the crossings of centre lines inside source polygons).
// Every output is made before the operator runs, and a run the operator
// answers false fails the mission by its step.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/roadsurface/GenerHindRoadFace.h>
#include <CartoOps/roadsurface/RoadOutlineRepair.h>
#include <CartoOps/roadsurface/RoadSurfaceSimplify.h>
#include <CartoOps/settlement/PointsAroundRoadSelection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The outputs of a list by the position of their template, a null where
// the template did not open or no output element was given: the operators
// pair input i with output i and pass over nulls, so a layer that failed
// shifts no other into its output.
DataStoreList roadSurfaceOutputsAt(const OperatorStores& stores, const std::string& outputList, size_t count)
{
    // Starts with nulls so that a position without an output keeps its place. With count 3 and
    // outputs made for templates 0 and 2, the result is first store, null, second store.
    DataStoreList outputs(count, nullptr);
    for (const HeldOutput& held : stores.heldOutputs()) {
        // The bound on the template index keeps the write inside the list, and outputs belonging
        // to another role are left out by name.
        if (held.planned->list == outputList && held.planned->templateIndex < count)
            outputs[held.planned->templateIndex] = held.store;
    }
    return outputs;
}

// A later ParaOut/Layers element of a role replaces the outputs of an
// earlier one, as the input groups do.
void roadSurfaceKeepLastOutputGroups(CallPlan& plan)
{
    // Each output overwrites the entry of its role, so after the loop the map holds the parent of
    // the role's last planned output. This relies on plan.outputs being in document order.
    std::map<std::string, const MissionElement*> last;
    for (const PlannedOutput& output : plan.outputs)
        last[output.list] = output.element->parent();
    std::vector<PlannedOutput> kept;
    for (const PlannedOutput& output : plan.outputs) {
        // Comparing parents keeps all outputs of the winning group, not just the last one. If a
        // role has two outputs in one Layers element and one in a later element, only that later
        // one remains; other roles are judged on their own.
        if (output.element->parent() == last[output.list])
            kept.push_back(output);
    }
    plan.outputs = kept;
}

// A road-polygon layer writes its arcs unless the first attribute of its
// layer element reads exactly "false".
bool roadSurfaceOutlineSource(const PlannedLayer& layer)
{
    // The attribute is taken by position, whatever its name, so putting another attribute in front
    // of it in the mission changes the answer. The value is read with its size because rapidxml
    // does not promise a terminated string in every parse mode.
    const rapidxml::xml_attribute<char>* first = layer.element->first_attribute();
    // An element without attributes counts as yes, and so do "False" and "0", since only the exact
    // lower-case word switches the arcs off.
    return first == nullptr || std::string(first->value(), first->value_size()) != "false";
}

// The first child element of ParaOut, planned into output after the list
// (its position told when it is made).
PlannedOutput roadSurfaceFirstOutput(const CallPlan& plan, const char* list, int geometryType)
{
    PlannedOutput output;
    const std::vector<const MissionElement*> children = childElements(plan.paraOut);
    // The element stays null when ParaOut has no child elements; both callers reject that case
    // before they come here.
    output.element = children.empty() ? nullptr : children.front();
    output.list = "output";
    output.templateList = list;
    output.geometryType = geometryType;
    return output;
}

} // namespace

bool FunctionsProcessing::ParseRoadSurfaceSimplifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadSurfaceSimplifyMission, mission, base, plan))
        return false;
    // Only the centre lines are demanded by name; a mission with surfaces alone or crossings alone
    // can still go on.
    if (plan.layers("centre").empty())
        return failNoLayers("RoadCenterLineData");
    // Has to run before the stores are built, so that replaced outputs are never created.
    roadSurfaceKeepLastOutputGroups(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"centre"}))
        return noSourceOpened(stores, {"centre"});
    stores.createOutputs();
    // Either kind of output is enough; the mission ends here only when neither a surface nor a
    // crossing output was made.
    if (stores.outputs("surfaceOutput").empty() && stores.outputs("crossingOutput").empty())
        return noOutputMade("RoadSurfaceData");
    using Op = CartoKernel::RoadSurfaceSimplify;
    OperatorPtr<Op> surface(Op::create());
    for (StoreCore::DataStore* store : stores.opened("centre"))
        surface->addRoadCenterLineData(store);
    // Surfaces and crossings are passed as full lists, nulls included, while the centre lines
    // above are passed as opened ones only. The centre lines have no outputs to pair with, but
    // here a dropped null would move later inputs away from their outputs.
    const DataStoreList& surfaces = stores.list("surface");
    const DataStoreList& crossings = stores.list("crossing");
    for (StoreCore::DataStore* store : surfaces)
        surface->addRoadSurfaceData(store);
    for (StoreCore::DataStore* store : crossings)
        surface->addRoadCrossingData(store);
    // The lists are as long as the inputs added above, so input i and output i share a position
    // even when some outputs were not made.
    DataStoreList surfaceOutputs = roadSurfaceOutputsAt(stores, "surfaceOutput", surfaces.size());
    DataStoreList crossingOutputs = roadSurfaceOutputsAt(stores, "crossingOutput", crossings.size());
    // The crossings are written only after the surfaces succeeded, because && stops at the first
    // false; the mission succeeds only if both calls do.
    const bool ran = surface->outputRoadSurfaceData(surfaceOutputs, true)
        && surface->outputRoadCrossingData(crossingOutputs, true);
    return finishOperatorRun(stores, ran, "道路面简化");
}

bool FunctionsProcessing::ParseRoadOutlineRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadOutlineRepairMission, mission, base, plan))
        return false;
    // Either polygons or outlines are enough to begin with, and the same holds for opening them
    // below.
    if (plan.layers("polygon").empty() && plan.layers("outline").empty())
        return failNoLayers("RoadPolygonData");
    if (childElements(plan.paraOut).empty())
        return StoreCore::LastError::fail("任务元素", "ParaOut 没有输出图层");
    // Without outline layers the repaired outlines are lines made after the
    // first road polygon layer.
    const bool fromOutlines = !plan.layers("outline").empty();
    // The choice rests on the layers planned, not on those that open later: with one outline layer
    // in the mission the output follows the outline list, even if polygons are present too.
    PlannedOutput output = roadSurfaceFirstOutput(plan, fromOutlines ? "outline" : "polygon", fromOutlines ? 0 : 2);
    // This mission makes a single output through createOutputAfterFirstOpened, so the outputs
    // planned from the table are cleared and do not take part.
    plan.outputs.clear();
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"polygon", "outline"}))
        return noSourceOpened(stores, {"polygon", "outline"});
    if (!createOutputAfterFirstOpened(stores, output, output.templateList))
        return false;
    using Op = CartoKernel::RoadOutlineRepair;
    OperatorPtr<Op> repair(Op::create());
    const DataStoreList& polygons = stores.list("polygon");
    const std::vector<PlannedLayer>& polygonLayers = plan.layers("polygon");
    // The store list and the planned layers run in parallel, so index i finds the element whose
    // attribute decides for that store. A list of opened stores only would pair a store with the
    // wrong element after a failure.
    for (size_t i = 0; i < polygons.size(); ++i)
        repair->addRoadPolygonData(polygons[i], roadSurfaceOutlineSource(polygonLayers[i]));
    for (StoreCore::DataStore* store : stores.list("outline"))
        repair->addRoadOutlineData(store);
    // Taking the front element relies on the output having been created above; on an empty list it
    // would be undefined.
    return finishOperatorRun(stores, repair->outputRoadOutlineData(stores.outputs("output").front()), "道路边线修复");
}

bool FunctionsProcessing::ParseRoadOutlineOnPolygonMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadOutlineOnPolygonMission, mission, base, plan))
        return false;
    if (plan.layers("polygon").empty())
        return failNoLayers("RoadPolygonData");
    if (plan.layers("outline").empty())
        return failNoLayers("RoadOutlineData");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Polygons and outlines are checked one after the other because both are needed here, whereas
    // a single call naming both lists would be satisfied by either.
    if (!stores.anyOpened({"polygon"}))
        return noSourceOpened(stores, {"polygon"});
    if (!stores.anyOpened({"outline"}))
        return noSourceOpened(stores, {"outline"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut/Layers");
    const DataStoreList& outlines = stores.list("outline");
    // The outputs pair with the outlines, not the polygons. With two outlines of which the second
    // has no output, the list is store, null, whatever the number of polygons.
    const DataStoreList outputs = roadSurfaceOutputsAt(stores, "output", outlines.size());
    // This is a static call, so no operator object is created and the mission has no deferred
    // settings to apply.
    const bool ran = CartoKernel::RoadOutlineRepair::outputLinesOnTheRoadPolygon(stores.list("polygon"), outlines, outputs);
    return finishOperatorRun(stores, ran, "道路面上的边线");
}

bool FunctionsProcessing::ParsePointsAroundRoadSelectionMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointsAroundRoadSelectionMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Parameter");
    if (plan.layers("road").empty())
        return failNoLayers("Layers");
    // FilePath wins when both elements are present; DataSource is looked at only in its absence.
    const MissionElement* points = firstChildElement(plan.paraIn, "FilePath");
    if (points == nullptr)
        points = firstChildElement(plan.paraIn, "DataSource");
    if (points == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（点图层）");
    if (childElements(plan.paraOut).empty())
        return StoreCore::LastError::fail("任务元素", "ParaOut 没有输出图层");
    // The point layer is added to the plan by hand under the role "points", before the stores are
    // built, so that openInputs opens it along with the roads and the later lookups by that name
    // find it.
    PlannedLayer pointLayer;
    pointLayer.element = points;
    pointLayer.role = "points";
    plan.inputs["points"].push_back(pointLayer);
    // The output is modelled on the point layer, and the planned outputs are cleared because this
    // one is made separately.
    PlannedOutput output = roadSurfaceFirstOutput(plan, "points", 0);
    plan.outputs.clear();
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"road"}))
        return noSourceOpened(stores, {"road"});
    // This check is also what allows taking the front of the opened points further down.
    if (!stores.anyOpened({"points"}))
        return noSourceOpened(stores, {"points"});
    if (!createOutputAfterFirstOpened(stores, output, "points"))
        return false;
    using Op = CartoKernel::PointsAroundRoadSelection;
    OperatorPtr<Op> select(Op::create());
    for (StoreCore::DataStore* store : stores.opened("road"))
        select->addRoadLayer(store);
    // The table is built on the first run of this mission that gets this far and is shared by
    // later ones.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSelectionCountEpsilon", bindSetter<Op, int>(&Op::setSelectionCountEpsilon)},
        {"setBorderSelectionCountEpsilon", bindSetter<Op, int>(&Op::setBorderSelectionCountEpsilon)},
        {"setInsideSelectionCountEpsilon", bindSetter<Op, int>(&Op::setInsideSelectionCountEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setBorderSelectionPercentage", bindSetter<Op, double>(&Op::setBorderSelectionPercentage)},
        {"setInsideSelectionPercentage", bindSetter<Op, double>(&Op::setInsideSelectionPercentage)},
        {"setProcessInPolygonPoints", bindSetter<Op, bool>(&Op::setProcessInPolygonPoints)},
        {"setProcessDangleArcPoints", bindSetter<Op, bool>(&Op::setProcessDangleArcPoints)},
        {"setProcessOutPolygonPoints", bindSetter<Op, bool>(&Op::setProcessOutPolygonPoints)},
    };
    // Tolerances and selection counts have to be set before buildTopology, the first step that
    // works on the layers.
    if (!applyCalls(*select, kSetters, plan.deferredCalls))
        return false;
    select->setPointAndResultLayer(stores.opened("points").front(), stores.outputs("output").front());
    // The three steps build on one another and stop at the first false, so nothing is exported
    // after a failed topology or selection.
    const bool ran = select->buildTopology() && select->selectPoints() && select->exportResult();
    return finishOperatorRun(stores, ran, "道路周边点选取");
}

bool FunctionsProcessing::ParseGenerHindRoadFaceMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kGenerHindRoadFaceMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（源图层）");
    if (plan.layers("centre").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/CentreLineFilePath（中心线图层）");
    // Tested before any store is opened, so a mission without an output element fails early; an
    // output that is planned but cannot be made is caught after createOutputs.
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut/FilePath");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"centre"}))
        return noSourceOpened(stores, {"centre"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut/FilePath");
    using Op = CartoKernel::GenerHindRoadFace;
    OperatorPtr<Op> faces(Op::create());
    // The operator takes one store of each kind, the first that opened. If the first of two source
    // layers failed, the second would be used. The checks above guarantee that these lists are not
    // empty.
    faces->setSrcDataStore(stores.opened("source").front());
    faces->setCentreLineDataStore(stores.opened("centre").front());
    faces->setDstDataStore(stores.outputs("output").front());
    static const SetterBinding<Op> kSetters = {
        {"setRoadWidth", bindSetter<Op, double>(&Op::setRoadWidth)},
        {"setProportion", bindSetter<Op, double>(&Op::setProportion)},
    };
    // Width and proportion have to be set before the export, which does the whole work of this
    // operator in one call.
    if (!applyCalls(*faces, kSetters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, faces->exportHindRoadFace(), "路口道路面生成");
}

} // namespace TaskRunner
} // namespace Vel
