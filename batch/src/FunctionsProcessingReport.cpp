// Mission 92 on the operator-mission frame: the key values several layers
// share, one report line per value with the layers holding it. The lines
// go to standard output as they are found and, once the run is over, into
// the report file as a whole (written beside it and renamed over it), so a
// run that fails leaves an earlier report as it was.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include <IO/FileReplace.h>
#include <OverlayOps/rules/DataAttributeCheckInter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

using AttributeCheck = OverlayOps::DataAttributeCheckInter;

// One layer that takes part: the store checked (a staged copy when values
// are rewritten), the name its lines give it and its key fields.
struct AttributeCheckLayer {
    StoreCore::DataStore* store = nullptr;
    std::string name;
    std::vector<std::string> fields;
};

// The report file: relative to the base folder (the folder of a database
// base) unless absolute.
std::string attributeCheckReportPath(const std::string& text, const std::string& base)
{
    return resolveMissionFilePath(text, base);
}

const SetterBinding<AttributeCheck>& attributeCheckSetters()
{
    static const SetterBinding<AttributeCheck> kSetters = {
        {"setIgnoreNullValue", bindSetter<AttributeCheck, bool>(&AttributeCheck::setIgnoreNullValue)},
        {"setPointLayerFlag", bindTextSetter<AttributeCheck>(&AttributeCheck::setPointLayerFlag)},
        {"setLineLayerFlag", bindTextSetter<AttributeCheck>(&AttributeCheck::setLineLayerFlag)},
        {"setPolygonLayerFlag", bindTextSetter<AttributeCheck>(&AttributeCheck::setPolygonLayerFlag)},
        {"setAddFlagPre", bindSetter<AttributeCheck, bool>(&AttributeCheck::setAddFlagPre)},
        {"setAccumulatePre", bindSetter<AttributeCheck, bool>(&AttributeCheck::setAccumulatePre)},
        {"setSameAddNum", bindSetter<AttributeCheck, bool>(&AttributeCheck::setSameAddNum)},
    };
    return kSetters;
}

bool attributeCheckFlag(const CallPlan& plan, const char* element)
{
    const auto found = plan.values.find(element);
    return found != plan.values.end() && std::get<bool>(found->second);
}

// Runs the finding loop over the layers added to the check: every line
// printed and appended to report. layers are the ones added, in order.
void attributeCheckFindings(AttributeCheck& check, const std::vector<const AttributeCheckLayer*>& layers,
    bool dealSame, bool dealNotSame, std::string& report)
{
    for (;;) {
        char* value = nullptr;
        AttributeCheck::IndexList held;
        AttributeCheck::FlagList notes;
        const bool more = dealSame ? check.CheckAndDoNext(value, held, notes, dealNotSame)
                                   : check.CheckNext(value, held);
        if (!more) {
            AttributeCheck::freeString(value);
            for (char*& note : notes)
                AttributeCheck::freeString(note);
            break;
        }
        if (dealNotSame || held.size() > 1) {
            std::string line = std::string(value != nullptr ? value : "") + ": ";
            for (size_t i = 0; i < held.size(); ++i) {
                if (i > 0)
                    line += ", ";
                const int index = held[i];
                line += index >= 0 && static_cast<size_t>(index) < layers.size() ? layers[index]->name : "";
                if (i < notes.size())
                    line += std::string("(") + (notes[i] != nullptr ? notes[i] : "") + ")";
            }
            std::fputs((line + " \n").c_str(), stdout);
            report += line + "\n";
        }
        AttributeCheck::freeString(value);
        for (char*& note : notes)
            AttributeCheck::freeString(note);
    }
}

void attributeCheckAdd(AttributeCheck& check, const AttributeCheckLayer& layer)
{
    AttributeCheck::NameList names;
    for (const std::string& field : layer.fields)
        names.push_back(field.c_str());
    check.AddDataStore(layer.store, names);
}

} // namespace

bool FunctionsProcessing::ParseDataAttributeCheckInterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kAttributeCheckInterMission, mission, base, plan))
        return false;
    const std::vector<const MissionElement*> outputs = childElements(plan.paraOut);
    const std::string reportText = outputs.empty() ? std::string() : elementText(outputs.front());
    if (reportText.empty())
        return StoreCore::LastError::fail("ParaOut", "没有给出报告文件");
    if (hasWindowsRoot(reportText))
        return StoreCore::LastError::fail("ParaOut " + reportText, windowsRootMessage(reportText));
    const std::string reportPath = attributeCheckReportPath(reportText, base);
    if (plan.layers("layers").empty())
        return failNoLayers("layers");

    const bool dealSame = attributeCheckFlag(plan, "DealSame");
    const bool dealNotSame = attributeCheckFlag(plan, "DealNotSame");
    const bool single = attributeCheckFlag(plan, "IsSingleLayerProcess");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"layers"}))
        return noSourceOpened(stores, {"layers"});
    // Rewritten values go into copies that replace the layers only when the
    // whole run went through.
    std::vector<PlannedOutput> edits;
    if (dealSame && !stageInPlaceCopies(stores, edits, "layers", "edit"))
        return finishOperatorRun(stores, false, "属性检查（编辑副本）");
    const DataStoreList copies = dealSame ? stores.outputs("edit") : DataStoreList();

    std::vector<AttributeCheckLayer> layers;
    const DataStoreList& inputs = stores.list("layers");
    const std::vector<PlannedLayer>& planned = plan.layers("layers");
    size_t copy = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == nullptr)
            continue;
        StoreCore::DataStore* checked = dealSame ? copies[copy++] : inputs[i];
        const std::string fieldText = getAttributeText(planned[i].element, "field");
        const std::vector<std::string> fields = fieldText == kMissingText ? std::vector<std::string>()
                                                                          : listPieces(fieldText);
        if (fields.empty())
            continue;
        const char* name = inputs[i]->GetLayerName();
        layers.push_back({checked, name != nullptr ? name : layerElementText(planned[i].element), fields});
    }
    if (layers.empty())
        return finishOperatorRun(stores, StoreCore::LastError::fail("ParaIn/Layers", "没有图层给出 field 属性"),
            "属性检查");

    OperatorPtr<AttributeCheck> check(AttributeCheck::create());
    if (check == nullptr)
        return StoreCore::LastError::fail("属性检查", "无法创建算子");
    if (!applyCalls(*check, attributeCheckSetters(), plan.deferredCalls))
        return false;
    // The single-layer mode keeps every layer's lines, one layer after the
    // other.
    std::string report;
    StoreCore::LastError::clear();
    if (single) {
        for (const AttributeCheckLayer& layer : layers) {
            attributeCheckAdd(*check, layer);
            check->SartCheck();
            attributeCheckFindings(*check, {&layer}, dealSame, dealNotSame, report);
            check->reset();
        }
    } else {
        std::vector<const AttributeCheckLayer*> all;
        for (const AttributeCheckLayer& layer : layers) {
            attributeCheckAdd(*check, layer);
            all.push_back(&layer);
        }
        check->SartCheck();
        attributeCheckFindings(*check, all, dealSame, dealNotSame, report);
    }
    std::fflush(stdout);
    check.reset();
    if (!finishOperatorRun(stores, true, "属性检查"))
        return false;
    // A missing folder of the report is made first.
    ensureParentDirectory(reportPath);
    std::string error;
    if (!IO::replaceFileText(reportPath, report, &error))
        return StoreCore::LastError::fail("报告文件 " + reportPath, error.empty() ? "无法写出" : error);
    return true;
}

} // namespace TaskRunner
} // namespace Vel
