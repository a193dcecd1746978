// The polygon splitting and bridging missions built on the
// operator-mission frame: 180 (cross lines through polygons), 222 (split
// polygons merged again class level by class level), 224
// (polygons split by a grid), 225 (bridges across the gaps between
// polygons inside constraint polygons) and 226 (polygons that share their
// boundary with references copied).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygoncut/DataPolygonSpiltIdentify.h>
#include <CartoOps/polygoncut/PolygonSplitByGridLine.h>
#include <RefineOps/PolygonAnalysis/DataPolygonCrossline.h>
#include <RefineOps/PolygonSplit/PolygonBufferBridger.h>
#include <RefineOps/SplitMerge/DataSplitPolygonMerge.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Plans, opens, configures and runs five polygon operators, with a table of named setters for
// each. The methods differ mainly in how outputs are matched to inputs: the grid split goes on
// once one output exists, the cross lines and the bridges insist on every output because their
// operators pair layers by position, and the two remaining missions work on a single layer, the
// last one. The merge by class level also reads a tree file path from the mission and trims the
// plan before the stores are built from it. In all five, finishOperatorRun gives the answer of a
// run that got as far as the operator.
const SetterBinding<RefineOps::DataPolygonCrossline>& crosslineSetters()
{
    using Op = RefineOps::DataPolygonCrossline;
    // Built on the first call and shared by later ones; callers get a reference that stays valid
    // until the program ends.
    static const SetterBinding<Op> kSetters = {
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setIsBeginByFirstPoint", bindSetter<Op, bool>(&Op::setIsBeginByFirstPoint)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonSplitByGridLine>& gridSplitSetters()
{
    using Op = CartoKernel::PolygonSplitByGridLine;
    // The two grid settings are bound as int, the three tolerances as double, to suit the
    // parameters of their setters.
    static const SetterBinding<Op> kSetters = {
        {"setHorize", bindSetter<Op, int>(&Op::setHorize)},
        {"setVertical", bindSetter<Op, int>(&Op::setVertical)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::PolygonBufferBridger>& bufferBridgerSetters()
{
    using Op = RefineOps::PolygonBufferBridger;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRoughMode", bindSetter<Op, bool>(&Op::setRoughMode)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataPolygonSpiltIdentify>& splitIdentifySetters()
{
    using Op = CartoKernel::DataPolygonSpiltIdentify;
    // The first three entries read like those of the grid split and the bridger, yet the tables
    // cannot share them: a binding is tied to one operator class through Op.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthRate", bindSetter<Op, double>(&Op::setLengthRate)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataSplitPolygonMerge>& levelSplitMergeSetters()
{
    using Op = RefineOps::DataSplitPolygonMerge;
    // The _Source suffix belongs to both the key and the method name, so the three tolerances are
    // reached under other names here than in the tables above.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance_Source", bindSetter<Op, double>(&Op::setFuzzyTolerance_Source)},
        {"setIntersectionEpsilon_Source", bindSetter<Op, double>(&Op::setIntersectionEpsilon_Source)},
        {"setRedundancyVertexTolerance_Source", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance_Source)},
        {"setPrecision", bindSetter<Op, int>(&Op::setPrecision)},
        {"setTesselationMode", bindSetter<Op, bool>(&Op::setTesselationMode)},
        {"setTopoConnectionString", bindTextSetter<Op>(&Op::setTopoConnectionString)},
        {"setCompressLevel", bindSetter<Op, int>(&Op::setCompressLevel)},
        {"setLengthRatioEpsilon", bindSetter<Op, double>(&Op::setLengthRatioEpsilon)},
        {"setCodeFieldName", bindTextSetter<Op>(&Op::setCodeFieldName)},
        // The table's pairs carry their value as the text of a whole number.
        {"addCodeValue",
            [](Op& op, const SettingValue& value) {
                // std::get throws std::bad_variant_access when the value holds something other
                // than a TextPair, so this call must be planned with a pair.
                const TextPair& pair = std::get<TextPair>(value);
                // The pair ("A", "12") becomes addCodeValue("A", 12). std::stoi throws
                // std::invalid_argument for text that does not begin with a number and
                // std::out_of_range for one too large for int.
                op.addCodeValue(pair.first.c_str(), std::stoi(pair.second));
            }},
    };
    return kSetters;
}

// The level-tree file of 222: the text of the last TreeFile child of the
// first Layers element, resolved as layer paths are; empty without one.
std::string splitMergeTreeFile(const CallPlan& plan, const std::string& base)
{
    std::string text;
    // Overwriting on each match is what makes the last TreeFile win. That holds for an empty one
    // too: a path followed by an empty TreeFile gives empty text, and the mission then stops for
    // lack of a tree.
    for (const MissionElement* child : childElements(firstChildElement(plan.paraIn, "Layers"))) {
        if (getAttributeText(child, "note") == "TreeFile")
            text = elementText(child);
    }
    // Empty text is returned as it is, because the caller tests for empty; joined with the base it
    // could pass for a path.
    return text.empty() ? text : joinedSettingPath(text, base);
}

} // namespace

// The tree file and the roles are checked before a store is opened. The tree is then loaded and
// the deferred calls are applied before createOutputs, so a bad tree or a refused setting ends the
// mission with no output made.
bool FunctionsProcessing::ParseDataSplitPolygonMergeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSplitPolygonMergeMission, mission, base, plan))
        return false;
    const std::string tree = splitMergeTreeFile(plan, base);
    if (tree.empty())
        return StoreCore::LastError::fail("ParaIn/Layers（TreeFile）", "没有给出层次树文件");
    if (plan.layers("polygon").empty())
        return failNoLayers("SplitPolygon");
    // A later element of a role takes the earlier one's place: the one
    // output is made after the last split-polygon layer.
    if (plan.outputs.empty())
        return noOutputMade("ParaOut");
    // Outputs beyond the first are dropped. This edit and the next have to come before stores is
    // built from the plan.
    plan.outputs.resize(1);
    // With three split-polygon layers the index becomes 2, the last one. The layer check above
    // guarantees a size of at least 1, so the unsigned subtraction cannot wrap.
    plan.outputs.front().templateIndex = plan.layers("polygon").size() - 1;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // list() is used instead of opened() because it keeps the null of a layer that failed. If the
    // first layer opens and the last does not, back() is null and the mission stops, where
    // opened() would silently fall back to the earlier layer.
    const DataStoreList& polygons = stores.list("polygon");
    const DataStoreList& lines = stores.list("line");
    // The split lines are optional, but one named and not opened would
    // merge across them.
    if (polygons.back() == nullptr)
        return noSourceOpened(stores, {"polygon"});
    // Two cases are kept apart: an empty list means no split lines were named and is allowed,
    // while a null last entry means the named layer did not open.
    if (!lines.empty() && lines.back() == nullptr)
        return noSourceOpened(stores, {"line"});
    OperatorPtr<RefineOps::DataSplitPolygonMerge> merge(RefineOps::DataSplitPolygonMerge::create());
    merge->setSplitLineLayer(lines.empty() ? nullptr : lines.back());
    merge->setSplitPolygonLayer(polygons.back());
    if (!merge->setTreeFilePath(tree.c_str())) {
        // setIfNone keeps a reason the operator has already left and supplies this one otherwise;
        // the context then adds the file path in either case.
        StoreCore::LastError::setIfNone("层次树文件 " + tree, "this is no LevelTree File");
        StoreCore::LastError::addContext("层次树文件 " + tree);
        return false;
    }
    if (!applyCalls(*merge, levelSplitMergeSetters(), plan.deferredCalls))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    merge->setResultDataStore(outputs.front());
    const bool merged = merge->dealMerge();
    // The short circuit keeps exportResultData from running after a failed merge, and the run
    // counts as done when both steps succeed.
    const bool exported = merged && merge->exportResultData();
    // Read after both steps and before the verdict is passed on, so the operator's warnings are
    // reported for a failed run as well.
    for (const std::string& line : merge->getDiagnostics())
        MissionReport::warn(line);
    return finishOperatorRun(stores, exported, "分割面合并");
}

// Sources, line outputs and error outputs are attached as three separate lists, so their order
// alone ties them together.
bool FunctionsProcessing::ParseDataPolygonCrosslineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonCrosslineMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    // Source i is written into line layer i: a left-out output would
    // shift every later source into the wrong layer.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::DataPolygonCrossline> crossline(RefineOps::DataPolygonCrossline::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        crossline->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        crossline->addDstLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("error"))
        crossline->addDstErrLayer(store);
    if (!applyCalls(*crossline, crosslineSetters(), plan.deferredCalls))
        return false;
    // The operator answers nothing: a refused write leaves its reason.
    crossline->process();
    // The verdict is what LastError holds once process() has returned. A step added in between
    // that records an error would turn a good run into a failed one.
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "面穿越线");
}

// One opened source and one made output are enough to go on; the outputs are added in the order
// the stores list them.
bool FunctionsProcessing::ParsePolygonSplitByGridLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitByGridMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut");
    OperatorPtr<CartoKernel::PolygonSplitByGridLine> split(CartoKernel::PolygonSplitByGridLine::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        split->addSourceDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        split->addDstDataStore(store);
    if (!applyCalls(*split, gridSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "面格网分割");
}

// Both roles must be named and opened, since bridges are built between source polygons and kept
// inside constraint polygons.
bool FunctionsProcessing::ParsePolygonBufferBridgerMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonBufferBridgerMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("constraint").empty())
        return failNoLayers("ConstrainDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"constraint"}))
        return noSourceOpened(stores, {"constraint"});
    stores.createOutputs();
    // Constraint layer i writes into output i: none may be left out.
    if (stores.outputs("output").empty())
        return noOutputMade("DstDataStores");
    // The test above stops a run with no output at all; this one stops a run where some were made
    // and others were not, which would upset the pairing by index.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<RefineOps::PolygonBufferBridger> bridger(RefineOps::PolygonBufferBridger::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        bridger->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("constraint"))
        bridger->addConstraintLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        bridger->addOutputLayer(store);
    if (!applyCalls(*bridger, bufferBridgerSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, bridger->process(), "面缓冲桥接");
}

// Works on one source, one reference and one output, although the plan may name several of each.
bool FunctionsProcessing::ParseDataPolygonSpiltIdentifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSplitIdentifyMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("reference").empty())
        return failNoLayers("ReferenceDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"reference"}))
        return noSourceOpened(stores, {"reference"});
    stores.createOutputs();
    // The operator works on one source, the last that opened: its output
    // is the one made after it, so the copied polygons keep their schema.
    StoreCore::DataStore* source = stores.opened("source").back();
    StoreCore::DataStore* output = nullptr;
    // The output is found by the store it was modelled on, not by position, so layers that did not
    // open cannot shift the match. If several outputs share that template, the last one is used.
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.templateStore == source)
            output = held.store;
    }
    // Other outputs may well exist at this point; without the one modelled on the chosen source
    // the mission still stops.
    if (output == nullptr)
        return noOutputMade("DstDataStores");
    OperatorPtr<CartoKernel::DataPolygonSpiltIdentify> identify(CartoKernel::DataPolygonSpiltIdentify::create());
    identify->setSourceDataStore(source);
    // The last reference that opened is taken, by the same rule as the source; the check above
    // makes back() valid here too.
    identify->setReferenceDataStore(stores.opened("reference").back());
    identify->setOutputDataStore(output);
    if (!applyCalls(*identify, splitIdentifySetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, identify->process(), "面分割识别");
}

} // namespace TaskRunner
} // namespace Vel
