#include <TaskRunner/SimplifyMissionSettings.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <cstdio>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

// The attribute's text, or empty when it is absent, empty or "<..>".
std::string attributeSetting(const MissionElement* layer, const char* name)
{
    const std::string text = trimString(getAttributeText(layer, name));
    return text == kMissingText ? std::string() : text;
}

// An attribute that does not read logs the line every unreadable setting
// logs, named "@attribute" under its element.
template <class T, class Read>
T attributeValue(const MissionElement* layer, const char* name, T fallback, const char* kind, Read read)
{
    const std::string text = attributeSetting(layer, name);
    if (text.empty())
        return fallback;
    bool accepted = false;
    const T value = read(text, &accepted);
    if (accepted)
        return value;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.15g", static_cast<double>(fallback));
    MissionReport::noteUnreadable(layer, (std::string("@") + name).c_str(), text, kind, shown);
    return fallback;
}

double attributeNumber(const MissionElement* layer, const char* name, double fallback)
{
    return attributeValue(layer, name, fallback, "数字",
        [](const std::string& text, bool* accepted) { return stringToDouble(text, accepted); });
}

int attributeInt(const MissionElement* layer, const char* name, int fallback)
{
    return attributeValue(layer, name, fallback, "整数",
        [](const std::string& text, bool* accepted) { return stringToInt(text, accepted); });
}

} // namespace

void readLineSimplifySettings(const MissionElement* paraIn, LineSimplifySettings& settings)
{
    const std::vector<std::string> scales = readChildList(paraIn, "Scale");
    bool firstRead = false;
    bool secondRead = false;
    if (scales.size() == 2) {
        const double first = stringToDouble(trimString(scales[0]), &firstRead);
        const double second = stringToDouble(trimString(scales[1]), &secondRead);
        if (firstRead && secondRead) {
            settings.sourceScale = first;
            settings.targetScale = second;
        }
    }
    if (!scales.empty() && !(firstRead && secondRead))
        MissionReport::warn("ParaIn/Scale 不是两个数字，按 0,0 处理（SOV 即容差）");
    settings.sov = readChildNumber(paraIn, "SOV", settings.sov);
    settings.method = readChildInt(paraIn, "Method", settings.method);
    settings.removeShortRing = readChildFlagWord(paraIn, "RemoveShortLineaRing", settings.removeShortRing);
    settings.removeShortLine = readChildFlagWord(paraIn, "RemoveShortLineSegment", settings.removeShortLine);
    settings.fuzzyTolerance = readChildNumber(paraIn, "FuzzyTolerance", settings.fuzzyTolerance);
    settings.intersectionEpsilon = readChildNumber(paraIn, "IntersectionEpsilon", settings.intersectionEpsilon);
    settings.stepCount = readChildInt(paraIn, "StepCount", settings.stepCount);
    settings.acuteAngle = degreesToRadians(readChildNumber(paraIn, "AcuteAngle", 0.0));
}

bool checkLineSimplifySettings(int id, const MissionElement* paraIn)
{
    if (id != 6 && id != 7)
        return true;
    // Mission 7's method 5 is the polygon bend simplification; 9 and 10, and
    // every number above 13, would write no feature at all.
    const auto known = [id](long long method) {
        return (method >= 0 && method <= 8) || (method >= 11 && method <= 13) || (id == 7 && method == 5);
    };
    if (!checkChildInteger(paraIn, "Method", "ParaIn/Method", known, "可用 0-8、11-13"))
        return false;
    std::string text;
    if (readChildText(paraIn, "SOV", text)) {
        bool accepted = false;
        const double sov = stringToDouble(trimString(text), &accepted);
        if (accepted && !(sov >= 0.0))
            return StoreCore::LastError::fail("ParaIn/SOV " + trimString(text), "超出范围，应不小于 0");
    }
    return true;
}

void readGeometrySimplifySettings(const MissionElement* layer, GeometrySimplifySettings& settings)
{
    settings.method = attributeInt(layer, "Method", settings.method);
    settings.limitArea = attributeNumber(layer, "LimitArea", settings.limitArea);
    settings.limitLength = attributeNumber(layer, "LimitLength", settings.limitLength);
    settings.sql = attributeSetting(layer, "SQL");
}

} // namespace TaskRunner
} // namespace Vel
