// The missions that relate features to polygons built on the
// operator-mission frame: 193 (ring start points moved to points), 204
// (counts and measures of the features in each polygon written into the
// polygons), 240 (spatial statistics written into statistic layers) and
// 246 (features selected by polygons). 204 and 240 write into their
// polygon layers: they work on staged copies that replace the layers only
// after a successful run.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/attribute/GeometrySptialInfo.h>
#include <CartoOps/geometry/ChangeLinearRingStartPoint.h>
#include <CartoOps/polygonselect/PolygonInnerInfo.h>
#include <CartoOps/polygonselect/PolygonInnerSelect.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::ChangeLinearRingStartPoint>& ringStartSetters()
{
    using Op = CartoKernel::ChangeLinearRingStartPoint;
    static const SetterBinding<Op> kSetters = {
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setUseNewStartPoint", bindSetter<Op, bool>(&Op::setUseNewStartPoint)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonInnerInfo>& innerInfoSetters()
{
    using Op = CartoKernel::PolygonInnerInfo;
    static const SetterBinding<Op> kSetters = {
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setNumberField", bindTextSetter<Op>(&Op::setNumberField)},
        {"setAreaField", bindTextSetter<Op>(&Op::setAreaField)},
        {"setLengthField", bindTextSetter<Op>(&Op::setLengthField)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
        {"setFieldType", bindSetter<Op, int>(&Op::setFieldType)},
        {"setRefAreaField", bindTextSetter<Op>(&Op::setRefAreaField)},
        {"setRefLengthField", bindTextSetter<Op>(&Op::setRefLengthField)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::GeometrySptialInfo>& spatialInfoSetters()
{
    using Op = CartoKernel::GeometrySptialInfo;
    static const SetterBinding<Op> kSetters = {
        {"setNumberField", bindTextSetter<Op>(&Op::setNumberField)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setFieldType", bindSetter<Op, int>(&Op::setFieldType)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonInnerSelect>& innerSelectSetters()
{
    using Op = CartoKernel::PolygonInnerSelect;
    static const SetterBinding<Op> kSetters = {
        {"setProcessMode", bindSetter<Op, std::uint64_t>(&Op::setProcessMode)},
        {"setAreaRatio", bindSetter<Op, double>(&Op::setAreaRatio)},
        {"setLengthRatio", bindSetter<Op, double>(&Op::setLengthRatio)},
        {"setAssociationType", bindSetter<Op, int>(&Op::setAssociationType)},
        {"setRefField", bindTextSetter<Op>(&Op::setRefField)},
        {"setRemoveDeplicate", bindSetter<Op, bool>(&Op::setRemoveDeplicate)},
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setLessAreaRatio", bindSetter<Op, double>(&Op::setLessAreaRatio)},
    };
    return kSetters;
}

// Each opened source's "sql" text, as written, becomes the operator's
// selection of that source; a text the store cannot take fails the mission.
template <class Operator>
bool relationHandSelections(const OperatorStores& stores, Operator& op)
{
    const DataStoreList& sources = stores.list("source");
    const std::vector<PlannedLayer>& layers = stores.plan().layers("source");
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!stores.checkSelection("source", i))
            return false;
        if (sources[i] != nullptr && !layers[i].selection.empty())
            op.addSrsDataStoreSelection(sources[i], layers[i].selection.c_str());
    }
    return true;
}

// The operator may replace a polygon store when it adds a field: the set
// commits the stores the operator holds after the run.
template <class Operator>
void relationAdoptResults(OperatorStores& stores, const Operator& op, const std::string& editList)
{
    DataStoreList results;
    for (StoreCore::DataStore* store : op.getResultDataStores())
        results.push_back(store);
    stores.adoptOutputs(editList, results);
}

// The shared run of 204 and 240: sources (with their selections) and the
// staged copies of the written layers handed over, the calls applied.
template <class Operator>
bool runIntoPolygonCopies(const CallPlan& plan, const std::string& base, const std::string& writtenList,
    const char* writtenRole, const SetterBinding<Operator>& setters, const char* step)
{
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers(writtenList).empty())
        return failNoLayers(writtenRole);
    std::vector<PlannedOutput> edits;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({writtenList}))
        return noSourceOpened(stores, {writtenList});
    if (!stageInPlaceCopies(stores, edits, writtenList, "edit"))
        return finishOperatorRun(stores, false, step);
    OperatorPtr<Operator> op(Operator::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        op->addSrcDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("edit"))
        op->addPolygonDataStore(store);
    if (!relationHandSelections(stores, *op))
        return false;
    if (!applyCalls(*op, setters, plan.deferredCalls))
        return false;
    const bool ran = op->process();
    relationAdoptResults(stores, *op, "edit");
    return finishOperatorRun(stores, ran, step);
}

} // namespace

bool FunctionsProcessing::ParseChangeLinearRingStartPointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRingStartPointMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    if (plan.layers("point").empty())
        return failNoLayers("PointDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    stores.createOutputs();
    // Source i is written into output i: an output left out would shift
    // every later source into the wrong layer.
    if (!stores.everyOutputMade())
        return false;
    OperatorPtr<CartoKernel::ChangeLinearRingStartPoint> change(CartoKernel::ChangeLinearRingStartPoint::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        change->addSrsDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("point"))
        change->addPointDataStore(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        change->addDstDataStore(store);
    if (!applyCalls(*change, ringStartSetters(), plan.deferredCalls))
        return false;
    return finishOperatorRun(stores, change->process(), "环起点调整");
}

bool FunctionsProcessing::ParsePolygonInnerInfoMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonInnerInfoMission, mission, base, plan))
        return false;
    return runIntoPolygonCopies<CartoKernel::PolygonInnerInfo>(plan, base, "polygon", "PolygonDataStores",
        innerInfoSetters(), "面内要素统计");
}

bool FunctionsProcessing::ParseGeometrySptialInfoMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kGeometrySpatialInfoMission, mission, base, plan))
        return false;
    return runIntoPolygonCopies<CartoKernel::GeometrySptialInfo>(plan, base, "statistic", "StatisticDataStores",
        spatialInfoSetters(), "空间信息统计");
}

bool FunctionsProcessing::ParsePolygonInnerSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonInnerSelectMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    if (plan.layers("polygon").empty())
        return failNoLayers("PolygonDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"polygon"}))
        return noSourceOpened(stores, {"polygon"});
    stores.createOutputs();
    OperatorPtr<CartoKernel::PolygonInnerSelect> select(CartoKernel::PolygonInnerSelect::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        select->addSrcDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("polygon"))
        select->addPolygonDataStore(store);
    if (!relationHandSelections(stores, *select))
        return false;
    for (StoreCore::DataStore* store : stores.outputs("output"))
        select->addResultDataStore(store);
    if (!applyCalls(*select, innerSelectSetters(), plan.deferredCalls))
        return false;
    const bool ran = select->process();
    relationAdoptResults(stores, *select, "output");
    return finishOperatorRun(stores, ran, "面内要素选取");
}

} // namespace TaskRunner
} // namespace Vel
