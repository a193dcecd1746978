// The field and value missions among ids 100-178, built on the
// operator-mission frame: 102 (field lists), 120 (value tables), 121 (empty
// layers removed), 149 (random values), 172 (a field's texts edited) and
// 174 (levels regrouped). The in-place missions work on a staged copy of
// each layer that takes the layer's place only after the run succeeded, so
// a failed run leaves the layer byte for byte as it was.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/field/AttributeValueMap.h>
#include <CartoOps/field/DataRandomFieldValue.h>
#include <CartoOps/field/FieldFeatureChange.h>
#include <CartoOps/field/FieldModify.h>
#include <CartoOps/field/LevelSimplify.h>
#include <CartoOps/layer/DeleteShpFile.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

constexpr long kFieldEditCopyBlock = 10240;

// Every layer of the list gets a staged copy of its own name: the plan's
// outputs, one per layer, in the list's order.
void fieldEditPlanCopies(CallPlan& plan, const std::string& list)
{
    // The output's element is the layer's own element, which is how the copy can later take the
    // layer's place. The index i is the template's position in the list, so three layers give
    // copies with template indices 0, 1 and 2. The callers add these entries before they build the
    // OperatorStores from the plan.
    const std::vector<PlannedLayer>& layers = plan.layers(list);
    for (size_t i = 0; i < layers.size(); ++i)
        plan.outputs.push_back({layers[i].element, "edit", list, i, 0});
}

// Opens the list's layers and fills a staged copy of each that opened; the
// copies in the order of their layers. False, naming the layer, when none
// opened or a copy cannot be made or filled.
bool fieldEditOpenCopies(OperatorStores& stores, const std::string& list, DataStoreList& copies)
{
    stores.openInputs();
    if (!stores.anyOpened({list}))
        return noSourceOpened(stores, {list});
    stores.createOutputs();
    if (!stores.everyOutputMade())
        return false;
    copies = stores.outputs("edit");
    // A held output carries both ends of the copying: templateStore is the layer read, store the
    // staged copy written. The first failure returns at once; no operator has been created by then
    // and no copy has been put in place.
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (!StoreTools::DataStoreFilter::moveData(held.templateStore, held.store, kFieldEditCopyBlock))
            return StoreCore::LastError::fail(
                "图层 " + layerElementText(held.planned->element), "无法把要素复制到它的暂存副本");
    }
    return true;
}

template <class Operator>
std::function<void(Operator&, const SettingValue&)> fieldIntSetter(void (Operator::*setter)(int))
{
    return bindSetter<Operator, int>(setter);
}

// Maps the call names of the plan to setters, so the names must match those the plan uses. The map
// is a function static, built at the first call and shared by later ones; calls run in the plan's
// order, not in the order of these rows.
const SetterBinding<CartoKernel::FieldModify>& fieldModifySetters()
{
    using Op = CartoKernel::FieldModify;
    static const SetterBinding<Op> kSetters = {
        {"addDeleteField", bindTextSetter<Op>(&Op::addDeleteField)},
        {"addInsertField", bindTextSetter<Op>(&Op::addInsertField)},
        {"addOldField", bindTextSetter<Op>(&Op::addOldField)},
        {"addNewField", bindTextSetter<Op>(&Op::addNewField)},
        {"addFieldType", fieldIntSetter<Op>(&Op::addFieldType)},
        {"addFieldSize", fieldIntSetter<Op>(&Op::addFieldSize)},
        {"addFieldPrecision", fieldIntSetter<Op>(&Op::addFieldPrecision)},
    };
    return kSetters;
}

// addField goes through the ordinary text binding, whereas addAttribute needs a lambda, since one
// planned value holds a whole list of texts that the operator takes in a single call.
const SetterBinding<CartoKernel::AttributeValueMap>& attributeValueMapSetters()
{
    using Op = CartoKernel::AttributeValueMap;
    static const SetterBinding<Op> kSetters = {
        {"addField", bindTextSetter<Op>(&Op::addField)},
        {"addAttribute",
            [](Op& op, const SettingValue& value) {
                // Holds pointers into the strings of value, not copies. They stay valid for the
                // call because the plan owns the strings and is declared before the operator in
                // the mission.
                StoreCore::StoreCoreVectorT<const char*> pairs;
                for (const std::string& text : std::get<std::vector<std::string>>(value))
                    pairs.push_back(text.c_str());
                op.addAttribute(pairs);
            }},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataRandomFieldValue>& randomFieldValueSetters()
{
    using Op = CartoKernel::DataRandomFieldValue;
    static const SetterBinding<Op> kSetters = {
        {"setMinRandomRange", bindSetter<Op, double>(&Op::setMinRandomRange)},
        {"setMaxRandomRange", bindSetter<Op, double>(&Op::setMaxRandomRange)},
        {"setFieldName", bindTextSetter<Op>(&Op::setFieldName)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::FieldFeatureChange>& fieldFeatureChangeSetters()
{
    using Op = CartoKernel::FieldFeatureChange;
    static const SetterBinding<Op> kSetters = {
        {"setChangeField", bindTextSetter<Op>(&Op::setChangeField)},
        {"setChangeType", fieldIntSetter<Op>(&Op::setChangeType)},
        {"setFieldSize", fieldIntSetter<Op>(&Op::setFieldSize)},
        {"setInsertString", bindTextSetter<Op>(&Op::setInsertString)},
        {"setPrecision", fieldIntSetter<Op>(&Op::setPrecision)},
        {"setStringModifyLength", fieldIntSetter<Op>(&Op::setStringModifyLength)},
        {"setStringIndex", fieldIntSetter<Op>(&Op::setStringIndex)},
    };
    return kSetters;
}

// The grouping method, its level count and its breaks have no row here: the mission passes them as
// arguments to simplifyLevelProcess.
const SetterBinding<CartoKernel::LevelSimplify>& levelSimplifySetters()
{
    using Op = CartoKernel::LevelSimplify;
    static const SetterBinding<Op> kSetters = {
        {"setFieldName", bindTextSetter<Op>(&Op::setFieldName)},
        {"setStartLevel", bindSetter<Op, double>(&Op::setStartLevel)},
    };
    return kSetters;
}

// Mission 149 draws whole numbers from MinValue up to below MaxValue, no two
// features in a row alike: a range of fewer than two such numbers (as
// without both bounds) could never be drawn, and without a field nothing
// would be written, so either is refused before the layer is touched.
bool randomFieldValueCheck(const CallPlan& plan)
{
    // A missing bound counts as 0, so a mission without both compares 0 with 0 and is refused
    // below.
    const double lower = plan.number("MinValue", 0.0);
    const double upper = plan.number("MaxValue", 0.0);
    // ceil(upper) - 1 is the largest whole number below upper. For 1 to 3 it is 2, and 2 - 1 gives
    // 1: the numbers 1 and 2 suffice. For 1 to 2 the difference is 0 and the mission is refused.
    // The lower bound is truncated, so 1.5 to 3 counts from 1. The negated comparisons also refuse
    // a bound that is not a number.
    if (!(upper > lower) || !(std::ceil(upper) - 1 - std::trunc(lower) >= 1))
        return StoreCore::LastError::fail("ParaIn/Parameter/MinValue、MaxValue",
            "从 MinValue 到 MaxValue（不含）的整数少于两个，无法取随机值");
    if (plan.text("RandomField").empty())
        return StoreCore::LastError::fail("ParaIn/Parameter/RandomField", "没有给出写入随机值的字段");
    return true;
}

} // namespace

bool FunctionsProcessingExt::ParseFieldModifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kFieldModifyMission, mission, base, plan))
        return false;
    if (plan.layers("layer").empty())
        return StoreCore::LastError::fail("Mission/Layers", "没有给出图层");
    fieldEditPlanCopies(plan, "layer");
    OperatorStores stores(plan, base);
    DataStoreList copies;
    if (!fieldEditOpenCopies(stores, "layer", copies))
        return false;
    OperatorPtr<CartoKernel::FieldModify> op(CartoKernel::FieldModify::create());
    for (StoreCore::DataStore* copy : copies)
        op->addSrcDataStore(copy);
    if (!extApplyCalls(*op, fieldModifySetters(), plan))
        return false;
    // Clears what opening and copying may have left behind, so that an error found after the run
    // comes from the run.
    StoreCore::LastError::clear();
    const bool ran = op->process();
    // A schema change may have put a new store in a copy's place.
    stores.adoptOutputs("edit", op->getSrcDataStores());
    // The operator goes only after its stores were adopted, because the list is read from it, and
    // before the finish, so that it no longer holds the copies when they are put in place.
    op.reset();
    return finishOperatorRun(stores, ran, "字段修改");
}

bool FunctionsProcessingExt::ParseAttributeValueMapMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kAttributeValueMapMission, mission, base, plan))
        return false;
    if (plan.layers("layer").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 FilePath");
    fieldEditPlanCopies(plan, "layer");
    OperatorStores stores(plan, base);
    DataStoreList copies;
    if (!fieldEditOpenCopies(stores, "layer", copies))
        return false;
    OperatorPtr<CartoKernel::AttributeValueMap> op(CartoKernel::AttributeValueMap::create());
    // The operator works on one layer, the first that opened. front() has an element here because
    // fieldEditOpenCopies fails when nothing opened.
    op->setSourceDataStore(copies.front());
    if (!extApplyCalls(*op, attributeValueMapSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->exportResultData();
    op.reset();
    return finishOperatorRun(stores, ran, "属性值映射");
}

// Hands the opened layers themselves to the operator, without staged copies, as the layers are
// what it removes. Layers that did not open are left out; only when none opened does the mission
// fail before the run.
bool FunctionsProcessingExt::ParseDeleteShpFileNewMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDeleteShpFileMission, mission, base, plan))
        return false;
    if (plan.layers("layer").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList layers = stores.opened("layer");
    if (layers.empty())
        return noSourceOpened(stores, {"layer"});
    OperatorPtr<CartoKernel::DeleteShpFile> op(CartoKernel::DeleteShpFile::create());
    for (StoreCore::DataStore* layer : layers)
        op->addSourceDataStore(layer);
    StoreCore::LastError::clear();
    const bool ran = op->deleteFile();
    op.reset();
    return finishOperatorRun(stores, ran, "删除空图层");
}

bool FunctionsProcessingExt::ParseDataRandomFieldValue(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRandomFieldValueMission, mission, base, plan))
        return false;
    if (plan.layers("layer").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 FilePath");
    // Checked before the copies are planned, so a refused range or a missing field costs no
    // staging.
    if (!randomFieldValueCheck(plan))
        return false;
    fieldEditPlanCopies(plan, "layer");
    OperatorStores stores(plan, base);
    DataStoreList copies;
    if (!fieldEditOpenCopies(stores, "layer", copies))
        return false;
    OperatorPtr<CartoKernel::DataRandomFieldValue> op(CartoKernel::DataRandomFieldValue::create());
    op->setOriDataStore(copies.front());
    if (!extApplyCalls(*op, randomFieldValueSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->randValue();
    // A field added to the copy may have put a new store in its place.
    DataStoreList written;
    // Read back from the operator, because the pointer given to setOriDataStore may no longer be
    // the current store. The list has one entry, as the operator has one layer.
    written.push_back(op->getOriDataStore());
    stores.adoptOutputs("edit", written);
    op.reset();
    return finishOperatorRun(stores, ran, "随机字段值");
}

// Unlike mission 102, this one reads its sources and writes into separately planned outputs, so no
// copy is filled beforehand.
bool FunctionsProcessingExt::ParseFieldFeatureChangeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kFieldFeatureChangeMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut", "没有创建任何输出图层");
    // A failed output is tolerated as long as no later one moves up. With sources A and B and only
    // B's output made, that output would come first and pair with A, so the mission is refused;
    // with only A's made, it goes on.
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    OperatorPtr<CartoKernel::FieldFeatureChange> op(CartoKernel::FieldFeatureChange::create());
    for (StoreCore::DataStore* source : sources)
        op->addSrcDataStore(source);
    for (StoreCore::DataStore* output : outputs)
        op->addDstDataStore(output);
    if (!extApplyCalls(*op, fieldFeatureChangeSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->process();
    // The operator's current destinations: a field update may have put a
    // new store in an output's place.
    stores.adoptOutputs("output", op->getDstDataStores());
    op.reset();
    return finishOperatorRun(stores, ran, "字段内容修改");
}

bool FunctionsProcessingExt::ParseSimplifyLevelMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!extPlan(kLevelSimplifyMission, mission, base, "source", plan))
        return false;
    OperatorStores stores(plan, base);
    DataStoreList sources;
    if (!extOpenInputs(stores, "source", sources))
        return false;
    StoreCore::DataStore* output = extFirstOutput(stores, "output", "ParaOut/Layers");
    if (output == nullptr)
        return false;
    OperatorPtr<CartoKernel::LevelSimplify> op(CartoKernel::LevelSimplify::create());
    op->setSrcDataStore(sources.front());
    op->setDstDataStore(output);
    if (!extApplyCalls(*op, levelSimplifySetters(), plan))
        return false;
    StoreCore::LastError::clear();
    bool ran = false;
    // Method 1 is also the default, with a level count of 1 when none is given. Casting to int
    // drops a fraction, so 1.9 still selects method 1, while any other whole number leads to the
    // break list.
    if (static_cast<int>(plan.number("SimplifyMethod", 1)) == 1) {
        ran = op->simplifyLevelProcess(1, static_cast<int>(plan.number("NumberOfLevel", 1)));
    } else {
        std::vector<double> breaks;
        // A plan without CustomDefineLevel leaves breaks empty and the call is still made. Texts
        // that are present become numbers in the order the plan lists them.
        const auto found = plan.values.find("CustomDefineLevel");
        if (found != plan.values.end()) {
            for (const std::string& piece : std::get<std::vector<std::string>>(found->second))
                breaks.push_back(stringToDouble(piece, nullptr));
        }
        ran = op->simplifyLevelProcess(2, breaks);
    }
    // Levels are classified only after a successful regrouping; otherwise classifyLevel is not
    // called and the outcome stays false.
    ran = ran && op->classifyLevel();
    op.reset();
    return finishOperatorRun(stores, ran, "等级简化");
}

} // namespace TaskRunner
} // namespace Vel
