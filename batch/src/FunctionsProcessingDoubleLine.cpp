// The double-line missions built on the operator-mission frame: 183 (double
// lines resampled, RefineOps), 184 (double lines turned into single lines),
// 220 (ring pairs matched by distance) and 223 (double lines recognised over
// a topology), the last three over CartoKernel operators.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/polygonrepair/DoubleLinearRingDisMatch.h>
#include <CartoOps/roadfeature/DataDoubleLineToSingle.h>
#include <CartoOps/roadfeature/DoubleLineRecognizeTool.h>
#include <RefineOps/DoubleLine/DoubleLineProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Maps setter names to typed calls on the resampling operator, for applyCalls to run the calls
// collected in the plan. The compiler checks the method pointer but not the text key, so the two
// halves of an entry must be kept in step by hand; that holds for setPropeocess too, whose
// spelling is the same in both.
const SetterBinding<RefineOps::DoubleLineProcessor>& doubleLineProcessorSetters()
{
    using Op = RefineOps::DoubleLineProcessor;
    // Built on the first call and kept for the life of the program, so handing out a reference is
    // sound and later missions reuse the same table.
    static const SetterBinding<Op> kSetters = {
        {"setSamLineLength", bindSetter<Op, double>(&Op::setSamLineLength)},
        {"setUnitLength", bindSetter<Op, double>(&Op::setUnitLength)},
        {"setMinorUnitRatio", bindSetter<Op, double>(&Op::setMinorUnitRatio)},
        {"setMinorSamLineLength", bindSetter<Op, double>(&Op::setMinorSamLineLength)},
        {"setMinorSamLinePointLength", bindSetter<Op, double>(&Op::setMinorSamLinePointLength)},
        {"setShortUnitLength", bindSetter<Op, double>(&Op::setShortUnitLength)},
        {"setShortSamLineLength", bindSetter<Op, double>(&Op::setShortSamLineLength)},
        {"setSamLineAdjustMode", bindSetter<Op, unsigned char>(&Op::setSamLineAdjustMode)},
        {"setPropeocess", bindSetter<Op, bool>(&Op::setPropeocess)},
        {"setContainStartEnd", bindSetter<Op, bool>(&Op::setContainStartEnd)},
        {"setParallelUpDown", bindSetter<Op, unsigned char>(&Op::setParallelUpDown)},
        {"setParallelDistance", bindSetter<Op, double>(&Op::setParallelDistance)},
        {"setProcessStyle", bindSetter<Op, unsigned char>(&Op::setProcessStyle)},
        {"setFrontSampleLineCount", bindSetter<Op, std::uint64_t>(&Op::setFrontSampleLineCount)},
        {"setBackSampleLineCount", bindSetter<Op, std::uint64_t>(&Op::setBackSampleLineCount)},
    };
    return kSetters;
}

// The value type bound here, std::uint64_t, is also the one ParseDataDoubleLineToSingleMission
// names when it reads ProcessMode out of the plan; changing one means changing the other.
const SetterBinding<CartoKernel::DataDoubleLineToSingle>& doubleToSingleSetters()
{
    using Op = CartoKernel::DataDoubleLineToSingle;
    static const SetterBinding<Op> kSetters = {
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
    };
    return kSetters;
}

// setProcessMode takes an unsigned char here, unlike the 64-bit one of the double-to-single
// operator, and the ring match mission reads the planned value with that same type. The flag field
// is text and goes through bindTextSetter.
const SetterBinding<CartoKernel::DoubleLinearRingDisMatch>& ringMatchSetters()
{
    using Op = CartoKernel::DoubleLinearRingDisMatch;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setRate", bindSetter<Op, double>(&Op::setRate)},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
        {"setOneForOnlyOneTime", bindSetter<Op, bool>(&Op::setOneForOnlyOneTime)},
        {"setOnlyComputeNearest", bindSetter<Op, bool>(&Op::setOnlyComputeNearest)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// Most entries replace a single value, while addNameFields calls an adding method. The two
// mode-like widths differ between operators, so setExtendProcessMode stays bound as std::uint64_t
// rather than copied from a neighbouring table.
const SetterBinding<CartoKernel::DoubleLineRecognizeTool>& recognizeSetters()
{
    using Op = CartoKernel::DoubleLineRecognizeTool;
    static const SetterBinding<Op> kSetters = {
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setParalineMaxDisEpsilon", bindSetter<Op, double>(&Op::setParalineMaxDisEpsilon)},
        {"setConnectEpsilon", bindSetter<Op, double>(&Op::setConnectEpsilon)},
        {"setDangleConnectEpsilon", bindSetter<Op, double>(&Op::setDangleConnectEpsilon)},
        {"setSimplifyEpsilon", bindSetter<Op, double>(&Op::setSimplifyEpsilon)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setSplitAngleEpsilon", bindSetter<Op, double>(&Op::setSplitAngleEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setConnectDistance", bindSetter<Op, double>(&Op::setConnectDistance)},
        {"setSumAngle", bindSetter<Op, double>(&Op::setSumAngle)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setLinkArc", bindSetter<Op, bool>(&Op::setLinkArc)},
        {"setExtentToDelLine", bindSetter<Op, bool>(&Op::setExtentToDelLine)},
        {"setExtendProcessMode", bindSetter<Op, std::uint64_t>(&Op::setExtendProcessMode)},
        {"setExtendAngle", bindSetter<Op, double>(&Op::setExtendAngle)},
        {"setExtendLengthRatio", bindSetter<Op, double>(&Op::setExtendLengthRatio)},
        {"setRepairExtendArc", bindSetter<Op, bool>(&Op::setRepairExtendArc)},
        {"setImportTopoConnectionString", bindTextSetter<Op>(&Op::setImportTopoConnectionString)},
        {"setExportTopoConnectionString", bindTextSetter<Op>(&Op::setExportTopoConnectionString)},
    };
    return kSetters;
}

// Gives the first store made for the named output list, or null when none was made. Further stores
// in the same list are ignored, which suits an operator that takes one store of each kind.
StoreCore::DataStore* doubleLineOutput(const OperatorStores& stores, const char* list)
{
    const DataStoreList made = stores.outputs(list);
    return made.empty() ? nullptr : made[0];
}

} // namespace

// Mission 183 runs in a fixed order: plan, check, add the outputs to the plan, open, create,
// configure, process, finish. The refusals for a missing source layer or parameter element come
// before any store is opened.
bool FunctionsProcessing::ParseDoubleLineProcessorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDoubleLineProcessorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有双线图层");
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "没有参数");
    // The outputs: the first FilePath child of ParaOut and every element
    // after it, by their own notes.
    planOutputsByNote(plan, firstChildElement(plan.paraOut, "FilePath"));
    // Built only now because planOutputsByNote has just added to the plan the outputs that
    // createOutputs is to make.
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    // A preprocessing layer alone holds no result of the resampling.
    StoreCore::DataStore* points = doubleLineOutput(stores, "point");
    StoreCore::DataStore* lines = doubleLineOutput(stores, "line");
    StoreCore::DataStore* linePoints = doubleLineOutput(stores, "linePoint");
    StoreCore::DataStore* processLines = doubleLineOutput(stores, "processLine");
    StoreCore::DataStore* preprocessLines = doubleLineOutput(stores, "preprocessLine");
    // One of the four result kinds is enough to go on; the rest may stay null. With only lines
    // made, for example, the run proceeds and the three other result setters are skipped.
    if (points == nullptr && lines == nullptr && linePoints == nullptr && processLines == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePath",
            "没有创建 pointDataStore、lineDataStore、linePointDataStore 或 processLineDataStore 输出图层");
    OperatorPtr<RefineOps::DoubleLineProcessor> processor(RefineOps::DoubleLineProcessor::create());
    if (processor == nullptr)
        return StoreCore::LastError::fail("双线重采样", "无法创建算子");
    // Only one source layer is resampled. Index 0 exists because anyOpened has already confirmed
    // that a source store opened.
    processor->setSourceDataStore(stores.opened("source")[0]);
    // This mission applies the plan's immediateCalls, where the others in this group apply
    // deferredCalls, and does so before any output store is attached. A call that fails ends the
    // mission before process runs.
    if (!applyCalls(*processor, doubleLineProcessorSetters(), plan.immediateCalls))
        return false;
    if (points != nullptr)
        processor->setSamplePointDataStore(points);
    if (lines != nullptr)
        processor->setSampleLineDataStore(lines);
    if (linePoints != nullptr)
        processor->setSampleLinePointDataStore(linePoints);
    if (processLines != nullptr)
        processor->setProcessLineDataStore(processLines);
    if (preprocessLines != nullptr)
        processor->setPreprocessLineDataStore(preprocessLines);
    // The result of process is passed on even when false, so the stores are finished in both
    // cases. This happens while the operator still exists, since locals are destroyed only after
    // the return value is computed.
    return finishOperatorRun(stores, processor->process(), "双线重采样");
}

// Mission 184 works in one of two ways chosen by a bit of ProcessMode: merging line layers with
// their counterparts into merge outputs, or writing up and down outputs. The mode decides which
// layers and outputs are demanded.
bool FunctionsProcessing::ParseDataDoubleLineToSingleMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDoubleLineToSingleMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStore");
    const auto given = plan.values.find("ProcessMode");
    // The fallback of 1 only steers the checks in this method; it is not set on the operator,
    // which gets its mode through applyCalls. std::get throws if the planned value is held as
    // another type.
    const std::uint64_t mode = given != plan.values.end() ? std::get<std::uint64_t>(given->second) : 1;
    const bool merging = (mode & CartoKernel::DataDoubleLineToSingle::kMergeMode) != 0;
    // Compares the planned layers, before anything is opened: 3 line layers with 2 other ones are
    // refused. Equal counts are also what lets the loop further down index both lists with one
    // counter.
    if (merging && plan.layers("other").size() != plan.layers("line").size()) {
        return StoreCore::LastError::fail("ParaIn/Layers（OtherLineDataStore）",
            "合并模式下需要与 LineDataStore 同样多的图层：" + std::to_string(plan.layers("line").size()) + " 个线图层，"
                + std::to_string(plan.layers("other").size()) + " 个另一侧线图层");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    if (merging) {
        // The operator merges the k-th line layer with the k-th other one:
        // a pair with a layer that did not open would pair the rest wrongly.
        const DataStoreList& lines = stores.list("line");
        const DataStoreList& others = stores.list("other");
        for (size_t i = 0; i < lines.size(); ++i) {
            // True when exactly one of the two is null. Lines {A, null, C} with others {a, null,
            // c} pass, since both lists lose the same position and C still meets c; others {a, b,
            // null} fail at i = 1, reported as pair 2.
            if ((lines[i] == nullptr) != (others[i] == nullptr))
                return StoreCore::LastError::fail("ParaIn/Layers（OtherLineDataStore）",
                    "第 " + std::to_string(i + 1) + " 对线图层只打开了一个，不能配对合并");
        }
    }
    stores.createOutputs();
    if (merging && stores.outputs("merge").empty())
        return noOutputMade("MergeDataStores");
    // Without merging, either side alone will do; the mission stops here only when neither an up
    // nor a down output was made.
    if (!merging && stores.outputs("up").empty() && stores.outputs("down").empty())
        return noOutputMade("UpDataStores/DownDataStores");
    // Stricter than the two checks above: one planned output that was not made stops the mission,
    // so no list is handed to the operator with a gap that would move later stores forward.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<CartoKernel::DataDoubleLineToSingle> single(CartoKernel::DataDoubleLineToSingle::create());
    if (single == nullptr)
        return StoreCore::LastError::fail("双线转单线", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("line"))
        single->addLineDataStore(store);
    if (!applyCalls(*single, doubleToSingleSetters(), plan.deferredCalls))
        return false;
    // The up, down, other and merge lists are handed over whatever the mode; an empty list simply
    // adds nothing.
    for (StoreCore::DataStore* store : stores.outputs("up"))
        single->addUpDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("down"))
        single->addDownDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("other"))
        single->addOtherLineDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("merge"))
        single->addMergeDataStore(store);
    return finishOperatorRun(stores, single->process(), "双线转单线");
}

// Mission 220 pairs source layers with result layers, and the mode fixes the geometry type of
// every planned output before the stores are made.
bool FunctionsProcessing::ParseDoubleLinearRingDisMatchMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDoubleLinearRingDisMatchMission, mission, base, plan))
        return false;
    // Polygon mode writes the matched ring pairs as polygons.
    const auto given = plan.values.find("ProcessMode");
    // Only the lowest bit counts: modes 1 and 3 give polygons, mode 2 does not, and neither does a
    // mission without a ProcessMode.
    const bool polygons = given != plan.values.end() && (std::get<unsigned char>(given->second) & 1) != 0;
    // Must come before OperatorStores creates the outputs, because the type is part of the plan
    // they are created from.
    for (PlannedOutput& output : plan.outputs)
        output.geometryType = polygons ? 4 : 2;
    OperatorStores stores(plan, base);
    if (!openPairedInputsAndOutputs(stores, "source", nullptr, "DstDataStores"))
        return false;
    OperatorPtr<CartoKernel::DoubleLinearRingDisMatch> match(CartoKernel::DoubleLinearRingDisMatch::create());
    if (match == nullptr)
        return StoreCore::LastError::fail("双线环距离匹配", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("source"))
        match->addOriginDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        match->addResultDataStore(store);
    if (!applyCalls(*match, ringMatchSetters(), plan.deferredCalls))
        return false;
    // Kept in a variable because the operator's current result stores have to be adopted first;
    // finishing directly would work on the stores as they were before the run. Adoption happens
    // after a failed run too.
    const bool ran = match->process();
    // A flag field added to an output may have reopened it.
    stores.adoptOutputs("output", match->getResultDataStores());
    return finishOperatorRun(stores, ran, "双线环距离匹配");
}

// Mission 223 compares the number of outputs given with the number of layers planned before it
// opens anything, then requires every output to be made, because the operator matches them by
// position.
bool FunctionsProcessing::ParseDoubleLineRecognizeToolMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDoubleLineRecognizeMission, mission, base, plan))
        return false;
    // A reference into the plan, used again further down to read the attributes of each line
    // layer, so the plan must outlive it and keep this list unchanged.
    const std::vector<PlannedLayer>& lineLayers = plan.layers("line");
    if (lineLayers.empty())
        return failNoLayers("LineDataStores");
    // One output for every restricting and every line layer, counted in the
    // first ParaOut/Layers element: the operator writes layer k into output k.
    const MissionElement* first = firstChildElement(plan.paraOut, "Layers");
    // A first Layers element with a different note counts as 0 outputs, the same as no element.
    // Since at least one line layer is present by now, 0 always fails the comparison below.
    const size_t given = first != nullptr && getAttributeText(first, "note") == "DstDataStores"
        ? childElements(first).size()
        : 0;
    // With 2 restricting and 3 line layers, exactly 5 outputs must be given; 4 or 6 are both
    // refused.
    const size_t wanted = plan.layers("restrict").size() + lineLayers.size();
    if (given != wanted) {
        return StoreCore::LastError::fail("ParaOut/Layers（DstDataStores）",
            "给出 " + std::to_string(given) + " 个输出图层，需要 " + std::to_string(wanted)
                + " 个（每个 RestrictDataStores 与 LineDataStores 图层一个）");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    stores.createOutputs();
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<CartoKernel::DoubleLineRecognizeTool> recognize(CartoKernel::DoubleLineRecognizeTool::create());
    if (recognize == nullptr)
        return StoreCore::LastError::fail("双线识别", "无法创建算子");
    for (StoreCore::DataStore* store : stores.opened("line"))
        recognize->addSrcLineDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        recognize->addRestrictDataStore(store);
    // A line layer marked isfilter="true" (exactly) is also a filter layer.
    const DataStoreList& lines = stores.list("line");
    // Walks the full list, nulls included, rather than the opened stores, so that index i still
    // names the element the store came from. A marked layer is added as a filter in addition to
    // its role as a source line.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != nullptr && getAttributeText(lineLayers[i].element, "isfilter") == "true")
            recognize->addFilterDataStore(lines[i]);
    }
    for (StoreCore::DataStore* store : stores.outputs("output"))
        recognize->addResLineDataStore(store);
    if (!applyCalls(*recognize, recognizeSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, recognize->process(), "双线识别");
}

} // namespace TaskRunner
} // namespace Vel
