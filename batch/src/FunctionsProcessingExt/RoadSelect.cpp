// The road network selection, point and road point missions among ids
// 100-178 on the operator-mission frame: road networks thinned by their
// strokes (117), points aggregated (118) and road extreme points (127).

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"
#include <TaskRunner/OperatorMission/RoadLayerMarks.h>

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/roadsurface/RoadExtrPoint.h>
#include <CartoOps/settlement/PointAggregation.h>
#include <RoadGraphOps/Select/RoadNetworkSelector.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Extends the table made by roadSelectorSetters with three entries of this mission.
// addClassifyRate differs from the others: its value is a list of texts, and one planned call
// becomes one operator call per usable number.
const SetterBinding<RoadGraphOps::RoadNetworkSelector>& roadSelectSetters()
{
    using Op = RoadGraphOps::RoadNetworkSelector;
    static const SetterBinding<Op> kSetters = roadSelectorSetters<Op>({
        {"setInTopoLayer", bindTextSetter<Op>(&Op::setInTopoLayer)},
        {"setInTopoLayerName", bindTextSetter<Op>(&Op::setInTopoLayerName)},
        // A piece that is no number is left out, with a warning, rather
        // than becoming a class that keeps nothing.
        {"addClassifyRate",
            [](Op& op, const SettingValue& value) {
                // With the pieces "0.5", "x" and "0.8" the operator gets 0.5 and then 0.8, and "x"
                // gives a warning. The rates after a dropped piece thus move up one place in the
                // order of calls.
                for (const std::string& piece : std::get<std::vector<std::string>>(value)) {
                    bool accepted = false;
                    const double rate = stringToDouble(piece, &accepted);
                    if (accepted)
                        op.addClassifyRate(rate);
                    else
                        MissionReport::warn("ClassifyRate 中的“" + piece + "”不是数字，未用");
                }
            }},
    });
    return kSetters;
}

// Setter table for point aggregation. setSelectMethod takes an int and the buffer distance a
// double; the field name goes through the text binding.
const SetterBinding<CartoKernel::PointAggregation>& pointAggregationSetters()
{
    using Op = CartoKernel::PointAggregation;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setMergeInfoField", bindTextSetter<Op>(&Op::setMergeInfoField)},
        {"setSelectMethod", bindSetter<Op, int>(&Op::setSelectMethod)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::RoadExtrPoint>& roadExtremeSetters()
{
    using Op = CartoKernel::RoadExtrPoint;
    static const SetterBinding<Op> kSetters = {
        {"setDistance", bindSetter<Op, double>(&Op::setDistance)},
        {"addPointZField", bindTextSetter<Op>(&Op::addPointZField)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

// The element right after the first FilePath child of ParaIn, whatever its
// name; null when there is none.
const MissionElement* roadSelectNextElement(const MissionElement* element)
{
    // Null is accepted so that the caller can pass the result of firstChildElement straight in,
    // even when ParaIn has no FilePath.
    if (element == nullptr)
        return nullptr;
    element = element->next_sibling();
    // Siblings in rapidxml may also be text or comment nodes. They are passed over, so a comment
    // between FilePath and the next element does not hide that element.
    while (element != nullptr && element->type() != rapidxml::node_element)
        element = element->next_sibling();
    return element;
}

} // namespace

// Thins roads by the marks on their layers. If no opened layer is marked as selected, the sources
// are copied to the outputs instead and the selector is never run. Otherwise layers, outputs,
// tool, marks and planned calls are handed over in that order before process.
bool FunctionsProcessingExt::ParseRoadNetworkSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadNetworkSelectMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    std::vector<RoadLayerMarks> marks;
    // Gives one entry per planned source layer, in plan order. The loop below relies on this when
    // it reads marks[i] beside sources[i].
    if (!roadLayerMarks(plan, marks))
        return false;
    // Comes before the output check and before the stores are built, since both work from the plan
    // as this call leaves it. Its layer is asked for later as the "tool" list.
    planRoadToolLayer(plan);
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RoadGraphOps::RoadNetworkSelector> selector(RoadGraphOps::RoadNetworkSelector::create());
    // Positions are those of the opened layers, the order the selector
    // received them in.
    const DataStoreList& sources = stores.list("source");
    // Holds the selector's position and the marks of the same layer. If the second of three
    // sources did not open, the entries are 0 with marks[0] and 1 with marks[2]. The pointers lead
    // into marks, so that vector must not grow or shrink from here on.
    std::vector<std::pair<int, const RoadLayerMarks*>> opened;
    bool anySelected = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        selector->addSourceLayer(sources[i]);
        // The size is read before the entry is added, so the first opened layer gets position 0.
        // Using i instead would be wrong after the first gap.
        opened.emplace_back(static_cast<int>(opened.size()), &marks[i]);
        anySelected = anySelected || marks[i].selected;
    }
    stores.createOutputs();
    if (!anySelected) {
        // Nothing to select by: each output is a copy of the source it was
        // made after, and a copy that fails fails the mission rather than
        // leaving a part-written layer in the source's place.
        return finishOperatorRun(stores, extCopySourcesIntoOutputs(stores), "道路网选取（复制）");
    }
    // The selector pairs its j-th output with its j-th source: a source
    // without an output would hand the next one's result to the wrong layer.
    if (!extOutputsInPairs(stores, "source", "output"))
        return false;
    for (StoreCore::DataStore* store : stores.outputs("output"))
        selector->addDstLayer(store);
    // A tool layer is optional. If several opened, the last one is used.
    const DataStoreList tools = stores.opened("tool");
    if (!tools.empty())
        selector->setToolDataStore(tools.back());
    // Selection and rate apply to marked layers only, the simplify length to all opened ones. A
    // layer marked without a rate gets addSelectLayerID and addLayerSimLen, but no rate call.
    for (const auto& layer : opened) {
        if (layer.second->selected) {
            selector->addSelectLayerID(layer.first);
            if (layer.second->hasRate)
                selector->addSelectLayerIDAndRate(layer.first, layer.second->rate);
        }
        selector->addLayerSimLen(layer.first, layer.second->simplifyLength);
    }
    // The remaining planned calls are applied once layers, outputs and marks are in place. A
    // failure here returns before process.
    if (!applyCalls(*selector, roadSelectSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    selector->process();
    // The mission's success is taken from this export, which must follow process and come before
    // the selector is released.
    const bool ran = selector->exportDataResult();
    selector.reset();
    return finishOperatorRun(stores, ran, "道路网选取");
}

// Works on one source and one output, the first of each list. Further layers that opened are not
// passed to the operator.
bool FunctionsProcessingExt::ParsePointAggregationMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointAggregationMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有给出图层");
    OperatorStores stores(plan, base);
    DataStoreList sources;
    // Success here is what the later sources.front() depends on, as the list is not tested again.
    if (!extOpenInputs(stores, "source", sources))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<CartoKernel::PointAggregation> op(CartoKernel::PointAggregation::create());
    op->setSourceDataStore(sources.front());
    op->setDstDataStore(outputs.front());
    if (!extApplyCalls(*op, pointAggregationSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    const bool ran = op->exportResultPoint();
    // The operator may answer a new handle for its output.
    StoreCore::DataStore* answered = op->getDstDataStore();
    // Done while the operator still exists and before extFinish, so that the mission is finished
    // with the store now in use. A null answer or the same handle changes nothing.
    if (answered != nullptr && answered != outputs.front())
        stores.replaceOutput(outputs.front(), answered);
    op.reset();
    return extFinish(stores, ran, "点聚合");
}

// Completes its plan by hand: the table gives the lines, while the point layer and the output are
// added here. Both additions must be made before checkDistinctOutputs and OperatorStores, which
// take the plan as their input.
bool FunctionsProcessingExt::ParseRoadExtremePointMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRoadExtremePointMission, mission, base, plan))
        return false;
    if (plan.layers("line").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有给出道路线图层");
    // The point layer is found by position, not by name: it is the element right after the first
    // FilePath of ParaIn. Putting another element between the two would make that one the point
    // layer.
    const MissionElement* pointElement = roadSelectNextElement(firstChildElement(plan.paraIn, "FilePath"));
    if (pointElement == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePath", "之后没有点图层元素，输出没有模板");
    PlannedLayer point;
    point.element = pointElement;
    point.role = "point";
    plan.inputs["point"].push_back(point);
    // The output is tied to the "point" list, which serves as its template. If ParaOut has no
    // FilePath nothing is added here, and the mission fails later with the message that no output
    // layer was created.
    const MissionElement* outputElement = firstChildElement(plan.paraOut, "FilePath");
    if (outputElement != nullptr)
        plan.outputs.push_back({outputElement, "output", "point", 0, 0});
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Lines and points are both required, and each is checked before outputs are created. This
    // also makes the front() calls below valid.
    const DataStoreList lines = stores.opened("line");
    if (lines.empty())
        return extNoInput(stores, {"line"});
    const DataStoreList points = stores.opened("point");
    if (points.empty())
        return extNoInput(stores, {"point"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "没有创建输出图层");
    ExtOperatorPtr<CartoKernel::RoadExtrPoint> op(CartoKernel::RoadExtrPoint::create());
    op->addLineLayer(lines.front());
    op->addPointLayer(points.front());
    op->setResultLayer(outputs.front());
    if (!extApplyCalls(*op, roadExtremeSetters(), plan))
        return false;
    StoreCore::LastError::clear();
    op->process();
    // The result of the mission comes from this call, made after process and before the operator
    // is released.
    const bool ran = op->exportResultData();
    op.reset();
    return extFinish(stores, ran, "道路极值点");
}

} // namespace TaskRunner
} // namespace Vel
