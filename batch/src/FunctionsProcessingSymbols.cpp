// The symbol configuration mission built on the operator-mission frame: 83
// draws line and polygon symbols for the features of its source by their
// attribute values, from a symbol library file and the symbol entries of
// its mission. It reads its plan from its table, finds the library file as
// a store path is found, opens what the plan names and releases its stores
// before the operator goes.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/PathHelpers.h>

#include <CartoOps/symbol/GeneralConfigSymbol.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::GeneralConfigSymbol>& configSymbolSetters()
{
    using Op = CartoKernel::GeneralConfigSymbol;
    static const SetterBinding<Op> kSetters = {
        {"setEntityFieldName", bindTextSetter<Op>(&Op::setEntityFieldName)},
        {"setUpDownLineFieldName", bindTextSetter<Op>(&Op::setUpDownLineFieldName)},
    };
    return kSetters;
}

// The text of the last child of ParaIn noted "configFile"; kMissingText
// without one.
std::string configSymbolFileText(const CallPlan& plan)
{
    std::string text = kMissingText;
    for (const MissionElement* child : childElements(plan.paraIn)) {
        if (getAttributeText(child, "note") == "configFile")
            text = elementText(child);
    }
    return text;
}

// The library file, relative to the base unless absolute and looked up as a
// store path is (a name in another case found once); false, naming it,
// when it is not there.
bool configSymbolFile(const std::string& text, const std::string& base, std::string& path)
{
    if (text == kMissingText || text.empty())
        return StoreCore::LastError::fail("ParaIn（note=\"configFile\"）", "没有给出符号配置文件");
    if (hasWindowsRoot(text))
        return StoreCore::LastError::fail("符号配置文件 " + text, windowsRootMessage(text));
    const std::string resolved = resolveMissionFilePath(text, base);
    std::string message;
    const StorePathLookup found = lookUpStorePath(resolved, path, message);
    if (found == StorePathLookup::Missing || found == StorePathLookup::Ambiguous || isFolder(path))
        return StoreCore::LastError::fail("符号配置文件 " + resolved, message.empty() ? "不存在" : message);
    if (!message.empty())
        MissionReport::warn(message);
    return true;
}

} // namespace

bool FunctionsProcessing::ParseGeneralConfigSymbolMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kGeneralConfigSymbolMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn（note=\"srsDataStore\"）", "没有给出源图层");
    planOutputsByNote(plan);
    if (plan.outputs.empty())
        return StoreCore::LastError::fail(
            "ParaOut（note=\"dstDataStore_Line\" 或 \"dstDataStore_Polygon\"）", "没有给出输出图层");
    std::string library;
    if (!configSymbolFile(configSymbolFileText(plan), base, library))
        return false;
    const std::vector<SymbolEntryPlan> entries = planSymbolEntries(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    using Op = CartoKernel::GeneralConfigSymbol;
    OperatorPtr<Op> symbols(Op::create());
    if (symbols == nullptr)
        return StoreCore::LastError::fail("配置符号化", "无法创建算子");
    // The operator keeps the entries it is handed.
    for (const SymbolEntryPlan& entry : entries) {
        if (entry.pair) {
            auto* record = new CartoKernel::DoubleSymbolConfigPara();
            record->setFieldValue(entry.fieldValue.c_str());
            record->setUpFieldValue(entry.upFieldValue.c_str());
            record->setSymbolName(entry.symbolName.c_str());
            record->setSymbolScale(entry.symbolScale);
            symbols->addDoubleSymbolConfigPara(record);
        } else {
            auto* record = new CartoKernel::SymbolConfigPara();
            record->setFieldValue(entry.fieldValue.c_str());
            record->setSymbolName(entry.symbolName.c_str());
            record->setSymbolScale(entry.symbolScale);
            symbols->addSymbolConfigPara(record);
        }
    }
    symbols->setSourceLayer(stores.opened("source").front());
    stores.createOutputs();
    const DataStoreList lines = stores.outputs("line");
    const DataStoreList polygons = stores.outputs("polygon");
    if (lines.empty() && polygons.empty())
        return noOutputMade("ParaOut");
    symbols->setDstDataStore_Line(lines.empty() ? nullptr : lines.front());
    symbols->setDstDataStore_Polygon(polygons.empty() ? nullptr : polygons.front());
    if (!applyCalls(*symbols, configSymbolSetters(), plan.deferredCalls))
        return false;
    symbols->setFeatureLineSymbolManagerFile(library.c_str());
    symbols->initSymbolLib();
    if (!symbols->hasSymbolLib()) {
        StoreCore::LastError::setIfNone("符号配置文件 " + library, "不是可读的线符号库");
        return finishOperatorRun(stores, false, "配置符号化");
    }
    StoreCore::LastError::clear();
    symbols->symbolize();
    return finishOperatorRun(stores, !StoreCore::LastError::has(), "配置符号化");
}

} // namespace TaskRunner
} // namespace Vel
