// The contour missions: 197 (contour lines from DEMs), 5 (contour selection
// by interval), 22 (densification of the lines and outlines they feed) and
// the body of mission 96 (short-contour deletion) of the default handler;
// on the operator-mission frame 188 (feature points of contours), 198
// (contours revised at sheet frames), 208 (VIP points of contours), 210
// (points oriented by contours) and 218 (lines turned downhill by a DEM or a
// TIN).

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/ContourMissionSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/contour/CacHeightFromDemOrTim.h>
#include <CartoOps/contour/DataContourSelect.h>
#include <CartoOps/contour/DataVIPContourPoint.h>
#include <CartoOps/contour/DeleteContour.h>
#include <CartoOps/contour/GetContourFromDem.h>
#include <CartoOps/geometry/SkeletonExtract.h>
#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <RefineOps/Contour/ContourLineResiver.h>
#include <RefineOps/Contour/DataFeatureContourPoint.h>
#include <RefineOps/Contour/DataOrientedRefContour.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/StagedOutput.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

// The operator comes from create() and has to go back through its own destroy(), so a plain delete
// must not be used. unique_ptr does not call the deleter on null, and every early return of a
// mission passes through it.
struct ContourDeleter {
    void operator()(CartoKernel::GetContourFromDem* contour) const { CartoKernel::GetContourFromDem::destroy(contour); }
};
struct SelectDeleter {
    void operator()(CartoKernel::DataContourSelect* select) const { CartoKernel::DataContourSelect::destroy(select); }
};
struct DeleteDeleter {
    void operator()(CartoKernel::DeleteContour* deletion) const { CartoKernel::DeleteContour::destroy(deletion); }
};
// For a store held outside a MissionStoreSet, such as the district layer of mission 5, which has
// no other owner to release it.
struct StoreReleaser {
    void operator()(StoreCore::DataStore* store) const { releaseDataStore(store); }
};

// Traces one DEM into one output. The output is written under a temporary
// name beside the old one and takes its place only when every line is in;
// a DEM that does not open ends the pair before the output exists.
bool traceOnePair(CartoKernel::GetContourFromDem& contour, const std::string& dem, const std::string& output)
{
    // The operator is shared by all pairs of mission 197: its levels and height field were set
    // once by the caller, and only the DEM and the output change from pair to pair.
    if (!contour.setDemFile(dem.c_str())) {
        StoreCore::LastError::addContext("ParaIn/Layers（DemDataStore）", dem);
        return false;
    }
    StoreTools::StagedOutput staging;
    const std::string staged = staging.stageShapefile(output);
    // An empty name means the staging failed. Its reason is kept in the staging object, so it is
    // copied to LastError here; the local object is gone once the function returns.
    if (staged.empty()) {
        StoreCore::LastError::set("输出 " + output, staging.lastError());
        return false;
    }
    // The folder has to exist before setUpDataStore, which is given a file name beside the final
    // output.
    ensureParentDirectory(output);
    if (!contour.setUpDataStore(staged.c_str())) {
        StoreCore::LastError::addContext("输出 " + output);
        return false;
    }
    if (!contour.process()) {
        StoreCore::LastError::addContext("等高线 " + dem + " → " + output);
        return false;
    }
    // The last step on purpose: each return above leaves the staging uncommitted, so the old
    // output is not replaced by a partly traced one.
    if (!staging.commit())
        return StoreCore::LastError::fail("输出 " + output, staging.lastError());
    return true;
}

// The district layer of mission 5: the first of DistrictParameter's Layers
// child and the siblings after it that opens.
StoreCore::DataStore* openDistrictLayer(const MissionElement* paraIn, const std::string& base)
{
    // The caller owns the returned store and has to release it. Null is an ordinary answer, for a
    // mission without districts as well as for one whose district layers did not open.
    const MissionElement* district = firstChildElement(paraIn, "DistrictParameter");
    if (district == nullptr)
        return nullptr;
    const MissionElement* element = firstChildElement(district, "Layers");
    // next_sibling() without a name walks on to every following node whatever it is called, so
    // only the first element has to be named Layers. Text and comment nodes are siblings too in
    // rapidxml and are skipped by their type.
    for (; element != nullptr; element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element)
            continue;
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        // A layer that does not open only moves the search on. With three candidates of which the
        // first fails, the second is returned and the third is not opened.
        if (store != nullptr)
            return store;
    }
    return nullptr;
}

// The fixed shape of the long-edge rework: an edge 1.92 times its
// neighbours' length, an angle test of 30 degrees as the operator has always
// been given it, and both angle tests.
constexpr double kDensifyEdgeRatio = 1.92;
// This is 30 degrees in radians: 30 × π / 180 = 0.5236 to four places.
constexpr double kDensifyAngle = 0.5236;
constexpr unsigned char kDensifyAngleMode = 3;

bool densifyOnePair(const DensifySettings& settings, StoreCore::DataStore* input, StoreCore::DataStore* output)
{
    // An empty id list stands for every feature of the input.
    const StoreCore::StoreCoreVectorT<int> everyFeature;
    // The settings choose between two separate operators. The long-edge rework uses the fuzzy
    // tolerance and the fixed constants and ignores the spacing; the plain densification uses the
    // spacing alone. Both read one input and write one output, so the caller treats them alike.
    if (settings.longEdges())
        return OverlayOps::DataDelaunayTopo::densityLongEdgeGeometry(input, everyFeature, output,
            settings.fuzzyTolerance, kDensifyEdgeRatio, kDensifyAngle, kDensifyAngleMode);
    return CartoKernel::SkeletonExtract::densityGeometry(input, everyFeature, output, settings.spacing);
}

using OperatorMission::CallPlan;
using OperatorMission::OperatorStores;
using OperatorMission::PlannedLayer;
using OperatorMission::PlannedOutput;
using OperatorMission::SetterBinding;
using OperatorMission::SettingValue;

// Table for mission 188, passed to runContourPointMission. The operator type of the table and of
// the template have to be the same, which the compiler enforces through SetterBinding.
const SetterBinding<RefineOps::DataFeatureContourPoint>& featureContourSetters()
{
    using Op = RefineOps::DataFeatureContourPoint;
    using OperatorMission::bindSetter;
    static const SetterBinding<Op> kSetters = {
        {"setHeightField", OperatorMission::bindTextSetter<Op>(&Op::setHeightField)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setExtremalDeltaHeight", bindSetter<Op, double>(&Op::setExtremalDeltaHeight)},
        {"setExtremalDeltaDis", bindSetter<Op, double>(&Op::setExtremalDeltaDis)},
    };
    return kSetters;
}

// Table for mission 208. It lacks the setExtremalDeltaDis entry of 188, so a call of that name has
// nothing to bind to here although both missions share one body.
const SetterBinding<CartoKernel::DataVIPContourPoint>& vipContourSetters()
{
    using Op = CartoKernel::DataVIPContourPoint;
    using OperatorMission::bindSetter;
    static const SetterBinding<Op> kSetters = {
        {"setHeightField", OperatorMission::bindTextSetter<Op>(&Op::setHeightField)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setExtremalDeltaHeight", bindSetter<Op, double>(&Op::setExtremalDeltaHeight)},
    };
    return kSetters;
}

// Table for mission 198. The repair mode is an entry here as well as a value the mission reads
// itself: the mission uses it to choose the layers, the operator to choose its work.
const SetterBinding<RefineOps::ContourLineResiver>& contourResiveSetters()
{
    using Op = RefineOps::ContourLineResiver;
    using OperatorMission::bindSetter;
    static const SetterBinding<Op> kSetters = {
        {"setRepairMode", bindSetter<Op, int>(&Op::setRepairMode)},
        {"setRingSearch", bindSetter<Op, bool>(&Op::setRingSearch)},
        {"setDistanceEpsilon", bindSetter<Op, double>(&Op::setDistanceEpsilon)},
        {"setHeightField", OperatorMission::bindTextSetter<Op>(&Op::setHeightField)},
        {"setResHeightField", OperatorMission::bindTextSetter<Op>(&Op::setResHeightField)},
        {"setInterval", bindSetter<Op, double>(&Op::setInterval)},
    };
    return kSetters;
}

const SetterBinding<RefineOps::DataOrientedRefContour>& orientedContourSetters()
{
    using Op = RefineOps::DataOrientedRefContour;
    using OperatorMission::bindSetter;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setHeightField", OperatorMission::bindTextSetter<Op>(&Op::setHeightField)},
        {"setPointAngleField", OperatorMission::bindTextSetter<Op>(&Op::setPointAngleField)},
        {"setHighToLow", bindSetter<Op, bool>(&Op::setHighToLow)},
        {"setHorizontal", bindSetter<Op, bool>(&Op::setHorizontal)},
        {"setAngleDegreeMeasure", bindSetter<Op, bool>(&Op::setAngleDegreeMeasure)},
    };
    return kSetters;
}

// Only the height field goes through the table in mission 218; the DEM path and the TIN store are
// handed over directly by the mission.
const SetterBinding<CartoKernel::CacHeightFromDemOrTim>& contourHeightSetters()
{
    using Op = CartoKernel::CacHeightFromDemOrTim;
    static const SetterBinding<Op> kSetters = {
        {"setHeightField", OperatorMission::bindTextSetter<Op>(&Op::setHeightField)},
    };
    return kSetters;
}

// 188 and 208 write the contours holding feature points: layer i of the
// first Layers element into output i, through one body.
template <class Operator>
bool runContourPointMission(const OperatorMission::MissionTable& table, const SetterBinding<Operator>& setters,
    const char* step, const MissionElement* mission, const std::string& base)
{
    // A template, because the two operators only need to offer the same member names: create,
    // addSourceDataStore, addOutputDataStore and process. The mission table and the setters carry
    // the differences in reading and settings.
    CallPlan plan;
    if (!OperatorMission::planMission(table, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return OperatorMission::failNoLayers("Layers");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return OperatorMission::noSourceOpened(stores, {"source"});
    OperatorMission::OperatorPtr<Operator> op(Operator::create());
    // The settings come before createOutputs, so a refused one returns before any output has been
    // created.
    if (!OperatorMission::applyCalls(*op, setters, plan.deferredCalls))
        return false;
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return OperatorMission::noOutputMade("DstDataStores");
    // The test above asks for at least one output, this one for all of them: a run with some
    // outputs lacking is not started.
    if (!stores.everyOutputMade())
        return false;
    // Each held output carries the store it was made from. Adding both in the same step keeps
    // source i and output i together, which two separately read lists would not do once a source
    // had failed to open.
    for (const OperatorMission::HeldOutput& held : stores.heldOutputs()) {
        op->addSourceDataStore(held.templateStore);
        op->addOutputDataStore(held.store);
    }
    const bool ran = op->process();
    return OperatorMission::finishOperatorRun(stores, ran, step);
}

// Answers null for a parent without children. The layouts below compare the returned pointer with
// a planned element to tell whether that element is the first in its Layers.
const MissionElement* contourFirstChild(const MissionElement* parent)
{
    const std::vector<const MissionElement*> children = childElements(parent);
    return children.empty() ? nullptr : children.front();
}

// Each layer role of 198 holds one store: the last child of its last
// Layers element, also when that one does not open. Its outputs are the
// first child of each output Layers element, the last element of a role
// counting; the repair mode decides which roles are read.
void contourResiveLayout(CallPlan& plan, int mode)
{
    // Trims each role to its last layer, in whatever element it stood. With layers A, B and C
    // planned the erase removes A and B and leaves C; a list of one or none is left alone, since
    // end() - 1 needs an element.
    for (const char* list : {"source", "restrict", "ruler"}) {
        std::vector<PlannedLayer>& layers = plan.inputs[list];
        if (layers.size() > 1)
            layers.erase(layers.begin(), layers.end() - 1);
    }
    std::map<std::string, PlannedOutput> last;
    for (const PlannedOutput& output : plan.outputs) {
        // Mode 2 writes to the single role named output, and the other modes to sourceOutput and
        // restrictOutput. Outputs of the roles not wanted are dropped here, so they are not
        // created later.
        const bool wanted = mode == 2 ? output.list == "output" : output.list != "output";
        // Only the first child of an output Layers element counts, and assigning by role lets a
        // later element replace an earlier one. With elements (P, Q) and (R, S) of one role, P is
        // stored first and then replaced by R.
        if (wanted && output.element == contourFirstChild(output.element->parent()))
            last[output.list] = output;
    }
    // The map holds copies, so the plan's list can be emptied and rebuilt from them. The rebuilt
    // list has at most one output for each role, in the fixed order of the loop below.
    plan.outputs.clear();
    for (const char* list : {"sourceOutput", "restrictOutput", "output"}) {
        auto found = last.find(list);
        if (found == last.end())
            continue;
        // The source list was cut to one layer above, so 0 is the only index left in it. An index
        // planned before the cut, such as 2 for the third source, would point past the end.
        found->second.templateIndex = 0;
        plan.outputs.push_back(found->second);
    }
}

// 218 reads the first child of each of its Layers elements only, and only
// when that child has a text; a later TIN replaces an earlier one.
void contourHeightLayout(CallPlan& plan)
{
    // Rewrites every input list in place, so it has to run before the stores are built from the
    // plan. Sources keep one layer for each Layers element; TINs end with one at most.
    for (auto& entry : plan.inputs) {
        std::vector<PlannedLayer> kept;
        for (const PlannedLayer& layer : entry.second) {
            // Both conditions are needed: a second child is dropped even when the first has no
            // text, so such an element contributes no layer at all rather than its next child.
            if (layer.element == contourFirstChild(layer.element->parent()) && !elementText(layer.element).empty())
                kept.push_back(layer);
        }
        // The TIN that counts is the last one that survived the filter, so a later element without
        // text does not displace an earlier TIN.
        if (entry.first == "tin" && kept.size() > 1)
            kept.erase(kept.begin(), kept.end() - 1);
        entry.second = kept;
    }
}

// The DEM of 218: the text of the first child of its last DemDataStore
// Layers element, resolved as 197 resolves its DEMs; empty without one.
std::string contourHeightDemPath(const MissionElement* paraIn, const std::string& base)
{
    std::string path;
    // The walk starts at the first Layers and goes on over all later siblings, so an element under
    // another name counts too if its note reads DemDataStore.
    for (const MissionElement* element = firstChildElement(paraIn, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element || getAttributeText(element, "note") != "DemDataStore")
            continue;
        const std::string text = trimString(elementText(contourFirstChild(element)));
        // The path is overwritten only by a text that is not blank. With a.tif in the first DEM
        // element and nothing in the second, the answer is still the path of a.tif.
        if (!text.empty())
            path = resolveContourDemPath(text, base);
    }
    return path;
}

} // namespace

// Runs mission 197 without a store set: one operator is configured once and then traces the pairs
// in order, each pair staging and committing its own output.
bool FunctionsProcessing::ParseGetContourFromDemMission(const MissionElement* mission, const std::string& base)
{
    ContourFromDemSettings settings;
    if (mission == nullptr || !readContourFromDemSettings(mission, base, settings))
        return false;
    std::unique_ptr<CartoKernel::GetContourFromDem, ContourDeleter> contour(CartoKernel::GetContourFromDem::create());
    // Custom levels and a regular interval exclude each other. The flag is set in both cases, and
    // only the chosen kind of level is handed over.
    contour->setIsUseCustomContour(settings.useCustomLevels);
    if (settings.useCustomLevels) {
        for (double level : settings.customLevels)
            contour->addCoutourVal(level);
    } else {
        contour->setInterval(settings.interval);
    }
    contour->setFeildName(settings.heightField.c_str());
    // DEM i goes to output i, up to the shorter list: three DEMs with two outputs give two pairs.
    const size_t pairs = std::min(settings.demPaths.size(), settings.outputPaths.size());
    // Starts as false, so a mission without a single pair answers false instead of reporting
    // success for no work.
    bool result = false;
    for (size_t i = 0; i < pairs; ++i) {
        result = traceOnePair(*contour, settings.demPaths[i], settings.outputPaths[i]);
        // The first failure ends the run. Outputs of earlier pairs have already been committed and
        // stay; those of later pairs are not touched.
        if (!result)
            break;
    }
    return result;
}

bool FunctionsProcessing::ParseDataContourSelectMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    const MissionElement* inputElement = firstChildElement(paraIn, "FilePath");
    if (inputElement == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePath", "未给出输入图层");
    const MissionElement* outputElement = firstChildElement(paraOut, "FilePath");
    if (outputElement == nullptr)
        return StoreCore::LastError::fail("ParaOut/FilePath", "未给出输出图层");
    // The required settings are read before any store is opened or created.
    ContourSelectSettings settings;
    if (!readContourSelectSettings(paraIn, settings))
        return false;

    // Holds the input, the output and the staging of the one pair, all under index 0. The lock,
    // the creation and finishPair must use the same index to act on the same staging.
    MissionStoreSet stores;
    if (!lockMissionOutputStore(outputElement, base, -1, stores.staging(0)))
        return false;
    StoreCore::DataStore* input = nullptr;
    openMissionInputStore(inputElement, input, base);
    // Stored before the null test, so the set has its input slot filled whichever way the open
    // went, and an opened input is in the set on every later return.
    stores.inputs().push_back(input);
    if (input == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePath " + layerElementText(inputElement),
            "输入图层无法打开：" + StoreCore::LastError::take());
    // Refused before the output is created, so a point layer leads to an error and no new layer.
    if (!checkNotPointLayer(input, "ParaIn/FilePath " + layerElementText(inputElement)))
        return false;
    StoreCore::DataStore* output = nullptr;
    if (!createMissionOutputStore(input, outputElement, base, output, Geometries::GeometryType_Unknow, nullptr, -1,
            stores.staging(0))) {
        StoreCore::LastError::setIfNone("ParaOut/FilePath", "输出图层无法创建");
        return false;
    }
    stores.outputs().push_back(output);
    // Kept outside the store set because it is neither input nor output. Locals are destroyed in
    // reverse order, so the operator declared after it goes first and does not outlive the
    // district store it was given.
    std::unique_ptr<StoreCore::DataStore, StoreReleaser> districts(openDistrictLayer(paraIn, base));

    std::unique_ptr<CartoKernel::DataContourSelect, SelectDeleter> select(CartoKernel::DataContourSelect::create());
    select->setSourceDataStore(input);
    select->setOutputDataStore(output);
    select->setHeightField(settings.heightField.c_str());
    select->setMinElevation(settings.minElevation);
    select->setMaxElevation(settings.maxElevation);
    select->setMode(settings.mode);
    select->setDatum(settings.datum);
    select->setDatumStyle(settings.datumStyle);
    select->setIntervalValue(settings.skip);
    for (const auto& landform : settings.landforms)
        select->addLandformsValue(landform.first, landform.second);
    // Districts take part only when a layer opened and a field was named. With one of the two
    // lacking the selection runs without them, and that is not an error.
    if (districts != nullptr && !settings.districtField.empty())
        select->setDistrictParameter(districts.get(), settings.districtField.c_str());
    const bool selected = select->process();
    // Fills in a reason only if the operator left none, so a more exact message from process() is
    // kept.
    if (!selected)
        StoreCore::LastError::setIfNone("等高线选取", "图层中没有高程值（字段 " + settings.heightField + "）");
    // Called after a failed selection as well: the flag tells the set whether the output may take
    // the place of the old one. True comes back only if selecting and finishing both succeeded.
    if (stores.finishPair(0, selected))
        return true;
    // Here the selection worked but the output could not be finished. That reason lies in the
    // store set, so it is copied to LastError; after a failed selection the message set earlier
    // stays.
    if (selected)
        StoreCore::LastError::set("ParaOut/FilePath " + layerElementText(outputElement), stores.lastError());
    return false;
}

bool FunctionsProcessing::ParseGeometryDensifyMission(const MissionElement* mission, const std::string& base)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    if (paraIn == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn");
    // Inputs and outputs are read as flat lists, and from here on position alone ties them
    // together. Every list in the store set has to keep the same index.
    const std::vector<const MissionElement*> inputElements = flatLayerElements(paraIn);
    if (inputElements.empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "未给出输入图层（FilePath 或 DataSource）");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    if (paraOut == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaOut");
    const std::vector<const MissionElement*> outputElements = flatLayerElements(paraOut);
    // Input i goes to output i: with the counts apart some input would have
    // no output or some output no input, so nothing is opened.
    if (outputElements.size() != inputElements.size())
        return StoreCore::LastError::fail("ParaOut/FilePath",
            "输出图层 " + std::to_string(outputElements.size()) + " 个，与输入图层 " +
                std::to_string(inputElements.size()) + " 个不对应");
    DensifySettings settings;
    if (!readDensifySettings(paraIn, settings))
        return false;

    MissionStoreSet stores;
    // All outputs are locked before any input is opened, so a mission that cannot get one of them
    // stops before reading or creating anything.
    for (size_t i = 0; i < outputElements.size(); ++i) {
        if (!lockMissionOutputStore(outputElements[i], base, -1, stores.staging(i)))
            return false;
    }
    for (const MissionElement* element : inputElements) {
        StoreCore::DataStore* input = nullptr;
        openMissionInputStore(element, input, base);
        // A null is stored for an input that did not open. Leaving it out would shift the rest:
        // with the first of three failing, the second input would be written to the first output.
        stores.inputs().push_back(input);
    }
    if (!stores.anyInput())
        return StoreCore::LastError::fail("ParaIn", noInputOpened("ParaIn", inputElements));
    bool anyOutput = false;
    for (size_t i = 0; i < outputElements.size(); ++i) {
        StoreCore::DataStore* output = nullptr;
        // The null test comes first, so no output is created for an input that is not there. A
        // creation that fails resets the pointer, and null is pushed to keep the index.
        if (stores.input(i) != nullptr
            && !createMissionOutputStore(stores.input(i), outputElements[i], base, output,
                Geometries::GeometryType_Unknow, nullptr, -1, stores.staging(i)))
            output = nullptr;
        stores.outputs().push_back(output);
        anyOutput = anyOutput || output != nullptr;
    }
    if (!anyOutput) {
        StoreCore::LastError::setIfNone("ParaOut/FilePath", "输出图层无法创建");
        return false;
    }
    bool result = true;
    // The pairs are independent: a failed one turns the result to false, but the rest still run
    // and can be finished. A pair without input or output is passed over and does not change the
    // result.
    for (size_t i = 0; i < outputElements.size(); ++i) {
        if (stores.input(i) == nullptr || stores.output(i) == nullptr)
            continue;
        // A pair whose densification failed keeps its old output.
        const bool densified = densifyOnePair(settings, stores.input(i), stores.output(i));
        if (!densified)
            StoreCore::LastError::setIfNone("加密 " + layerElementText(inputElements[i]), "未能写完输出");
        // Called for a failed pair too, with false, so that the set closes it without replacing
        // the old output. Only when the densification itself worked does the reason come from the
        // set.
        if (!stores.finishPair(i, densified)) {
            if (densified)
                StoreCore::LastError::set("ParaOut/FilePath " + layerElementText(outputElements[i]),
                    stores.lastError());
            result = false;
        }
    }
    return result;
}

bool FunctionsProcessing::deleteShortContours(const MissionElement* paraIn, StoreCore::DataStore* input,
    StoreCore::DataStore* output)
{
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    if (parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "未给出");
    std::unique_ptr<CartoKernel::DeleteContour, DeleteDeleter> deletion(CartoKernel::DeleteContour::create());
    // The operator's own current value serves as the default, so an absent setting writes back
    // what was already there and the defaults stay in one place, the operator.
    deletion->setLineLength(readChildNumber(parameter, "LineLength", deletion->getLineLength()));
    deletion->setNodeDistance(readChildNumber(parameter, "NodeDistance", deletion->getNodeDistance()));
    // Both stores are borrowed from the caller. Only the operator is destroyed here, and finishing
    // the output is left to the caller, which learns the outcome from the return value.
    deletion->setSrcDataStore(input);
    deletion->setDstDataStore(output);
    // The deletion's own answer: a part the output refused fails the pair.
    return deletion->deleteContourLine();
}

// Missions 188 and 208 differ only in the table, the setters and the step name given here. A
// change to their sequence belongs in runContourPointMission and affects both.
bool FunctionsProcessing::ParseDataFeatureContourPointMission(const MissionElement* mission, const std::string& base)
{
    return runContourPointMission(OperatorMission::kDataFeatureContourPointMission, featureContourSetters(),
        "等高线特征点", mission, base);
}

bool FunctionsProcessing::ParseDataVIPContourPointMission(const MissionElement* mission, const std::string& base)
{
    return runContourPointMission(OperatorMission::kDataVIPContourPointMission, vipContourSetters(),
        "等高线 VIP 点", mission, base);
}

bool FunctionsProcessing::ParseContourLineResiverMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!OperatorMission::planMission(OperatorMission::kContourLineResiverMission, mission, base, plan))
        return false;
    // Only modes 1 to 3 revise anything: any other would run to nothing.
    const auto given = plan.values.find("RepairMode");
    // An absent mode becomes 0, which the range test below refuses, so absent and out of range
    // share one path.
    const int mode = given != plan.values.end() ? std::get<int>(given->second) : 0;
    if (mode < 1 || mode > 3) {
        // The text is read again for the message, since the number alone cannot tell an absent
        // mode from a written 0. For 4 the message names RepairMode 4 and says it is out of range;
        // without a text it says none was given.
        const std::string text = trimString(elementText(firstChildElement(plan.parameter, "RepairMode")));
        return StoreCore::LastError::fail("ParaIn/Parameter/RepairMode" + (text.empty() ? "" : " " + text),
            text.empty() ? "未给出：应为 1、2 或 3" : "超出范围，应为 1、2 或 3");
    }
    // Has to come after the mode is checked and before the stores are built: it cuts the plan to
    // the layers and outputs of this mode, and the stores open and create what the plan then
    // lists.
    contourResiveLayout(plan, mode);
    if (plan.layers("source").empty())
        return OperatorMission::failNoLayers("SourceDataStore");
    // Mode 3 closes contours along the frame alone; the others revise them
    // against restricting lines, and modes 1 and 2 measure on the ruler too.
    if (mode != 3 && plan.layers("restrict").empty())
        return OperatorMission::failNoLayers("RestrictLineDataStore");
    if (mode != 3 && plan.layers("ruler").empty())
        return OperatorMission::failNoLayers("RulerDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    for (const char* list : {"source", "restrict", "ruler"}) {
        // A role without layers is passed over, which mode 3 allows for restrict and ruler. A role
        // that names a layer must open it in every mode, even where the layer was optional.
        if (!plan.layers(list).empty() && !stores.anyOpened({list}))
            return OperatorMission::noSourceOpened(stores, {list});
    }
    stores.createOutputs();
    if (!stores.everyOutputMade())
        return false;
    // Follows the choice made in contourResiveLayout: in mode 2 the layout kept only the role
    // output, so the restrict list is empty there and no second output is set.
    const DataStoreList sourceOutput = stores.outputs(mode == 2 ? "output" : "sourceOutput");
    const DataStoreList restrictOutput = stores.outputs("restrictOutput");
    if (sourceOutput.empty())
        return OperatorMission::noOutputMade(mode == 2 ? "DstDataStore" : "DstSourceDataStore");
    // Mode 3 needs both outputs. In mode 1 the restrict output may be absent, and the operator is
    // then given only the first.
    if (mode == 3 && restrictOutput.empty())
        return OperatorMission::noOutputMade("DstRestrictDataStore");
    OperatorMission::OperatorPtr<RefineOps::ContourLineResiver> resiver(RefineOps::ContourLineResiver::create());
    // The layout left one source layer and the test above made sure that it opened, so the front
    // of the full list is that store.
    resiver->setSourceLayer(stores.list("source").front());
    resiver->setOutputLayer1(sourceOutput.front());
    if (!restrictOutput.empty())
        resiver->setOutputLayer2(restrictOutput.front());
    if (!stores.list("restrict").empty())
        resiver->setConstraintLayer(stores.list("restrict").front());
    if (!stores.list("ruler").empty())
        resiver->setRulerLayer(stores.list("ruler").front());
    // The setters, the repair mode among them, are applied after all layers are in place and
    // directly before the run.
    if (!OperatorMission::applyCalls(*resiver, contourResiveSetters(), plan.deferredCalls))
        return false;
    const bool ran = resiver->process();
    return OperatorMission::finishOperatorRun(stores, ran, "等高线图廓修正");
}

bool FunctionsProcessing::ParseDataOrientedRefContourMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!OperatorMission::planMission(OperatorMission::kDataOrientedRefContourMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return OperatorMission::failNoLayers("SourceDataStore");
    if (plan.layers("restrict").empty())
        return OperatorMission::failNoLayers("RestrictLineDataStore");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return OperatorMission::noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"restrict"}))
        return OperatorMission::noSourceOpened(stores, {"restrict"});
    OperatorMission::OperatorPtr<RefineOps::DataOrientedRefContour> orient(
        RefineOps::DataOrientedRefContour::create());
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return OperatorMission::noOutputMade("DstDataStores");
    if (!stores.everyOutputMade())
        return false;
    // Source and output come from the same held entry, so they reach the operator as matching
    // pairs; the restricting lines after them are a common set for all pairs.
    for (const OperatorMission::HeldOutput& held : stores.heldOutputs()) {
        orient->addSourceDataStore(held.templateStore);
        orient->addOutputDataStore(held.store);
    }
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        orient->addRestrictDataStore(store);
    if (!OperatorMission::applyCalls(*orient, orientedContourSetters(), plan.deferredCalls))
        return false;
    const bool ran = orient->process();
    // The set takes over the operator's own list of outputs once the run is over. This must stand
    // before finishOperatorRun, which finishes the mission on what the set holds by then.
    stores.adoptOutputs("output", orient->getOutputDataStores());
    return OperatorMission::finishOperatorRun(stores, ran, "等高线定向");
}

bool FunctionsProcessing::ParseCacHeightFromDemOrTimMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!OperatorMission::planMission(OperatorMission::kCacHeightFromDemOrTimMission, mission, base, plan))
        return false;
    // Must precede both the layer tests and the stores: a layer it drops is neither counted as
    // given nor opened.
    contourHeightLayout(plan);
    if (plan.layers("source").empty())
        return OperatorMission::failNoLayers("SrcDataStore");
    const std::string dem = contourHeightDemPath(plan.paraIn, base);
    // One height source is enough. Only when there is neither a DEM path nor a TIN layer is the
    // mission refused, and that before any store is opened.
    if (dem.empty() && plan.layers("tin").empty())
        return StoreCore::LastError::fail("ParaIn/Layers（DemDataStore、TinDataStore）", "没有给出高程来源");
    std::error_code error;
    // The overload with an error_code does not throw; a path that cannot be examined gives false
    // and is reported like a file that does not exist. A folder is refused too, as it is not a
    // regular file.
    if (!dem.empty() && !std::filesystem::is_regular_file(dem, error))
        return StoreCore::LastError::fail("ParaIn/Layers（DemDataStore）" + dem, "DEM 文件不存在");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return OperatorMission::noSourceOpened(stores, {"source"});
    // A TIN has to open only when no DEM was given. With a DEM, a TIN that does not open is left
    // out and the run goes on.
    if (dem.empty() && !stores.anyOpened({"tin"}))
        return OperatorMission::noSourceOpened(stores, {"tin"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return OperatorMission::noOutputMade("DstDataStore");
    if (!stores.everyOutputMade())
        return false;
    OperatorMission::OperatorPtr<CartoKernel::CacHeightFromDemOrTim> height(
        CartoKernel::CacHeightFromDemOrTim::create());
    for (const OperatorMission::HeldOutput& held : stores.heldOutputs()) {
        height->addSourceDataStore(held.templateStore);
        height->addResultDataStore(held.store);
    }
    if (!OperatorMission::applyCalls(*height, contourHeightSetters(), plan.deferredCalls))
        return false;
    // Both height sources are always set, the path as an empty text without a DEM and the store as
    // null without an opened TIN. The tests above ensure that at least one of them is present.
    height->setDemFile(dem.c_str());
    const DataStoreList tins = stores.opened("tin");
    // The layout kept one TIN at most, so the front is the one the mission named last with a text.
    height->setTINDataStore(tins.empty() ? nullptr : tins.front());
    const bool ran = height->process();
    return OperatorMission::finishOperatorRun(stores, ran, "高程计算");
}

} // namespace TaskRunner
} // namespace Vel
