// The relief missions of the operator-mission frame: contour values
// arranged (75) and contour lines inserted (76) in place on one contour
// layer. The operator works on a staged copy of the layer, which takes the
// layer's place only after the operation succeeded: a run that fails half
// way leaves the layer as it was.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/contour/ContourLineGener.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::ContourLineGener>& contourGenerSetters()
{
    using Op = CartoKernel::ContourLineGener;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTopoTorlerence", bindSetter<Op, double>(&Op::setFuzzyTopoTorlerence)},
        {"setIntersectionTopoTorlerence", bindSetter<Op, double>(&Op::setIntersectionTopoTorlerence)},
        {"setArrayIntervalValue", bindSetter<Op, double>(&Op::setArrayIntervalValue)},
        {"setArrayTorlerence", bindSetter<Op, double>(&Op::setArrayTorlerence)},
        {"setLinkMaxDis", bindSetter<Op, double>(&Op::setLinkMaxDis)},
        {"setLinkPecent", bindSetter<Op, double>(&Op::setLinkPecent)},
        {"setShouQuLineCode", bindTextSetter<Op>(&Op::setShouQuLineCode)},
        {"setJiQuLineCode", bindTextSetter<Op>(&Op::setJiQuLineCode)},
        {"setEleFieldName", bindTextSetter<Op>(&Op::setEleFieldName)},
        {"setCodeFieldName", bindTextSetter<Op>(&Op::setCodeFieldName)},
    };
    return kSetters;
}

// The layer's schema with a String field of 64 for the field the operator
// writes, when the layer lacks it; null when the layer has it (or no field
// is named). The name is UTF-8.
std::unique_ptr<StoreCore::FeatureSchema> contourSchemaWithField(StoreCore::DataStore* layer,
    const std::string& field)
{
    StoreCore::FeatureSchema* schema = layer->GetFeatureSchema();
    std::string local = field;
    if (field.empty() || schema == nullptr || !utf8ToLocalInPlace(local, layer)
        || schema->GetFieldIndex(local.c_str()) >= 0)
        return nullptr;
    std::unique_ptr<StoreCore::FeatureSchema> widened(schema->Clone());
    widened->AddField(widened->GetMaxKey() + 1,
        StoreCore::Field::CreateField(local.c_str(), "", StoreCore::DataType_String, 64, 0, ""), true);
    return widened;
}

// Opens the contour layer and a staged copy of it under its own element
// (with the written field added when the layer lacks it): the copy is the
// store the operator changes. False, naming the layer, when either cannot
// be had.
bool openContourEditCopy(const MissionElement* element, const std::string& base, const std::string& writtenField,
    MissionStoreSet& stores)
{
    const std::string where = "ParaIn/FilePath " + layerElementText(element);
    if (!lockMissionOutputStore(element, base, -1, stores.staging(0)))
        return false;
    StoreCore::DataStore* layer = nullptr;
    openMissionInputStore(element, layer, base);
    stores.inputs().push_back(layer);
    if (layer == nullptr)
        return StoreCore::LastError::fail(where, "等高线图层无法打开：" + StoreCore::LastError::take());
    StoreCore::DataStore* copy = nullptr;
    const std::unique_ptr<StoreCore::FeatureSchema> schema = contourSchemaWithField(layer, writtenField);
    StoreCore::LastError::clear();
    const bool created = createMissionOutputStore(layer, element, base, copy, Geometries::GeometryType_Unknow,
        schema.get(), -1, stores.staging(0));
    stores.outputs().push_back(copy);
    if (!created || copy == nullptr || !StoreTools::DataStoreFilter::moveData(layer, copy, 10240))
        return StoreCore::LastError::fail(where, "无法建立编辑副本："
                + (StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建")));
    return true;
}

// Both missions: the plan read before the layer opens, the operator run on
// the staged copy, the copy put in place only after success.
bool runContourGener(const MissionTable& table, const MissionElement* mission, const std::string& base,
    bool (*operation)(CartoKernel::ContourLineGener&))
{
    CallPlan plan;
    if (!planMission(table, mission, base, plan))
        return false;
    const std::vector<PlannedLayer>& layers = plan.layers("contours");
    if (layers.empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "未给出等高线图层（只读取 ParaIn 的 FilePath 子元素）");
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "未给出");
    MissionStoreSet stores;
    if (!openContourEditCopy(layers.front().element, base, plan.text("CodeFieldName"), stores))
        return false;
    OperatorPtr<CartoKernel::ContourLineGener> gener(CartoKernel::ContourLineGener::create());
    gener->setSourceDataStore(stores.output(0));
    if (!applyCalls(*gener, contourGenerSetters(), plan.immediateCalls)
        || !applyCalls(*gener, contourGenerSetters(), plan.deferredCalls))
        return false;
    const bool ran = operation(*gener);
    gener.reset();
    if (!ran)
        StoreCore::LastError::setIfNone("等高线 " + layerElementText(layers.front().element), "处理未完成");
    if (stores.finishPair(0, ran))
        return true;
    if (ran)
        StoreCore::LastError::set("ParaIn/FilePath " + layerElementText(layers.front().element), stores.lastError());
    return false;
}

bool arrangeContours(CartoKernel::ContourLineGener& gener)
{
    return gener.arrayContours();
}

bool insertContours(CartoKernel::ContourLineGener& gener)
{
    StoreCore::LastError::clear();
    gener.insertContourLine();
    // The insertion answers nothing; a write it could not make leaves its
    // reason.
    return !StoreCore::LastError::has();
}

} // namespace

bool FunctionsProcessing::ParseContourArrayMission(const MissionElement* mission, const std::string& base)
{
    return runContourGener(kContourArrayMission, mission, base, &arrangeContours);
}

bool FunctionsProcessing::ParseContourInsertMission(const MissionElement* mission, const std::string& base)
{
    return runContourGener(kContourInsertMission, mission, base, &insertContours);
}

} // namespace TaskRunner
} // namespace Vel
