// The centre-line division missions built on the operator-mission frame:
// 403 divides polygons along their centre lines into wide areas and lines,
// 404 cuts polygons into segments where their centre lines branch. Each
// reads its plan from its table, gathers the centre-line elements after the
// first as its mission reads them, opens what the plan names and finishes
// its stores before the operator goes.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/polygoncut/PolygonSegment.h>
#include <CartoOps/polygontopo/PolygonDivision.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <limits>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The failures both missions give before a store opens.
bool divisionNeedsLayers(const CallPlan& plan)
{
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/FilePath（面图层）");
    if (plan.layers("centre").empty())
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/CentreLineFilePath（中心线图层）");
    return true;
}

// The width below which a stretch of centre line k stays a line: the
// attribute of its output element. Without one nothing limits the width,
// so every stretch of that layer is written as a line (the missing number
// is no width to compare with).
double divisionLimitWidth(const MissionElement* output)
{
    const std::string text = getAttributeText(output, "limitAvgWidth");
    if (text == kMissingText)
        return std::numeric_limits<double>::infinity();
    bool accepted = false;
    const double width = stringToDouble(text, &accepted);
    if (!accepted) {
        MissionReport::warn("输出图层 " + layerElementText(output) + " 的属性 limitAvgWidth “" + text
            + "”不是数字，不限宽度");
        return std::numeric_limits<double>::infinity();
    }
    return width;
}

const HeldOutput* divisionLineOutput(const OperatorStores& stores, size_t centre)
{
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list == "line" && held.planned->templateIndex == centre)
            return &held;
    }
    return nullptr;
}

// A void run fails by the reason it left.
bool divisionRan()
{
    return !StoreCore::LastError::has();
}

const SetterBinding<CartoKernel::PolygonDivision>& divisionSetters()
{
    using Op = CartoKernel::PolygonDivision;
    static const SetterBinding<Op> kSetters = {
        {"setStartScale", bindSetter<Op, double>(&Op::setStartScale)},
        {"setEndScale", bindSetter<Op, double>(&Op::setEndScale)},
        {"setSampleNumber", bindSetter<Op, int>(&Op::setSampleNumber)},
        {"setJoinStyle", bindSetter<Op, int>(&Op::setJoinStyle)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonSegment>& segmentSetters()
{
    using Op = CartoKernel::PolygonSegment;
    static const SetterBinding<Op> kSetters = {
        {"setScale", bindSetter<Op, double>(&Op::setScale)},
        {"setAngleTor", bindSetter<Op, double>(&Op::setAngleTor)},
        {"setThreeBranchTor", bindSetter<Op, double>(&Op::setThreeBranchTor)},
        {"setFourBranchTor", bindSetter<Op, double>(&Op::setFourBranchTor)},
        {"setClipLineOnNode", bindSetter<Op, bool>(&Op::setClipLineOnNode)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParsePolygonDivisionMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonDivisionMission, mission, base, plan))
        return false;
    if (!divisionNeedsLayers(plan))
        return false;
    planDivisionCentreLines(plan);
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList polygons = stores.outputs("polygon");
    if (polygons.empty())
        return noOutputMade("ParaOut/FilePath");
    // The operator pairs centre line k with line output k and width k and
    // skips null stores: a centre line without its output (or one that did
    // not open) is left out with its output, so no pair shifts.
    DataStoreList centres;
    DataStoreList lines;
    std::vector<double> widths;
    const DataStoreList& centreList = stores.list("centre");
    for (size_t k = 0; k < centreList.size(); ++k) {
        if (centreList[k] == nullptr)
            continue;
        const HeldOutput* line = divisionLineOutput(stores, k);
        if (line == nullptr) {
            MissionReport::warn("中心线图层 " + layerElementText(plan.layers("centre")[k].element)
                + " 没有对应的 ParaOut/FilePathLine 输出图层，未用");
            continue;
        }
        centres.push_back(centreList[k]);
        lines.push_back(line->store);
        widths.push_back(divisionLimitWidth(line->planned->element));
    }
    if (centres.empty())
        return StoreCore::LastError::fail("ParaIn/CentreLineFilePath", "没有打开且带有线输出图层的中心线图层");
    using Op = CartoKernel::PolygonDivision;
    OperatorPtr<Op> division(Op::create());
    if (division == nullptr)
        return StoreCore::LastError::fail("面分割", "无法创建算子");
    division->setSrcDataStore(stores.opened("source").front());
    division->setDstDataStorePolygon(polygons.front());
    for (StoreCore::DataStore* store : centres)
        division->addCentreLineDataStore(store);
    for (size_t k = 0; k < lines.size(); ++k) {
        division->addDstDataStoreLine(lines[k]);
        division->addLimitAvgWidth(widths[k]);
    }
    if (!applyCalls(*division, divisionSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    division->dividePolygon();
    return finishOperatorRun(stores, divisionRan(), "面分割");
}

bool FunctionsProcessing::ParsePolygonSegmentMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSegmentMission, mission, base, plan))
        return false;
    if (!divisionNeedsLayers(plan))
        return false;
    planDivisionCentreLines(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"centre"}))
        return noSourceOpened(stores, {"centre"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut/FilePath");
    using Op = CartoKernel::PolygonSegment;
    OperatorPtr<Op> segment(Op::create());
    if (segment == nullptr)
        return StoreCore::LastError::fail("面分段", "无法创建算子");
    segment->setSrcDataStore(stores.opened("source").front());
    for (StoreCore::DataStore* store : stores.opened("centre"))
        segment->addCentreLineDataStore(store);
    segment->setDstDataStore(outputs.front());
    if (!applyCalls(*segment, segmentSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    segment->segmentPolygon();
    return finishOperatorRun(stores, divisionRan(), "面分段");
}

} // namespace TaskRunner
} // namespace Vel
