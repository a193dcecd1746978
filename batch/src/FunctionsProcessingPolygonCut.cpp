// The polygon selection, cutting and layer split missions built on the
// operator-mission frame: 4 (polygons or lines of one layer selected by
// area and length, listed features kept whole, regions with limits of
// their own), 87 (buildings cut by buffers around road lines) and 84 (one
// layer spread over several). Each reads its plan from its table, opens
// what the plan names and answers with its operator's outcome; outputs take
// their place, over their input too, only after the run succeeded.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/geometry/DataSplit.h>
#include <CartoOps/polygoncut/PolygonCutWithLineBuffer.h>
#include <CartoOps/polygonselect/PolygonSelect.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Region polygons are given as rings: three corners and the closing one at
// least, or the region has no area to select in.
constexpr std::uint64_t kPolygonCutMinRingPoints = 4;

// The mode of mission 87 that writes one output per road layer.
constexpr int kPolygonCutPerRoadMode = 2;

const SetterBinding<CartoKernel::PolygonSelect>& polygonSelectSetters()
{
    using Op = CartoKernel::PolygonSelect;
    static const SetterBinding<Op> kSetters = {
        {"setMethod", bindSetter<Op, int>(&Op::setMethod)},
        {"setDefaultLimitArea", bindSetter<Op, double>(&Op::setDefaultLimitArea)},
        {"setDefaultLimitLength", bindSetter<Op, double>(&Op::setDefaultLimitLength)},
        // Checked to lie between 0 and 10 before anything opened.
        {"setSpatialOperations",
            [](Op& op, const SettingValue& value) {
                op.setSpatialOperations(static_cast<StoreCore::SpatialOperations>(std::get<int>(value)));
            }},
        {"setDistinguishMeasureStyle", bindSetter<Op, bool>(&Op::setDistinguishMeasureStyle)},
        {"setDistinguishLineClosed", bindSetter<Op, unsigned char>(&Op::setDistinguishLineClosed)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::PolygonCutWithLineBuffer>& polygonCutSetters()
{
    using Op = CartoKernel::PolygonCutWithLineBuffer;
    static const SetterBinding<Op> kSetters = {
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setAreaReduceRate", bindSetter<Op, double>(&Op::setAreaReduceRate)},
        {"setOnlyCutWithCrossLine", bindSetter<Op, bool>(&Op::setOnlyCutWithCrossLine)},
        {"setBufferPolygonForSearch", bindSetter<Op, bool>(&Op::setBufferPolygonForSearch)},
        {"setLineTerminalPointBothCross", bindSetter<Op, bool>(&Op::setLineTerminalPointBothCross)},
        {"setPolyLineCrossPolygonType",
            [](Op& op, const SettingValue& value) {
                op.setPolyLineCrossPolygonType(static_cast<CartoKernel::PolyLineCrossPolygonType>(std::get<int>(value)));
            }},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataSplit>& dataSplitSetters()
{
    using Op = CartoKernel::DataSplit;
    static const SetterBinding<Op> kSetters = {
        {"setSplitMethod", bindSetter<Op, double>(&Op::setSplitMethod)},
    };
    return kSetters;
}

// Whether the layer holds lines or polygons, the kinds mission 4 selects
// by size; false, naming the layer, for any other kind or no schema.
bool polygonCutSelectable(StoreCore::DataStore* input, const MissionElement* element, bool& isPolygon)
{
    const StoreCore::FeatureSchema* schema = input->GetFeatureSchema();
    const std::string where = "ParaIn/FilePath " + layerElementText(element);
    if (schema == nullptr)
        return StoreCore::LastError::fail(where, "图层没有模式");
    switch (schema->GetGeomType()) {
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString:
        isPolygon = false;
        return true;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        isPolygon = true;
        return true;
    default:
        return StoreCore::LastError::fail(where, "只能按大小选取线或面图层");
    }
}

// The features of the layer mission 4 selects among: every one but those
// kept whole, which were copied into the output already. A keep list that
// matches nothing keeps nothing: every feature is selected among.
bool polygonCutHandSelection(CartoKernel::PolygonSelect& select, const MissionElement* paraIn,
    StoreCore::DataStore* input, StoreCore::DataStore* output, StoreCore::StoreCoreVectorT<int>& selection)
{
    const StoreCore::StoreCoreVectorT<int> all =
        input->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    MissionReport::noteAsked(paraIn, "NotDeleteFeatures");
    const MissionElement* keepElement = firstChildElement(paraIn, "NotDeleteFeatures");
    const StoreCore::StoreCoreVectorT<int> keep = keepElement != nullptr
        ? readFeatureIdFilter(keepElement, input)
        : StoreCore::StoreCoreVectorT<int>();
    if (keepElement != nullptr && keep.empty())
        MissionReport::warn("ParaIn/NotDeleteFeatures 未选中任何要素：不保留要素，全部参与选取");
    if (!keep.empty() && !select.exportDataStore(output, keep)) {
        StoreCore::LastError::setIfNone("PolygonSelect::exportDataStore", "未能写出保留的要素");
        return false;
    }
    const std::set<int> kept(keep.begin(), keep.end());
    for (int fid : all) {
        if (kept.count(fid) == 0)
            selection.push_back(fid);
    }
    select.setSourceSelection(selection);
    return true;
}

// The region rules of mission 4: the region layer's own limit fields, then
// the polygons given in the mission with their limits (never scaled). The
// region layer stays held (in regionLayer) until the mission ends.
void polygonCutHandRegions(CartoKernel::PolygonSelect& select, const CallPlan& plan, const std::string& base,
    MissionStoreSet& regionLayer, CartoKernel::DifrentRegionPair& regions)
{
    MissionReport::noteAsked(plan.paraIn, "DiffrenctRegion");
    const MissionElement* region = firstChildElement(plan.paraIn, "DiffrenctRegion");
    if (region == nullptr)
        return;
    MissionReport::noteAsked(region, "FilePath");
    if (const MissionElement* file = firstChildElement(region, "FilePath")) {
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(file, store, base);
        if (store != nullptr) {
            regionLayer.inputs().push_back(store);
            select.cacDifrentRegionPair(store, plan.text("DiffrenctRegion/FieldArea").c_str(),
                plan.text("DiffrenctRegion/FieldLength").c_str());
        } else {
            MissionReport::warn("区域图层无法打开，已跳过：" + StoreCore::LastError::take());
        }
    }
    MissionReport::noteAsked(region, "Polygon");
    for (const MissionElement* child : childElements(region)) {
        if (elementName(child) != "Polygon")
            continue;
        Geometries::Polygon* polygon = readPolygonFromText(child);
        if (polygon == nullptr || polygon->getExteriorRing() == nullptr
            || polygon->getExteriorRing()->getPointsCount() < kPolygonCutMinRingPoints) {
            MissionReport::warn("ParaIn/DiffrenctRegion/Polygon 少于三个顶点，已跳过：" + elementText(child));
            if (polygon != nullptr)
                Geometries::GeometryFactory::destoryGeometry(polygon);
            continue;
        }
        const std::string area = getAttributeText(child, "limitArea");
        const std::string length = getAttributeText(child, "limitLength");
        regions.add(polygon, area != kMissingText && !area.empty() ? stringToDouble(area) : -1.0,
            length != kMissingText && !length.empty() ? stringToDouble(length) : -1.0);
    }
    if (regions.size() > 0)
        select.addDifrentRegionPair(&regions);
}

// The width of a road layer element given in its bufferWidth attribute, in
// ground units by Scale; false when it gives none.
bool polygonCutRoadWidth(const MissionElement* element, double scale, double& width)
{
    const std::string text = getAttributeText(element, "bufferWidth");
    if (text == kMissingText || trimString(text).empty())
        return false;
    width = mapLengthToGround(stringToDouble(text), scale);
    return true;
}

} // namespace

bool FunctionsProcessing::ParsePolygonSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonSelectMission, mission, base, plan))
        return false;
    // One layer is selected from: further layer elements are not read.
    std::vector<PlannedLayer>& inputs = plan.inputs["input"];
    if (inputs.empty())
        return failNoLayers("FilePath");
    inputs.resize(1);
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "缺少此元素");
    if (!checkChildIntRange(plan.paraIn, "SpatialOperation", "ParaIn/SpatialOperation", 0, 10))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* input = stores.list("input")[0];
    if (input == nullptr)
        return noSourceOpened(stores, {"input"});
    // A layer of another kind makes no output.
    bool isPolygon = false;
    if (!polygonCutSelectable(input, inputs[0].element, isPolygon))
        return false;
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut/FilePath");
    // The region layer and polygons go after the operator.
    MissionStoreSet regionLayer;
    CartoKernel::DifrentRegionPair regions;
    OperatorPtr<CartoKernel::PolygonSelect> select(CartoKernel::PolygonSelect::create());
    select->setSourceDataStore(input);
    select->setDstDataStore(outputs[0]);
    if (!applyCalls(*select, polygonSelectSetters(), plan.deferredCalls))
        return false;
    StoreCore::StoreCoreVectorT<int> selection;
    if (!polygonCutHandSelection(*select, plan.paraIn, input, outputs[0], selection))
        return finishOperatorRun(stores, false, "PolygonSelect::exportDataStore");
    polygonCutHandRegions(*select, plan, base, regionLayer, regions);
    // Every feature kept whole, or none at all: nothing is left to select
    // among, and the output holds what was kept.
    const bool ran = selection.size() == 0 || select->selectPolygon(isPolygon);
    return finishOperatorRun(stores, ran, "PolygonSelect::selectPolygon");
}

bool FunctionsProcessing::ParsePolygonCutWithLineBufferMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPolygonCutWithLineBufferMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素");
    if (plan.layers("building").empty())
        return failNoLayers("srsDataStore");
    if (plan.layers("road").empty())
        return failNoLayers("obstacleDataStore");
    const std::vector<const MissionElement*> outElements = childElements(plan.paraOut);
    if (outElements.empty())
        return StoreCore::LastError::fail("ParaOut", "没有输出图层元素");
    const auto mode = plan.values.find("PolyLineCrossPolygonType");
    const int outputMode = mode != plan.values.end() ? std::get<int>(mode->second) : 1;
    // Mode 2 writes road layer k into the k-th output from ParaOut's first
    // FilePath on; mode 1 plans its one output once the buildings opened.
    std::vector<PlannedOutput> perRoad;
    if (outputMode == kPolygonCutPerRoadMode) {
        const MissionElement* first = firstChildElement(plan.paraOut, "FilePath");
        size_t k = 0;
        for (const MissionElement* element : outElements) {
            if (k == 0 && element != first)
                continue;
            if (k < plan.layers("road").size())
                perRoad.push_back({element, "output", "road", k, 0});
            else
                MissionReport::warn("输出图层 " + layerElementText(element) + " 没有对应的道路图层，已跳过");
            ++k;
        }
    }
    plan.outputs = perRoad;
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Of several building layers the last that opened is cut.
    const DataStoreList& buildings = stores.list("building");
    StoreCore::DataStore* building = nullptr;
    size_t buildingIndex = 0;
    for (size_t i = 0; i < buildings.size(); ++i) {
        if (buildings[i] != nullptr) {
            building = buildings[i];
            buildingIndex = i;
        }
    }
    if (building == nullptr)
        return noSourceOpened(stores, {"building"});
    if (!stores.anyOpened({"road"}))
        return noSourceOpened(stores, {"road"});
    PlannedOutput single{outElements.front(), "output", "building", buildingIndex, 0};
    if (outputMode == 1) {
        if (!stores.createOutputFrom(single, building))
            return noOutputMade("ParaOut");
    } else if (outputMode == kPolygonCutPerRoadMode) {
        stores.createOutputs();
        if (stores.outputs("output").empty())
            return noOutputMade("ParaOut/FilePath");
    }
    CartoKernel::PolygonCutWithLineBuffer cut;
    cut.setBuildingDataStore(building);
    if (!applyCalls(cut, polygonCutSetters(), plan.deferredCalls))
        return false;
    // Road k pairs with output k: in mode 2 only the roads whose output was
    // made take part, a road without one having nowhere to be written.
    const TemplatePairs pairs = pairedWithTemplates(stores, "road", "output");
    DataStoreList roads = stores.opened("road");
    if (outputMode == kPolygonCutPerRoadMode) {
        roads.clear();
        for (size_t i = 0; i < pairs.outputs.size(); ++i)
            roads.push_back(pairs.inputs[i]);
    }
    std::map<StoreCore::DataStore*, double> widths;
    const DataStoreList& roadEntries = stores.list("road");
    const std::vector<PlannedLayer>& roadLayers = plan.layers("road");
    for (size_t i = 0; i < roadEntries.size(); ++i) {
        double width = 0.0;
        if (roadEntries[i] != nullptr && polygonCutRoadWidth(roadLayers[i].element, plan.scale, width)
            && width != 0.0)
            widths[roadEntries[i]] = width;
    }
    // A layer's own width puts every layer on its own width, the others on
    // the mission's; without any the operator applies its own width.
    const double fallback = plan.number("BufferWidth", 0.0);
    for (StoreCore::DataStore* road : roads) {
        if (widths.empty()) {
            cut.addRoadDataStore(road);
        } else {
            const auto own = widths.find(road);
            cut.addRoadDataStore(road, own != widths.end() ? own->second : fallback);
        }
    }
    if (outputMode == 1)
        cut.setDstDataStore(stores.outputs("output")[0]);
    else if (outputMode == kPolygonCutPerRoadMode)
        cut.setDstDataStore(pairs.outputs);
    return finishOperatorRun(stores, cut.beginCut(), "PolygonCutWithLineBuffer::beginCut");
}

bool FunctionsProcessing::ParseDataSplitMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataSplitMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素");
    std::vector<PlannedLayer>& inputs = plan.inputs["input"];
    if (inputs.empty())
        return failNoLayers("FilePath");
    inputs.resize(1);
    // Every output is made after the one input: the first FilePath of
    // ParaOut and each element after it, whatever its name.
    plan.outputs.clear();
    bool started = false;
    for (const MissionElement* element : childElements(plan.paraOut)) {
        started = started || elementName(element) == "FilePath";
        if (started)
            plan.outputs.push_back({element, "output", "input", 0, 0});
    }
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut/FilePath", "缺少此元素");
    if (!checkDistinctOutputs(plan, base))
        return false;
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* input = stores.list("input")[0];
    if (input == nullptr)
        return noSourceOpened(stores, {"input"});
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut/FilePath");
    OperatorPtr<CartoKernel::DataSplit> split(CartoKernel::DataSplit::create());
    split->setSourceDataStore(input);
    if (!applyCalls(*split, dataSplitSetters(), plan.deferredCalls))
        return false;
    for (StoreCore::DataStore* output : outputs)
        split->addOutputDataStore(output);
    return finishOperatorRun(stores, split->dealDataSplit(), "DataSplit::dealDataSplit");
}

} // namespace TaskRunner
} // namespace Vel
