// The symbol preparation missions among ids 100-178, built on the
// operator-mission frame: 101 (points pushed off reference features), 111
// (symbol polygons and symbol points), 119 (power-line pole angles) and 154
// (sample points along lines). Each reads its plan from its table, opens
// what the plan names, applies the planned calls and answers the
// operator's own result.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/point/MovePoint.h>
#include <CartoOps/symbol/DataSamplePoint.h>
#include <CartoOps/symbol/PowerLineAngleGenerate.h>
#include <CartoOps/symbol/SymbolPolygonSelection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// A single setting can be planned for this operator. The point, reference and output stores are
// not in the table; ParseMovePointMission sets them itself.
const SetterBinding<CartoKernel::MovePoint>& movePointSetters()
{
    using Op = CartoKernel::MovePoint;
    static const SetterBinding<Op> kSetters = {
        {"setDistance", bindSetter<Op, double>(&Op::setDistance)},
    };
    return kSetters;
}

// Setter table for symbol polygons and symbol points, used by both kinds of run. setSymbolStyle is
// bound as a 64-bit integer and not as a double like the rest: a double holds whole numbers
// exactly only up to 2 to the power 53, so high bits could be lost.
const SetterBinding<CartoKernel::SymbolPolygonSelection>& symbolPolygonSetters()
{
    using Op = CartoKernel::SymbolPolygonSelection;
    static const SetterBinding<Op> kSetters = {
        {"setSymbolStyle", bindSetter<Op, std::uint64_t>(&Op::setSymbolStyle)},
        {"setSymbolWidth", bindSetter<Op, double>(&Op::setSymbolWidth)},
        {"setSymbolHeight", bindSetter<Op, double>(&Op::setSymbolHeight)},
        {"setSeparationWidth", bindSetter<Op, double>(&Op::setSeparationWidth)},
        {"setSeparationHeight", bindSetter<Op, double>(&Op::setSeparationHeight)},
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
        {"setNarrowLength", bindSetter<Op, double>(&Op::setNarrowLength)},
        {"setSpecialSeparationWidth", bindSetter<Op, double>(&Op::setSpecialSeparationWidth)},
        {"setBothEndSeparationWidth", bindSetter<Op, double>(&Op::setBothEndSeparationWidth)},
        {"setScatterScale", bindSetter<Op, double>(&Op::setScatterScale)},
        {"setAverageWidth", bindSetter<Op, double>(&Op::setAverageWidth)},
        {"setScatterScale1", bindSetter<Op, double>(&Op::setScatterScale1)},
        {"setScatterScale2", bindSetter<Op, double>(&Op::setScatterScale2)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
    };
    return kSetters;
}

// Setter table for the pole angles. setDstField goes through a lambda that reads a std::string;
// std::get throws if the planned value holds another type.
const SetterBinding<CartoKernel::PowerLineAngleGenerate>& powerLineAngleSetters()
{
    using Op = CartoKernel::PowerLineAngleGenerate;
    static const SetterBinding<Op> kSetters = {
        {"setAngle", bindSetter<Op, double>(&Op::setAngle)},
        {"setDstField", [](Op& op, const SettingValue& value) { op.setDstField(std::get<std::string>(value)); }},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

// Setter table for sampling along lines. Counts and modes are bound as int, switches as bool;
// setOffsetMode is a bool although setSampleMode is an int, so the two cannot share a binding.
const SetterBinding<CartoKernel::DataSamplePoint>& samplePointSetters()
{
    using Op = CartoKernel::DataSamplePoint;
    static const SetterBinding<Op> kSetters = {
        {"setSymbolWidth", bindSetter<Op, double>(&Op::setSymbolWidth)},
        {"setSampleDistance", bindSetter<Op, double>(&Op::setSampleDistance)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setOffsetDistance", bindSetter<Op, double>(&Op::setOffsetDistance)},
        {"setSampleMode", bindSetter<Op, int>(&Op::setSampleMode)},
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setIsClock", bindSetter<Op, bool>(&Op::setIsClock)},
        {"setIsCalculateDirection", bindSetter<Op, bool>(&Op::setIsCalculateDirection)},
        {"setSampleSymbolCount", bindSetter<Op, int>(&Op::setSampleSymbolCount)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setOffsetMode", bindSetter<Op, bool>(&Op::setOffsetMode)},
    };
    return kSetters;
}

} // namespace

// Needs a point layer and a reference layer, and writes one output. Both inputs are checked twice,
// first as planned and then as opened, so the message can tell a layer that was not given from one
// that would not open.
bool FunctionsProcessingExt::ParseMovePointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kMovePointMission, mission, base, plan))
        return false;
    if (plan.layers("point").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 PointFilePath");
    if (plan.layers("reference").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 RefFilePath");
    // Runs on the plan alone, before any store is opened or created.
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    if (!stores.anyOpened({"reference"}))
        return noSourceOpened(stores, {"reference"});
    // Null means there is no output to write to, and the mission ends before the operator is
    // created.
    StoreCore::DataStore* output = extFirstOutput(stores, "output", "ParaOut/FilePath");
    if (output == nullptr)
        return false;
    OperatorPtr<CartoKernel::MovePoint> op(CartoKernel::MovePoint::create());
    op->setPointDataStore(stores.list("point").front());
    op->setRefDataStore(stores.list("reference").front());
    op->setDstDataStore(output);
    if (!extApplyCalls(*op, movePointSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // There is no separate process call for this operator: exportResult is the one step that runs
    // after the settings, and its answer is the mission's.
    const bool ran = op->exportResult();
    op.reset();
    return finishOperatorRun(stores, ran, "点移位");
}

// Produces either symbol points or symbol polygons from the same sources. Both output lists are
// handed to the operator, but one export is called, chosen by whether point outputs exist.
bool FunctionsProcessingExt::ParseSymbolPolygonSelectionMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kSymbolPolygonSelectionMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList polygons = stores.outputs("polygon");
    const DataStoreList points = stores.outputs("point");
    // One kind of output is enough. The mission fails here only if neither list has a store.
    if (polygons.empty() && points.empty())
        return noOutputMade("DstDataStores、PointDstDataStores");
    // Sources and outputs are handed over in separate loops, so their order is all that ties them
    // together. With sources A, B and C and outputs for A and C only, C's output would stand in
    // second place, next to B.
    if (!extOutputsInPairs(stores, "source", "polygon") || !extOutputsInPairs(stores, "source", "point"))
        return false;
    OperatorPtr<CartoKernel::SymbolPolygonSelection> op(CartoKernel::SymbolPolygonSelection::create());
    for (StoreCore::DataStore* source : sources)
        op->addSrcDataStore(source);
    for (StoreCore::DataStore* polygon : polygons)
        op->addDstDataStore(polygon);
    for (StoreCore::DataStore* point : points)
        op->addDstDataStorePoint(point);
    if (!extApplyCalls(*op, symbolPolygonSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // Point outputs win: the polygon outputs of such a mission stay empty.
    if (!points.empty() && !polygons.empty())
        MissionReport::warn("同时给出符号点与多边形输出：只写符号点，多边形输出保持为空");
    // Two polygon outputs and one point output lead to exportResultPoint alone. The label passed
    // to finishOperatorRun below uses the same test and must change together with this one.
    const bool ran = !points.empty() ? op->exportResultPoint() : op->exportResultPolygon();
    op.reset();
    return finishOperatorRun(stores, ran, !points.empty() ? "符号点生成" : "符号多边形选取");
}

// Takes the first source and one output, builds the topology and then exports the angles. The
// operator is asked for its output store again after the export, as it may differ from the one set
// here.
bool FunctionsProcessingExt::ParsePowerLineAngleGenerateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPowerLineAngleGenerateMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 FilePath");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    StoreCore::DataStore* output = extFirstOutput(stores, "output", "ParaOut/FilePath");
    if (output == nullptr)
        return false;
    OperatorPtr<CartoKernel::PowerLineAngleGenerate> op(CartoKernel::PowerLineAngleGenerate::create());
    op->setSourceDataStore(sources.front());
    op->setDstDataStore(output);
    if (!extApplyCalls(*op, powerLineAngleSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    // Must come before the export. The success of the mission is read from exportResultData.
    op->buildTopology();
    const bool ran = op->exportResultData();
    DataStoreList written;
    written.push_back(op->getDstDataStore());
    // Registers the store the operator holds now as the "output" of the mission. It has to happen
    // before the reset, since the operator can no longer be asked afterwards, and before
    // finishOperatorRun, which receives these stores.
    stores.adoptOutputs("output", written);
    op.reset();
    return finishOperatorRun(stores, ran, "电力线角度");
}

// Samples points along several lines, with one output per line. Selections are checked before
// outputs are created, and are handed over only after the operator has its line layers.
bool FunctionsProcessingExt::ParseDataSamplePointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSamplePointMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 FilePath 或 note=\"SrsDataStore\" 的线图层");
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut", "没有与线图层成对的输出图层");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList lines;
    if (!extOpenInputs(stores, "line", lines))
        return false;
    // This list keeps a slot for each planned layer, null if it did not open, and so shares its
    // index with layers. The lines list filled above is used only where no planned settings are
    // needed.
    const DataStoreList& entries = stores.list("line");
    const std::vector<PlannedLayer>& layers = plan.layers("line");
    // A selection that does not pass ends the mission while no output has been created yet.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!stores.checkSelection("line", i))
            return false;
    }
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut", "没有创建任何输出图层");
    // Makes sure lines and outputs match up before the two loops below add them separately, in
    // order.
    if (!extOutputsInPairs(stores, "line", "output"))
        return false;
    OperatorPtr<CartoKernel::DataSamplePoint> op(CartoKernel::DataSamplePoint::create());
    for (StoreCore::DataStore* line : lines)
        op->addLineLayer(line);
    for (StoreCore::DataStore* output : outputs)
        op->addResultLayer(output);
    // With entries A, null and C, and a selection on the first and third layers, A and C each get
    // their own text and the null slot is passed over. The text pointer leads into plan, which
    // outlives the operator.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] != nullptr && !layers[i].selection.empty())
            op->addDataStoreSelection(entries[i], layers[i].selection.c_str());
    }
    if (!extApplyCalls(*op, samplePointSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    // The operator's current results: a field added to one may have put a
    // new store in its place.
    stores.adoptOutputs("output", op->getResultLayer());
    // Released only after its result layers were adopted above, and before the stores are
    // finished.
    op.reset();
    return finishOperatorRun(stores, ran, "采样点");
}

} // namespace TaskRunner
} // namespace Vel
