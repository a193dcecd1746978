// The residential line and style missions built on the operator-mission
// frame: 260 (residential lines split at the polygons they run through)
// and 261 (residential polygons, lines and points made consistent with
// related polygons).

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/settlement/ResLSplit.h>
#include <CartoOps/settlement/ResStyleConsistencyProcess.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <utility>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::ResLSplit>& resLSplitSetters()
{
    using Op = CartoKernel::ResLSplit;
    static const SetterBinding<Op> kSetters = {
        {"setMinLength", bindSetter<Op, double>(&Op::setMinLength)},
        {"setMaxLength", bindSetter<Op, double>(&Op::setMaxLength)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::ResStyleConsistencyProcess>& resStyleSetters()
{
    using Op = CartoKernel::ResStyleConsistencyProcess;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setNeighborDis", bindSetter<Op, double>(&Op::setNeighborDis)},
        {"setLineCrossAngleEpsilon", bindSetter<Op, double>(&Op::setLineCrossAngleEpsilon)},
    };
    return kSetters;
}

// The one store of a role list, or null.
StoreCore::DataStore* resStyleFirst(const DataStoreList& stores)
{
    return stores.empty() ? nullptr : stores.front();
}

} // namespace

bool FunctionsProcessing::ParseResLSplitMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kResLSplitMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return failNoLayers("SrsLine");
    if (plan.layers("polygon").empty())
        return failNoLayers("SrsPolygon");
    if (!checkDistinctOutputs(plan, base))
        return false;
    // Only the last output made takes the lines: an earlier one named like
    // the line layer would put an empty layer in its place.
    const OutputStoreReference lines = resolveOutputStoreReference(plan.layers("line").front().element, base, -1);
    for (size_t i = 0; i + 1 < plan.outputs.size(); ++i) {
        const OutputStoreReference output = resolveOutputStoreReference(plan.outputs[i].element, base, -1);
        if (!output.layer.empty() && output.path == lines.path && output.layer == lines.layer)
            return StoreCore::LastError::fail("ParaOut 输出图层 " + layerElementText(plan.outputs[i].element),
                "与 SrsLine 是同一图层，只有最后一个输出图层写入结果，它会以空图层替换线图层");
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    for (const char* list : {"line", "polygon"}) {
        if (!stores.anyOpened({list}))
            return noSourceOpened(stores, {list});
    }
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    OperatorPtr<CartoKernel::ResLSplit> split(CartoKernel::ResLSplit::create());
    if (split == nullptr)
        return StoreCore::LastError::fail("居民地线分割", "无法创建算子");
    // The last output made is the one written; the earlier ones are held
    // and put in place like it, empty.
    split->setResLineLayer(outputs.back());
    split->setLineLayer(stores.opened("line").front());
    split->setPolygonLayer(stores.opened("polygon").front());
    if (!applyCalls(*split, resLSplitSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, split->process(), "居民地线分割");
}

bool FunctionsProcessing::ParseResStyleConsistencyProcessMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!planMission(kResStyleConsistencyProcessMission, mission, base, plan))
        return false;
    if (plan.layers("polygon").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath（PolygonLayer）", "没有给出图层");
    // The outputs are the ParaOut/FilePath elements by their own notes.
    plan.outputs.clear();
    planOutputsByNote(plan, firstChildElement(plan.paraOut, "FilePath"));
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"polygon"}))
        return noSourceOpened(stores, {"polygon"});
    // The operator writes the three kinds together and needs each of them,
    // the related polygons and every result: a missing one is named here
    // rather than left to a run that writes nothing.
    for (const auto& role : {std::make_pair("LineLayer", "line"), std::make_pair("PointLayer", "point"),
             std::make_pair("RelatePolygonLayer", "related")}) {
        if (!stores.anyOpened({role.second}))
            return StoreCore::LastError::fail(std::string("ParaIn/FilePath（") + role.first + "）", "没有打开的图层");
    }
    stores.createOutputs();
    if (!stores.everyOutputMade())
        return false;
    for (const auto& role : {std::make_pair("ResPolygonLayer", "polygonOutput"),
             std::make_pair("ResLineLayer", "lineOutput"), std::make_pair("ResPointLayer", "pointOutput")}) {
        if (stores.outputs(role.second).empty())
            return StoreCore::LastError::fail(std::string("ParaOut/FilePath（") + role.first + "）", "没有创建输出图层");
    }
    OperatorPtr<CartoKernel::ResStyleConsistencyProcess> style(CartoKernel::ResStyleConsistencyProcess::create());
    if (style == nullptr)
        return StoreCore::LastError::fail("居民地风格一致性处理", "无法创建算子");
    if (!applyCalls(*style, resStyleSetters(), plan.deferredCalls))
        return false;
    style->setResALayer(resStyleFirst(stores.opened("polygon")));
    style->setResLLayer(resStyleFirst(stores.opened("line")));
    style->setResPLayer(resStyleFirst(stores.opened("point")));
    style->setRelatePolygonLayer(resStyleFirst(stores.opened("related")));
    style->setResPolygonLayer(resStyleFirst(stores.outputs("polygonOutput")));
    style->setResLineLayer(resStyleFirst(stores.outputs("lineOutput")));
    style->setResPointLayer(resStyleFirst(stores.outputs("pointOutput")));
    StoreCore::LastError::clear();
    return finishOperatorRun(stores, style->process(), "居民地风格一致性处理");
}

} // namespace TaskRunner
} // namespace Vel
