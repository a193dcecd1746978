/*
 * Fills a SelectMissionSettings from a selection mission's ParaIn element and, in a separate call,
 * checks the one value refused here, the comparison mark of mission 15. Reading reports no
 * failure: missing children leave defaults, and an unknown mark is stored as code -1. The check
 * reads the mark again with the same default and the same selectMarkCode, so a change to either
 * must reach both functions.
 */
#include <TaskRunner/SelectMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <algorithm>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kMultiPartSelectMission = 11;
constexpr int kSpatialSearchSelectMission = 13;
constexpr int kFieldValueSelectMission = 15;

// The comparison code of a Mark: -1 for a text that names none, so that
// ">=" never passes for "<".
int selectMarkCode(const std::string& mark)
{
    if (mark == "<")
        return 0;
    if (mark == ">")
        return 1;
    if (mark == "=")
        return 2;
    return -1;
}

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
        // A Flag counts only with a field name: Content alone leaves hasFlag false.
        settings.hasFlag = !settings.flagField.empty();
    }
    // The value already in settings is the fallback, so defaults set beforehand survive a missing
    // or blank Method.
    settings.method = selectChildText(paraIn, "Method", settings.method);
    settings.complementary = readChildFlagWord(paraIn, "Complementary", settings.complementary);
    if (id == kMultiPartSelectMission) {
        std::string text;
        // Records that a word was written at all, so a written false can be told from an absent or
        // blank element; multiPart is read only in the first case.
        settings.hasMultiPart = readChildText(paraIn, "GeometryMultiPart", text) && !trimString(text).empty();
        if (settings.hasMultiPart)
            settings.multiPart = readChildFlagWord(paraIn, "GeometryMultiPart", false);
    }
    if (id == kSpatialSearchSelectMission)
        settings.spatialMethod
            = selectChildText(firstChildElement(paraIn, "SpatialSearch"), "Method", settings.spatialMethod);
    settings.checkSelfIntersection = readChildFlagWord(paraIn, "CheckSelfIntersection", false);
    if (id == kFieldValueSelectMission) {
        settings.field = selectChildText(paraIn, "Field", "");
        settings.mark = selectChildText(paraIn, "Mark", "=");
        settings.markCode = selectMarkCode(settings.mark);
        // A negative Length is raised to 0.
        settings.length = std::max(0, readChildInt(paraIn, "Length", 0));
        settings.splitValueMode = readChildFlagWord(paraIn, "SplitValueMode", false);
        std::string text;
        // Not trimmed here, unlike the other texts: a separator may itself be white space.
        if (readChildText(paraIn, "SplitValue", text))
            settings.splitValue = text;
    }
}

bool checkSelectMissionSettings(int id, const MissionElement* paraIn)
{
    if (id != kFieldValueSelectMission)
        return true;
    const std::string mark = selectChildText(paraIn, "Mark", "=");
    if (selectMarkCode(mark) >= 0)
        return true;
    return StoreCore::LastError::fail("ParaIn/Mark “" + mark + "”", "不是比较符号，只能是 <、> 或 =");
}

} // namespace TaskRunner
} // namespace Vel
