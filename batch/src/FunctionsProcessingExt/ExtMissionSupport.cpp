/*
 * Carries the steps the extended missions share: planning, opening inputs, creating outputs,
 * checking how they pair, and finishing. A mission plans first, then opens its inputs, then
 * creates outputs, since the pairing functions compare held outputs with the inputs that opened.
 * Failures are recorded in LastError and returned as false or null, so a caller can return at
 * once. The stores keep a null for an input that did not open, and the pairing works on those
 * original positions.
 */
#include "ExtMissionSupport.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>

#include <map>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

// An empty field with a true result means the layer is treated as a single class; this covers an
// absent attribute and a field the schema lacks. False is returned just for a name that cannot be
// converted to the store's encoding.
bool extClassField(const MissionElement* element, const StoreCore::DataStore* store, std::string& field)
{
    field = getAttributeText(element, "classField");
    if (field == kMissingText)
        field.clear();
    if (!field.empty() && !utf8ToLocalInPlace(field, store)) {
        StoreCore::LastError::addContext("图层 " + layerElementText(element) + " 的 classField");
        return false;
    }
    const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
    if (!field.empty() && (schema == nullptr || schema->GetFieldIndex(field.c_str()) < 0)) {
        // The attribute is read again for the message because field already holds the store's
        // local encoding, while the message is UTF-8.
        MissionReport::warn("图层 " + layerElementText(element) + " 没有 classField 字段“"
            + getAttributeText(element, "classField") + "”，整层作为一类合并");
        field.clear();
    }
    return true;
}

bool extPlan(const MissionTable& table, const MissionElement* mission, const std::string& base,
    const std::string& list, CallPlan& plan)
{
    if (!planMission(table, mission, base, plan))
        return false;
    // Checks that the list was asked for at all; whether its layers open is settled later by
    // extOpenInputs.
    if (plan.layers(list).empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有输入图层");
    return checkDistinctOutputs(plan, base);
}

bool extOpenInputs(OperatorStores& stores, const std::string& list, DataStoreList& sources)
{
    stores.openInputs();
    sources = stores.opened(list);
    // extNoInput returns false each time, so the right side both records the error and gives the
    // result for an empty list.
    return !sources.empty() || extNoInput(stores, {list});
}

bool extOpenAndCreate(OperatorStores& stores, const std::string& sourceList, DataStoreList& sources,
    const std::vector<std::string>& outputLists, const char* role)
{
    if (!extOpenInputs(stores, sourceList, sources))
        return false;
    stores.createOutputs();
    // The first list is the required one and has to exist; the others may have no outputs, as the
    // pair check accepts an empty list.
    if (stores.outputs(outputLists.front()).empty())
        return extNoOutput(role);
    for (const std::string& list : outputLists) {
        if (!extOutputsInPairs(stores, sourceList, list))
            return false;
    }
    return true;
}

bool extNoInput(const OperatorStores& stores, const std::vector<std::string>& lists)
{
    StoreCore::LastError::set(stores.noneOpened(lists));
    return false;
}

bool extNoOutput(const char* role)
{
    return StoreCore::LastError::fail(std::string("ParaOut/Layers（") + role + "）", "没有创建任何输出图层");
}

StoreCore::DataStore* extFirstOutput(OperatorStores& stores, const std::string& list, const std::string& where)
{
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs(list);
    if (outputs.empty()) {
        StoreCore::LastError::fail(where, "没有创建输出图层");
        return nullptr;
    }
    return outputs.front();
}

bool extFinish(OperatorStores& stores, bool ran, const char* step)
{
    // Keeps a more precise error the operator has left and adds the general one only when there is
    // none.
    if (!ran)
        StoreCore::LastError::setIfNone(step, "运行失败");
    // finish is called after a failed run too, so the stores learn of the failure. Success needs
    // both the run and the placing.
    const bool placed = stores.finish(ran);
    return ran && placed;
}

bool extCopySourcesIntoOutputs(OperatorStores& stores, const std::string& list)
{
    for (const HeldOutput& output : stores.heldOutputs()) {
        // An empty list name selects all held outputs.
        if (!list.empty() && output.planned->list != list)
            continue;
        if (!StoreTools::DataStoreSetup::convertDataStore(output.templateStore, output.store, 2048)) {
            StoreCore::LastError::setIfNone("复制", "写入失败");
            StoreCore::LastError::addContext("复制到输出图层 " + layerElementText(output.planned->element));
            return false;
        }
    }
    return true;
}

std::vector<size_t> extOpenedPositions(const OperatorStores& stores, const std::string& list)
{
    // For inputs A, null, C the result is 0 and 2.
    std::vector<size_t> positions;
    const DataStoreList& inputs = stores.list(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] != nullptr)
            positions.push_back(i);
    }
    return positions;
}

bool extOutputsInPairs(const OperatorStores& stores, const std::string& sourceList, const std::string& outputList)
{
    const std::vector<size_t> opened = extOpenedPositions(stores, sourceList);
    size_t j = 0;
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list != outputList)
            continue;
        // With inputs 0 and 2 opened, outputs made from 0 and 2 pass, and so does one from 0
        // alone. One from 2 alone fails, because it would stand first and receive the result of 0.
        // The size test catches an output beyond the last source.
        if (j >= opened.size() || held.planned->templateIndex != opened[j]) {
            return StoreCore::LastError::fail("ParaOut 输出图层 " + layerElementText(held.planned->element),
                "之前的源图层没有输出，按位置配对会写入别的源图层的结果，未运行");
        }
        ++j;
    }
    return true;
}

DataStoreList extAlignedOutputs(const OperatorStores& stores, const std::string& list, const std::string& sourceList)
{
    std::vector<const HeldOutput*> held;
    for (const HeldOutput& output : stores.heldOutputs()) {
        if (output.planned->list == list)
            held.push_back(&output);
    }
    DataStoreList aligned;
    // A single output is returned alone, whatever the number of sources and whichever input it was
    // made from.
    if (held.size() == 1) {
        aligned.push_back(held.front()->store);
        return aligned;
    }
    const std::vector<size_t> opened = extOpenedPositions(stores, sourceList);
    std::map<size_t, size_t> place;
    for (size_t j = 0; j < opened.size(); ++j) {
        // Maps an original position to its place among the opened inputs. With 0 and 2 opened, an
        // output made from 2 lands in slot 1, and slot 0 stays null if it has no output.
        place[opened[j]] = j;
        aligned.push_back(nullptr);
    }
    for (const HeldOutput* output : held) {
        auto found = place.find(output->planned->templateIndex);
        if (found == place.end())
            continue;
        // The first output for an input keeps the slot; later ones are warned about and left out.
        if (aligned[found->second] != nullptr) {
            MissionReport::warn(
                "输出图层 " + layerElementText(output->planned->element) + " 与同一输入的另一输出重复，未写入");
            continue;
        }
        aligned[found->second] = output->store;
    }
    return aligned;
}

} // namespace TaskRunner
} // namespace Vel
