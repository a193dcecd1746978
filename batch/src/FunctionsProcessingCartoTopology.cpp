// The missions of the CartoOps topology operators built on the
// operator-mission frame: 200 (the owner of every shared part), 203 (arc
// attributes shifted from the shift layers), 231 (line ends repaired),
// 255 (the features of two layers matched) and 279 (boundaries cut by split
// layers repaired).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <TaskRunner/MissionParameterReaders.h>

#include <CartoOps/boundary/DataBoundarySplitRepair.h>
#include <CartoOps/match/DataEntityMatchRelate.h>
#include <CartoOps/topology/DataArcSemanticShift.h>
#include <CartoOps/topology/DataPartDuplicateRemove.h>
#include <CartoOps/topology/DataPolylineEndRepair.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Table for mission 200: each entry pairs a setter's name, as text, with a typed call on the
// operator, and applyCalls receives it together with the calls of the plan. The keys are plain
// strings, so the compiler does not notice one that differs from the name a call uses.
const SetterBinding<CartoKernel::DataPartDuplicateRemove>& partDuplicateSetters()
{
    using Op = CartoKernel::DataPartDuplicateRemove;
    // Built once, on the first call, and handed out by reference, so later runs in the same
    // process share it. It is const and bound to member functions rather than to an object; the
    // operator is passed in anew by each run.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setOutputTopoStyle", bindSetter<Op, unsigned char>(&Op::setOutputTopoStyle)},
        {"setIsResultTopology", bindSetter<Op, bool>(&Op::setIsResultTopology)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setUnCertaintyLayerIDRule", bindSetter<Op, unsigned char>(&Op::setUnCertaintyLayerIDRule)},
    };
    return kSetters;
}

// Table for mission 203. It serves both batches of that mission, the immediate and the deferred
// calls, so an entry here does not tell when its setter runs: the plan does.
const SetterBinding<CartoKernel::DataArcSemanticShift>& semanticShiftSetters()
{
    using Op = CartoKernel::DataArcSemanticShift;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setOutputTopoStyle", bindSetter<Op, unsigned char>(&Op::setOutputTopoStyle)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
        {"setIsProcess", bindSetter<Op, bool>(&Op::setIsProcess)},
        {"setIsResultTopology", bindSetter<Op, bool>(&Op::setIsResultTopology)},
    };
    return kSetters;
}

// Table for mission 231, shared by its immediate and deferred calls. The type given to bindSetter
// has to follow the parameter of the operator's member, so a member whose parameter changes needs
// its entry changed as well.
const SetterBinding<CartoKernel::DataPolylineEndRepair>& endRepairSetters()
{
    using Op = CartoKernel::DataPolylineEndRepair;
    static const SetterBinding<Op> kSetters = {
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSplitArcCheckDuplicate", bindSetter<Op, bool>(&Op::setSplitArcCheckDuplicate)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setEndTwoPointLength", bindSetter<Op, double>(&Op::setEndTwoPointLength)},
        {"setEndAngle", bindSetter<Op, double>(&Op::setEndAngle)},
        {"setEndLengthScale", bindSetter<Op, double>(&Op::setEndLengthScale)},
        {"setProjectMode", bindSetter<Op, bool>(&Op::setProjectMode)},
    };
    return kSetters;
}

// Table for mission 255. Three keys end in the one overloaded setRelateRule, and their lambdas are
// written out because the type of the argument chooses the overload: a spatial operation, a
// pattern text or an association.
const SetterBinding<CartoKernel::DataEntityMatchRelate>& entityMatchSetters()
{
    using Op = CartoKernel::DataEntityMatchRelate;
    static const SetterBinding<Op> kSetters = {
        {"setFilterEntityBuffer", bindSetter<Op, double>(&Op::setFilterEntityBuffer)},
        // Any number but 0 relates by intersection.
        {"setRelateRuleOperation",
            [](Op& op, const SettingValue& value) {
                // For example 0 gives Contains, while 1, 2 and -1 all give Intersects. std::get
                // throws when the value holds another type than int, so this setting has to reach
                // the table as a whole number.
                op.setRelateRule(std::get<int>(value) != 0 ? StoreCore::SpatialOperations_Intersects
                                                           : StoreCore::SpatialOperations_Contains);
            }},
        {"setRelateRulePattern",
            [](Op& op, const SettingValue& value) { op.setRelateRule(std::get<std::string>(value).c_str()); }},
        {"setRelateRuleAssociation",
            [](Op& op, const SettingValue& value) {
                // The cast picks the association overload, which a bare int would not name. The
                // number is passed on as it stands, so the mission's numbers have to agree with
                // the values of SpatialAssociationType.
                op.setRelateRule(static_cast<Op::SpatialAssociationType>(std::get<int>(value)));
            }},
        {"setIntersectGeometryType", bindSetter<Op, int>(&Op::setIntersectGeometryType)},
        {"setIntersectGeoLengthRatio", bindSetter<Op, double>(&Op::setIntersectGeoLengthRatio)},
        {"setIntersectGeoAreaRatio", bindSetter<Op, double>(&Op::setIntersectGeoAreaRatio)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setMatchMode", bindSetter<Op, unsigned char>(&Op::setMatchMode)},
        {"setMatchRatio", bindSetter<Op, double>(&Op::setMatchRatio)},
        {"addEntityFieldName", bindTextSetter<Op>(&Op::addEntityFieldName)},
        {"addNeedEntityFieldName", bindTextSetter<Op>(&Op::addNeedEntityFieldName)},
    };
    return kSetters;
}

// Table for mission 279, applied in one deferred batch. Spellings such as setMemeoryLinkFIDs
// follow the operator's member; the key beside it is a separate string that has to stay equal to
// the name used in the calls.
const SetterBinding<CartoKernel::DataBoundarySplitRepair>& boundarySplitSetters()
{
    using Op = CartoKernel::DataBoundarySplitRepair;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setOutputTopoStyle", bindSetter<Op, unsigned char>(&Op::setOutputTopoStyle)},
        {"setCoorTransformResolution", bindSetter<Op, std::uint64_t>(&Op::setCoorTransformResolution)},
        {"setIsOnlyArcBuilder", bindSetter<Op, bool>(&Op::setIsOnlyArcBuilder)},
        {"setUnCertaintyAreaRatio", bindSetter<Op, double>(&Op::setUnCertaintyAreaRatio)},
        {"setOutputFilterUnCertainty", bindSetter<Op, bool>(&Op::setOutputFilterUnCertainty)},
        {"setIsProcess", bindSetter<Op, bool>(&Op::setIsProcess)},
        {"setIsResultTopology", bindSetter<Op, bool>(&Op::setIsResultTopology)},
        {"setMergeRoadGeometry", bindSetter<Op, bool>(&Op::setMergeRoadGeometry)},
    };
    return kSetters;
}

// Mission 279 without a result made after its own source: the first
// result (and, without an error layer, the first error layer) that can be
// made after the first source that opened.
void boundarySplitFallback(OperatorStores& stores, const CallPlan& plan)
{
    // Works only on what the set already holds, so it has to run after createOutputs. With no
    // opened source there is no template to make anything from, and with one result made the
    // ordinary outputs stand, even when no error layer was made.
    const DataStoreList opened = stores.opened("source");
    if (opened.empty() || !stores.outputs("result").empty())
        return;
    // The result list is known to be empty at this point, so the test below matters for the error
    // list alone: an error layer that was already made is kept.
    for (const char* list : {"result", "error"}) {
        if (!stores.outputs(list).empty())
            continue;
        // At most one output is made for each list. With results R0, R1 and R2 planned and R0
        // failing, R1 is made and ends the search, and R2 is not tried. The list name is compared
        // first, so outputs of other roles are not created here.
        for (const PlannedOutput& planned : plan.outputs) {
            if (planned.list == list && stores.createOutputFrom(planned, opened.front()))
                break;
        }
    }
}

// The last output of the list that was made, or null: the operator takes
// one store a role, and the others made for it are still held and
// committed by the set.
StoreCore::DataStore* entityMatchOutput(const OperatorStores& stores, const char* list)
{
    // The empty test comes first because back() on an empty list is undefined. With two outputs
    // made for a role, the second one goes to the operator.
    const DataStoreList outputs = stores.outputs(list);
    return outputs.empty() ? nullptr : outputs.back();
}

} // namespace

// Runs mission 200 in a fixed order: plan, open, hand over sources and results, add split
// selections, apply the settings, process, export. Each failing step returns before the operator
// runs.
bool FunctionsProcessing::ParseDataPartDuplicateRemoveMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPartDuplicateRemoveMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // One opened source is enough to go on. Those that did not open stay as null entries in
    // stores.list, while stores.opened gives the operator only real stores.
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<CartoKernel::DataPartDuplicateRemove> parts(CartoKernel::DataPartDuplicateRemove::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        parts->addOriginDataStore(store);
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        parts->addResultDataStore(store);
    // Every split layer that opened gets the selection text, the empty
    // text (every feature) without one.
    const std::string selection = plan.text("SplitAggregationSelection");
    // The full list is used here, not the opened one, because it runs parallel to the planned
    // layers. If the second of three sources failed, the list is S0, null, S2, and index 2 still
    // finds the element of S2; in the opened list S2 would sit at index 1.
    const DataStoreList& sources = stores.list("source");
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        // In this mission the split attribute is a plain switch that has to read exactly true; the
        // selection text comes from one setting shared by the marked layers. Mission 279 uses an
        // attribute of the same name differently.
        if (sources[i] != nullptr && getAttributeText(layers[i].element, "split") == "true")
            parts->addSplitSelections(sources[i], selection.c_str());
    }
    if (!applyCalls(*parts, partDuplicateSetters(), plan.deferredCalls))
        return false;
    parts->process();
    // The answer of the export is what finishOperatorRun gets as the outcome of the run, so the
    // call has to stay after process().
    return finishOperatorRun(stores, parts->exportResultData(), "重复部件归属");
}

// Runs mission 203. Its settings go in as two batches around the result and shift layers, so
// moving a layer call across an applyCalls changes which settings the operator already has when it
// receives that layer.
bool FunctionsProcessing::ParseDataArcSemanticShiftMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kArcSemanticShiftMission, mission, base, plan))
        return false;
    // Checked on the plan alone, before a store is opened or an output created. Two sources with
    // three outputs are refused; three sources with two outputs pass.
    if (plan.outputs.size() > plan.layers("source").size())
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）", "输出图层多于源图层（SrsDataStore）");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    // The shift layers hold the auxiliary lines whose arcs take the
    // attributes of the features around them: without one there is nothing
    // to shift.
    if (plan.layers("shift").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（ShiftDataStore）", "没有辅助线图层");
    // Two different failures are kept apart: the test above catches a mission that names no shift
    // layer, this one a mission whose shift layers were named but did not open.
    if (!stores.anyOpened({"shift"}))
        return noSourceOpened(stores, {"shift"});
    OperatorPtr<CartoKernel::DataArcSemanticShift> shift(CartoKernel::DataArcSemanticShift::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        shift->addSourceLayer(store);
    // The immediate batch runs once the sources are in and before any output is created, so a
    // setting refused here ends the mission with no output made.
    if (!applyCalls(*shift, semanticShiftSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        shift->addResultLayer(store);
    for (StoreCore::DataStore* store : stores.opened("shift"))
        shift->addShiftLayer(store);
    // The deferred batch waits until sources, results and shift layers are all registered, and
    // still comes before the topology is built, so its tolerances are in place for buildTopology.
    if (!applyCalls(*shift, semanticShiftSetters(), plan.deferredCalls))
        return false;
    // The order is build, process, export: each step works on what the one before left in the
    // operator.
    shift->buildTopology();
    shift->process();
    return finishOperatorRun(stores, shift->exportResultData(), "弧段语义转移");
}

// Runs mission 231, with the same two batches of settings as mission 203 but no auxiliary layers.
// The selections of the sources are handed over as well, before the sources themselves.
bool FunctionsProcessing::ParseDataPolylineEndRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolylineEndRepairMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<CartoKernel::DataPolylineEndRepair> repair(CartoKernel::DataPolylineEndRepair::create());
    // Comes ahead of addOriginDataStore, so the operator has the selections by the time it
    // receives the layers. A selection that cannot be handed over ends the mission before any
    // output exists.
    if (!handSelections(stores, "source", *repair))
        return false;
    for (StoreCore::DataStore* store : stores.opened("source"))
        repair->addOriginDataStore(store);
    if (!applyCalls(*repair, endRepairSetters(), plan.immediateCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStore");
    for (StoreCore::DataStore* store : outputs)
        repair->addResultDataStore(store);
    // Applied after the results are registered and before buildTopology, the last point at which a
    // setting can still shape the topology.
    if (!applyCalls(*repair, endRepairSetters(), plan.deferredCalls))
        return false;
    repair->buildTopology();
    repair->process();
    return finishOperatorRun(stores, repair->exportResultData(), "线端修复");
}

// Runs mission 279. Unlike the missions above it makes a fallback output when no result came
// about, and it pairs sources with results before the operator sees either.
bool FunctionsProcessing::ParseDataBoundarySplitRepairMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBoundarySplitRepairMission, mission, base, plan))
        return false;
    // These three tests read only the plan and go from the general to the particular, so the
    // message names the outermost thing that is absent. Nothing is opened until they pass.
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Layers");
    if (plan.layers("source").empty())
        return failNoLayers("源图层");
    if (plan.layers("boundary").empty())
        return failNoLayers("boundary");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"boundary"}))
        return noSourceOpened(stores, {"boundary"});
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    // Has to stand between createOutputs and the pairing: it looks at which results were made, and
    // a result it adds must be in the set when pairedWithTemplates reads the list.
    boundarySplitFallback(stores, plan);
    // The topology writes origin i into result i: the sources with a result
    // come first, each beside it, the others after them.
    const TemplatePairs sources = pairedWithTemplates(stores, "source", "result");
    OperatorPtr<CartoKernel::DataBoundarySplitRepair> repair(CartoKernel::DataBoundarySplitRepair::create());
    repair->setSourceLayers(sources.inputs);
    repair->setResultLayers(sources.outputs);
    repair->setResultErrorLayers(stores.outputs("error"));
    // Split layers are optional. No test asks for one, and with none opened the loop simply adds
    // nothing.
    for (StoreCore::DataStore* store : stores.opened("split"))
        repair->addSpiltLayer(store);
    for (StoreCore::DataStore* store : stores.opened("boundary"))
        repair->addBoundaryLayer(store);
    // As in mission 200, the full list keeps its index in step with the planned layers, so a
    // source that failed to open does not shift the attributes of those after it.
    const DataStoreList& all = stores.list("source");
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string where = getAttributeText(plan.layers("source")[i].element, "split");
        // Here the split attribute holds the selection text itself. A source gets a selection only
        // if it opened and the attribute is neither empty nor the marker for an absent one;
        // without the last test that marker would be passed on as a condition.
        if (all[i] != nullptr && !where.empty() && where != kMissingText)
            repair->addSplitSelections(all[i], where.c_str());
    }
    if (!applyCalls(*repair, boundarySplitSetters(), plan.deferredCalls))
        return false;
    repair->buildTopology();
    // A repair that failed is the mission's failure, not an export of the
    // unrepaired topology.
    const bool ran = repair->splitRepair() && repair->exportResultData();
    return finishOperatorRun(stores, ran, "边界分割修复");
}

// Runs mission 255. The operator takes one store for each of its two inputs and six outputs, so
// the first layer of an input role and the last output made for an output role are used.
bool FunctionsProcessing::ParseDataEntityMatchRelateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kEntityMatchRelateMission, mission, base, plan))
        return false;
    const MissionElement* entityRole = firstChildElement(plan.paraIn, "Entity");
    const MissionElement* needRole = firstChildElement(plan.paraIn, "NeedEntity");
    if (entityRole == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Entity");
    if (needRole == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 NeedEntity");
    if (plan.layers("entity").empty())
        return StoreCore::LastError::fail("ParaIn/Entity", "没有 FilePath 或 DataSource 图层");
    if (plan.layers("needEntity").empty())
        return StoreCore::LastError::fail("ParaIn/NeedEntity", "没有 FilePath 或 DataSource 图层");
    // Done on the plan, before anything is opened or written, so outputs that clash end the
    // mission with the existing data untouched.
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"entity"}))
        return noSourceOpened(stores, {"entity"});
    if (!stores.anyOpened({"needEntity"}))
        return noSourceOpened(stores, {"needEntity"});
    StoreCore::DataStore* entity = stores.list("entity").front();
    StoreCore::DataStore* need = stores.list("needEntity").front();
    OperatorPtr<CartoKernel::DataEntityMatchRelate> match(CartoKernel::DataEntityMatchRelate::create());
    if (match == nullptr)
        return StoreCore::LastError::fail("实体匹配", "无法创建算子");
    // Each role's selection is read on its own layer.
    if (const MissionElement* selection = firstChildElement(entityRole, "SelectionFeatures"))
        match->setEntityFilter(readFeatureIdFilter(selection, entity));
    if (const MissionElement* selection = firstChildElement(needRole, "SelectionFeatures"))
        match->setNeedEntityFilter(readFeatureIdFilter(selection, need));
    // The settings come before createOutputs in this mission, so a refused setting returns without
    // any output having been created.
    if (!applyCalls(*match, entityMatchSetters(), plan.deferredCalls))
        return false;
    stores.createOutputs();
    match->setDataStore_Entity(entity);
    match->setDataStore_NeedEntity(need);
    // A role for which no output was made gets null. None of the six is demanded here, so the
    // mission goes on to the matching whichever of them are present.
    match->setOutPutEntityDataStore(entityMatchOutput(stores, "entityOut"));
    match->setOutPutNeedEntityDataStore(entityMatchOutput(stores, "needEntityOut"));
    match->setOutPutEntityDataStore_Possible(entityMatchOutput(stores, "entityPossible"));
    match->setOutPutNeedEntityDataStore_Possible(entityMatchOutput(stores, "needEntityPossible"));
    match->setOutPutEntityDataStore_NoPossible(entityMatchOutput(stores, "entityNoPossible"));
    match->setOutPutNeedEntityDataStore_NoPossible(entityMatchOutput(stores, "needEntityNoPossible"));
    // Every output made, kept by its role or not, is committed (an output
    // naming its input replaces it) only after a successful run.
    return finishOperatorRun(stores, match->process(), "实体匹配");
}

} // namespace TaskRunner
} // namespace Vel
