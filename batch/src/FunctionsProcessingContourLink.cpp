// The RefineOps missions beside the contour handlers, built on the
// operator-mission frame: 277 (polygons given the direction of their
// nearest reference line) and 278 (broken contour lines linked again).
// Each reads its plan from its table, opens what the plan names, applies
// the planned calls and adds what its mission does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/Contour/DataCrackContourLink.h>
#include <RefineOps/LineOrient/DataPolygonDirRefPolyline.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<RefineOps::DataPolygonDirRefPolyline>& polygonDirSetters()
{
    using Op = RefineOps::DataPolygonDirRefPolyline;
    static const SetterBinding<Op> kSetters = {
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataCrackContourLink>& crackContourSetters()
{
    using Op = RefineOps::DataCrackContourLink;
    static const SetterBinding<Op> kSetters = {
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setElevationField", bindTextSetter<Op>(&Op::setElevationField)},
        {"setContourInterval", bindSetter<Op, double>(&Op::setContourInterval)},
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setPartitionBuffer", bindSetter<Op, double>(&Op::setPartitionBuffer)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataPolygonDirRefPolylineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonDirRefPolylineMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    TemplatePairs polygons;
    if (!openWithPairedOutputs(stores, "PolygonDataStore", "polygon", "DstDataStores", polygons))
        return false;
    OperatorPtr<RefineOps::DataPolygonDirRefPolyline> direction(RefineOps::DataPolygonDirRefPolyline::create());
    for (StoreCore::DataStore* store : polygons.inputs)
        direction->addPolygonLayer(store);
    for (StoreCore::DataStore* store : stores.opened("line"))
        direction->addLineLayer(store);
    for (StoreCore::DataStore* store : polygons.outputs)
        direction->addResultLayer(store);
    if (!applyCalls(*direction, polygonDirSetters(), plan.deferredCalls))
        return false;
    const bool ran = direction->process();
    // An output given the flag field may come back as a new store.
    stores.adoptOutputs("output", direction->getResultDataStores());
    return finishOperatorRun(stores, ran, "面方向参考线");
}

bool FunctionsProcessing::ParseDataCrackContourLinkMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kCrackContourLinkMission, mission, base, plan))
        return false;
    // Without the elevation field the operator only copies the contours:
    // refused before anything opens, so the inputs stay as they are.
    if (plan.text("Elevation").empty())
        return StoreCore::LastError::fail("ParaIn/Parameter/Elevation", "缺少高程字段");
    OperatorStores stores(plan, base);
    TemplatePairs contours;
    if (!openWithPairedOutputs(stores, "LineDataStore", "line", "DstDataStores", contours))
        return false;
    OperatorPtr<RefineOps::DataCrackContourLink> link(RefineOps::DataCrackContourLink::create());
    for (StoreCore::DataStore* store : contours.inputs)
        link->addSourceDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        link->addRestrictDataStore(store);
    for (StoreCore::DataStore* store : contours.outputs)
        link->addOutputDataStore(store);
    if (!applyCalls(*link, crackContourSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, link->process(), "断裂等高线连接");
}

} // namespace TaskRunner
} // namespace Vel
