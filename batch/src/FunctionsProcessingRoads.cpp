// The road and line missions built on the operator-mission frame: 0 and 3
// (road networks thinned by road classes), 71 (rail lines thinned), 90
// (overpass roads selected among main, auxiliary and other roads), 94
// (subsidiary lines kept by their distance to a main line) and 95 (lines
// reversed against reference lines). Every output is made before the operator runs, and a run the
// operator answers false fails the mission by its step.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/RoadNetBlockSettings.h>

#include <CartoOps/geometry/LineReverse.h>
#include <CartoOps/roadnet/LineSelectWithDistance.h>
#include <CartoOps/roadnet/OverpassRoadSelect.h>
#include <CartoOps/roadnet/RailSelect/RailSelect.h>
#include <CartoOps/roadnet/RoadNetSimplify.h>
#include <CartoKernel/network/RoadNetSimplifyPara.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

using OverpassSelect = CartoKernel::OverpassRoadSelect;

// Each key is spelled exactly like the operator member it binds, odd spellings included, and
// applyCalls takes this table together with the plan's deferred calls. A new setter needs a line
// here with the argument type that member takes, because bindSetter is told the type and does not
// work it out from the key.
const SetterBinding<OverpassSelect>& overpassSetters()
{
    using Op = OverpassSelect;
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid for later missions.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setDeletePsudoNode", bindSetter<Op, bool>(&Op::setDeletePsudoNode)},
        {"setIslandPureArcTorlerence", bindSetter<Op, double>(&Op::setIslandPureArcTorlerence)},
        {"setIslandLinkArcTorlerence", bindSetter<Op, double>(&Op::setIslandLinkArcTorlerence)},
        {"setAloneArcTorlerence", bindSetter<Op, double>(&Op::setAloneArcTorlerence)},
        {"setBrokenArcTorlerence", bindSetter<Op, double>(&Op::setBrokenArcTorlerence)},
        {"setMainLineLength", bindSetter<Op, double>(&Op::setMainLineLength)},
        {"setOverpassLineTorlerence", bindSetter<Op, double>(&Op::setOverpassLineTorlerence)},
        {"setIntersectMainLineTolerence", bindSetter<Op, double>(&Op::setIntersectMainLineTolerence)},
        {"setTopoArcNodeFittingTolerence", bindSetter<Op, double>(&Op::setTopoArcNodeFittingTolerence)},
        {"setTopoArcLineExtendTolerence", bindSetter<Op, double>(&Op::setTopoArcLineExtendTolerence)},
        {"setParallelDisTolerence", bindSetter<Op, double>(&Op::setParallelDisTolerence)},
        {"setParallelPercentTolerence", bindSetter<Op, double>(&Op::setParallelPercentTolerence)},
        {"setAngleLimit", bindSetter<Op, double>(&Op::setAngleLimit)},
    };
    return kSetters;
}

// A layer element the frame's walk does not reach, planned into a list of
// its own.
void roadPlanLayer(CallPlan& plan, const std::string& list, const MissionElement* element)
{
    // The callers do this before they build their OperatorStores from the plan, so the added layer
    // is opened by openInputs along with the others.
    planExtraLayer(plan, list, element);
}

// How many output children the mission gives a road group: every child of
// each ParaOut layer group of that note.
size_t roadOutputChildren(const CallPlan& plan, const char* role)
{
    // Groups that share a note are added up: two groups of 2 and 1 children count as 3. Without a
    // matching group the answer stays 0.
    size_t count = 0;
    for (const MissionElement* element = firstChildElement(plan.paraOut, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        // next_sibling() without a name also walks over comments, text and elements with other
        // names. The node type is tested first, and the note then decides what counts.
        if (element->type() == rapidxml::node_element && getAttributeText(element, "note") == role)
            count += childElements(element).size();
    }
    return count;
}

// The overpass and main groups pair their layers one to one with their
// outputs; told before anything opens.
bool overpassGroupsPair(const CallPlan& plan)
{
    // The auxiliary and other groups are left out on purpose, as the mission may run without
    // outputs for them.
    const struct {
        const char* role;
        const char* list;
    } kPaired[] = {{"OverpassRoadDataStores", "overpass"}, {"MainRoadDataStores", "main"}};
    for (const auto& group : kPaired) {
        const size_t layers = plan.layers(group.list).size();
        // An empty group has to be refused on its own, since 0 layers against 0 outputs would pass
        // the comparison below.
        if (layers == 0)
            return StoreCore::LastError::fail(std::string("ParaIn/Layers（") + group.role + "）", "没有道路图层");
        const size_t outputs = roadOutputChildren(plan, group.role);
        // With 3 main layers and 2 children in the main output groups this fails, and the message
        // carries both numbers, 2 and 3.
        if (outputs != layers) {
            return StoreCore::LastError::fail(std::string("ParaOut/Layers（") + group.role + "）",
                "有 " + std::to_string(outputs) + " 个输出图层，应与输入图层同为 " + std::to_string(layers) + " 个");
        }
    }
    return true;
}


using RoadNet = CartoKernel::RoadNetSimplify;

// The counterpart of overpassSetters for the road network operator. The bound types differ here:
// most take a double or a bool, the link arc style an unsigned char, and the name fields go
// through bindTextSetter because their value is text.
const SetterBinding<RoadNet>& roadNetSetters()
{
    static const SetterBinding<RoadNet> kSetters = {
        {"setFuzzyTolerance", bindSetter<RoadNet, double>(&RoadNet::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<RoadNet, double>(&RoadNet::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<RoadNet, double>(&RoadNet::setRedundancyVertexTolerance)},
        {"setPOIBuffer", bindSetter<RoadNet, double>(&RoadNet::setPOIBuffer)},
        {"setPOIRelateArcLength", bindSetter<RoadNet, double>(&RoadNet::setPOIRelateArcLength)},
        {"setStrokeLength", bindSetter<RoadNet, double>(&RoadNet::setStrokeLength)},
        {"setLinkArcStyle", bindSetter<RoadNet, unsigned char>(&RoadNet::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<RoadNet, bool>(&RoadNet::setMemeoryLinkFIDs)},
        {"setMainIDNormalize", bindSetter<RoadNet, bool>(&RoadNet::setMainIDNormalize)},
        {"setRemovePsudoNode", bindSetter<RoadNet, bool>(&RoadNet::setRemovePsudoNode)},
        {"setRestructEntity", bindSetter<RoadNet, bool>(&RoadNet::setRestructEntity)},
        {"addNameFields", bindTextSetter<RoadNet>(&RoadNet::addNameFields)},
    };
    return kSetters;
}

// The record comes from the library's create() and has to go back through its destroy(), not
// through delete. The deleter does this on any exit that happens before the record is released to
// the operator.
struct RoadNetRecordDeleter {
    void operator()(CartoKernel::RoadNetSimplifyPara* record) const { CartoKernel::RoadNetSimplifyPara::destroy(record); }
};
using RoadNetRecord = std::unique_ptr<CartoKernel::RoadNetSimplifyPara, RoadNetRecordDeleter>;

// A road class is on only when its length element is there with
// ignore="false"; any other ignore, or none, leaves it off.
bool roadClassOn(const CallPlan& plan, const std::string& element)
{
    return firstChildElement(plan.paraIn, element.c_str()) != nullptr && plan.text(element + "/@ignore") == "false";
}

// The road classes of the mission, in ground units by its Scale.
RoadNetRecord roadNetRecord(const CallPlan& plan, const std::vector<int>& simplifyIds)
{
    RoadNetRecord record(CartoKernel::RoadNetSimplifyPara::create());
    // The switch and the length of a class are read from the same element but set apart. A class
    // that is off still gets its number, so changing the length alone never turns a class on.
    record->setIsolation(roadClassOn(plan, "AloneLineLentgh"));
    record->setIsolationTolerance(plan.number("AloneLineLentgh", 0.0));
    record->setDangle(roadClassOn(plan, "BrokenLineLentgh"));
    record->setDangleTolerance(plan.number("BrokenLineLentgh", 0.0));
    // at() throws when the plan has no such value and get throws when it has another type. The
    // mission table therefore has to plan BrokenLineStyle, and MainLineStyle below, as 64-bit
    // unsigned values.
    record->setDangleStyle(std::get<std::uint64_t>(plan.values.at("BrokenLineStyle")));
    record->setBackBone(roadClassOn(plan, "MainLineLentgh"));
    record->setBackBoneTolerance(plan.number("MainLineLentgh", 0.0));
    record->setBackBoneAngleEpsilon(plan.number("MainLineAngle", 0.88));
    record->setBackBoneArea(plan.number("MainLineArea", 0.0));
    record->setBackBoneStyle(std::get<std::uint64_t>(plan.values.at("MainLineStyle")));
    record->setIsland(roadClassOn(plan, "IslandLineLentgh"));
    record->setIslandLength(plan.number("IslandLineLentgh", 0.0));
    record->setIslandArea(plan.number("IslandArea", 0.0));
    // These ids are the numbers the layers get when they are added to the operator, not their
    // positions in the mission. Each one is registered with an empty list.
    for (int id : simplifyIds) {
        Algorithm::AlgorithmVectorT<int> none;
        record->addRestrictCluster(id, none);
    }
    return record;
}

// Compares with the exact text "true", so any other value of the attribute counts as not marked.
// It serves both the simplify and the ring attribute.
bool roadNetMarked(const PlannedLayer& layer, const char* attribute)
{
    return getAttributeText(layer.element, attribute) == "true";
}

} // namespace

// Three numberings meet in this method: a layer's position in the mission, its id by the order of
// adding, and the position of its output. simplifyAt, otherAt and added hold mission positions,
// simplifyIds holds ids, and results follows the order of adding. Mixing them up would write a
// layer into another layer's output.
bool FunctionsProcessing::ParseRoadNetSimplifyMission(const MissionElement* mission, const std::string& base)
{
    const int id = stringToInt(getAttributeText(mission, "id"));
    CallPlan plan;
    // Id 3 picks the second table; any other id falls to the first one.
    if (!planMission(id == 3 ? kRoadNetSimplifyAgainMission : kRoadNetSimplifyMission, mission, base, plan))
        return false;
    // A missing Layers element and one without road layers are told apart, so this check comes
    // before the one on the planned list.
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Layers");
    if (plan.layers("road").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有道路图层");
    // The removed-arc groups are no road outputs.
    std::vector<PlannedOutput> roadOutputs;
    std::vector<const MissionElement*> removedGroups;
    // The split is by element name and note together. A group left in roadOutputs would be made by
    // createOutputs as if it were the result of a road layer.
    for (const PlannedOutput& output : plan.outputs) {
        if (std::string(output.element->name()) == "Layers" && getAttributeText(output.element, "note") == "RemoveArcDataStore")
            removedGroups.push_back(output.element);
        else
            roadOutputs.push_back(output);
    }
    const std::vector<PlannedLayer>& layers = plan.layers("road");
    // With simplify marks of yes, no, yes on three layers, simplifyAt becomes {0, 2} and otherAt
    // {1}. Both keep the mission's order.
    std::vector<size_t> simplifyAt;
    std::vector<size_t> otherAt;
    for (size_t i = 0; i < layers.size(); ++i)
        (roadNetMarked(layers[i], "simplify") ? simplifyAt : otherAt).push_back(i);
    // As many outputs as layers: output i after layer i; otherwise output i
    // after the i-th simplify layer.
    const bool everyLayer = childElements(plan.paraOut).size() - removedGroups.size() == layers.size();
    // In the shorter form an output's index counts simplify layers and must be turned into a
    // mission position. With simplifyAt {0, 2}, an output planned at index 1 moves to layer 2, and
    // one planned at index 2 is dropped.
    if (!everyLayer) {
        std::vector<PlannedOutput> bySimplify;
        for (PlannedOutput output : roadOutputs) {
            // Keeps the lookup below inside simplifyAt; a surplus output has no simplify layer to
            // follow.
            if (output.templateIndex >= simplifyAt.size())
                continue;
            output.templateIndex = simplifyAt[output.templateIndex];
            bySimplify.push_back(output);
        }
        roadOutputs = bySimplify;
    }
    for (const MissionElement* child : childElements(firstChildElement(plan.paraIn, "POILayers")))
        roadPlanLayer(plan, "poi", child);
    const MissionElement* region = firstChildElement(plan.paraIn, "DiffrenctRegion");
    const MissionElement* regionField = firstChildElement(region, "Field");
    if (regionField != nullptr && !childElements(region).empty())
        roadPlanLayer(plan, "region", childElements(region).front());
    planRoadNetBlockLayer(plan);
    // The removed-arc stores are made after the simplify layers; the set
    // holds on to their plans, so they are in place before it.
    std::vector<PlannedOutput> removedPlans;
    // The count starts again at 0 in each group, so two groups give a simplify layer two
    // removed-arc stores. With simplifyAt {0, 2}, the second child goes with layer 2 and a third
    // child is passed over.
    for (const MissionElement* group : removedGroups) {
        size_t k = 0;
        for (const MissionElement* child : childElements(group)) {
            if (k < simplifyAt.size())
                removedPlans.push_back({child, "removed", "road", simplifyAt[k], 0});
            ++k;
        }
    }
    // From here the plan holds the road outputs alone, so createOutputs leaves the removed-arc
    // stores to the createOutputFrom calls further down.
    plan.outputs = roadOutputs;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // One opened road layer is enough to go on. Layers that did not open are stepped over by the
    // null checks below.
    if (!stores.anyOpened({"road"}))
        return noSourceOpened(stores, {"road"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut");
    if (!stores.everyOutputMade())
        return false;
    // This list keeps a null slot for a layer that did not open, so roads[i] and layers[i] speak
    // of the same layer. The list from opened() could not be indexed this way.
    const DataStoreList& roads = stores.list("road");
    // Layer ids count the layers added: the other road layers first.
    std::vector<size_t> added;
    for (size_t i : otherAt) {
        if (roads[i] != nullptr)
            added.push_back(i);
    }
    std::vector<int> simplifyIds;
    for (size_t i : simplifyAt) {
        if (roads[i] != nullptr) {
            // The id is the size before the push. With layer 1 as the other layer and 0 and 2 to
            // simplify, added becomes {1, 0, 2} and the ids {1, 2}; if layer 1 did not open, they
            // are {0, 2} and {0, 1}.
            simplifyIds.push_back(static_cast<int>(added.size()));
            added.push_back(i);
        }
    }
    // Without other layers, the simplify layers are the whole set, so output for all holds even
    // when the counts of outputs and layers differ.
    const bool outputAll = otherAt.empty() || everyLayer;
    // Output k belongs to the k-th layer added when every layer has one.
    DataStoreList results;
    // Outputs are found by the store they were made after, not by position, which puts them in the
    // order of adding. For added {1, 0, 2} the output of layer 1 comes first.
    for (size_t i : added) {
        for (const HeldOutput& held : stores.heldOutputs()) {
            if (held.planned->list == "output" && held.templateStore == roads[i] && (outputAll || roadNetMarked(layers[i], "simplify")))
                results.push_back(held.store);
        }
    }
    for (const PlannedOutput& removed : removedPlans) {
        // A simplify layer that did not open leaves no store to model the removed-arc output on,
        // so that output is not made.
        if (roads[removed.templateIndex] != nullptr)
            stores.createOutputFrom(removed, roads[removed.templateIndex]);
    }
    OperatorPtr<RoadNet> roadNet(RoadNet::create());
    RoadNetRecord record = roadNetRecord(plan, simplifyIds);
    applyRoadNetBlockSettings(plan, stores, *roadNet);
    roadNet->setOutputAll(outputAll);
    // This order gives the layers their ids. It has to be the order of added, or simplifyIds and
    // results would point at the wrong layers.
    for (size_t i : added)
        roadNet->addRoadDataStore(roads[i]);
    for (size_t i = 0; i < roads.size(); ++i) {
        // A ring layer is handed over a second time here, in addition to its place among the
        // roads, whether or not it is marked for simplifying.
        if (roads[i] != nullptr && roadNetMarked(layers[i], "ring"))
            roadNet->addTesselationDataStore(roads[i]);
    }
    for (StoreCore::DataStore* store : stores.opened("poi"))
        roadNet->addPOIDataStore(store);
    const DataStoreList regionStores = stores.opened("region");
    std::vector<std::string> fields = regionField != nullptr ? splitByComma(elementText(regionField))
                                                             : std::vector<std::string>();
    StoreCore::StoreCoreVectorT<const char*> fieldNames;
    // fieldNames keeps bare pointers into the strings of fields, so fields must stay alive and
    // unchanged until the call below has used them. Empty names are left out.
    for (const std::string& field : fields) {
        if (!field.empty())
            fieldNames.push_back(field.c_str());
    }
    // Either branch gives the record up with release(), exactly once, so the smart pointer no
    // longer frees it and the record must not be used after this point. Computing by region needs
    // both an opened region layer and at least one field name.
    if (!regionStores.empty() && !fieldNames.empty())
        roadNet->cacRoadNetSimplifyParas(regionStores.front(), fieldNames, record.release(), true);
    else
        roadNet->addRoadNetSimplifyPara(record.release(), true);
    const DataStoreList removedStores = stores.outputs("removed");
    // Recording is switched on only when at least one removed-arc store was really made.
    if (!removedStores.empty()) {
        roadNet->setRecordRemovedArcs(true);
        for (StoreCore::DataStore* store : removedStores)
            roadNet->addRemovedDataStore(store);
    }
    Algorithm::AlgorithmVectorT<int> ids;
    for (int layerId : simplifyIds)
        ids.push_back(layerId);
    roadNet->setSimplifyLayerIDs(ids);
    // The deferred settings have to be in place before the topology is built, and a setting that
    // cannot be applied ends the mission before any computing.
    if (!applyCalls(*roadNet, roadNetSetters(), plan.deferredCalls))
        return false;
    // The steps build on each other: topology first, then the selection on it, then the export
    // into results.
    roadNet->buildRoadTopology();
    roadNet->dealRoadNetSelection();
    return finishOperatorRun(stores, roadNet->exportResultRoadData(results), "道路网综合");
}

// However many rail layers open, they are thinned together and written into a single output. Only
// the first planned output is used; further ones are passed over.
bool FunctionsProcessing::ParseRailSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRailSelectMission, mission, base, plan))
        return false;
    // front() below is undefined on an empty list, so this check has to stay ahead of it.
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("任务元素", "ParaOut 没有输出图层");
    // One output, made after the first rail layer that opened; the set holds
    // on to its plan, so it outlives the set.
    PlannedOutput output = plan.outputs.front();
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"rail"}))
        return noSourceOpened(stores, {"rail"});
    // The output is made directly from the copied plan here, and createOutputs is not called in
    // this mission.
    if (!createOutputAfterFirstOpened(stores, output, "rail"))
        return false;
    using Op = CartoKernel::RailSelect;
    OperatorPtr<Op> rail(Op::create());
    for (StoreCore::DataStore* store : stores.opened("rail"))
        rail->addRailDataStore(store);
    static const SetterBinding<Op> kSetters = {
        {"setAloneLineTolerance", bindSetter<Op, double>(&Op::setAloneLineTolerance)},
        {"setBrokenLineTolerance", bindSetter<Op, double>(&Op::setBrokenLineTolerance)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setMainLineAngleTolerance", bindSetter<Op, double>(&Op::setMainLineAngleTolerance)},
        {"setMainLineTolerance", bindSetter<Op, double>(&Op::setMainLineTolerance)},
        {"setParallLineToleranceLowerLest", bindSetter<Op, double>(&Op::setParallLineToleranceLowerLest)},
        {"setRailGroupSpace", bindSetter<Op, double>(&Op::setRailGroupSpace)},
        {"setRailWaySpace", bindSetter<Op, double>(&Op::setRailWaySpace)},
        {"setTreeLineTolerance", bindSetter<Op, double>(&Op::setTreeLineTolerance)},
    };
    if (!applyCalls(*rail, kSetters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, rail->outputResult(stores.outputs("output").front()), "铁路选取");
}

// Overpass and main roads must have outputs that match their layers in number, while auxiliary and
// other roads may go without. The number is checked twice: on the plan before opening, and on the
// stores really made.
bool FunctionsProcessing::ParseOverpassRoadSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kOverpassRoadSelectMission, mission, base, plan))
        return false;
    if (!overpassGroupsPair(plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Every output of a group is made after the first of its layers that
    // opened.
    for (PlannedOutput& output : plan.outputs) {
        // For a group whose first layer did not open and whose second did, each of its outputs
        // gets index 1. If no layer opened, the index stays as planned. The loop changes the plan
        // itself, so it has to run before createOutputs.
        const DataStoreList& group = stores.list(output.templateList);
        for (size_t i = 0; i < group.size(); ++i) {
            if (group[i] != nullptr) {
                output.templateIndex = i;
                break;
            }
        }
    }
    stores.createOutputs();
    // The two paired groups must stay in front, because the loop below checks just the first two
    // rows.
    const struct {
        const char* role;
        const char* list;
        const char* outputs;
    } kGroups[] = {{"OverpassRoadDataStores", "overpass", "overpassOutput"},
        {"MainRoadDataStores", "main", "mainOutput"}, {"AuxiliaryRoadDataStores", "auxiliary", "auxiliaryOutput"},
        {"OtherRoadDataStores", "other", "otherOutput"}};
    for (int paired = 0; paired < 2; ++paired) {
        // The plan already matched, so a difference here arose while opening or creating. With 3
        // main layers and 2 outputs made, the mission stops before the operator is created.
        if (stores.outputs(kGroups[paired].outputs).size() != plan.layers(kGroups[paired].list).size()) {
            if (stores.outputs(kGroups[paired].outputs).empty())
                return noOutputMade(kGroups[paired].role);
            return stores.everyOutputMade()
                ? StoreCore::LastError::fail(std::string("ParaIn/Layers（") + kGroups[paired].role + "）",
                      "有图层未打开，其输出无从配对")
                : false;
        }
    }
    OperatorPtr<OverpassSelect> select(OverpassSelect::create());
    for (StoreCore::DataStore* store : stores.opened("overpass"))
        select->addOverpassRoad(store);
    for (StoreCore::DataStore* store : stores.opened("main"))
        select->addMainRoad(store);
    for (StoreCore::DataStore* store : stores.opened("auxiliary"))
        select->addAuxiliaryRoad(store);
    for (StoreCore::DataStore* store : stores.opened("other"))
        select->addOtherRoad(store);
    DataStoreList overpassOutputs = stores.outputs("overpassOutput");
    DataStoreList mainOutputs = stores.outputs("mainOutput");
    DataStoreList auxiliaryOutputs = stores.outputs("auxiliaryOutput");
    DataStoreList otherOutputs = stores.outputs("otherOutput");
    select->setOutputOverpassRoads(overpassOutputs);
    select->setOutputMainRoads(mainOutputs);
    // The auxiliary and other roads need no output: an empty list is the
    // operator's "not written".
    select->setOutputAuxiliaryRoads(auxiliaryOutputs);
    select->setOutputOtherRoads(otherOutputs);
    if (!applyCalls(*select, overpassSetters(), plan.deferredCalls))
        return false;
    // output() runs only after dealSelect() succeeded; a failure of either one reaches
    // finishOperatorRun as false.
    const bool ran = select->dealSelect() && select->output();
    return finishOperatorRun(stores, ran, "立交道路选取");
}

// The operator gets subsidiary lines and their outputs as two separate lists, matched by position.
// The steps below keep both lists free of layers that did not open, so that the positions agree.
bool FunctionsProcessing::ParseLineSelectWithDistanceMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineSelectWithDistanceMission, mission, base, plan))
        return false;
    const MissionElement* mainLine = firstChildElement(plan.paraIn, "FilePath");
    if (mainLine == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（主线图层）");
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Layers");
    roadPlanLayer(plan, "main", mainLine);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"main"}))
        return noSourceOpened(stores, {"main"});
    // Unlike in the line reversal, the second group is required too: without a subsidiary line
    // there is nothing to select.
    if (!stores.anyOpened({"subsidiary"}))
        return noSourceOpened(stores, {"subsidiary"});
    // Every output carries the main line's schema; output k belongs to
    // subsidiary layer k, so a layer that did not open gets none.
    const DataStoreList& subsidiary = stores.list("subsidiary");
    std::vector<PlannedOutput> outputs;
    for (PlannedOutput output : plan.outputs) {
        // Must be asked while the index still means a subsidiary layer; two lines on it is set to
        // the main list. If layer 1 of 0, 1, 2 did not open, the outputs of 0 and 2 remain, just
        // as opened("subsidiary") yields layers 0 and 2.
        if (subsidiary[output.templateIndex] == nullptr)
            continue;
        output.templateList = "main";
        output.templateIndex = 0;
        outputs.push_back(output);
    }
    // Has to come before createOutputs, which would otherwise make outputs from the plan as first
    // read.
    plan.outputs = outputs;
    stores.createOutputs();
    DataStoreList made = stores.outputs("output");
    if (made.empty())
        return noOutputMade("ParaOut/Layers");
    // One output missing in the middle would shift the later ones onto the wrong subsidiary lines,
    // so a partly made set ends the mission.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<CartoKernel::LineSelectWithDistance> select(CartoKernel::LineSelectWithDistance::create());
    select->setMainLine(stores.opened("main").front());
    for (StoreCore::DataStore* store : stores.opened("subsidiary"))
        select->addSubsidiaryLine(store);
    select->setOutputSubsidiaryLines(made);
    using Op = CartoKernel::LineSelectWithDistance;
    static const SetterBinding<Op> kSetters = {
        {"setDistanceThreshold", bindSetter<Op, double>(&Op::setDistanceThreshold)},
        {"setPointSelectPercent", bindSetter<Op, double>(&Op::setPointSelectPercent)},
    };
    if (!applyCalls(*select, kSetters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, select->lineSelect(), "按距离选取辅线");
}

// The main line is planned by the mission table here, and the reference layers are added by hand,
// the other way round from the distance mission. The result is one output for the main line.
bool FunctionsProcessing::ParseLineReverseMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineReverseMission, mission, base, plan))
        return false;
    if (plan.layers("main").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（主线图层）");
    for (const MissionElement* child : childElements(firstChildElement(plan.paraIn, "Layers")))
        roadPlanLayer(plan, "reference", child);
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Only the main line is required. There is no such check for reference layers, so the operator
    // also runs when none of them opened.
    if (!stores.anyOpened({"main"}))
        return noSourceOpened(stores, {"main"});
    // Asked after the inputs are opened, so a main line that cannot be opened is reported ahead of
    // a missing output.
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut/FilePath");
    stores.createOutputs();
    DataStoreList made = stores.outputs("output");
    if (made.empty())
        return noOutputMade("ParaOut/FilePath");
    OperatorPtr<CartoKernel::LineReverse> reverse(CartoKernel::LineReverse::create());
    reverse->setMainLine(stores.opened("main").front());
    // Reference layers that did not open are simply absent from this list, and the rest are still
    // used.
    for (StoreCore::DataStore* store : stores.opened("reference"))
        reverse->addRefLine(store);
    reverse->setOutputMainLine(made.front());
    using Op = CartoKernel::LineReverse;
    static const SetterBinding<Op> kSetters = {
        {"setIsLeftReverse", bindSetter<Op, bool>(&Op::setIsLeftReverse)},
        {"setMaxDistance", bindSetter<Op, double>(&Op::setMaxDistance)},
    };
    if (!applyCalls(*reverse, kSetters, plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, reverse->reverseLine(), "线方向反转");
}

} // namespace TaskRunner
} // namespace Vel
