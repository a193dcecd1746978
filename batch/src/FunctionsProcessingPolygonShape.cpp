// The polygon shape missions built on the operator-mission frame: 256
// (holes of polygons filled, or the check features that meet them
// written), 190 (ring shapes recognised), 191 (isolated polygons selected)
// and 202 (polygon parts along adjacent geometries removed). It reads its plan from its table, opens
// what the plan names, applies the planned calls and adds what its mission
// does beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/polygonrepair/PolygonHoleFiller.h>
#include <CartoOps/polygonselect/IsolatePolygonSelect.h>
#include <RefineOps/PolygonAnalysis/DataPolygonRemoveByAdjacent.h>
#include <RefineOps/PolygonAnalysis/DataRingShapeIdentify.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::PolygonHoleFiller>& holeFillerSetters()
{
    using Op = CartoKernel::PolygonHoleFiller;
    static const SetterBinding<Op> kSetters = {
        {"setHoleAreaEpsilon", bindSetter<Op, double>(&Op::setHoleAreaEpsilon)},
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataRingShapeIdentify>& ringShapeSetters()
{
    using Op = RefineOps::DataRingShapeIdentify;
    static const SetterBinding<Op> kSetters = {
        {"setCrossLength", bindSetter<Op, double>(&Op::setCrossLength)},
        {"setLinkDoubleTShapeScale", bindSetter<Op, double>(&Op::setLinkDoubleTShapeScale)},
        {"setLinkTCrossShapeScale", bindSetter<Op, double>(&Op::setLinkTCrossShapeScale)},
        {"setTShapeLength", bindSetter<Op, double>(&Op::setTShapeLength)},
        {"setTipAngle", bindSetter<Op, double>(&Op::setTipAngle)},
        {"setEndTShapeScale", bindSetter<Op, double>(&Op::setEndTShapeScale)},
        {"setSmallCrossLength", bindSetter<Op, double>(&Op::setSmallCrossLength)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setRadiusRatioEpsilon", bindSetter<Op, double>(&Op::setRadiusRatioEpsilon)},
        {"setRectangleRatio", bindSetter<Op, double>(&Op::setRectangleRatio)},
        {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
        // One shape class per piece, its low 8 bits as the operator's char.
        {"addOutPutIdentifyType",
            [](Op& op, const SettingValue& value) {
                for (const std::string& piece : std::get<std::vector<std::string>>(value))
                    op.addOutPutIdentifyType(static_cast<char>(stringToInt(piece) & 0xff));
            }},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::IsolatePolygonSelect>& isolateSelectSetters()
{
    using Op = CartoKernel::IsolatePolygonSelect;
    static const SetterBinding<Op> kSetters = {
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setHeightField", bindTextSetter<Op>(&Op::setHeightField)},
        {"setCompareMode", bindSetter<Op, unsigned char>(&Op::setCompareMode)},
        {"setCompareNum", bindSetter<Op, double>(&Op::setCompareNum)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataPolygonRemoveByAdjacent>& removeByAdjacentSetters()
{
    using Op = RefineOps::DataPolygonRemoveByAdjacent;
    static const SetterBinding<Op> kSetters = {
        {"setBufferEpsilon", bindSetter<Op, double>(&Op::setBufferEpsilon)},
        {"setIsExportRemainLine", bindSetter<Op, bool>(&Op::setIsExportRemainLine)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParsePolygonHoleFillerMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonHoleFillerMission, mission, base, plan))
        return false;
    // Without one of its two modes the operator writes nothing, and every
    // output named like its source would replace it with an empty layer.
    if (plan.values.count("ProcessMode") == 0)
        return StoreCore::LastError::fail("ParaIn/Parameter/ProcessMode", "缺少或无法读取，应为 1 或 2");
    if (!checkChildIntRange(plan.parameter, "ProcessMode", "ParaIn/Parameter/ProcessMode", 1, 2))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    // The operator pairs its lists by position: each output goes beside the
    // source it was made after, so a source that did not open, or whose
    // output could not be made, shifts no other source's output.
    DataStoreList sources;
    DataStoreList destinations;
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list != "output")
            continue;
        sources.push_back(held.templateStore);
        destinations.push_back(held.store);
    }
    OperatorPtr<CartoKernel::PolygonHoleFiller> filler(CartoKernel::PolygonHoleFiller::create());
    filler->setSrsDataStores(sources);
    filler->setCheckDataStores(stores.opened("check"));
    filler->setDstDataStores(destinations);
    if (!applyCalls(*filler, holeFillerSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, filler->process(), "面孔洞填充");
}

bool FunctionsProcessing::ParseDataRingShapeIdentifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRingShapeIdentifyMission, mission, base, plan))
        return false;
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"polygon"}))
        return noSourceOpened(stores, {"polygon"});
    stores.createOutputs();
    OperatorPtr<RefineOps::DataRingShapeIdentify> identify(RefineOps::DataRingShapeIdentify::create());
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        identify->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        identify->addOutputLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("other"))
        identify->addOtherOutputLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("skeleton"))
        identify->addSkeletonLinesLayer(store);
    if (!applyCalls(*identify, ringShapeSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, identify->process(), "环形形状识别");
}

bool FunctionsProcessing::ParseIsolatePolygonSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kIsolatePolygonSelectMission, mission, base, plan))
        return false;
    if (plan.layers("regular").empty() && plan.layers("restrict").empty())
        return failNoLayers("SourceDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"regular", "restrict"}))
        return noSourceOpened(stores, {"regular", "restrict"});
    stores.createOutputs();
    OperatorPtr<CartoKernel::IsolatePolygonSelect> select(CartoKernel::IsolatePolygonSelect::create());
    // The operator tells the restricting layers apart itself: every layer
    // is a source, the restricting ones restrictions too.
    for (StoreCore::DataStore* store : stores.opened("regular"))
        select->addSrsDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        select->addSrsDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        select->addOutputDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        select->addRestrictDataStore(store);
    if (!applyCalls(*select, isolateSelectSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, select->process(), "孤立面选取");
}

bool FunctionsProcessing::ParseDataPolygonRemoveByAdjacentMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonRemoveByAdjacentMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    if (plan.layers("adjacent").empty() && plan.layers("reverse").empty())
        return failNoLayers("AdjGeoDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"adjacent", "reverse"}))
        return noSourceOpened(stores, {"adjacent", "reverse"});
    stores.createOutputs();
    if (stores.outputs("remove").empty())
        return noOutputMade("RemoveDataStores");
    if (stores.outputs("remain").empty())
        return noOutputMade("RemainDataStores");
    OperatorPtr<RefineOps::DataPolygonRemoveByAdjacent> remove(RefineOps::DataPolygonRemoveByAdjacent::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        remove->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("adjacent"))
        remove->addRefLayer(store);
    for (StoreCore::DataStore* store : stores.opened("reverse"))
        remove->addRefLayer2(store);
    for (StoreCore::DataStore* store : stores.outputs("remove"))
        remove->addRemoveDstLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("remain"))
        remove->addRemainDstLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("error"))
        remove->addDstErrLayer(store);
    if (!applyCalls(*remove, removeByAdjacentSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, remove->process(), "邻接面部分移除");
}

} // namespace TaskRunner
} // namespace Vel
