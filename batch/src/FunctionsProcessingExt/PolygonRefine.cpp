// The polygon cut mission among ids 100-178, built on the operator-mission
// frame: 155 cuts the polygons of its source layers along the lines of its
// road layers, the wide parts, the thin parts and the polygons no road
// meets each into the outputs made after their source.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/PolygonEdit/PolygonCutWithLine.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::PolygonCutWithLine>& polygonCutSetters()
{
    using Op = RefineOps::PolygonCutWithLine;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setAreaScale", bindSetter<Op, double>(&Op::setAreaScale)},
        {"setAreaEpsilon", bindSetter<Op, double>(&Op::setAreaEpsilon)},
        {"setResultMerge", bindSetter<Op, bool>(&Op::setResultMerge)},
    };
    return kSetters;
}

// Hands every opened layer of the list with its "sql" text to the adder;
// false, naming the layer, when a text cannot be used on its layer.
template <class Add>
bool polygonCutSelections(const OperatorStores& stores, const std::string& list, Add add)
{
    const DataStoreList& inputs = stores.list(list);
    const std::vector<PlannedLayer>& layers = stores.plan().layers(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!stores.checkSelection(list, i))
            return false;
        if (inputs[i] != nullptr && !layers[i].selection.empty())
            add(inputs[i], layers[i].selection.c_str());
    }
    return true;
}

} // namespace

bool FunctionsProcessingExt::ParsePolygonCutWithLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPolygonCutWithLineMission, mission, base, "source", plan))
        return false;
    if (plan.layers("road").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（RoadDataStore）", "没有道路线图层");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    const DataStoreList roads = stores.opened("road");
    if (roads.empty())
        return extNoInput(stores, {"road"});
    stores.createOutputs();
    const DataStoreList wide = stores.outputs("wide");
    const DataStoreList thin = stores.outputs("thin");
    if (wide.empty() && thin.empty())
        return extNoOutput("BigDataStores、SmallDataStores");
    for (const char* list : {"wide", "thin", "noIntersect"}) {
        if (!extOutputsInPairs(stores, "source", list))
            return false;
    }
    using Op = RefineOps::PolygonCutWithLine;
    ExtOperatorPtr<Op> op(Op::create());
    for (StoreCore::DataStore* source : sources)
        op->addOriginDataStore(source);
    for (StoreCore::DataStore* store : wide)
        op->addWideDataStore(store);
    for (StoreCore::DataStore* store : thin)
        op->addThinDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("noIntersect"))
        op->addNoIntersectDataStore(store);
    if (!polygonCutSelections(stores, "source",
            [&op](StoreCore::DataStore* store, const char* where) { op->addOriginDataStoreFilter(store, where); }))
        return false;
    for (StoreCore::DataStore* road : roads)
        op->addRoadDataStore(road);
    if (!polygonCutSelections(stores, "road",
            [&op](StoreCore::DataStore* store, const char* where) { op->addRoadDataStoreFilter(store, where); }))
        return false;
    if (!applyCalls(*op, polygonCutSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "道路切割多边形");
}

} // namespace TaskRunner
} // namespace Vel
