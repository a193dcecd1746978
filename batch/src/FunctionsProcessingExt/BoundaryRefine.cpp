// The boundary, road-crossing and point remake missions among ids 100-178,
// built on the operator-mission frame: 147 (boundary lines turned head to
// tail), 151 (boundaries cut where they cross), 173 (small road crossings
// removed and the roads repaired) and 177 (points remade onto standard
// lines). Each writes its sources through the outputs made after them.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/LineEdit/BoundaryCrossClip.h>
#include <RefineOps/LineEdit/BoundaryDirChange.h>
#include <RefineOps/LineEdit/DataPointRemake.h>
#include <RefineOps/RoadNetwork/RoadCrossIdenifyDeleter.h>
#include <StoreCore/LastError.h>

#include <TaskRunner/TextHelpers.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::BoundaryDirChange>& boundaryDirSetters()
{
    using Op = RefineOps::BoundaryDirChange;
    // The names must match the plan's call names letter for letter, as the lookup goes by text.
    // All three values have to arrive as double.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::RoadCrossIdenifyDeleter>& roadCrossSetters()
{
    using Op = RefineOps::RoadCrossIdenifyDeleter;
    // setTopoProcessType takes a std::uint64_t here, whereas the arc tables bind the setter of the
    // same name as int. A row copied from one table to the other would ask for a type the plan's
    // value does not hold.
    static const SetterBinding<Op> kSetters = {
        {"setTopoFields", bindTextSetter<Op>(&Op::setTopoFields)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setIsRepair", bindSetter<Op, bool>(&Op::setIsRepair)},
        {"setIsRepairAddDangle", bindSetter<Op, bool>(&Op::setIsRepairAddDangle)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::BoundaryCrossClip>& crossClipSetters()
{
    using Op = RefineOps::BoundaryCrossClip;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataPointRemake>& pointRemakeSetters()
{
    using Op = RefineOps::DataPointRemake;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setChangeTopo", bindSetter<Op, bool>(&Op::setChangeTopo)},
        {"setProcessMode", [](Op& op, const SettingValue& value) {
             // The plan holds an unsigned char while the setter takes a char, hence the cast.
             // Values up to 127 pass unchanged; where char is signed, 200 would arrive as -56.
             op.setProcessMode(static_cast<char>(std::get<unsigned char>(value)));
         }},
    };
    return kSetters;
}

// The clip epsilons of 151: the first Epsilon child of ParaIn/Tolerances and
// every element after it, one value each, -1 for an element without text.
// False, naming the element, unless they make one pair per source entry.
bool crossClipEpsilons(const CallPlan& plan, std::vector<double>& values)
{
    const MissionElement* tolerances = firstChildElement(plan.paraIn, "Tolerances");
    // Just the starting element is looked up by name. The step to next_sibling() names none, so
    // later elements count as values whatever they are called, and their order decides which layer
    // they belong to.
    for (const MissionElement* element = firstChildElement(tolerances, "Epsilon"); element != nullptr;
         element = element->next_sibling()) {
        // rapidxml siblings can also be text or comment nodes; counting those would shift every
        // later value to the wrong layer.
        if (element->type() != rapidxml::node_element)
            continue;
        const std::string text = elementText(element);
        // An empty element still takes its place in the list: the texts 0.5, nothing, 2 and 3 give
        // {0.5, -1, 2, 3}, so the second layer still gets 2 and 3.
        values.push_back(text.empty() ? -1.0 : stringToDouble(text));
    }
    const size_t sources = plan.layers("source").size();
    // Two sources need four values; three values give 3 / 2 = 1 and fail, with a message that
    // reports 3 found and 4 expected. An empty list fails even when there are no sources. The
    // caller indexes the values by source entry and relies on this check.
    if (!values.empty() && values.size() / 2 == sources)
        return true;
    return StoreCore::LastError::fail("ParaIn/Tolerances", "有 " + std::to_string(values.size())
            + " 个 Epsilon，应为每个源图层两个，共 " + std::to_string(2 * sources) + " 个");
}

} // namespace

// Works on one pair: the first opened source and the first created output. Further layers in
// either list are not handed to the operator.
bool FunctionsProcessingExt::ParseBoundaryDirChangeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBoundaryDirChangeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有边界线图层");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<RefineOps::BoundaryDirChange> op(RefineOps::BoundaryDirChange::create());
    op->addSourceLayer(sources.front());
    op->addResultLayer(outputs.front());
    if (!applyCalls(*op, boundaryDirSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    bool ran = op->buildTopology();
    // Nothing is processed or exported on a topology that failed to build. After a good build the
    // export's result decides what extFinish is told.
    if (ran) {
        op->process();
        ran = op->exportResultData();
    }
    op.reset();
    return extFinish(stores, ran, "边界线方向调整");
}

// Sources, results and error layers reach the operator through separate lists, which are tied
// together by position alone. The two pairing checks therefore come before any layer is added.
bool FunctionsProcessingExt::ParseRoadCrossIdenifyDeleterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kRoadCrossDeleterMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList results = stores.outputs("result");
    // A run without a result layer would remove crossings and write them
    // nowhere.
    if (results.empty())
        return extNoOutput("DstDataStores");
    if (!extOutputsInPairs(stores, "source", "result") || !extOutputsInPairs(stores, "source", "error"))
        return false;
    ExtOperatorPtr<RefineOps::RoadCrossIdenifyDeleter> op(RefineOps::RoadCrossIdenifyDeleter::create());
    for (StoreCore::DataStore* source : sources)
        op->addLineSourceLayer(source);
    for (StoreCore::DataStore* result : results)
        op->addOutputLayer(result);
    for (StoreCore::DataStore* error : stores.outputs("error"))
        op->addErrorDataStore(error);
    if (!applyCalls(*op, roadCrossSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    // The && chain stops at the first step that fails, so a failed build is not processed and a
    // failed process is not exported.
    const bool ran = op->buildTopology() && op->process() && op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路小交叉删除");
}

// The plan is checked in full, epsilons and output families alike, before a store is opened, so a
// mission with a faulty plan ends without touching its layers.
bool FunctionsProcessingExt::ParseBoundaryCrossClipMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kBoundaryCrossClipMission, mission, base, "source", plan))
        return false;
    std::vector<double> epsilons;
    if (!crossClipEpsilons(plan, epsilons))
        return false;
    // A cut needs all three families: an arc's pieces, their end points
    // and the arcs left whole.
    for (const char* role : {"PartLineDataStore", "PartLinePointDataStore", "NormalDataStore"}) {
        // The role is read from the note of the element enclosing each planned output, and one
        // matching output is enough. The first role without any is the one reported.
        bool planned = false;
        for (const PlannedOutput& output : plan.outputs)
            planned = planned || getAttributeText(output.element->parent(), "note") == role;
        if (!planned)
            return extNoOutput(role);
    }
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    // Each family must line up with the sources on its own, because the stores are later added
    // family by family and not source by source.
    for (const char* list : {"partLine", "partLinePoint", "normal"}) {
        if (!extOutputsInPairs(stores, "source", list))
            return false;
    }
    ExtOperatorPtr<RefineOps::BoundaryCrossClip> op(RefineOps::BoundaryCrossClip::create());
    // Uses the full list with its null entries instead of the opened sources, because the epsilons
    // were read per planned entry. With the middle one of three layers not opened, the third still
    // takes epsilons[4] and epsilons[5]; counting opened layers would hand it the second layer's
    // pair.
    const DataStoreList& entries = stores.list("source");
    for (size_t j = 0; j < entries.size(); ++j) {
        if (entries[j] == nullptr)
            continue;
        op->addSourceLayer(entries[j]);
        // Both values follow their layer at once, in the order they stand in the plan, so the
        // operator receives two epsilons for each source it was given.
        op->addEpsilon(epsilons[2 * j]);
        op->addEpsilon(epsilons[2 * j + 1]);
    }
    for (StoreCore::DataStore* store : stores.outputs("partLine"))
        op->addPartLineLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("partLinePoint"))
        op->addPartLinePointLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("normal"))
        op->addNormalLineLayer(store);
    if (!applyCalls(*op, crossClipSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    op.reset();
    return extFinish(stores, ran, "边界交叉裁切");
}

// Two inputs take part, the layers operated on and the standard ones, and each has its own result
// list. Both inputs are required; of the outputs, resOperate is the one that must exist.
bool FunctionsProcessingExt::ParseDataPointRemakeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kPointRemakeMission, mission, base, "operate", plan))
        return false;
    if (plan.layers("standard").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（StandardDataStores）", "没有标准图层");
    OperatorStores stores(plan, base);
    DataStoreList operate;
    if (!extOpenInputs(stores, "operate", operate))
        return false;
    const DataStoreList standard = stores.opened("standard");
    // The check further up looks at what the plan names; this one looks at what really opened. A
    // plan may name standard layers of which none could be opened, and the run would then have
    // nothing to go by.
    if (standard.empty())
        return extNoInput(stores, {"standard"});
    stores.createOutputs();
    const DataStoreList results = stores.outputs("resOperate");
    // Remade points written nowhere would be lost with the run.
    if (results.empty())
        return extNoOutput("ResOperateDataStores");
    // Each result list is compared with its own input, operated layers with resOperate and
    // standard layers with resStandard, since the operator receives four separate lists and no
    // other link between them.
    if (!extOutputsInPairs(stores, "operate", "resOperate") || !extOutputsInPairs(stores, "standard", "resStandard"))
        return false;
    ExtOperatorPtr<RefineOps::DataPointRemake> op(RefineOps::DataPointRemake::create());
    op->setStandardDataStores(standard);
    op->setOperateDataStores(operate);
    // Passed on without an emptiness check, unlike resOperate, so the operator may be handed an
    // empty list here.
    op->setResStandardDataStores(stores.outputs("resStandard"));
    op->setResOperateDataStores(results);
    if (!applyCalls(*op, pointRemakeSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    // The operator was given pointers to the stores, so it is released before extFinish settles
    // what becomes of them.
    op.reset();
    return extFinish(stores, ran, "点位重构");
}

} // namespace TaskRunner
} // namespace Vel
