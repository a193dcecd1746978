#include <TaskRunner/SelectMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kMultiPartSelectMission = 11;
constexpr int kSpatialSearchSelectMission = 13;

// A child's trimmed text; fallback when it is missing or empty.
std::string selectChildText(const MissionElement* parent, const char* name, const std::string& fallback)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return fallback;
    text = trimString(text);
    return text.empty() ? fallback : text;
}

} // namespace

void readSelectMissionSettings(int id, const MissionElement* paraIn, SelectMissionSettings& settings)
{
    settings.sql = selectChildText(paraIn, "SQL", "");
    if (const MissionElement* flag = firstChildElement(paraIn, "Flag")) {
        settings.flagField = selectChildText(flag, "Field", "");
        settings.flagContent = selectChildText(flag, "Content", "");
        settings.hasFlag = !settings.flagField.empty();
    }
    settings.method = selectChildText(paraIn, "Method", settings.method);
    settings.complementary = readChildFlagWord(paraIn, "Complementary", settings.complementary);
    if (id == kMultiPartSelectMission) {
        std::string text;
        settings.hasMultiPart = readChildText(paraIn, "GeometryMultiPart", text) && !trimString(text).empty();
        if (settings.hasMultiPart)
            settings.multiPart = readChildFlagWord(paraIn, "GeometryMultiPart", false);
    }
    if (id == kSpatialSearchSelectMission)
        settings.spatialMethod
            = selectChildText(firstChildElement(paraIn, "SpatialSearch"), "Method", settings.spatialMethod);
    settings.checkSelfIntersection = readChildFlagWord(paraIn, "CheckSelfIntersection", false);
}

} // namespace TaskRunner
} // namespace Vel
