/*
 * Opens a mission's input layers, creates its output layers with those inputs as templates, and
 * closes both when the run ends. Control goes from openInputs to createOutputs or
 * createOutputFrom, then to the operator, then to finishOperatorRun; the free functions lower down
 * chain these steps for common mission shapes. An input list keeps the positions of the planned
 * layers, with null where nothing was opened, so one index serves both plan and stores. A held
 * output points back at its PlannedOutput, so that entry must stay at its address while the output
 * is held. Failure texts travel through StoreCore::LastError.
 */
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/StagedOutput.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// One count for all OperatorStores objects in the process, covering opened inputs and created
// outputs alike. Whatever raises it must be matched by release or by the output loop in finish.
std::atomic<long> operatorStoresHeld{0};

} // namespace

OperatorStores::OperatorStores(const CallPlan& plan, const std::string& base) : m_plan(plan), m_base(base) {}

// A run that leaves early without calling finish is closed here as failed, so its outputs are not
// committed as a success.
OperatorStores::~OperatorStores()
{
    if (!m_finished)
        finish(false);
}

long OperatorStores::heldCount()
{
    return operatorStoresHeld.load();
}

// Takes the slot by reference and nulls it, so releasing the same slot again does nothing and the
// count drops once per store.
void OperatorStores::release(StoreCore::DataStore*& store)
{
    if (store == nullptr)
        return;
    releaseDataStore(store);
    store = nullptr;
    --operatorStoresHeld;
}

// A layer that cannot be opened gives a warning, not a failure; callers ask anyOpened afterwards
// whether enough is left to run on.
void OperatorStores::openInputs()
{
    const std::string& inputBase = m_plan.inputBase.empty() ? m_base : m_plan.inputBase;
    for (const auto& entry : m_plan.inputs) {
        DataStoreList& stores = m_inputs[entry.first];
        for (const PlannedLayer& layer : entry.second) {
            StoreCore::DataStore* store = nullptr;
            // A mission whose every child of ParaIn is a layer keeps the
            // places of its settings and group elements as empty slots, by
            // design.
            const std::string name = layer.element->name();
            if (name == "Parameter" || name == "Layers") {
                stores.push_back(store);
                continue;
            }
            openIndexedMissionInputStore(layer.element, store, inputBase, layer.index);
            if (store != nullptr) {
                ++operatorStoresHeld;
            } else {
                MissionReport::warn("输入图层 " + layerElementText(layer.element) + " 未打开："
                    + StoreCore::LastError::take());
            }
            // Pushed even when null: skipping a failed layer would shift the later ones away from
            // their planned index.
            stores.push_back(store);
        }
    }
}

const DataStoreList& OperatorStores::list(const std::string& name) const
{
    // The result is a reference, so an unknown name needs an empty list that outlives the call.
    static const DataStoreList kNone;
    auto found = m_inputs.find(name);
    return found != m_inputs.end() ? found->second : kNone;
}

// Treats several lists as one long list. With lists of 2 and 3 slots, index 3 passes the first,
// becomes 1 and picks the second slot of the second list. Null means either an index past the end
// or a layer that was not opened.
StoreCore::DataStore* OperatorStores::templateStore(const std::string& templateList, size_t index) const
{
    for (const std::string& name : templateListNames(templateList)) {
        const DataStoreList& stores = list(name);
        if (index < stores.size())
            return stores[index];
        index -= stores.size();
    }
    return nullptr;
}

// Without the empty slots, positions here need not match the planned layers; use list when an
// index matters.
DataStoreList OperatorStores::opened(const std::string& name) const
{
    return compactDataStoreList(list(name));
}

bool OperatorStores::anyOpened(const std::vector<std::string>& names) const
{
    for (const std::string& name : names) {
        if (!opened(name).empty())
            return true;
    }
    return false;
}

std::string OperatorStores::noneOpened(const std::vector<std::string>& names) const
{
    std::vector<const MissionElement*> elements;
    for (const std::string& name : names) {
        for (const PlannedLayer& layer : m_plan.layers(name))
            elements.push_back(layer.element);
    }
    return noInputOpened("ParaIn/Layers", elements);
}

// Returns false only when the condition cannot be turned into one for this store. A layer with no
// slot, no store or no selection passes, and a condition that selects nothing only warns.
bool OperatorStores::checkSelection(const std::string& list, size_t i) const
{
    std::string condition;
    const std::vector<PlannedLayer>& layers = m_plan.layers(list);
    const DataStoreList& stores = this->list(list);
    if (i >= layers.size() || i >= stores.size() || stores[i] == nullptr || layers[i].selection.empty())
        return true;
    // Drops older error text so that a failure below reports its own cause.
    StoreCore::LastError::clear();
    if (!conditionForStore(layers[i].selection, stores[i], condition)) {
        StoreCore::LastError::addContext("图层 " + layerElementText(layers[i].element) + " 的 sql 条件无法使用");
        return false;
    }
    StoreCore::LastError::clear();
    if (stores[i]->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects).empty()) {
        MissionReport::warn("图层 " + layerElementText(layers[i].element) + " 的 sql 条件“" + layers[i].selection
            + "”未选中任何要素");
        // An empty selection is not an error, so nothing the query may have left behind should
        // reach a later setIfNone.
        StoreCore::LastError::clear();
    }
    return true;
}

// Falls back to thenList only for an index past the end of the first list as planned. With 2
// planned templates, index 3 means slot 1 of thenList; index 1 with an unopened layer stays null
// and does not move on.
StoreCore::DataStore* OperatorStores::plannedTemplate(const PlannedOutput& planned) const
{
    StoreCore::DataStore* found = templateStore(planned.templateList, planned.templateIndex);
    if (found == nullptr && !planned.thenList.empty()) {
        const size_t first = m_plan.templateSize(planned.templateList);
        if (planned.templateIndex >= first)
            found = templateStore(planned.thenList, planned.templateIndex - first);
    }
    return found;
}

void OperatorStores::createOutputs(size_t most)
{
    m_outputs.reserve(m_plan.outputs.size());
    for (const PlannedOutput& planned : m_plan.outputs) {
        // The limit counts outputs already held from earlier calls too, not just those made in
        // this loop.
        if (m_outputs.size() >= most)
            break;
        StoreCore::DataStore* templateStore = plannedTemplate(planned);
        if (templateStore == nullptr)
            continue;
        // Such an entry is an alternative: it is tried only while its list has no output yet.
        if (planned.firstMadeOnly && !outputs(planned.list).empty())
            continue;
        createOutputFrom(planned, templateStore);
    }
}

// The planned entry is kept by address, not copied, so the caller must keep it alive until finish.
// A failure is reported as a warning and leaves nothing in m_outputs, so callers judge success by
// the return value or by what is held.
bool OperatorStores::createOutputFrom(const PlannedOutput& planned, StoreCore::DataStore* templateStore)
{
    HeldOutput held;
    held.planned = &planned;
    held.templateStore = templateStore;
    held.staging = std::make_unique<StoreTools::StagedOutput>();
    if (!createMissionOutputStore(templateStore, planned.element, m_base, held.store,
            static_cast<Geometries::GeometryType>(planned.geometryType), nullptr, planned.index, *held.staging)) {
        const std::string why = StoreCore::LastError::has() ? StoreCore::LastError::take()
                                                            : held.staging->lastError();
        MissionReport::warn("输出图层 " + layerElementText(planned.element) + " 无法创建："
            + (why.empty() ? std::string("原因不明") : why));
        held.staging->abandon();
        return false;
    }
    ++operatorStoresHeld;
    m_outputs.push_back(std::move(held));
    return true;
}

// Swaps the pointer only: the earlier store is not released here and the held count stays the
// same. A null replacement is ignored.
void OperatorStores::replaceOutput(StoreCore::DataStore* before, StoreCore::DataStore* after)
{
    if (before == after || after == nullptr)
        return;
    for (HeldOutput& held : m_outputs) {
        if (held.store == before)
            held.store = after;
    }
}

// Entries whose template was not opened are passed over, so a missing input does not count as a
// missing output.
bool OperatorStores::everyOutputMade() const
{
    // Keyed by address, which works because createOutputs hands on references to the entries of
    // m_plan.outputs.
    std::map<const PlannedOutput*, bool> made;
    for (const HeldOutput& held : m_outputs)
        made[held.planned] = true;
    for (const PlannedOutput& planned : m_plan.outputs) {
        if (plannedTemplate(planned) != nullptr && !made[&planned])
            return StoreCore::LastError::fail("输出图层 " + layerElementText(planned.element), "无法创建");
    }
    return true;
}

DataStoreList OperatorStores::outputs(const std::string& list) const
{
    DataStoreList stores;
    for (const HeldOutput& held : m_outputs) {
        if (held.planned->list == list)
            stores.push_back(held.store);
    }
    return stores;
}

// Matches by position among the outputs of this list alone. A null or missing entry keeps the
// store already held but still uses up its position.
void OperatorStores::adoptOutputs(const std::string& list, const DataStoreList& stores)
{
    size_t i = 0;
    for (HeldOutput& held : m_outputs) {
        if (held.planned->list != list)
            continue;
        if (i < stores.size() && stores[i] != nullptr)
            held.store = stores[i];
        ++i;
    }
}

// The slot stays in the list as null, so the indexes of the other inputs do not move and finish
// skips it.
void OperatorStores::releaseInput(StoreCore::DataStore* store)
{
    for (auto& entry : m_inputs) {
        for (StoreCore::DataStore*& held : entry.second) {
            if (held == store) {
                release(held);
                return;
            }
        }
    }
}

// Returns true only if the run succeeded and each held output was committed. One failed commit
// does not stop the loop, since the remaining stores must still be closed.
bool OperatorStores::finish(bool succeeded)
{
    m_finished = true;
    // Inputs go first: an output that names its input replaces a closed file.
    for (auto& entry : m_inputs) {
        for (StoreCore::DataStore*& store : entry.second)
            release(store);
    }
    bool placed = succeeded;
    for (HeldOutput& held : m_outputs) {
        if (held.store == nullptr)
            continue;
        StoreCore::DataStore* none = nullptr;
        StoreCore::DataStore* output = held.store;
        // Cleared before the store is handed over, so a second finish cannot hand it over again.
        held.store = nullptr;
        --operatorStoresHeld;
        const bool committed = finishMissionOutput(none, output, *held.staging, succeeded);
        // Only the first failed commit records an error, and setIfNone lets an earlier text stand.
        if (succeeded && !committed && placed) {
            placed = false;
            StoreCore::LastError::setIfNone("输出图层 " + layerElementText(held.planned->element),
                held.staging->lastError());
        }
    }
    return placed;
}

// Rereads templateIndex as a position among opened layers and turns it into a slot index. With
// slots null, A, B, index 1 skips the null, counts past A and becomes 2. An output with too few
// opened layers is dropped. Needs openInputs first, and must run before outputs are created,
// because it replaces plan.outputs.
void takeTemplatesAmongOpened(CallPlan& plan, const OperatorStores& stores)
{
    std::vector<PlannedOutput> kept;
    for (PlannedOutput output : plan.outputs) {
        const DataStoreList& inputs = stores.list(output.templateList);
        size_t wanted = output.templateIndex;
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i] == nullptr)
                continue;
            if (wanted-- == 0) {
                output.templateIndex = i;
                kept.push_back(output);
                break;
            }
        }
    }
    plan.outputs = kept;
}

bool noOutputMade(const char* role)
{
    return StoreCore::LastError::fail(std::string("ParaOut/Layers（") + role + "）", "没有创建任何输出图层");
}

bool noSourceOpened(const OperatorStores& stores, const std::vector<std::string>& lists)
{
    StoreCore::LastError::set(stores.noneOpened(lists));
    return false;
}

// The step's error is set before finish so that closing the stores cannot supply the reason first.
// Finish runs for failed runs as well.
bool finishOperatorRun(OperatorStores& stores, bool ran, const char* step)
{
    if (!ran)
        StoreCore::LastError::setIfNone(step, "运行失败");
    const bool placed = stores.finish(ran);
    return ran && placed;
}

bool failNoLayers(const char* role)
{
    return StoreCore::LastError::fail(std::string("ParaIn/Layers（") + role + "）", "没有给出图层");
}

// Lines up inputs with outputs by index, then adds the opened inputs that have no output. With A,
// B, C opened and outputs made from A and C, inputs become A, C, B against two outputs.
TemplatePairs pairedWithTemplates(const OperatorStores& stores, const std::string& inputList,
    const std::string& outputList)
{
    TemplatePairs pairs;
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.planned->list != outputList)
            continue;
        pairs.inputs.push_back(held.templateStore);
        pairs.outputs.push_back(held.store);
    }
    for (StoreCore::DataStore* store : stores.opened(inputList)) {
        bool paired = false;
        for (StoreCore::DataStore* input : pairs.inputs)
            paired = paired || input == store;
        if (!paired)
            pairs.inputs.push_back(store);
    }
    return pairs;
}

// Outputs are paired from the list named "output", so the mission's table has to use that name.
bool openWithPairedOutputs(OperatorStores& stores, const char* role, const std::string& list,
    const char* outputRole, TemplatePairs& pairs)
{
    if (stores.plan().layers(list).empty())
        return failNoLayers(role);
    stores.openInputs();
    if (!stores.anyOpened({list}))
        return noSourceOpened(stores, {list});
    stores.createOutputs();
    pairs = pairedWithTemplates(stores, list, "output");
    return !pairs.outputs.empty() || noOutputMade(outputRole);
}

// Tries the first opened input only; if creation fails there, later inputs are not tried.
bool createOutputAfterFirstOpened(OperatorStores& stores, PlannedOutput& planned, const std::string& list)
{
    const DataStoreList& inputs = stores.list(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == nullptr)
            continue;
        planned.templateIndex = i;
        return stores.createOutputFrom(planned, inputs[i]) || noOutputMade("ParaOut");
    }
    return noOutputMade("ParaOut");
}

bool unboundSetter(const std::string& setter)
{
    return StoreCore::LastError::fail("任务表", "处理器未提供设置函数 " + setter);
}

StoreCore::DataStore* createOutputAfterFirstOpened(OperatorStores& stores, CallPlan& plan, const std::string& inputs,
    const std::string& output)
{
    const std::vector<const MissionElement*> elements = childElements(plan.paraOut);
    if (elements.empty()) {
        noOutputMade("ParaOut");
        return nullptr;
    }
    // Replaces the whole output plan with one entry, which the held output then points at;
    // plan.outputs must not be reassigned afterwards while the store is held.
    plan.outputs = {{elements.front(), output, inputs, 0, 0}};
    if (!createOutputAfterFirstOpened(stores, plan.outputs.front(), inputs))
        return nullptr;
    const DataStoreList made = stores.outputs(output);
    return made.empty() ? nullptr : made.front();
}

// Stricter than openWithPairedOutputs: one output that could not be made from an opened template
// fails the mission. A null role gives the message without a role.
bool openPairedInputsAndOutputs(OperatorStores& stores, const std::string& list, const char* role,
    const char* outputRole)
{
    if (stores.plan().layers(list).empty())
        return role != nullptr ? failNoLayers(role) : StoreCore::LastError::fail("ParaIn/Layers", "没有给出图层");
    stores.openInputs();
    if (!stores.anyOpened({list}))
        return noSourceOpened(stores, {list});
    stores.createOutputs();
    if (stores.heldOutputs().empty())
        return noOutputMade(outputRole);
    return stores.everyOutputMade();
}

// Expects openInputs to have run. The edits vector belongs to the caller and must stay unchanged
// until finish, as the held copies point into it. On failure the copies made so far stay held for
// finish to close.
bool stageInPlaceCopies(OperatorStores& stores, std::vector<PlannedOutput>& edits, const std::string& list,
    const std::string& editList)
{
    const std::vector<PlannedLayer>& layers = stores.plan().layers(list);
    const DataStoreList& inputs = stores.list(list);
    edits.clear();
    edits.reserve(layers.size());
    // One entry for each planned layer, opened or not, so edits, layers and inputs share an index.
    for (size_t i = 0; i < layers.size(); ++i)
        edits.push_back({layers[i].element, editList, list, i});
    for (size_t i = 0; i < inputs.size() && i < edits.size(); ++i) {
        if (inputs[i] == nullptr)
            continue;
        if (!stores.createOutputFrom(edits[i], inputs[i]))
            return StoreCore::LastError::fail("图层 " + layerElementText(layers[i].element), "无法建立编辑副本");
        // The newest output of the list is the copy just created, because createOutputFrom appends
        // and outputs keeps that order.
        if (!StoreTools::DataStoreSetup::convertDataStore(inputs[i], stores.outputs(editList).back(), 2048)) {
            StoreCore::LastError::setIfNone("图层 " + layerElementText(layers[i].element), "无法复制到编辑副本");
            return false;
        }
    }
    return true;
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
