// The missions of the HydroOps river operators built on the operator-mission
// frame: 217 (river sources checked), 221 (redundant rivers thinned, widths
// graded along the rivers), 235 (isolated rivers found) and 270 (rivers
// graded into levels by the widths of their ends). Each takes the
// children of the first ParaIn/Layers element as its rivers and writes
// river k into the output made after it; the operators build their own
// topology in the run.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <HydroOps/Isolate/DataIsolateRiver.h>
#include <HydroOps/Level/DataRiverLevelUniqueValue.h>
#include <HydroOps/SourceCheck/DataRiverSourceCheck.h>
#include <HydroOps/Width/DataRiverRedundancyGradual.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Builds a new setter set on each call and returns it by value, so that a caller can add its
// operator's own names before freezing the result. An operator can use it only if it has all seven
// members with these parameter types. DataRiverLevelUniqueValue has its own full list further
// down, which leaves out setTopoProcessType.
template <class Op>
SetterBinding<Op> riverTopologySetters()
{
    // The text on the left is the name a planned call is looked up by, and the member on the right
    // is what then runs. The two are spelled alike, so setMemeoryLinkFIDs has to stay as it is on
    // both sides.
    return {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setTopoProcessType", bindSetter<Op, int>(&Op::setTopoProcessType)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
    };
}

// The shared topology settings plus the three that only the source check takes. The set is built
// on the first call and lives until the program ends, so the reference returned here stays valid
// for any later run.
const SetterBinding<HydroOps::DataRiverSourceCheck>& sourceCheckSetters()
{
    using Op = HydroOps::DataRiverSourceCheck;
    // The lambda is called on the spot: it lets the set be put together in two steps and still be
    // a const static, which the language initialises once even when several threads arrive
    // together.
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = riverTopologySetters<Op>();
        // None of these three names occurs among the seven shared ones, so the insert only adds. A
        // name given in both places would be a clash to settle by hand, as an insert does not
        // replace an entry.
        setters.insert({
            {"setCheckField", bindTextSetter<Op>(&Op::setCheckField)},
            {"setCheckType", bindSetter<Op, unsigned char>(&Op::setCheckType)},
            {"setLinkMode", bindSetter<Op, unsigned char>(&Op::setLinkMode)},
        });
        return setters;
    }();
    return kSetters;
}

// The shared topology settings plus six for thinning and width grading. Five of them take one
// value; the last takes two and therefore has a binding written out by hand.
const SetterBinding<HydroOps::DataRiverRedundancyGradual>& redundancyGradualSetters()
{
    using Op = HydroOps::DataRiverRedundancyGradual;
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = riverTopologySetters<Op>();
        setters.insert({
            {"setRiverStandardLength", bindSetter<Op, double>(&Op::setRiverStandardLength)},
            {"setFromWidth", bindSetter<Op, double>(&Op::setFromWidth)},
            {"setToWidth", bindSetter<Op, double>(&Op::setToWidth)},
            {"setFromField", bindTextSetter<Op>(&Op::setFromField)},
            {"setToField", bindTextSetter<Op>(&Op::setToField)},
            {"addRiverLengthToWidth",
                [](Op& op, const SettingValue& value) {
                    // The planned value has to be a list of at least two texts, because both are
                    // read by index and turned into numbers here. A value of {"1000", "0.4"}
                    // becomes addRiverLengthToWidth(1000.0, 0.4): the length first, then the
                    // width.
                    const auto& pair = std::get<std::vector<std::string>>(value);
                    op.addRiverLengthToWidth(stringToDouble(pair[0]), stringToDouble(pair[1]));
                }},
        });
        return setters;
    }();
    return kSetters;
}

// The seven shared settings plus eleven of the isolation search, eighteen names in all. The
// byte-wide ones (setModeStyle, setExtendStyle) are bound as unsigned char; setModeStyle of the
// level operator below takes a 64-bit number instead, so the two entries cannot be swapped.
const SetterBinding<HydroOps::DataIsolateRiver>& isolateRiverSetters()
{
    using Op = HydroOps::DataIsolateRiver;
    static const SetterBinding<Op> kSetters = [] {
        SetterBinding<Op> setters = riverTopologySetters<Op>();
        setters.insert({
            {"setRestuctEntity", bindSetter<Op, bool>(&Op::setRestuctEntity)},
            {"setLengthEpsilon", bindSetter<Op, double>(&Op::setLengthEpsilon)},
            {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
            {"setExtendLengthEpsilon", bindSetter<Op, double>(&Op::setExtendLengthEpsilon)},
            {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
            {"setExtendStyle", bindSetter<Op, unsigned char>(&Op::setExtendStyle)},
            {"setAngleEpsilon", bindSetter<Op, double>(&Op::setAngleEpsilon)},
            {"setExtendScaleEpsilon", bindSetter<Op, double>(&Op::setExtendScaleEpsilon)},
            {"setMaxStrokeLength", bindSetter<Op, double>(&Op::setMaxStrokeLength)},
            {"setMaxStrokeRatio", bindSetter<Op, double>(&Op::setMaxStrokeRatio)},
            {"setIsolateField", bindTextSetter<Op>(&Op::setIsolateField)},
        });
        return setters;
    }();
    return kSetters;
}

// 217 and 221: the rivers and the outputs handed over, every setting set,
// the run, then the outputs the operator answers (a field it added may have
// reopened one) put in place.
template <class Op>
bool runRiverResultMission(const MissionTable& table, const SetterBinding<Op>& setters, const char* step,
    const MissionElement* mission, const std::string& base)
{
    // The order of the locals matters. They are destroyed in reverse, so the operator goes first,
    // then the stores it was handed, then the plan the stores were made from.
    CallPlan plan;
    if (!planMission(table, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // Opens the rivers and makes their outputs in one step. When it answers false the mission ends
    // here, before an operator exists.
    if (!openPairedInputsAndOutputs(stores, "source", nullptr, "DstDataStores"))
        return false;
    OperatorPtr<Op> river(Op::create());
    if (river == nullptr)
        return StoreCore::LastError::fail(step, "无法创建算子");
    // opened() gives just the layers that did open, so no null reaches the operator. The rivers go
    // in first and the outputs second, both in their planned order, which is what pairs river k
    // with its output.
    for (StoreCore::DataStore* store : stores.opened("source"))
        river->addSourceLayer(store);
    river->setResultLayers(stores.outputs("output"));
    if (!applyCalls(*river, setters, plan.deferredCalls))
        return false;
    // The answer is kept rather than returned at once: the outputs the operator now holds must be
    // adopted before finishOperatorRun deals with them, and that applies to a failed run as well.
    const bool ran = river->process();
    stores.adoptOutputs("output", river->getResultDataStores());
    return finishOperatorRun(stores, ran, step);
}

// Written out in full instead of starting from riverTopologySetters, since it has no
// setTopoProcessType to bind. The other six shared names are repeated here, so a change to one of
// them in the template has to be made here too.
const SetterBinding<HydroOps::DataRiverLevelUniqueValue>& riverWidthLevelSetters()
{
    using Op = HydroOps::DataRiverLevelUniqueValue;
    static const SetterBinding<Op> kSetters = {
        {"setFromField", bindTextSetter<Op>(&Op::setFromField)},
        {"setToField", bindTextSetter<Op>(&Op::setToField)},
        {"setRivelLevelField", bindTextSetter<Op>(&Op::setRivelLevelField)},
        {"setIsNonLinearofMainRiverGradient", bindSetter<Op, bool>(&Op::setIsNonLinearofMainRiverGradient)},
        {"addMainRiverLevel", bindSetter<Op, std::uint64_t>(&Op::addMainRiverLevel)},
        {"addUniqueValue", bindSetter<Op, double>(&Op::addUniqueValue)},
        {"addUniqueLevel", bindSetter<Op, std::uint64_t>(&Op::addUniqueLevel)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setLinkArcStyle", bindSetter<Op, unsigned char>(&Op::setLinkArcStyle)},
        {"setMemeoryLinkFIDs", bindSetter<Op, bool>(&Op::setMemeoryLinkFIDs)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setUniqueValueField", bindTextSetter<Op>(&Op::setUniqueValueField)},
        {"setIsLinkExport", bindSetter<Op, bool>(&Op::setIsLinkExport)},
        {"setModeStyle", bindSetter<Op, std::uint64_t>(&Op::setModeStyle)},
        {"setMinWidth", bindSetter<Op, double>(&Op::setMinWidth)},
    };
    return kSetters;
}

// Compares the whole text, so "True" or "1" leaves the layer unmarked, and so does an absent
// attribute.
bool riverLayerFlag(const PlannedLayer& layer, const char* attribute)
{
    return getAttributeText(layer.element, attribute) == "true";
}

} // namespace

bool FunctionsProcessing::ParseDataRiverSourceCheckMission(const MissionElement* mission, const std::string& base)
{
    return runRiverResultMission(kRiverSourceCheckMission, sourceCheckSetters(), "河流源头检查", mission, base);
}

bool FunctionsProcessing::ParseDataRiverRedundancyGradualMission(const MissionElement* mission, const std::string& base)
{
    return runRiverResultMission(kRiverRedundancyGradualMission, redundancyGradualSetters(), "河流冗余与渐变宽度",
        mission, base);
}

// Does by hand what runRiverResultMission does for the other three missions, because this operator
// takes its outputs one at a time and also needs the restrict and polygon layers picked out
// between the outputs and the settings.
bool FunctionsProcessing::ParseDataIsolateRiverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kIsolateRiverMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    if (!openPairedInputsAndOutputs(stores, "source", nullptr, "DstDataStores"))
        return false;
    OperatorPtr<HydroOps::DataIsolateRiver> isolate(HydroOps::DataIsolateRiver::create());
    if (isolate == nullptr)
        return StoreCore::LastError::fail("孤立河流识别", "无法创建算子");
    // A layer marked restrict="true" or polygon="true" (exactly) is a
    // source too; the set holds it once and releases it once.
    const DataStoreList& sources = stores.list("source");
    // sources and layers share their positions: a layer that did not open leaves a null in sources
    // rather than closing the gap. If the second of three fails, sources is {a, null, c} and
    // layers[2] still describes c, whereas opened() would have c at position 1.
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    for (StoreCore::DataStore* store : stores.opened("source"))
        isolate->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        isolate->addResultLayer(store);
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != nullptr && riverLayerFlag(layers[i], "restrict"))
            isolate->addRestrictLayer(sources[i]);
    }
    // A second pass, so the restrict layers are all handed over before the first polygon layer.
    // The two marks do not exclude each other: a layer with both is added in both roles.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] != nullptr && riverLayerFlag(layers[i], "polygon"))
            isolate->addPolygonLayer(sources[i]);
    }
    if (!applyCalls(*isolate, isolateRiverSetters(), plan.deferredCalls))
        return false;
    const bool ran = isolate->process();
    // The isolation field added to an output may have reopened it.
    stores.adoptOutputs("output", isolate->getResultDataStores());
    return finishOperatorRun(stores, ran, "孤立河流识别");
}

// Mission 270 takes the same path as 217 and 221, although its setter set stands alone. That works
// because the template asks of the operator only create, addSourceLayer, setResultLayers, process
// and getResultDataStores.
bool FunctionsProcessing::ParseDataRiverLevelUniqueValueMission(const MissionElement* mission, const std::string& base)
{
    return runRiverResultMission(kRiverLevelUniqueValueMission, riverWidthLevelSetters(), "河流宽度分级", mission,
        base);
}

} // namespace TaskRunner
} // namespace Vel
