// The missions that clean the arcs of a line network or triangulate
// layers, built on the operator-mission frame: 74 (broken, island, alone
// and minor main arcs removed), 78 (Delaunay triangles) and 79 (arcs
// extended and nodes fitted, or the targets copied). Target i is written
// through output i, so an output that cannot be made fails the mission
// before the operator runs.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/roadnet/LineSelectNormal.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

using LineCleaner = CartoKernel::LineSelectNormal;

const SetterBinding<LineCleaner>& lineCleanSetters()
{
    static const SetterBinding<LineCleaner> kSetters = {
        {"setFuzzyTolerance", bindSetter<LineCleaner, double>(&LineCleaner::setFuzzyTolerance)},
        {"setIntersectTolerance", bindSetter<LineCleaner, double>(&LineCleaner::setIntersectTolerance)},
        {"setRedundancyVertexTolerance", bindSetter<LineCleaner, double>(&LineCleaner::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<LineCleaner, unsigned char>(&LineCleaner::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<LineCleaner, bool>(&LineCleaner::setMemeoryLinkFIDs)},
        {"setMainIDNormalize", bindSetter<LineCleaner, bool>(&LineCleaner::setMainIDNormalize)},
        {"setTopoProcessType", bindSetter<LineCleaner, int>(&LineCleaner::setTopoProcessType)},
        {"setRestuctEntity", bindSetter<LineCleaner, bool>(&LineCleaner::setRestuctEntity)},
        {"setIslandPureArcTorlerence", bindSetter<LineCleaner, double>(&LineCleaner::setIslandPureArcTorlerence)},
        {"setIslandLinkArcTorlerence", bindSetter<LineCleaner, double>(&LineCleaner::setIslandLinkArcTorlerence)},
        {"setAloneArcTorlerence", bindSetter<LineCleaner, double>(&LineCleaner::setAloneArcTorlerence)},
        {"setBrokenArcTorlerence", bindSetter<LineCleaner, double>(&LineCleaner::setBrokenArcTorlerence)},
    };
    return kSetters;
}

bool lineCleanFlag(const CallPlan& plan, const std::string& element)
{
    auto found = plan.values.find(element);
    return found != plan.values.end() && std::get<bool>(found->second);
}

// The targets that opened and their outputs, checked as 74 and 79 need
// them: some output made, every planned one made (target i writes into
// output i) and no more outputs than targets.
bool lineCleanOutputs(OperatorStores& stores, DataStoreList& targets, DataStoreList& outputs)
{
    stores.createOutputs();
    outputs = stores.outputs("output");
    targets = stores.opened("target");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    if (!stores.everyOutputMade())
        return false;
    if (outputs.size() > targets.size()) {
        return StoreCore::LastError::fail("ParaOut", "有 " + std::to_string(outputs.size()) + " 个输出图层，多于打开的 "
                + std::to_string(targets.size()) + " 个目标图层");
    }
    return true;
}

// The cleaner over the references and the targets that opened, with the
// table's setters applied; null when a setter is not bound.
OperatorPtr<LineCleaner> lineCleanOperator(const OperatorStores& stores, DataStoreList& targets, const CallPlan& plan)
{
    OperatorPtr<LineCleaner> cleaner(LineCleaner::create());
    DataStoreList references = stores.opened("reference");
    cleaner->addReferenceDataStore(references);
    cleaner->addTargetDataStore(targets);
    if (!applyCalls(*cleaner, lineCleanSetters(), plan.deferredCalls))
        cleaner.reset();
    return cleaner;
}

void lineCleanRemove(LineCleaner& cleaner, bool mergePseudoNodes)
{
    cleaner.removeBrokenArc(mergePseudoNodes);
    cleaner.removeIslandLinkArc(mergePseudoNodes);
    cleaner.removeAloneArc(mergePseudoNodes);
    cleaner.removeIslandPureArc(mergePseudoNodes);
}

} // namespace

bool FunctionsProcessing::ParseLineSelectNormalMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineSelectNormalMission, mission, base, plan))
        return false;
    if (plan.layers("target").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（TargetDataStore）", "没有目标图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"target"}))
        return noSourceOpened(stores, {"target"});
    DataStoreList targets;
    DataStoreList outputs;
    if (!lineCleanOutputs(stores, targets, outputs))
        return false;
    OperatorPtr<LineCleaner> cleaner = lineCleanOperator(stores, targets, plan);
    if (!cleaner)
        return false;
    const bool merge = lineCleanFlag(plan, "@deletePsudoNode");
    const double mainLength = plan.number("HigherParameter/NoExtentionMainArcTorlerence", -1.0);
    const double mainAngle = plan.number("HigherParameter/MainArcAngle", -1.0);
    const double netArea = plan.number("HigherParameter/NetPolygonArea", -1.0);
    const bool withoutExtensionOnly = lineCleanFlag(plan, "HigherParameter/NetPolygonArea/@removeNoExtentionArcOnly");
    // How many arcs each removal took is not the mission's outcome: the
    // network is written either way. The first pass leaves new dangles
    // where main arcs went; the second takes them.
    lineCleanRemove(*cleaner, merge);
    LineCleaner::removeTopoArc_Main_ByExtention(cleaner->getTopology(), mainLength, mainAngle, merge);
    LineCleaner::removeTopoArc_Main_ByNetPolygonArea(cleaner->getTopology(), netArea, mainAngle, withoutExtensionOnly,
        merge);
    lineCleanRemove(*cleaner, merge);
    const bool ran = cleaner->outputTargetResult(outputs);
    return finishOperatorRun(stores, ran, "弧段清理");
}

bool FunctionsProcessing::ParseLineExtendArcMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLineExtendArcMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Layers");
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Parameter");
    if (plan.layers("target").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有目标图层");
    for (const MissionElement* child : childElements(firstChildElement(plan.paraIn, "RefLayers"))) {
        PlannedLayer layer;
        layer.element = child;
        layer.role = "RefLayers";
        plan.inputs["reference"].push_back(layer);
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"target"}))
        return noSourceOpened(stores, {"target"});
    DataStoreList targets;
    DataStoreList outputs;
    if (!lineCleanOutputs(stores, targets, outputs))
        return false;
    const double extend = plan.number("ArcExtend", 0.0);
    const double fitting = plan.number("NodeFitting", 0.0);
    if (!(extend > 0.0) && !(fitting > 0.0)) {
        // Asked for neither: each target is copied into its output as it is.
        bool copied = true;
        for (size_t j = 0; j < outputs.size() && copied; ++j)
            copied = OverlayOps::DataStoreSetup::convertDataStore(targets[j], outputs[j]);
        return finishOperatorRun(stores, copied, "线图层复制");
    }
    OperatorPtr<LineCleaner> cleaner = lineCleanOperator(stores, targets, plan);
    if (!cleaner)
        return false;
    cleaner->buildTopology(false);
    if (extend > 0.0)
        cleaner->extendArc(extend);
    if ((static_cast<int>(plan.number("ExtendType", 0.0)) & 1) != 0)
        cleaner->extendArcOfNearestPoint(extend);
    if (fitting > 0.0)
        cleaner->fittingNode(fitting);
    const bool ran = cleaner->outputTargetResult(outputs);
    return finishOperatorRun(stores, ran, "弧段延伸");
}

bool FunctionsProcessing::ParseDelaunayTrianglesMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDelaunayTrianglesMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Torlerences") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Torlerences");
    if (firstChildElement(plan.paraIn, "Options") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Options");
    // Only the low eight bits are looked at: 257 writes points.
    const int asked = static_cast<int>(plan.number("Options/GeometryType", 0.0)) & 0xff;
    const int geometryType = asked == 1 || asked == 2 || asked == 4 ? asked : 0;
    if (plan.outputs.empty())
        return noOutputMade("ParaOut");
    // One output, made after the first source that opened; the set holds
    // on to its plan, so it outlives the set.
    PlannedOutput output = plan.outputs.front();
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    output.geometryType = geometryType;
    if (!createOutputAfterFirstOpened(stores, output, "source"))
        return false;
    StoreCore::DataStore* triangles = stores.outputs("output").front();
    if (triangles->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("ParaOut " + layerElementText(output.element), "输出图层没有字段结构");
    StoreCore::StoreCoreVectorT<double> tolerances;
    auto texts = plan.values.find("Torlerences");
    if (texts != plan.values.end()) {
        for (const std::string& text : std::get<std::vector<std::string>>(texts->second))
            tolerances.push_back(stringToDouble(text));
    }
    // A flag the mission leaves out leaves no gap in the list.
    StoreCore::StoreCoreVectorT<char> switches;
    for (const char* flag : {"Options/DefaultFlag", "Options/InGeosFlag", "Options/BuildDelaunaySingle"}) {
        auto found = plan.values.find(flag);
        if (found != plan.values.end())
            switches.push_back(std::get<bool>(found->second) ? 1 : 0);
    }
    DataStoreList sources = stores.opened("source");
    const bool ran = OverlayOps::DataDelaunayTopo::buildDelaunayTiangles(sources, triangles, tolerances, switches,
        static_cast<Geometries::GeometryType>(geometryType));
    return finishOperatorRun(stores, ran, "Delaunay 三角网构建");
}

} // namespace TaskRunner
} // namespace Vel
