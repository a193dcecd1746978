// The point-group thinning mission (1) built on the operator-mission
// frame. Each point layer is thinned into the output of its place, by its
// own share or region by region; with a RoadLimit the points near its
// roads are left out of that thinning and only those the point-group
// network thinning picks along the roads come back, together with the
// features the mission lists by id or condition.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/PairReport.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/WorkingFiles.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/PointGroupProtection.h>

#include <CartoOps/layer/LayerExtract.h>
#include <CartoOps/layer/LayerFusion.h>
#include <CartoOps/settlement/PointGroupSimplify.h>
#include <OverlayOps/DataStoreImport.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// No limit on the distance between points of one group.
constexpr double kPointGroupNoLength = 9999999999.0;

struct PointGroupLayerSettings {
    double percent = 0.0;
    double maxLength = kPointGroupNoLength;
};

// deletePercent and MaxLength of a layer element: a missing or empty one
// takes its default (no point removed; no length limit, also for a
// negative length); a text that is no number fails the mission before any
// store opens.
bool pointGroupLayerSettings(const MissionElement* element, PointGroupLayerSettings& settings)
{
    struct Attribute {
        const char* name;
        double* value;
    } attributes[] = {{"deletePercent", &settings.percent}, {"MaxLength", &settings.maxLength}};
    for (const Attribute& attribute : attributes) {
        const std::string text = getAttributeText(element, attribute.name);
        if (text == kMissingText || trimString(text).empty())
            continue;
        bool accepted = false;
        const double value = stringToDouble(text, &accepted);
        if (!accepted) {
            return StoreCore::LastError::fail("图层 " + layerElementText(element) + " 的属性 " + attribute.name
                    + " “" + text + "”",
                "不是数字");
        }
        *attribute.value = value;
    }
    if (settings.maxLength < 0.0)
        settings.maxLength = kPointGroupNoLength;
    return true;
}

// The scratch copy of a layer's unprotected points, removed on every path
// out.
class PointGroupScratch {
public:
    explicit PointGroupScratch(const std::string& name) : m_path(makeTempShapefilePath(name)) {}
    ~PointGroupScratch()
    {
        releaseDataStore(m_store);
        deleteShapefileSet(m_path);
    }
    PointGroupScratch(const PointGroupScratch&) = delete;
    PointGroupScratch& operator=(const PointGroupScratch&) = delete;

    // The copy of the listed features, opened for reading; null, with the
    // reason left, when it cannot be made.
    StoreCore::DataStore* copy(StoreCore::DataStore* input, const StoreCore::StoreCoreVectorT<int>& fids)
    {
        if (m_path.empty())
            return nullptr;
        const std::string layer = fileTitleOfPath(m_path);
        StoreCore::DataStore* made = nullptr;
        if (!createStoreLikeSource(input, m_path, layer, made, Geometries::GeometryType_Unknow, nullptr))
            return nullptr;
        const bool moved = CartoKernel::LayerExtract::moveSpatialData(input, fids, made);
        const bool released = releaseDataStore(made);
        if (!moved || !released)
            return nullptr;
        m_store = OverlayOps::DataStoreImport::importDataStore(m_path.c_str(), layer.c_str(),
            StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, true);
        return m_store;
    }

private:
    std::string m_path;
    StoreCore::DataStore* m_store = nullptr;
};

// The points of the input outside the buffer of every road layer: the
// ones the share thinning may take. Ascending, each once.
StoreCore::StoreCoreVectorT<int> pointGroupUnprotected(StoreCore::DataStore* input, const DataStoreList& roads,
    double buffer)
{
    StoreCore::StoreCoreVectorT<int> all = input->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    std::vector<int> near;
    for (StoreCore::DataStore* road : roads) {
        for (int fid : CartoKernel::LayerExtract::bufferDataStore(input, road, buffer,
                 StoreCore::SpatialOperations_Intersects, false))
            near.push_back(fid);
    }
    std::sort(near.begin(), near.end());
    StoreCore::StoreCoreVectorT<int> unprotected;
    for (int fid : all) {
        if (!std::binary_search(near.begin(), near.end(), fid))
            unprotected.push_back(fid);
    }
    uniqueSortIds(unprotected);
    return unprotected;
}

struct PointGroupPair {
    size_t position = 0; // among the layer elements
    StoreCore::DataStore* input = nullptr;
    StoreCore::DataStore* output = nullptr;
    const MissionElement* outputElement = nullptr;
};

} // namespace

bool FunctionsProcessing::ParsePointGroupSimplifyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kPointGroupSimplifyMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("任务元素", "缺少 ParaIn/Layers");
    const std::vector<PlannedLayer>& layers = plan.layers("point");
    if (layers.empty())
        return failNoLayers("Layers");
    std::vector<PointGroupLayerSettings> settings(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!pointGroupLayerSettings(layers[i].element, settings[i]))
            return false;
    }
    if (!checkDistinctOutputs(plan, base))
        return false;
    const MissionElement* region = firstChildElement(plan.paraIn, "DiffrenctRegion");
    const MissionElement* regionLayer = firstChildElement(region, "FilePath");
    if (regionLayer == nullptr)
        regionLayer = firstChildElement(region, "DataSource");
    if (regionLayer != nullptr)
        planExtraLayer(plan, "region", regionLayer);
    const MissionElement* keep = firstChildElement(plan.paraIn, "NotDeleteFeatures");
    const MissionElement* roadLimit = firstChildElement(keep, "RoadLimit");
    for (const MissionElement* road : childElements(firstChildElement(roadLimit, "RoadLayers")))
        planExtraLayer(plan, "road", road);
    const double roadBuffer = maxPointGroupBuffer(firstChildElement(roadLimit, "Paras"));
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"point"}))
        return noSourceOpened(stores, {"point"});
    stores.createOutputs();
    // Every layer that opened pairs with the output of its place, made or
    // not: one that was not made fails its pair.
    std::vector<PointGroupPair> pairs;
    const DataStoreList& inputs = stores.list("point");
    const std::vector<const MissionElement*> outputElements = childElements(plan.paraOut);
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == nullptr)
            continue;
        PointGroupPair pair;
        pair.position = i;
        pair.input = inputs[i];
        pair.outputElement = i < outputElements.size() ? outputElements[i] : nullptr;
        for (const HeldOutput& held : stores.heldOutputs()) {
            if (held.templateStore == inputs[i])
                pair.output = held.store;
        }
        pairs.push_back(pair);
    }
    const DataStoreList regions = stores.opened("region");
    StoreCore::DataStore* regionStore = regions.empty() ? nullptr : regions.front();
    const std::string regionField = trimString(plan.text("DiffrenctRegion/Field"));
    const bool byRegion = regionStore != nullptr && !regionField.empty();
    const DataStoreList roads = stores.opened("road");
    PairReport report;
    std::vector<bool> written(pairs.size(), false);
    for (size_t k = 0; k < pairs.size(); ++k) {
        const PointGroupPair& pair = pairs[k];
        const PointGroupLayerSettings& layer = settings[pair.position];
        if (pair.output == nullptr) {
            report.failed(pair.position, layers[pair.position].element, pair.outputElement, "输出图层未创建");
            continue;
        }
        StoreCore::LastError::clear();
        bool done = true;
        StoreCore::StoreCoreVectorT<int> candidates;
        if (roadLimit != nullptr)
            candidates = pointGroupUnprotected(pair.input, roads, roadBuffer);
        // With every point near a road there is nothing to thin here: an
        // empty list would stand for the whole layer.
        const bool nothingToThin = roadLimit != nullptr && candidates.empty();
        if (nothingToThin) {
            done = true;
        } else if (byRegion && roadLimit != nullptr) {
            PointGroupScratch scratch(storeLayerName(pair.input));
            StoreCore::DataStore* copy = scratch.copy(pair.input, candidates);
            done = copy != nullptr
                && CartoKernel::PointGroupSimplify::simplify(copy, regionStore, regionField.c_str(), pair.output,
                    StoreCore::SpatialOperations_Intersects, layer.percent);
        } else if (byRegion) {
            done = CartoKernel::PointGroupSimplify::simplify(pair.input, regionStore, regionField.c_str(), pair.output,
                StoreCore::SpatialOperations_Intersects, layer.percent);
        } else {
            done = CartoKernel::PointGroupSimplify::simplify(pair.input, candidates, pair.output, layer.percent * 0.01,
                layer.maxLength);
        }
        if (done) {
            written[k] = true;
        } else {
            report.failed(pair.position, layers[pair.position].element, pair.outputElement,
                StoreCore::LastError::has() ? StoreCore::LastError::text() : "点群简化失败");
        }
    }
    // The kept features of each pair that was written go back into its
    // output, each once.
    if (keep != nullptr) {
        DataStoreList kept;
        for (const PointGroupPair& pair : pairs)
            kept.push_back(pair.input);
        const FidLists lists = readRoadNetworkParameters(keep, kept, base);
        for (size_t k = 0; k < pairs.size() && k < lists.size(); ++k) {
            if (!written[k] || lists[k].empty())
                continue;
            StoreCore::DataStore* output = pairs[k].output;
            StoreCore::DataStore* input = pairs[k].input;
            StoreCore::LastError::clear();
            if (!CartoKernel::LayerFusion::dataMerge(output, input, lists[k], true)) {
                written[k] = false;
                report.failed(pairs[k].position, layers[pairs[k].position].element, pairs[k].outputElement,
                    "保留要素未能写回：" + (StoreCore::LastError::has() ? StoreCore::LastError::text() : std::string()));
            }
        }
    }
    for (bool pairWritten : written) {
        if (pairWritten)
            report.written();
    }
    const bool ran = report.close(true, "ParaOut: 没有可写的输入输出对");
    return finishOperatorRun(stores, ran, "点群简化");
}

} // namespace TaskRunner
} // namespace Vel
