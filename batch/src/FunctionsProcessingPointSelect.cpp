// The point selection and settlement missions built on the operator-mission
// frame: 181 (points kept by a grid), 185 (points kept by their buffers), 186
// (settlements kept by criteria weights), 227 (points sampled) and 229
// (settlement points kept by distance inside their outer polygons). Each
// returns what its operator answered.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/settlement/PointSample.h>
#include <CartoOps/settlement/SettlementPointSelection.h>
#include <CartoOps/settlement/SettlementSelect.h>
#include <RefineOps/PointSelect/DataGridPointSelector.h>
#include <RefineOps/PointSelect/DataPointBufferSelector.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Maps the call names a plan may carry to the selector's setters; applyCalls looks
// plan.deferredCalls up here. The table is built on the first call and the same one is handed out
// by reference afterwards.
const SetterBinding<RefineOps::DataGridPointSelector>& gridPointSetters()
{
    using Op = RefineOps::DataGridPointSelector;
    // Each binding names its setter's parameter type, so five of these take a double and
    // setWellShape a bool. A setter whose parameter changes needs its binding changed with it.
    static const SetterBinding<Op> kSetters = {
        {"setGridXSize", bindSetter<Op, double>(&Op::setGridXSize)},
        {"setGridYSize", bindSetter<Op, double>(&Op::setGridYSize)},
        {"setGridXOffset", bindSetter<Op, double>(&Op::setGridXOffset)},
        {"setGridYOffset", bindSetter<Op, double>(&Op::setGridYOffset)},
        {"setWellShape", bindSetter<Op, bool>(&Op::setWellShape)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
    };
    return kSetters;
}

// Same scheme as the grid table. The prior name is text and therefore goes through bindTextSetter,
// while the prior mode is bound as an unsigned 64-bit number.
const SetterBinding<RefineOps::DataPointBufferSelector>& pointBufferSetters()
{
    using Op = RefineOps::DataPointBufferSelector;
    static const SetterBinding<Op> kSetters = {
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setPriorName", bindTextSetter<Op>(&Op::setPriorName)},
        {"setPriorMode", bindSetter<Op, std::uint64_t>(&Op::setPriorMode)},
    };
    return kSetters;
}

// Holds the settings of 227. Its mission applies them before any layer is added, unlike the other
// missions here, which add their sources first.
const SetterBinding<CartoKernel::PointSample>& pointSampleSetters()
{
    using Op = CartoKernel::PointSample;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDis", bindSetter<Op, double>(&Op::setBufferDis)},
        {"setPointNum", bindSetter<Op, std::uint64_t>(&Op::setPointNum)},
        {"addField", bindTextSetter<Op>(&Op::addField)},
    };
    return kSetters;
}

// Only the four distances and sizes are set by name. The outer polygon layer and the field names
// depend on opened stores and layer elements, so the mission passes those itself.
const SetterBinding<CartoKernel::SettlementPointSelection>& settlementPointSetters()
{
    using Op = CartoKernel::SettlementPointSelection;
    static const SetterBinding<Op> kSetters = {
        {"setDefaultWidth", bindSetter<Op, double>(&Op::setDefaultWidth)},
        {"setDefaultLength", bindSetter<Op, double>(&Op::setDefaultLength)},
        {"setMinPointDis", bindSetter<Op, double>(&Op::setMinPointDis)},
        {"setContourBufferDis", bindSetter<Op, double>(&Op::setContourBufferDis)},
    };
    return kSetters;
}

// The settlement weights come from a 3 x 3 comparison matrix: nine numbers.
constexpr size_t kSettlementMatrixSize = 9;

// A criteria layer of 186 with its weight and type, read from its element
// before anything opens: an absent or unreadable one refuses the mission.
struct SettlementCriterion {
    // The zeros are only starting values: readSettlementCriterion overwrites both members before a
    // criterion is kept, and a failed read ends the mission.
    double weight = 0.0;
    int type = 0;
};

// Fills the criterion from the element's two attributes and returns false at the first one it
// cannot use, with the layer named in the error. Zero and negative numbers are accepted for both.
bool readSettlementCriterion(const MissionElement* element, SettlementCriterion& criterion)
{
    const std::string where = "ParaIn/Layers（LineDataStore）" + layerElementText(element);
    const std::string weight = getAttributeText(element, "weight");
    bool accepted = false;
    criterion.weight = stringToDouble(weight, &accepted);
    // The missing case is tested separately because it also picks the message. The finite test
    // keeps an infinity or NaN, should the text convert to one, out of the weights.
    if (weight == kMissingText || !accepted || !std::isfinite(criterion.weight))
        return StoreCore::LastError::fail(where, "属性 weight " + (weight == kMissingText ? std::string("未给出")
            : "“" + weight + "”不是数字"));
    const std::string type = getAttributeText(element, "type");
    const double typeValue = stringToDouble(type, &accepted);
    // The range is tested on the double, since casting a value outside int's range is undefined
    // behaviour. The comparisons are negated so that NaN, which fails every comparison, is refused
    // too.
    if (type == kMissingText || !accepted || !(typeValue >= std::numeric_limits<int>::min())
        || !(typeValue <= std::numeric_limits<int>::max()))
        return StoreCore::LastError::fail(where, "属性 type " + (type == kMissingText ? std::string("未给出")
            : "“" + type + "”不是整数"));
    // A fraction is cut towards zero: 2.9 gives type 2 and -1.5 gives -1.
    criterion.type = static_cast<int>(std::trunc(typeValue));
    return true;
}

// The settings of 186 the operator cannot take unchecked: a target scale
// it would divide by and a matrix too short for its three criteria.
bool checkSettlementSettings(const CallPlan& plan, std::vector<double>& matrix)
{
    // A scale that is not given reads as the default 0.0 and is refused here. Writing the test as
    // a negated comparison also catches NaN.
    if (!(plan.number("TargetScale", 0.0) > 0.0))
        return StoreCore::LastError::fail("ParaIn/Parameter/TargetScale", "未给出或不大于 0：保留个数要除以它");
    // Zero passes, so a mission without CurrentScale is accepted and later hands 0.0 to setScale.
    if (!(plan.number("CurrentScale", 0.0) >= 0.0))
        return StoreCore::LastError::fail("ParaIn/Parameter/CurrentScale", "不能小于 0");
    // The key must be spelled exactly as it is in the plan's values. An absent entry becomes an
    // empty list, which the size test below reports as 0 numbers. std::get throws if the entry
    // holds anything but a list of strings.
    const auto found = plan.values.find("MatrixVuale");
    const std::vector<std::string> pieces =
        found != plan.values.end() ? std::get<std::vector<std::string>>(found->second) : std::vector<std::string>();
    // This test is what allows the loop below to index nine pieces. A longer list is accepted, but
    // its tenth and later entries are never read, not even to see whether they are numbers.
    if (pieces.size() < kSettlementMatrixSize)
        return StoreCore::LastError::fail("ParaIn/Parameter/MatrixVuale",
            "有 " + std::to_string(pieces.size()) + " 个数，三个准则的权重矩阵应有 9 个");
    // Values are appended, so the caller has to pass an empty vector; on success it then holds
    // exactly nine. After a failure it is partly filled and must not be used.
    for (size_t i = 0; i < kSettlementMatrixSize; ++i) {
        bool accepted = false;
        matrix.push_back(stringToDouble(pieces[i], &accepted));
        if (!accepted)
            return StoreCore::LastError::fail("ParaIn/Parameter/MatrixVuale", "“" + pieces[i] + "”不是数字");
    }
    return true;
}

// 229 reads its settlement layers from the first FilePath of the first
// Layers element on, whatever the later elements are named; its outputs come
// from the first ParaOut Layers element only; its outer polygons are the
// first FilePath directly under ParaIn.
void settlementPointLayout(CallPlan& plan)
{
    // Rewrites the plan made from the table, so it has to run after planMission and before the
    // stores are built from the plan. Siblings FilePath, DataSource, FilePath give three
    // settlement layers in that order; without a FilePath the list is empty and the mission
    // refuses.
    std::vector<PlannedLayer> layers;
    const MissionElement* first = firstChildElement(firstChildElement(plan.paraIn, "Layers"), "FilePath");
    for (const MissionElement* element = first; element != nullptr; element = element->next_sibling()) {
        // next_sibling also returns nodes that are not elements, such as text or comments the
        // parser kept. They must not take a place among the layers.
        if (element->type() != rapidxml::node_element)
            continue;
        PlannedLayer layer;
        layer.element = element;
        layer.role = "settlement";
        layers.push_back(layer);
    }
    // Replaces whatever the table planned for this role instead of adding to it.
    plan.inputs["settlement"] = layers;
    const MissionElement* firstOutputs = firstChildElement(plan.paraOut, "Layers");
    std::vector<PlannedOutput> outputs;
    // Keeps the planned entries whose parent is that one element, in their old order and otherwise
    // unchanged. If ParaOut has no Layers, nothing matches and the output list becomes empty.
    for (const PlannedOutput& output : plan.outputs) {
        if (output.element->parent() == firstOutputs)
            outputs.push_back(output);
    }
    plan.outputs = outputs;
    // Indexing the map creates the role with an empty list, so "outer" exists in the plan even
    // when no polygon layer is given.
    plan.inputs["outer"];
    if (const MissionElement* outer = firstChildElement(plan.paraIn, "FilePath")) {
        PlannedLayer layer;
        layer.element = outer;
        layer.role = "outer";
        plan.inputs["outer"].push_back(layer);
    }
}

// Holds an operator made with new until its own dispose ends it.
template <class Operator>
struct SettlementDisposeDeleter {
    // unique_ptr calls this only for a non-null pointer, on every way out of the mission. The
    // object is ended by its own dispose, so no delete may be added.
    void operator()(Operator* op) const { op->dispose(); }
};

} // namespace

// The plan is checked first, then inputs are opened, outputs created, and the selector filled and
// run. Returns before the run skip finishOperatorRun, which receives the outcome of select().
bool FunctionsProcessing::ParseDataGridPointSelectorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataGridPointSelectorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList sources = stores.opened("source");
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    // Source i is written into output i: apart, some points would be lost
    // or land in another layer's output.
    if (outputs.size() != sources.size())
        return StoreCore::LastError::fail("ParaOut/Layers", "创建了 " + std::to_string(outputs.size())
                + " 个输出图层，与打开的输入图层 " + std::to_string(sources.size()) + " 个不对应");
    // Declared after the stores and so destroyed before them, which keeps the layers held for as
    // long as the selector exists. The other missions keep the same order.
    OperatorPtr<RefineOps::DataGridPointSelector> selector(RefineOps::DataGridPointSelector::create());
    for (StoreCore::DataStore* store : sources)
        selector->addSourceLayer(store);
    for (StoreCore::DataStore* store : outputs)
        selector->addOutputLayer(store);
    if (!applyCalls(*selector, gridPointSetters(), plan.deferredCalls))
        return false;
    const bool ran = selector->select();
    return finishOperatorRun(stores, ran, "格网点选取");
}

// Needs two kinds of input: at least one source and one restricting layer must be planned and must
// open. Both are checked before any output is created, and a single output that was made is enough
// to go on.
bool FunctionsProcessing::ParseDataPointBufferSelectorMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataPointBufferSelectorMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SourceDataStore");
    if (plan.layers("restrict").empty())
        return failNoLayers("RestrictDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"restrict"}))
        return noSourceOpened(stores, {"restrict"});
    OperatorPtr<RefineOps::DataPointBufferSelector> selector(RefineOps::DataPointBufferSelector::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        selector->addSourceLayer(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        selector->addRestrictLayer(store);
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    for (StoreCore::DataStore* store : outputs)
        selector->addOutputLayer(store);
    if (!applyCalls(*selector, pointBufferSetters(), plan.deferredCalls))
        return false;
    const bool ran = selector->select();
    return finishOperatorRun(stores, ran, "点缓冲选取");
}

// All settings and criteria are read before the stores exist, so a bad number is refused with
// nothing opened or created.
bool FunctionsProcessing::ParseSettlementSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSettlementSelectMission, mission, base, plan))
        return false;
    std::vector<double> matrix;
    if (!checkSettlementSettings(plan, matrix))
        return false;
    std::vector<SettlementCriterion> criteria;
    // One entry is stored per planned layer, whether or not that layer opens later. The index
    // therefore agrees with stores.list("criteria") below.
    for (const PlannedLayer& layer : plan.layers("criteria")) {
        SettlementCriterion criterion;
        if (!readSettlementCriterion(layer.element, criterion))
            return false;
        criteria.push_back(criterion);
    }
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<CartoKernel::SettlementSelect> select(CartoKernel::SettlementSelect::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        select->addSrcDataStore(store);
    // list keeps a null in the place of a layer that did not open, where opened would close the
    // gap. With layer 1 of 0 to 2 unopened, layers 0 and 2 still get criteria[0] and criteria[2];
    // layer 1 is left out.
    const DataStoreList& layers = stores.list("criteria");
    for (size_t i = 0; i < layers.size(); ++i) {
        if (layers[i] != nullptr)
            select->addLayer(layers[i], criteria[i].weight, criteria[i].type);
    }
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    // Source i is written into result i.
    if (!stores.everyOutputMade())
        return false;
    for (StoreCore::DataStore* store : outputs)
        select->addResultLayer(store);
    // The pointer leads into the local vector, which is declared before the operator and so
    // outlives it. The size is nine by the earlier check.
    select->setEigen(matrix.data(), static_cast<int>(matrix.size()));
    // The same default is used as in checkSettlementSettings, so the target scale is the value
    // already found greater than zero.
    select->setScale(plan.number("CurrentScale", 0.0), plan.number("TargetScale", 0.0));
    select->setDistrict(plan.text("District"));
    const bool ran = select->process();
    return finishOperatorRun(stores, ran, "居民地选取");
}

// The outputs are created before the operator, which then takes its settings, its sources and its
// outputs in turn. The numbers of sources and outputs are not compared.
bool FunctionsProcessing::ParsePointSampleMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointSampleMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    OperatorPtr<CartoKernel::PointSample> sample(CartoKernel::PointSample::create());
    if (!applyCalls(*sample, pointSampleSetters(), plan.deferredCalls))
        return false;
    for (StoreCore::DataStore* store : stores.opened("source"))
        sample->addSrcDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        sample->addDstDataStore(store);
    const bool ran = sample->process();
    return finishOperatorRun(stores, ran, "点抽样");
}

// Works from the rearranged plan. Settlement layers that fail to open are passed over, and their
// elements' attributes are read only for those that did open.
bool FunctionsProcessing::ParseSettlementPointSelectionMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSettlementPointSelectionMission, mission, base, plan))
        return false;
    // Has to come before OperatorStores is built, so that the stores are opened and created from
    // the rearranged lists.
    settlementPointLayout(plan);
    if (plan.layers("settlement").empty())
        return failNoLayers("FilePath");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"settlement"}))
        return noSourceOpened(stores, {"settlement"});
    // A settlement layer that did not open keeps no place.
    takeTemplatesAmongOpened(plan, stores);
    // The order matters: the inputs must be open before it is known which of them count, and the
    // templates must be settled before outputs are made after them.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ResSettlementDataStores");
    std::unique_ptr<CartoKernel::SettlementPointSelection, SettlementDisposeDeleter<CartoKernel::SettlementPointSelection>>
        selection(new CartoKernel::SettlementPointSelection());
    const DataStoreList outer = stores.opened("outer");
    // Only the first outer layer that opened is used. Without one the operator is given null and
    // the mission goes on.
    selection->setOutPolygonLayer(outer.empty() ? nullptr : outer.front());
    // The field names live in the layer elements' attributes until the run ends.
    std::vector<std::vector<std::string>> fields;
    const DataStoreList& settlements = stores.list("settlement");
    const std::vector<PlannedLayer>& layers = plan.layers("settlement");
    for (size_t i = 0; i < settlements.size(); ++i) {
        if (settlements[i] == nullptr)
            continue;
        const MissionElement* element = layers[i].element;
        // The order length, width, area is fixed: the loop below picks the names by position 0, 1
        // and 2.
        fields.push_back({getAttributeText(element, "LengthField"), getAttributeText(element, "WidthField"),
            getAttributeText(element, "AreaField")});
    }
    // Counts opened layers only, while i counts planned ones. If layer 1 of three did not open,
    // layer 2 takes fields[1]. Both loops must skip the same nulls or the names move to the wrong
    // layer.
    size_t at = 0;
    for (size_t i = 0; i < settlements.size(); ++i) {
        if (settlements[i] == nullptr)
            continue;
        const std::vector<std::string>& names = fields[at++];
        // The layer counts as constraining only when IsConstrain is exactly "true"; "True" or "1"
        // gives false. The c_str pointers lead into the strings held in fields, which must not be
        // changed after this.
        selection->addSrsSettlementPointLayer(settlements[i], names[0].c_str(), names[1].c_str(), names[2].c_str(),
            getAttributeText(layers[i].element, "IsConstrain") == "true");
    }
    for (StoreCore::DataStore* store : outputs)
        selection->addResSettlementPointLayer(store);
    if (!applyCalls(*selection, settlementPointSetters(), plan.deferredCalls))
        return false;
    const bool ran = selection->select();
    return finishOperatorRun(stores, ran, "居民点选取");
}

} // namespace TaskRunner
} // namespace Vel
