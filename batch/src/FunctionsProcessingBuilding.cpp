// The building and polygon merge missions of the default handler: 55 (the
// buildings of each class merged into one right-angled outline), 56 (the
// polygons of every class merged across narrow gaps into one polygon) and
// 62 (building outlines squared and simplified for a target scale).

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/BuildingMissionSettings.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/building/BuildingProcessor.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include "FieldClassTexts.h"

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using StoreCore::DataStore;
using StoreCore::StoreCoreVectorT;

namespace {

std::string layerName(DataStore* store)
{
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

// The FID texts of the classes of the fields (one comma-separated list per
// class); false, with the reason in LastError, when the layer cannot be
// classified by them.
bool classifyByFields(DataStore* input, const std::vector<std::string>& fields, ExtractTexts& idTexts)
{
    const std::vector<std::string> names = fieldNamesForStore(fields, input);
    StoreCoreVectorT<const char*> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    StoreCoreVectorT<int> counts;
    ExtractTexts values;
    values.texts = OverlayOps::DataStoreExtract::classifyField(input, pointers, counts, idTexts.texts);
    if (values.texts.empty() || idTexts.texts.empty()) {
        std::string shown;
        for (const std::string& field : fields)
            shown += (shown.empty() ? "" : ",") + field;
        StoreCore::LastError::setIfNone("图层 " + layerName(input),
            "字段 " + shown + " 无法分类（字段不存在或图层没有要素）");
        return false;
    }
    return true;
}

// Checks the settings of a merge by classes (a Parameter element and at
// least one class field) and classifies the input by their fields; false,
// with the reason in LastError, when either fails.
template <class Settings>
bool classifyForMerge(const Settings& settings, DataStore* input, ExtractTexts& idTexts)
{
    if (!settings.hasParameter)
        return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素");
    if (settings.fields.empty())
        return StoreCore::LastError::fail("ParaIn/Field", "未给出分类字段");
    return classifyByFields(input, settings.fields, idTexts);
}

} // namespace

bool FunctionsProcessing::mergeBuildingsByClass(const MissionElement* paraIn, DataStore* input, DataStore* output)
{
    if (input == nullptr || output == nullptr)
        return false;
    BuildingOutlineSettings settings;
    readBuildingOutlineSettings(paraIn, settings);
    ExtractTexts idTexts;
    if (!classifyForMerge(settings, input, idTexts))
        return false;
    bool everyClassWritten = true;
    output->SetUpdateSpatialIndex(false);
    for (const char* text : idTexts.texts) {
        const std::vector<int> ids = classIds(text);
        if (ids.empty())
            continue;
        if (CartoKernel::BuildingProcessor::mergeBuildingClass(input, ids, settings.alphaScale, settings.shapeScale,
                output)
            == CartoKernel::ClassMergeOutcome::Failed)
            everyClassWritten = false;
    }
    output->SetUpdateSpatialIndex(true);
    output->ResetReading();
    return everyClassWritten;
}

bool FunctionsProcessing::mergePolygonsByClass(const MissionElement* paraIn, DataStore* input, DataStore* output)
{
    if (input == nullptr || output == nullptr)
        return false;
    PolygonMergeSettings settings;
    readPolygonMergeSettings(paraIn, settings);
    ExtractTexts idTexts;
    if (!classifyForMerge(settings, input, idTexts))
        return false;

    CartoKernel::PolygonClassMergeOptions options;
    options.densityScale = settings.densityScale;
    options.distanceFilterEpsilon = settings.distanceFilterEpsilon;
    options.collinearAngleEpsilon = settings.collinearAngleEpsilon;
    options.obtuseAngleEpsilon = settings.obtuseAngleEpsilon;
    options.islandRemoved = settings.islandRemoved;
    options.rectlizeTriangle = settings.rectlizeTriangle;
    // Every FID of every class goes into the merge.
    std::vector<std::vector<int>> classes;
    for (const char* text : idTexts.texts)
        classes.push_back(classIds(text));
    return CartoKernel::BuildingProcessor::mergePolygonClasses(input, classes, options, output);
}

bool FunctionsProcessing::simplifyBuildings(const MissionElement* paraIn, DataStore* input, DataStore* output)
{
    if (input == nullptr || output == nullptr)
        return false;
    BuildingSimplifySettings settings;
    readBuildingSimplifySettings(paraIn, settings);
    if (!settings.hasParameter)
        return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素");
    const MissionElement* selection = firstChildElement(paraIn, "SelectionFeatures");
    MissionReport::noteAsked(paraIn, "SelectionFeatures");
    if (selection != nullptr)
        MissionReport::noteAllAsked(selection);
    StoreCoreVectorT<int> fids = readFeatureIdFilter(selection, input);
    // An empty list would mean every feature: a selection that selects
    // nothing writes nothing.
    if (selection != nullptr && fids.size() == 0)
        return StoreCore::LastError::fail("ParaIn/SelectionFeatures", "没有选出要素，未写出");
    CartoKernel::BuildingSimplifyCounts counts;
    const bool done = CartoKernel::BuildingProcessor::processBuildingSimplify(input, fids, output,
        settings.resultScale, settings.epsilon, settings.areaEpsilon, settings.holeSimplify, settings.outputHole,
        settings.regression, &counts);
    if (counts.dropped > 0)
        MissionReport::warn("图层 " + layerName(input) + "：" + std::to_string(counts.dropped)
            + " 个要素无几何或化简失败，未写出");
    if (counts.keptSource > 0)
        MissionReport::warn("图层 " + layerName(input) + "：" + std::to_string(counts.keptSource)
            + " 个建筑物化简结果自相交或无效，已写出原轮廓");
    return done;
}

} // namespace TaskRunner
} // namespace Vel
