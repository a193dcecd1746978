#pragma once

// The stores of one operator mission, opened and created as its call plan
// says: every input list with its null entries (a layer that did not open),
// every output with the input it was made from. Outputs are written under a
// temporary name and take their place (over their template input when they
// name it) only when finish is told the run succeeded; whatever is held when
// the set goes is released and every output not finished is removed, so
// every path out of a handler lets its stores go exactly once.

#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

struct HeldOutput {
    StoreCore::DataStore* store = nullptr;
    const PlannedOutput* planned = nullptr;
    StoreCore::DataStore* templateStore = nullptr;
    std::unique_ptr<StoreTools::StagedOutput> staging;
};

class OperatorStores {
public:
    OperatorStores(const CallPlan& plan, const std::string& base);
    ~OperatorStores();
    OperatorStores(const OperatorStores&) = delete;
    OperatorStores& operator=(const OperatorStores&) = delete;

    const CallPlan& plan() const { return m_plan; }

    // Opens every planned input layer; a layer that does not open is a null
    // entry, and a warning names it.
    void openInputs();
    // The list's stores by position, nulls included.
    const DataStoreList& list(const std::string& name) const;
    // The store at the position of a template list ("a+b" joins a and b),
    // or null.
    StoreCore::DataStore* templateStore(const std::string& templateList, size_t index) const;
    // Its stores that opened, in order.
    DataStoreList opened(const std::string& name) const;
    // Whether some store of the lists opened.
    bool anyOpened(const std::vector<std::string>& names) const;
    // The cause line of lists of which none opened: every element named.
    std::string noneOpened(const std::vector<std::string>& names) const;

    // Checks the selection of input i of the list (its "sql" text, handed
    // to the operator as written): false when the text cannot be put in the
    // store's code page (the layer named in LastError). A selection that
    // matches no feature is logged with its layer and text: the operator
    // then works on nothing from that layer. True without a selection.
    bool checkSelection(const std::string& list, size_t i) const;

    // Creates every planned output whose template opened; one that cannot
    // be created is left out (a warning names it) and its template stays as
    // it is. With most, the walk stops once that many exist.
    void createOutputs(size_t most = static_cast<size_t>(-1));
    // Creates one more output after the given template (an opened input of
    // this set), as createOutputs does; planned must outlive the set. False,
    // with a warning naming it, when it cannot be created.
    bool createOutputFrom(const PlannedOutput& planned, StoreCore::DataStore* templateStore);
    // An operator that replaced an output store (a field added to it) hands
    // back the new one: the set holds and commits that instead.
    void replaceOutput(StoreCore::DataStore* before, StoreCore::DataStore* after);
    // The created outputs of the list, in creation order.
    DataStoreList outputs(const std::string& list) const;
    const std::vector<HeldOutput>& heldOutputs() const { return m_outputs; }
    // True when every planned output whose template opened was made; false
    // naming the first that was not (an operator that writes layer i into
    // output i would shift every later one).
    bool everyOutputMade() const;
    // Takes the stores an operator answered for the list's outputs, in
    // creation order (a field insertion may answer a new handle for its
    // layer): the set finishes and releases those.
    // (An operator that adds a field to an output may reopen it and leave
    // the new store in its own list, the old one then gone.)
    void adoptOutputs(const std::string& list, const DataStoreList& stores);
    // Releases one input now (a store the handler no longer needs).
    void releaseInput(StoreCore::DataStore* store);
    // Releases every input, then puts every output in place when succeeded
    // (otherwise removes it). True when succeeded and every output is in
    // place; a failed commit names its output in LastError.
    bool finish(bool succeeded);

    // Stores opened or created by every set and not yet released: a test
    // that runs missions reads it to find stores a path left open.
    static long heldCount();

private:
    const CallPlan& m_plan;
    std::string m_base;
    std::map<std::string, DataStoreList> m_inputs;
    std::vector<HeldOutput> m_outputs;
    bool m_finished = false;

    void release(StoreCore::DataStore*& store);
    // The template of a planned output: its place in the template list, or
    // past that list's end in the list it goes on with; null when none opened.
    StoreCore::DataStore* plannedTemplate(const PlannedOutput& planned) const;
};

// The one output of a mission that writes all its inputs into one layer:
// the first child of ParaOut, whatever its name, planned into output after
// the first store of inputs that opened and created; null, with the cause
// in LastError, when it cannot be. plan is the one the stores were made
// from.
StoreCore::DataStore* createOutputAfterFirstOpened(OperatorStores& stores, CallPlan& plan, const std::string& inputs,
    const std::string& output);

// Outputs that take their template by its place among the stores of their
// template list that opened, a layer that did not open keeping no place:
// each planned output's position is moved onto the k-th opened store, and
// one past the last opened store is left out. Told before createOutputs.
void takeTemplatesAmongOpened(CallPlan& plan, const OperatorStores& stores);

// The cause lines every operator mission gives: no output of the role was
// made; none of the lists' stores opened (each element named).
bool noOutputMade(const char* role);
bool noSourceOpened(const OperatorStores& stores, const std::vector<std::string>& lists);
// The cause of a mission given no layer element of the input role.
bool failNoLayers(const char* role);
// Opens the inputs and makes the outputs of a mission that writes layer k
// of the list into the k-th output made: false, with the cause, when the
// list has no layer element (role names it; null: the children of the
// first ParaIn/Layers), none of them opens, no output is made (outputRole
// names it) or an output is missing, which would shift every later layer
// into another's output.
bool openPairedInputsAndOutputs(OperatorStores& stores, const std::string& list, const char* role,
    const char* outputRole);
// The run's outcome, then the outputs put in place (or removed): true when
// the run succeeded and every output is in place; a failed run without a
// reason of its own is named by its step.
bool finishOperatorRun(OperatorStores& stores, bool ran, const char* step);
// Creates the one output of a mission after the first store of the list
// that opened, planned taking that position; planned must outlive the set.
// False, naming ParaOut, when it cannot be made.
bool createOutputAfterFirstOpened(OperatorStores& stores, PlannedOutput& planned, const std::string& list);

// A mission that writes into its input layers works on copies: every
// opened store of the list is copied into a staged layer of its own name
// (planned into editList, one entry of edits per layer of the list; edits
// must outlive the set), which replaces the input only when the run is
// finished as succeeded, so a failed run leaves the input as it was. False,
// naming the layer or the copy, when a copy cannot be made.
bool stageInPlaceCopies(OperatorStores& stores, std::vector<PlannedOutput>& edits, const std::string& list,
    const std::string& editList);

// The inputs of a list and the outputs made after them, for an operator
// that pairs its two lists by position: every output with the input it was
// made from, in creation order, then the opened inputs that have no output
// (they still take part, writing nowhere).
struct TemplatePairs {
    DataStoreList inputs;
    DataStoreList outputs;
};
TemplatePairs pairedWithTemplates(const OperatorStores& stores, const std::string& inputList,
    const std::string& outputList);
// The opening of a mission whose outputs ("output") are made after its
// main list: false, naming the cause, when the role gives no layer, none of
// them opened or no output was made; otherwise the pairs.
bool openWithPairedOutputs(OperatorStores& stores, const char* role, const std::string& list,
    const char* outputRole, TemplatePairs& pairs);

// Whether the operator is of the create/destroy kind (else new/dispose).
template <class Operator, class = void>
struct OperatorHasDestroy : std::false_type {};
template <class Operator>
struct OperatorHasDestroy<Operator, std::void_t<decltype(Operator::destroy(std::declval<Operator*&>()))>>
    : std::true_type {};

// An operator of the create/destroy kind, or one made with new that ends
// itself with dispose, destroyed on every path out.
template <class Operator>
struct OperatorDeleter {
    void operator()(Operator* op) const
    {
        if constexpr (OperatorHasDestroy<Operator>::value)
            Operator::destroy(op);
        else if (op != nullptr)
            op->dispose();
    }
};
template <class Operator>
using OperatorPtr = std::unique_ptr<Operator, OperatorDeleter<Operator>>;

// Checks the selection of every input of the list and hands each opened
// input's "sql" text to the operator's addFilterSelections; false, as
// checkSelection, when a text cannot be used.
template <class Operator>
bool handSelections(const OperatorStores& stores, const std::string& list, Operator& op)
{
    const DataStoreList& inputs = stores.list(list);
    const std::vector<PlannedLayer>& layers = stores.plan().layers(list);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (!stores.checkSelection(list, i))
            return false;
        if (inputs[i] != nullptr && !layers[i].selection.empty())
            op.addFilterSelections(inputs[i], layers[i].selection.c_str());
    }
    return true;
}

// A setter of an operator by name, applied to a planned value.
template <class Operator>
using SetterBinding = std::map<std::string, std::function<void(Operator&, const SettingValue&)>>;

// Applies the calls in order; a call without a binding fails naming it
// (a table that names a setter its handler does not know).
template <class Operator>
bool applyCalls(Operator& op, const SetterBinding<Operator>& bindings, const std::vector<PlannedCall>& calls);

bool unboundSetter(const std::string& setter);

template <class Operator>
bool applyCalls(Operator& op, const SetterBinding<Operator>& bindings, const std::vector<PlannedCall>& calls)
{
    for (const PlannedCall& call : calls) {
        auto found = bindings.find(call.setter);
        if (found == bindings.end())
            return unboundSetter(call.setter);
        found->second(op, call.value);
    }
    return true;
}

// Bindings of the argument types the operators take.
template <class Operator, class Argument>
std::function<void(Operator&, const SettingValue&)> bindSetter(void (Operator::*setter)(Argument))
{
    return [setter](Operator& op, const SettingValue& value) { (op.*setter)(std::get<Argument>(value)); };
}
template <class Operator>
std::function<void(Operator&, const SettingValue&)> bindTextSetter(void (Operator::*setter)(const char*))
{
    return [setter](Operator& op, const SettingValue& value) {
        if (const std::string* text = std::get_if<std::string>(&value)) {
            (op.*setter)(text->c_str());
        } else if (const auto* pieces = std::get_if<std::vector<std::string>>(&value)) {
            for (const std::string& piece : *pieces)
                (op.*setter)(piece.c_str());
        }
    };
}
// An 8-bit setting of an operator that takes it as a plain char.
template <class Operator>
std::function<void(Operator&, const SettingValue&)> bindCharSetter(void (Operator::*setter)(char))
{
    return [setter](Operator& op, const SettingValue& value) {
        (op.*setter)(static_cast<char>(std::get<unsigned char>(value)));
    };
}
template <class Operator>
std::function<void(Operator&, const SettingValue&)> bindPairSetter(void (Operator::*setter)(const char*, const char*))
{
    return [setter](Operator& op, const SettingValue& value) {
        const TextPair& pair = std::get<TextPair>(value);
        (op.*setter)(pair.first.c_str(), pair.second.c_str());
    };
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
