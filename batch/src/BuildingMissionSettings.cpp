/*
 * Reads the ParaIn settings of the building missions 55, 56 and 62 from their XML elements and
 * checks, against the input layers, that such a mission can run. The read functions fill a
 * settings struct and report nothing themselves: a missing Parameter element only shows as
 * hasParameter being false. checkBuildingMission is what turns missing elements or unknown fields
 * into errors. It shares readFields with the readers of 55 and 56, so both see the same trimmed
 * field list.
 */
#include <TaskRunner/BuildingMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <IO/StringConvert.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kBuildingOutlineMission = 55;
constexpr int kPolygonMergeMission = 56;
constexpr int kBuildingSimplifyMission = 62;
// The value of pi the angle settings of mission 56 are converted with.
constexpr double kMissionPi = 3.14159265;

// The non-empty items of ParaIn/Field.
std::vector<std::string> readFields(const MissionElement* paraIn)
{
    std::vector<std::string> fields;
    for (const std::string& item : readChildList(paraIn, "Field")) {
        const std::string name = trimString(item);
        if (!name.empty())
            fields.push_back(name);
    }
    return fields;
}

std::string layerName(StoreCore::DataStore* store)
{
    // A std::string built from a null pointer is undefined behaviour, so a layer without a name
    // yields an empty text for the error message.
    const char* name = store->GetLayerName();
    return name != nullptr ? name : "";
}

} // namespace

double missionDegreesToRadians(double degrees)
{
    // Same as degrees * pi / 180: 90 gives 1.570796325. Regrouping the factors may change the last
    // bits of the result.
    return degrees * kMissionPi * 0.5 / 90.0;
}

void readBuildingOutlineSettings(const MissionElement* paraIn, BuildingOutlineSettings& settings)
{
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    settings.hasParameter = parameter != nullptr;
    // The fields are read before the early return, so they are filled even without a Parameter
    // element; the scales then keep whatever the caller's struct held.
    settings.fields = readFields(paraIn);
    if (parameter == nullptr)
        return;
    std::string alpha;
    // AlphaScale decides for both scales: when its text is not found, ShapeScale becomes 0 too,
    // even if the element gives one.
    if (readChildText(parameter, "AlphaScale", alpha)) {
        settings.alphaScale = readChildNumber(parameter, "AlphaScale", 0.0);
        settings.shapeScale = readChildNumber(parameter, "ShapeScale", 0.0);
    } else {
        settings.alphaScale = 0.0;
        settings.shapeScale = 0.0;
    }
}

void readPolygonMergeSettings(const MissionElement* paraIn, PolygonMergeSettings& settings)
{
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    settings.hasParameter = parameter != nullptr;
    settings.fields = readFields(paraIn);
    if (parameter == nullptr)
        return;
    settings.densityScale = readChildNumber(parameter, "DensityScale", 0.0);
    settings.distanceFilterEpsilon = readChildNumber(parameter, "DistanceFilterEpsilon", 0.0);
    // Both angle settings are written in degrees and stored in radians; an absent one stays 0
    // after conversion.
    settings.collinearAngleEpsilon = missionDegreesToRadians(readChildNumber(parameter, "CollinearAngleEpsilon", 0.0));
    settings.obtuseAngleEpsilon = missionDegreesToRadians(readChildNumber(parameter, "ObtuseAngleEpsilon", 0.0));
    settings.islandRemoved = readChildFlagWord(parameter, "IslandRemovedFlag", false);
    settings.rectlizeTriangle = readChildFlagWord(parameter, "RectlizeTriangleFlag", false);
}

void readBuildingSimplifySettings(const MissionElement* paraIn, BuildingSimplifySettings& settings)
{
    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    settings.hasParameter = parameter != nullptr;
    if (parameter == nullptr)
        return;
    settings.resultScale = readChildNumber(parameter, "ResultScale", 0.0);
    // Unlike the other numbers here, Epsilon falls back to 0.001 rather than 0.
    settings.epsilon = readChildNumber(parameter, "Epsilon", 0.001);
    settings.areaEpsilon = readChildNumber(parameter, "AreaEpsilon", 0.0);
    settings.holeSimplify = readChildFlagWord(parameter, "IsHoleSimplify", false);
    settings.outputHole = readChildFlagWord(parameter, "IsOutputHole", false);
    settings.regression = readChildFlagWord(parameter, "IsRegression", false);
}

std::vector<std::string> fieldNamesForStore(const std::vector<std::string>& names, StoreCore::DataStore* store)
{
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    // Names come from the mission as UTF-8. With no store, no schema or a UTF-8 schema they are
    // returned as they are.
    if (schema == nullptr || schema->GetStringEncoding() == StoreCore::Encoding_UTF8)
        return names;
    std::vector<std::string> converted;
    for (const std::string& name : names) {
        char* local = IO::StringConvert::convertUTF8_To_Ascii(name.c_str());
        // The name is copied into the vector before the converted buffer is freed. A failed
        // conversion keeps the original name instead of dropping it, so the result has the same
        // length and order as the input; checkBuildingMission pairs the two by index.
        converted.push_back(local != nullptr ? local : name);
        IO::StringConvert::freeString(local);
    }
    return converted;
}

bool checkBuildingMission(int id, const MissionElement* paraIn,
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& inputs)
{
    // Other mission ids pass unchecked, so the caller may ask for any id.
    if (id != kBuildingOutlineMission && id != kPolygonMergeMission && id != kBuildingSimplifyMission)
        return true;
    if (firstChildElement(paraIn, "Parameter") == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "缺少此元素，任务未执行");
    // Mission 62 uses no classification fields, so having a Parameter element is enough.
    if (id == kBuildingSimplifyMission)
        return true;
    const std::vector<std::string> fields = readFields(paraIn);
    if (fields.empty())
        return StoreCore::LastError::fail("ParaIn/Field", "未给出分类字段");
    for (StoreCore::DataStore* input : inputs) {
        const StoreCore::FeatureSchema* schema = input != nullptr ? input->GetFeatureSchema() : nullptr;
        // A null input or one without a schema has nothing to compare with and is passed over, not
        // refused.
        if (schema == nullptr)
            continue;
        const std::vector<std::string> names = fieldNamesForStore(fields, input);
        for (size_t i = 0; i < names.size(); ++i) {
            // The lookup uses the name in the layer's encoding, while the message quotes
            // fields[i], the spelling in the mission file.
            if (schema->GetFieldIndex(names[i].c_str()) < 0)
                return StoreCore::LastError::fail("ParaIn/Field " + fields[i],
                    "图层 " + layerName(input) + " 没有此字段，任务未执行");
        }
    }
    return true;
}

} // namespace TaskRunner
} // namespace Vel
