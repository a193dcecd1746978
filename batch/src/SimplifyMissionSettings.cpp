/*
 * Reads the settings of line simplification from ParaIn children and those of geometry
 * simplification from a layer's attributes, mostly keeping the values already in the settings as
 * fallbacks. Only the line settings have a check, which reads Method and SOV from the element
 * itself and needs no filled settings.
 */
#include <TaskRunner/SimplifyMissionSettings.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <vector>

namespace Vel {
namespace TaskRunner {

void readLineSimplifySettings(const MissionElement* paraIn, LineSimplifySettings& settings)
{
    const std::vector<std::string> scales = readChildList(paraIn, "Scale");
    bool firstRead = false;
    bool secondRead = false;
    // Both scales are stored or neither: entries 500 and 2000 give sourceScale 500 and targetScale
    // 2000. With one or three entries the two flags stay false, which leads to the warning below.
    if (scales.size() == 2) {
        const double first = stringToDouble(trimString(scales[0]), &firstRead);
        const double second = stringToDouble(trimString(scales[1]), &secondRead);
        if (firstRead && secondRead) {
            settings.sourceScale = first;
            settings.targetScale = second;
        }
    }
    // A missing Scale is no mistake and gives no warning.
    if (!scales.empty() && !(firstRead && secondRead))
        MissionReport::warn("ParaIn/Scale 不是两个数字，按 0,0 处理（SOV 即容差）");
    settings.sov = readChildNumber(paraIn, "SOV", settings.sov);
    settings.method = readChildInt(paraIn, "Method", settings.method);
    settings.removeShortRing = readChildFlagWord(paraIn, "RemoveShortLineaRing", settings.removeShortRing);
    settings.removeShortLine = readChildFlagWord(paraIn, "RemoveShortLineSegment", settings.removeShortLine);
    settings.fuzzyTolerance = readChildNumber(paraIn, "FuzzyTolerance", settings.fuzzyTolerance);
    settings.intersectionEpsilon = readChildNumber(paraIn, "IntersectionEpsilon", settings.intersectionEpsilon);
    settings.stepCount = readChildInt(paraIn, "StepCount", settings.stepCount);
    // Written in degrees, stored in radians: 180 becomes about 3.14159. The fallback is therefore
    // 0 and not the current setting, which would be converted a second time.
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
        // Refuses only what reads as a number below 0, such as -0.5; 0 itself passes. Testing
        // accepted first keeps the 0.0 returned for unreadable text from being taken as a value.
        if (accepted && !(sov >= 0.0))
            return StoreCore::LastError::fail("ParaIn/SOV " + trimString(text), "超出范围，应不小于 0");
    }
    return true;
}

// The current values serve as fallbacks for the three numbers, but sql has none and is overwritten
// on every call.
void readGeometrySimplifySettings(const MissionElement* layer, GeometrySimplifySettings& settings)
{
    settings.method = readAttributeInt(layer, "Method", settings.method);
    settings.limitArea = readAttributeNumber(layer, "LimitArea", settings.limitArea);
    settings.limitLength = readAttributeNumber(layer, "LimitLength", settings.limitLength);
    settings.sql = readAttributeText(layer, "SQL");
}

} // namespace TaskRunner
} // namespace Vel
