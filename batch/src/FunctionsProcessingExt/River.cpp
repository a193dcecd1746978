// The river and relief missions among ids 100-178 on the operator-mission
// frame: river polygons to centre lines (113), the river hierarchy (114),
// branch rivers segmented (125), extremum contours (126), rivers graded
// into levels (138), river line codes revised from the river polygons (146)
// and rivers selected against restricting polygons (170). Each reads
// its plan from its table, opens what the plan names, applies the planned
// calls and answers what its operator answered.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/RiverLengthPairs.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/contour/ContourExportHierachy.h>
#include <CartoOps/river/BranchRiverSegment.h>
#include <CartoOps/river/RiverAttributeRevise.h>
#include <HydroOps/Level/DataRiverLevely.h>
#include <HydroOps/Select/DataRiverSelectByPolygon.h>
#include <HydroOps/Wrappers/DataRiverHierarchy.h>
#include <HydroOps/Wrappers/PolygonSkeletonLiner.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The planned calls reach the operator through this table, which extApplyCalls receives together
// with the plan. The compiler checks the method behind each row, but the key is plain text, so a
// setter renamed in the operator still needs the key that the plan uses.
const SetterBinding<HydroOps::PolygonSkeletonLiner>& skeletonLinerSetters()
{
    using Op = HydroOps::PolygonSkeletonLiner;
    // A function-local static is built at the first call, and later calls get a reference to the
    // same const table, so a task with many missions binds the rows once.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"addNameField", bindTextSetter<Op>(&Op::addNameField)},
    };
    return kSetters;
}

// All five rows take a double. The arc style, topology type and name field rows of the skeleton
// liner have no place here; length and angle epsilons stand beside the three shared tolerances.
const SetterBinding<HydroOps::DataRiverHierarchy>& riverHierarchySetters()
{
    using Op = HydroOps::DataRiverHierarchy;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::BranchRiverSegment>& branchRiverSetters()
{
    using Op = CartoKernel::BranchRiverSegment;
    static const SetterBinding<Op> kSetters = {
        {"setLength", bindSetter<Op, double>(&Op::setLength)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::ContourExportHierachy>& contourExtremeSetters()
{
    using Op = CartoKernel::ContourExportHierachy;
    // setTopoProcessType is bound as a 64-bit unsigned value here but as int for the skeleton
    // liner. The type argument belongs to the operator, so a row cannot be copied between tables
    // on the strength of its name.
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setTopoProcessType", bindSetter<Op, std::uint64_t>(&Op::setTopoProcessType)},
    };
    return kSetters;
}

// The rows differ in kind: numbers and flags go through bindSetter, field names through
// bindTextSetter, and the control levels through a hand-written lambda because one planned value
// becomes several calls. The length-to-width pairs have no row; ParseDataRiverLevelyMission passes
// them to the operator itself.
const SetterBinding<HydroOps::DataRiverLevely>& riverLevelySetters()
{
    using Op = HydroOps::DataRiverLevely;
    static const SetterBinding<Op> kSetters = {
        {"setRiverStandardLength", bindSetter<Op, double>(&Op::setRiverStandardLength)},
        {"setFromWidth", bindSetter<Op, double>(&Op::setFromWidth)},
        {"setToWidth", bindSetter<Op, double>(&Op::setToWidth)},
        {"setFromField", bindTextSetter<Op>(&Op::setFromField)},
        {"setToField", bindTextSetter<Op>(&Op::setToField)},
        {"setStandardLengthType", bindSetter<Op, int>(&Op::setStandardLengthType)},
        {"setProcessMode", bindSetter<Op, bool>(&Op::setProcessMode)},
        {"setRivLevelField", bindTextSetter<Op>(&Op::setRivLevelField)},
        {"setIsNonLinearofMainRiverGradient", bindSetter<Op, bool>(&Op::setIsNonLinearofMainRiverGradient)},
        {"setLengthRate", bindSetter<Op, double>(&Op::setLengthRate)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setNameField", bindTextSetter<Op>(&Op::setNameField)},
        {"setGradeField", bindTextSetter<Op>(&Op::setGradeField)},
        {"setSearchType", bindSetter<Op, int>(&Op::setSearchType)},
        {"setOptimizeLengthRatio", bindSetter<Op, double>(&Op::setOptimizeLengthRatio)},
        {"setSearchInPolygonByAngle", bindSetter<Op, bool>(&Op::setSearchInPolygonByAngle)},
        {"setIsSelect", bindSetter<Op, bool>(&Op::setIsSelect)},
        {"setSelectRate", bindSetter<Op, double>(&Op::setSelectRate)},
        {"setRecordRemoveArc", bindSetter<Op, bool>(&Op::setRecordRemoveArc)},
        {"setNonLinearMode", bindSetter<Op, std::uint64_t>(&Op::setNonLinearMode)},
        {"setSegmentValue1", bindSetter<Op, double>(&Op::setSegmentValue1)},
        {"setSegmentValue2", bindSetter<Op, double>(&Op::setSegmentValue2)},
        // A level that is no whole number is left out, with a warning.
        {"addControlLevel",
            [](Op& op, const SettingValue& value) {
                // The planned value must hold a list of strings; std::get throws
                // std::bad_variant_access for any other alternative. An empty list adds no level.
                for (const std::string& piece : std::get<std::vector<std::string>>(value)) {
                    bool accepted = false;
                    // Each piece is judged alone: from "2", "x", "4" the operator gets levels 2
                    // and 4 and the report gets one warning about x. A bad piece does not fail the
                    // mission.
                    const int level = stringToInt(piece, &accepted);
                    if (accepted)
                        op.addControlLevel(level);
                    else
                        MissionReport::warn("ControlLevel 中的“" + piece + "”不是整数，未用");
                }
            }},
    };
    return kSetters;
}

// Two keys lead to the same method, addRiverPolygonCodeValues. The suffix in brackets keeps the
// keys distinct and chooses the flag passed as the second argument: false for main, true for swag.
const SetterBinding<CartoKernel::RiverAttributeRevise>& riverReviseSetters()
{
    using Op = CartoKernel::RiverAttributeRevise;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<Op, double>(&Op::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRivPolygonCodeFieldName", bindTextSetter<Op>(&Op::setRivPolygonCodeFieldName)},
        {"setRivLineCodeFieldName", bindTextSetter<Op>(&Op::setRivLineCodeFieldName)},
        {"setRivLineCodeFieldLength", bindSetter<Op, int>(&Op::setRivLineCodeFieldLength)},
        {"setRivPolygonCodeFieldLength", bindSetter<Op, int>(&Op::setRivPolygonCodeFieldLength)},
        {"setRivLineCodeRevisedValue", bindTextSetter<Op>(&Op::setRivLineCodeRevisedValue)},
        {"addRiverPolygonCodeValues(main)",
            [](Op& op, const SettingValue& value) {
                // One call is made per code, so a list of three codes gives three calls with the
                // flag false, and an empty list gives none.
                for (const std::string& code : std::get<std::vector<std::string>>(value))
                    op.addRiverPolygonCodeValues(code.c_str(), false);
            }},
        {"addRiverPolygonCodeValues(swag)",
            [](Op& op, const SettingValue& value) {
                for (const std::string& code : std::get<std::vector<std::string>>(value))
                    op.addRiverPolygonCodeValues(code.c_str(), true);
            }},
        {"addExcludeRiverLineCodeValues", bindTextSetter<Op>(&Op::addExcludeRiverLineCodeValues)},
        {"setApendContent", bindTextSetter<Op>(&Op::setApendContent)},
        {"setIsProcessOutPolygonArc", bindSetter<Op, bool>(&Op::setIsProcessOutPolygonArc)},
        {"setIsSwagMode", bindSetter<Op, bool>(&Op::setIsSwagMode)},
        {"setRiverLineBuffer", bindSetter<Op, double>(&Op::setRiverLineBuffer)},
        {"setLengthRatioEpsilon", bindSetter<Op, double>(&Op::setLengthRatioEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
    };
    return kSetters;
}

// SelectLength also matters outside this table: ParseDataRiverSelectByPolygonMission reads it from
// the plan first, and with a value of zero or less these setters are not applied at all.
const SetterBinding<HydroOps::DataRiverSelectByPolygon>& riverSelectSetters()
{
    using Op = HydroOps::DataRiverSelectByPolygon;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"setSelectType", bindSetter<Op, int>(&Op::setSelectType)},
        {"setSelectLength", bindSetter<Op, double>(&Op::setSelectLength)},
        {"setNameField", bindTextSetter<Op>(&Op::setNameField)},
    };
    return kSetters;
}

// Opens the one input of the list and makes the first output; false,
// naming the element, when the mission gives no layer of the role, the
// layer does not open or no output was made.
bool riverSingleLayer(OperatorStores& stores, const char* list, const char* role, StoreCore::DataStore*& input,
    StoreCore::DataStore*& output)
{
    // The plan is asked before anything is opened, so a missing element is reported under its own
    // role name and not as a layer that failed to open.
    if (stores.plan().layers(list).empty())
        return StoreCore::LastError::fail(std::string("ParaIn/") + role, "没有给出图层");
    stores.openInputs();
    const DataStoreList opened = stores.opened(list);
    // Here the plan did name a layer, but none of the list opened. Outputs have not been made yet,
    // so this failure leaves no new output layer behind.
    if (opened.empty())
        return extNoInput(stores, {list});
    // One layer is used even if the list holds several opened ones. The pointer is borrowed from
    // stores, so the caller must keep stores alive while the operator works and must not release
    // the layer itself.
    input = opened.front();
    // This makes every planned output, not just the one returned below. Mission 126 relies on
    // that: its two side layers are fetched from stores after this method returns.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    output = outputs.front();
    return true;
}

// Result layers 1 and 2 of 126: the two elements right after the first
// FilePath of ParaOut, whatever their names, made after the contours.
void planContourSideOutputs(CallPlan& plan)
{
    // The side outputs refer to the first source layer, so without one there is nothing to plan.
    // The plan is left as it is and riverSingleLayer later fails the mission for the missing
    // layer.
    if (plan.layers("source").empty())
        return;
    const MissionElement* first = firstChildElement(plan.paraOut, "FilePath");
    // The order gives the meaning: the first element after FilePath becomes "simplified", the
    // second "boundary". With FilePath, A, B both are planned; with FilePath, A only "simplified"
    // is; with no FilePath neither is.
    const char* lists[] = {"simplified", "boundary"};
    const MissionElement* element = first;
    for (const char* list : lists) {
        // Reached with null when ParaOut has no FilePath, or when the previous turn ran out of
        // siblings.
        if (element == nullptr)
            return;
        element = element->next_sibling();
        // next_sibling without a name returns nodes of any type, so text or comment nodes between
        // the elements have to be stepped over, or one of them would be taken for an output.
        while (element != nullptr && element->type() != rapidxml::node_element)
            element = element->next_sibling();
        // Both side outputs are tied to index 0 of the source list, the layer the emptiness check
        // above has shown to exist in the plan.
        if (element != nullptr)
            plan.outputs.push_back({element, list, "source", 0, 0});
    }
}

// The null answer is left to the caller to judge: 125 fails the mission on it, while 126 passes it
// on to the operator for a side layer that was not made.
StoreCore::DataStore* riverFirstOutput(const OperatorStores& stores, const char* list)
{
    const DataStoreList outputs = stores.outputs(list);
    return outputs.empty() ? nullptr : outputs.front();
}

} // namespace

// The operator gets its layers first, then its settings, then the run in the order topology,
// skeleton, export. The hierarchy mission below follows the same frame with its own operator.
bool FunctionsProcessingExt::ParseRiverPolygonSkeletonLinerMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSkeletonLinerMission, mission, base, plan))
        return false;
    // stores is declared before the operator, and locals are destroyed in reverse order. On the
    // early return after a failed setter the operator therefore goes first, while the layers it
    // was given still exist.
    OperatorStores stores(plan, base);
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    if (!riverSingleLayer(stores, "source", "SrcFilePath", input, output))
        return false;
    ExtOperatorPtr<HydroOps::PolygonSkeletonLiner> op(HydroOps::PolygonSkeletonLiner::create());
    op->addSourceLayer(input);
    op->addDstLayer(output);
    if (!extApplyCalls(*op, skeletonLinerSetters(), plan))
        return false;
    // Anything opening the layers or applying the setters left in LastError is dropped here, so
    // what stands there afterwards comes from the operator's own run.
    StoreCore::LastError::clear();
    op->buildTopology();
    op->processPolygonToSkeletonLine();
    // The answer of the export decides the mission; the two calls before it are made for their
    // effect on the operator.
    const bool ran = op->exportResultData();
    // The operator is given up before extFinish works on the stores, so it no longer holds the
    // layers at that point. The answer had to be saved in ran first.
    op.reset();
    return extFinish(stores, ran, "河流面骨架线");
}

bool FunctionsProcessingExt::ParseRiverHierarchyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRiverHierarchyMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    if (!riverSingleLayer(stores, "source", "SrcFilePath", input, output))
        return false;
    ExtOperatorPtr<HydroOps::DataRiverHierarchy> op(HydroOps::DataRiverHierarchy::create());
    // The source makes the topology builder the tolerances configure.
    op->addSourceLayer(input);
    // The setters follow the layers for the reason given above: the tolerances act on something
    // that addSourceLayer creates. Moving extApplyCalls up would configure a builder that does not
    // exist yet.
    op->addDstLayer(output);
    if (!extApplyCalls(*op, riverHierarchySetters(), plan))
        return false;
    StoreCore::LastError::clear();
    op->buildTopology();
    op->processHierarchy();
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "河流层次");
}

// Unlike the single-layer missions, this one needs three different inputs, so it does the work of
// riverSingleLayer itself: all roles checked in the plan, then all opened, then the outputs made.
bool FunctionsProcessingExt::ParseBranchRiverSegmentMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kBranchRiverSegmentMission, mission, base, plan))
        return false;
    // Each pair holds the list name used in the plan and the element name shown in the message.
    // The positions matter too: layers[] is filled in the same order, 0 narrow, 1 wide, 2 line,
    // and the operator's setters below read it by those numbers.
    const char* roles[][2] = {{"narrow", "FilePathNarrow"}, {"wide", "FilePathWide"}, {"line", "FilePathLine"}};
    for (const auto& role : roles) {
        if (plan.layers(role[0]).empty())
            return StoreCore::LastError::fail(std::string("ParaIn/") + role[1], "没有给出图层");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* layers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const DataStoreList opened = stores.opened(roles[i][0]);
        // All three roles must open; the first that did not is the one named. With narrow and wide
        // open but line not, the mission stops here with no output made.
        if (opened.empty())
            return extNoInput(stores, {roles[i][0]});
        layers[i] = opened.front();
    }
    stores.createOutputs();
    StoreCore::DataStore* output = riverFirstOutput(stores, "output");
    if (output == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<CartoKernel::BranchRiverSegment> op(CartoKernel::BranchRiverSegment::create());
    op->setDataStoreNarrow(layers[0]);
    op->setDataStoreWide(layers[1]);
    op->setDataStoreLine(layers[2]);
    op->setDstDataStore(output);
    if (!extApplyCalls(*op, branchRiverSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // The && skips segmentRiver when the topology could not be built. There is no separate export
    // call: the answer of segmentRiver is the answer of the run.
    const bool ran = op->buildTopology() && op->segmentRiver();
    op.reset();
    return extFinish(stores, ran, "支流分段");
}

bool FunctionsProcessingExt::ParseContourExtremeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kContourExtremeMission, mission, base, plan))
        return false;
    // The side outputs must be in the plan before checkDistinctOutputs looks at it and before
    // createOutputs runs. Planned later, they would miss the check or not be made.
    planContourSideOutputs(plan);
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    if (!riverSingleLayer(stores, "source", "FilePath", input, output))
        return false;
    ExtOperatorPtr<CartoKernel::ContourExportHierachy> op(CartoKernel::ContourExportHierachy::create());
    op->addSourceLayer(input);
    op->addResultLayer0(output);
    // Either side layer may be null here, because ParaOut may hold fewer than two elements after
    // its FilePath or a planned layer may not have been made. The main output has already been
    // secured by riverSingleLayer.
    op->addResultLayer1(riverFirstOutput(stores, "simplified"));
    op->addResultLayer2(riverFirstOutput(stores, "boundary"));
    if (!extApplyCalls(*op, contourExtremeSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // Without a topology neither process nor the export is run, and the false answer goes on to
    // extFinish through the same path as a failed export.
    bool ran = op->buildTopology();
    if (ran) {
        op->process();
        ran = op->exportResultData();
    }
    op.reset();
    return extFinish(stores, ran, "极值等高线");
}

bool FunctionsProcessingExt::ParseDataRiverLevelyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kDataRiverLevelyMission, mission, base, "source", plan))
        return false;
    // The pairs are read before any layer is opened, so values that cannot be used end the mission
    // before an output exists. They are kept until the operator has its settings.
    std::vector<std::pair<double, double>> pairs;
    if (!riverLengthWidthPairs(plan, pairs))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    // The grader pairs its j-th result with its j-th river layer.
    if (!extOutputsInPairs(stores, "source", "result"))
        return false;
    ExtOperatorPtr<HydroOps::DataRiverLevely> op(HydroOps::DataRiverLevely::create());
    // The estuary points go to a new point layer of their own.
    const MissionElement* estuaryElement = firstChildElement(plan.paraOut, "FilePath");
    // This layer is made outside stores, so the unique_ptr owns it and its deleter hands it to
    // releaseDataStore when the method ends. The deleter is not called for a null pointer, which
    // covers both a missing FilePath and a layer that could not be made.
    std::unique_ptr<StoreCore::DataStore, void (*)(StoreCore::DataStore*)> estuary(
        estuaryElement != nullptr ? createStoreFromSchemaNode(estuaryElement, base) : nullptr,
        [](StoreCore::DataStore* store) { releaseDataStore(store); });
    // Three cases: with no FilePath the operator is not told of an estuary layer; with one that
    // was made it gets that layer; with one that failed it gets null after a warning, and the
    // grading still runs.
    if (estuaryElement != nullptr) {
        if (estuary == nullptr)
            MissionReport::warn("河口点图层 " + layerElementText(estuaryElement) + " 无法创建，不写河口点");
        op->setEstuaryLayer(estuary.get());
    }
    // The order of these calls fixes which river layer is the j-th, and so which result belongs to
    // it. It has to stay the order of the source list that extOutputsInPairs compared with the
    // results.
    for (StoreCore::DataStore* source : sources)
        op->addSourceLayer(source);
    op->setResultLayers(stores.outputs("result"));
    // The remove layers are optional: an empty list simply adds none.
    for (StoreCore::DataStore* remove : stores.outputs("remove"))
        op->addRemoveLayer(remove);
    if (!extApplyCalls(*op, riverLevelySetters(), plan))
        return false;
    for (const auto& pair : pairs)
        op->addRiverLengthToWidth(pair.first, pair.second);
    StoreCore::LastError::clear();
    op->buildTopology();
    bool ran = op->processLevely();
    // The export stands on the left of && so that it runs even when processLevely answered false;
    // the other way round it would be skipped. With false from the grading and true from the
    // export, ran is still false.
    ran = op->exportResultData() && ran;
    // The result list is asked of the operator itself, so this must come before op.reset(), after
    // which op is null.
    stores.adoptOutputs("result", op->getResultDataStores());
    op.reset();
    return extFinish(stores, ran, "河流分级");
}

bool FunctionsProcessingExt::ParseRiverAttributeReviseMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRiverAttributeReviseMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return StoreCore::LastError::fail("ParaIn（RiverLine）", "没有给出河流线图层");
    if (plan.layers("polygon").empty())
        return StoreCore::LastError::fail("ParaIn（RiverPolygon）", "没有给出河流面图层");
    // Each output is modelled on the last line layer, the same one that back() picks below. With
    // three line elements the index is 2. The emptiness check above keeps size() - 1 from wrapping
    // round at zero.
    for (PlannedOutput& output : plan.outputs)
        output.templateIndex = plan.layers("line").size() - 1;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // A later element of a note takes the place of the earlier one.
    StoreCore::DataStore* line = stores.list("line").back();
    // back() needs a non-empty list, which the two plan checks above are there for. The last
    // element counts even if it did not open: it is then null and the mission fails, although an
    // earlier one may have opened.
    StoreCore::DataStore* polygon = stores.list("polygon").back();
    if (line == nullptr)
        return extNoInput(stores, {"line"});
    if (polygon == nullptr)
        return extNoInput(stores, {"polygon"});
    stores.createOutputs();
    StoreCore::DataStore* revised = nullptr;
    // The result is found by its template and not by position, so it is the output modelled on the
    // line layer in use. Should several match, the last one is taken; if none was made, revised
    // stays null.
    for (const HeldOutput& output : stores.heldOutputs()) {
        if (output.templateStore == line)
            revised = output.store;
    }
    if (revised == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<CartoKernel::RiverAttributeRevise> op(CartoKernel::RiverAttributeRevise::create());
    op->setRiverLineLayer(line);
    op->setRiverPolygonLayer(polygon);
    op->setRevisedRiverLineLayer(revised);
    if (!extApplyCalls(*op, riverReviseSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    op->reviseProcess();
    const bool ran = op->outPutResult();
    op.reset();
    return extFinish(stores, ran, "河流属性修正");
}

bool FunctionsProcessingExt::ParseDataRiverSelectByPolygonMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataRiverSelectByPolygonMission, mission, base, plan))
        return false;
    // A missing Layers element and a Layers element without rivers are told apart, so the message
    // says which of the two to mend.
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Layers");
    if (plan.layers("river").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有河流图层（restrict=\"true\" 以外的图层）");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList rivers;
    if (!extOpenInputs(stores, "river", rivers))
        return false;
    stores.createOutputs();
    if (stores.outputs("result").empty())
        return extNoOutput("DstDataStores");
    const DataStoreList polygons = stores.opened("polygon");
    // Two cases lead to plain copying: no polygon layer opened, or a SelectLength that is absent
    // (read as 0.0), zero or negative. With one polygon layer open, 500 runs the selection, while
    // 0 or -1 copies. No operator is created for a copy.
    if (polygons.empty() || plan.number("SelectLength", 0.0) <= 0.0) {
        // Nothing to select against: each result is a copy of its river
        // layer, and a copy that fails fails the mission.
        return extFinish(stores, extCopySourcesIntoOutputs(stores, "result"), "河流按面选取（复制）");
    }
    // The selection pairs its j-th result with its j-th river layer.
    if (!extOutputsInPairs(stores, "river", "result") || !extOutputsInPairs(stores, "river", "error"))
        return false;
    ExtOperatorPtr<HydroOps::DataRiverSelectByPolygon> op(HydroOps::DataRiverSelectByPolygon::create());
    for (StoreCore::DataStore* river : rivers)
        op->addSourceLayer(river);
    // Results and error layers are passed as whole lists, which is why both were compared with the
    // river list first. The polygons need no such pairing.
    op->setResultLayers(stores.outputs("result"));
    op->setResultErrorLayers(stores.outputs("error"));
    op->setPolygonLayers(polygons);
    if (!extApplyCalls(*op, riverSelectSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    op->buildTopology();
    op->process();
    const bool ran = op->exportResultData();
    // Taken over while the operator still exists, as in the grading mission, because the list
    // comes from the operator.
    stores.adoptOutputs("result", op->getResultDataStores());
    op.reset();
    return extFinish(stores, ran, "河流按面选取");
}

} // namespace TaskRunner
} // namespace Vel
