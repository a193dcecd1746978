#include <TaskRunner/SimplifyMissionSettings.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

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

std::string elementLabel(const MissionElement* layer, const char* name)
{
    return "ParaIn/" + elementName(layer) + " 的属性 " + name;
}

double attributeNumber(const MissionElement* layer, const char* name, double fallback)
{
    const std::string text = attributeSetting(layer, name);
    if (text.empty())
        return fallback;
    bool accepted = false;
    const double value = stringToDouble(text, &accepted);
    if (accepted)
        return value;
    MissionReport::warn(elementLabel(layer, name) + "“" + text + "”不是数字，按 " + std::to_string(fallback) + " 处理");
    return fallback;
}

int attributeInt(const MissionElement* layer, const char* name, int fallback)
{
    const std::string text = attributeSetting(layer, name);
    if (text.empty())
        return fallback;
    bool accepted = false;
    const int value = stringToInt(text, &accepted);
    if (accepted)
        return value;
    MissionReport::warn(elementLabel(layer, name) + "“" + text + "”不是整数，按 " + std::to_string(fallback) + " 处理");
    return fallback;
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

void readGeometrySimplifySettings(const MissionElement* layer, GeometrySimplifySettings& settings)
{
    settings.method = attributeInt(layer, "Method", settings.method);
    settings.limitArea = attributeNumber(layer, "LimitArea", settings.limitArea);
    settings.limitLength = attributeNumber(layer, "LimitLength", settings.limitLength);
    settings.sql = attributeSetting(layer, "SQL");
}

} // namespace TaskRunner
} // namespace Vel
