#pragma once

// What the handlers of ids 100-178 share beyond the operator-mission frame:
// the operator's lifetime, the failure lines of a mission without inputs or
// outputs, the finish after a run, and outputs kept beside the sources they
// were made from when an operator pairs them by position.

#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

template <class Operator>
struct ExtOperatorDeleter {
    void operator()(Operator* op) const { Operator::destroy(op); }
};
template <class Operator>
using ExtOperatorPtr = std::unique_ptr<Operator, ExtOperatorDeleter<Operator>>;

// The setters that every topology-building operator of these missions
// takes the same way, added to bindings.
template <class Operator>
OperatorMission::SetterBinding<Operator> extToleranceSetters(OperatorMission::SetterBinding<Operator> bindings)
{
    using namespace OperatorMission;
    bindings.emplace("setFuzzyTolerance", bindSetter<Operator, double>(&Operator::setFuzzyTolerance));
    bindings.emplace("setIntersectionEpsilon", bindSetter<Operator, double>(&Operator::setIntersectionEpsilon));
    bindings.emplace(
        "setRedundancyVertexTolerance", bindSetter<Operator, double>(&Operator::setRedundancyVertexTolerance));
    bindings.emplace("setTesselationMode", bindSetter<Operator, bool>(&Operator::setTesselationMode));
    bindings.emplace("setPrecision", bindSetter<Operator, int>(&Operator::setPrecision));
    return bindings;
}

// The switches of the operators that edit a topology and write their
// results through it, added to bindings.
template <class Operator>
OperatorMission::SetterBinding<Operator> extTopologyEditSetters(OperatorMission::SetterBinding<Operator> bindings)
{
    using namespace OperatorMission;
    bindings.emplace("setTopoConnectionString", bindTextSetter<Operator>(&Operator::setTopoConnectionString));
    bindings.emplace("setOutputTopoStyle", bindSetter<Operator, unsigned char>(&Operator::setOutputTopoStyle));
    bindings.emplace("setIsOnlyArcBuilder", bindSetter<Operator, bool>(&Operator::setIsOnlyArcBuilder));
    bindings.emplace("setUnCertaintyAreaRatio", bindSetter<Operator, double>(&Operator::setUnCertaintyAreaRatio));
    bindings.emplace(
        "setOutputFilterUnCertainty", bindSetter<Operator, bool>(&Operator::setOutputFilterUnCertainty));
    bindings.emplace("setIsProcess", bindSetter<Operator, bool>(&Operator::setIsProcess));
    bindings.emplace("setIsResultTopology", bindSetter<Operator, bool>(&Operator::setIsResultTopology));
    return extToleranceSetters(std::move(bindings));
}

// The classField attribute of a source element in the store's own encoding:
// empty when missing, or (with a warning naming the layer) when the layer
// has no such field, so that its features form one class. False, naming the
// layer, when the store's code page cannot hold the name.
bool extClassField(const MissionElement* element, const StoreCore::DataStore* store, std::string& field);

// Reads the mission against its table and refuses, before anything opens,
// one whose list names no layer or two of whose outputs name one layer.
bool extPlan(const OperatorMission::MissionTable& table, const MissionElement* mission, const std::string& base,
    const std::string& list, OperatorMission::CallPlan& plan);

// Opens every planned input; false, naming its elements, when none of the
// list opened. sources: the list's opened stores, in order.
bool extOpenInputs(OperatorMission::OperatorStores& stores, const std::string& list, DataStoreList& sources);

// False, naming every element of the lists, none of which opened.
bool extNoInput(const OperatorMission::OperatorStores& stores, const std::vector<std::string>& lists);
// False, naming the output role of which no layer was made.
bool extNoOutput(const char* role);
// Creates the planned outputs and answers the first of the list; null,
// naming where the mission places it, when none was made.
StoreCore::DataStore* extFirstOutput(OperatorMission::OperatorStores& stores, const std::string& list,
    const std::string& where);
// The run's outcome, then the outputs put in place (or removed).
bool extFinish(OperatorMission::OperatorStores& stores, bool ran, const char* step);

// Opens every planned input and creates the outputs; false, naming them,
// when none of the source list opened, no output of the first of the
// output lists was made (role: its element's name), or an output of any of
// them would take another source's result. sources: the list's opened
// stores, in order.
bool extOpenAndCreate(OperatorMission::OperatorStores& stores, const std::string& sourceList, DataStoreList& sources,
    const std::vector<std::string>& outputLists, const char* role);

// Copies every made output of the list (empty: of every list) its template
// into it (block size 2048, whatever the layer names): the pass-through of a
// mission with nothing to run against. False, naming the output, at the
// first copy that fails.
bool extCopySourcesIntoOutputs(OperatorMission::OperatorStores& stores, const std::string& list = "");

// The planned calls of both times, in order.
template <class Operator>
bool extApplyCalls(Operator& op, const OperatorMission::SetterBinding<Operator>& setters,
    const OperatorMission::CallPlan& plan)
{
    return OperatorMission::applyCalls(op, setters, plan.immediateCalls)
        && OperatorMission::applyCalls(op, setters, plan.deferredCalls);
}

// The positions in the list of its inputs that opened, in order.
std::vector<size_t> extOpenedPositions(const OperatorMission::OperatorStores& stores, const std::string& list);

// For operators that drop null outputs and pair the j-th output with the
// j-th source: an output whose place would shift because an opened source
// before it got none would take another source's result, so the mission is
// refused naming it.
bool extOutputsInPairs(const OperatorMission::OperatorStores& stores, const std::string& sourceList,
    const std::string& outputList);

// For operators that keep null outputs: the outputs of one list in the
// places of the opened sources they were made from (null where a source has
// none), so that a failed creation shifts no later pair. A single output
// takes every source's result, as the operators write one layer.
DataStoreList extAlignedOutputs(const OperatorMission::OperatorStores& stores, const std::string& list,
    const std::string& sourceList = "source");

} // namespace TaskRunner
} // namespace Vel
