// The missions of the RefineOps road and arc operators built on the
// operator-mission frame: 258 (road strokes over the roads' topology) and
// 288 (collinear arcs merged). Each reads its plan from its table, opens what
// the plan names, applies the planned calls and adds what its mission does
// beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/RoadNetwork/DataRoadStrokeBuilding.h>
#include <RefineOps/RoadShape/DataColliearArcRemove.h>
#include <StoreCore/LastError.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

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

// The linkMode attribute of each source layer element, read before any
// store opens: (position in the source list, mode). A mode outside a byte
// fails the mission naming its layer.
bool roadStrokeLinkModes(const CallPlan& plan, std::vector<std::pair<size_t, unsigned char>>& modes)
{
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    for (size_t i = 0; i < layers.size(); ++i) {
        const std::string text = getAttributeText(layers[i].element, "linkMode");
        if (text.empty() || text == kMissingText)
            continue;
        bool accepted = false;
        const int mode = stringToInt(text, &accepted);
        if (!accepted || mode < 0 || mode > 255) {
            return StoreCore::LastError::fail("图层 " + layerElementText(layers[i].element) + " 的属性 linkMode",
                "“" + text + "”不是 0-255 的整数");
        }
        modes.emplace_back(i, static_cast<unsigned char>(mode));
    }
    return true;
}

} // namespace

bool FunctionsProcessing::ParseDataRoadStrokeBuildingMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadStrokeBuildingMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    std::vector<std::pair<size_t, unsigned char>> linkModes;
    if (!roadStrokeLinkModes(plan, linkModes))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return failNoInput(stores, {"source"});
    OperatorPtr<RefineOps::DataRoadStrokeBuilding> strokes(RefineOps::DataRoadStrokeBuilding::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        strokes->addLineSourceLayer(store);
    // A layer that did not open gets no mode.
    const DataStoreList& sources = stores.list("source");
    for (const auto& mode : linkModes) {
        if (sources[mode.first] != nullptr)
            strokes->addLayerLinkMode(sources[mode.first], mode.second);
    }
    stores.createOutputs();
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
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return failNoInput(stores, {"source"});
    OperatorPtr<RefineOps::DataColliearArcRemove> collinear(RefineOps::DataColliearArcRemove::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        collinear->addLineSourceLayer(store);
    // The run answers only with what it wrote: without an output it would
    // pass for done having made nothing.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return failNoOutput("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        collinear->addOutputLayer(store);
    if (!applyCalls(*collinear, collinearArcSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, collinear->process(), "共线弧段合并");
}

} // namespace TaskRunner
} // namespace Vel
