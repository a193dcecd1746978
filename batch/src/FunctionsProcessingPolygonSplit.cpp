// The polygon split and merge missions built on the operator-mission frame:
// 252 (features of equal attributes merged into multipart features,
// CartoOps), 253 (polygons cut apart by split lines merged again), 273
// (polygon boundaries replaced by nearby lines) and 275 (gap polygons merged
// into their neighbours, RefineOps). Each reads its plan from its table,
// opens what the plan names, applies the planned calls and adds what its
// mission does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygonmerge/SameAttributeMergeToMulti.h>
#include <RefineOps/PolygonEdit/DataPolygonBoundaryReplace.h>
#include <RefineOps/SplitMerge/DataGapPolygonMerge.h>
#include <RefineOps/SplitMerge/DataPolygonSplitMerge.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Turns a mission element into one run of a polygon operator. The mission methods share one path:
// planMission fills a CallPlan, OperatorStores opens the planned inputs and makes the outputs, the
// stores are attached to the operator by role, and applyCalls plays the plan's deferred calls
// through that operator's setter table before process() runs. finishOperatorRun then receives the
// stores and the verdict and gives the mission's answer. Nothing is kept here between missions
// apart from the setter tables, which are built once and then read.
const SetterBinding<CartoKernel::SameAttributeMergeToMulti>& multiMergeSetters()
{
    using Op = CartoKernel::SameAttributeMergeToMulti;
    // A function-local static: built on the first call, and the reference handed back stays valid
    // until the program ends. The second template argument is the value type passed to the setter,
    // so setProcessMode is bound as std::uint64_t here but as unsigned char for the boundary
    // replacement.
    static const SetterBinding<Op> kSetters = {
        {"addField", bindTextSetter<Op>(&Op::addField)},
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
        {"setRemoveIslandAreaEpsilon", bindSetter<Op, double>(&Op::setRemoveIslandAreaEpsilon)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataPolygonSplitMerge>& splitMergeSetters()
{
    using Op = RefineOps::DataPolygonSplitMerge;
    // The keys are plain text the compiler cannot check, while the member pointers are checked.
    // Renaming a setter such as setRestuctEntity breaks the build at the pointer but leaves the
    // key as it was, and the key has to stay the name the deferred calls use.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
        {"setBufferEpsilon", bindSetter<Op, double>(&Op::setBufferEpsilon)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataPolygonBoundaryReplace>& boundaryReplaceSetters()
{
    using Op = RefineOps::DataPolygonBoundaryReplace;
    // The bound types follow the setters: setSmoothPointCount takes std::uint64_t and
    // setProcessMode unsigned char, among entries that are otherwise double.
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setDistanceRatio", bindSetter<Op, double>(&Op::setDistanceRatio)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setSmoothLengthEpsilon", bindSetter<Op, double>(&Op::setSmoothLengthEpsilon)},
        {"setSmoothPointCount", bindSetter<Op, std::uint64_t>(&Op::setSmoothPointCount)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataGapPolygonMerge>& gapMergeSetters()
{
    using Op = RefineOps::DataGapPolygonMerge;
    // A new deferred call for this mission needs an entry here too, since applyCalls is given this
    // table and no other.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
        {"setMaxLineLengthRatio", bindSetter<Op, double>(&Op::setMaxLineLengthRatio)},
    };
    return kSetters;
}

} // namespace

// The plan must name a source, then at least one source must open, and the outputs are made after
// that, so a mission without a readable source stops before it creates an output.
bool FunctionsProcessing::ParseSameAttributeMergeToMultiMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSameAttributeMergeToMultiMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    // Declared after stores and therefore destroyed before it, on the early returns too. The
    // operator is given bare store pointers, so it must not outlive the object they came from.
    OperatorPtr<CartoKernel::SameAttributeMergeToMulti> merge(CartoKernel::SameAttributeMergeToMulti::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        merge->addSourceDataStore(store);
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    // One output made is enough to go on; an empty list stops the mission before the operator is
    // configured or run.
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        merge->addDstDataStore(store);
    if (!applyCalls(*merge, multiMergeSetters(), plan.deferredCalls))
        return false;
    // The verdict is kept in a variable because the result stores are adopted between process()
    // and finishOperatorRun. The adoption also takes place after a failed process().
    const bool ran = merge->process();
    stores.adoptOutputs("output", merge->getResDataStores());
    return finishOperatorRun(stores, ran, "同属性合并为多部件");
}

// Needs two input roles, and tests both twice: once for being named in the plan, once for having
// opened. With two source layers named and one opened the run goes on with that one; with none
// opened it ends in noSourceOpened.
bool FunctionsProcessing::ParseDataPolygonSplitMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitMergeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("split").empty())
        return failNoLayers("SplitDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"split"}))
        return noSourceOpened(stores, {"split"});
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::DataPolygonSplitMerge> merge(RefineOps::DataPolygonSplitMerge::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        merge->addSourceLayer(store);
    // Every polygon merged is written into the output of its source: a run
    // with none would replace nothing and pass for done.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : stores.opened("split"))
        merge->addPolygonDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        merge->addOutputLayer(store);
    if (!applyCalls(*merge, splitMergeSetters(), plan.deferredCalls))
        return false;
    // process() is an argument here, so it has finished before finishOperatorRun starts to work on
    // the stores.
    return finishOperatorRun(stores, merge->process(), "分割面合并");
}

// openWithPairedOutputs stands in for the separate opening, checking and output steps of the two
// methods above. Inputs and outputs are both taken from the pair structure it fills, so keep
// adding them in its order.
bool FunctionsProcessing::ParseDataPolygonBoundaryReplaceMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonBoundaryReplaceMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    TemplatePairs polygons;
    if (!openWithPairedOutputs(stores, "PolygonDataStore", "polygon", "DstDataStores", polygons))
        return false;
    OperatorPtr<RefineOps::DataPolygonBoundaryReplace> replace(RefineOps::DataPolygonBoundaryReplace::create());
    for (StoreCore::DataStore* store : polygons.inputs)
        replace->addPolygonLayer(store);
    // This role and restrictPoint are not tested for being empty here: a role with no opened store
    // adds nothing, and the run goes on.
    for (StoreCore::DataStore* store : stores.opened("line"))
        replace->addLineLayer(store);
    for (StoreCore::DataStore* store : stores.opened("restrictPoint"))
        replace->addRestrictPointLayer(store);
    for (StoreCore::DataStore* store : polygons.outputs)
        replace->addResultLayer(store);
    // Every result line layer made is committed; the last takes the lines.
    const DataStoreList lineOutputs = stores.outputs("lineOut");
    // With result line stores A and B the operator gets B; with none it gets nullptr. The empty
    // test also guards back(), which is undefined on an empty list.
    replace->setResultLineLayer(lineOutputs.empty() ? nullptr : lineOutputs.back());
    if (!applyCalls(*replace, boundaryReplaceSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, replace->process(), "面边界替换");
}

bool FunctionsProcessing::ParseDataGapPolygonMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kGapPolygonMergeMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    TemplatePairs polygons;
    if (!openWithPairedOutputs(stores, "PolygonDataStore", "polygon", "DstDataStores", polygons))
        return false;
    OperatorPtr<RefineOps::DataGapPolygonMerge> merge(RefineOps::DataGapPolygonMerge::create());
    for (StoreCore::DataStore* store : polygons.inputs)
        merge->addPolygonLayer(store);
    // Every need-merge layer takes its selection, the empty one (every
    // feature) without sql.
    const DataStoreList& gaps = stores.list("needMerge");
    // The index serves both the store list and the plan's layers, which works because the list
    // keeps a null entry for a layer that did not open. With three layers whose second failed, 0
    // and 2 are added with selections 0 and 2; a list without the null would give the third layer
    // the second selection.
    for (size_t i = 0; i < gaps.size(); ++i) {
        // Asked before the null test, so a layer that did not open is checked as well, and a
        // refused selection ends the mission instead of skipping the layer.
        if (!stores.checkSelection("needMerge", i))
            return false;
        if (gaps[i] == nullptr)
            continue;
        merge->addNeedMergePolygonLayer(gaps[i]);
        // The selection is tied to its layer by the store pointer, so both calls must receive the
        // same entry. Without sql an empty C string is passed, not a null pointer.
        merge->addSplitSelections(gaps[i], plan.layers("needMerge")[i].selection.c_str());
    }
    for (StoreCore::DataStore* store : polygons.outputs)
        merge->addOutputLayer(store);
    if (!applyCalls(*merge, gapMergeSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, merge->process(), "缝隙面合并");
}

} // namespace TaskRunner
} // namespace Vel
