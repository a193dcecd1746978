/*
 * Turns the XML of the attribute missions into typed settings and decides whether those settings
 * are complete enough to run. One function fills an AttributeMissionSettings by mission id, a
 * second tests the same elements and leaves a reason in StoreCore::LastError on refusal, and a
 * third sorts the ids into in-place missions and the rest. The reader reports nothing back: absent
 * values become defaults, so required settings and ranges are enforced in the checker alone. The
 * checker takes the XML, not a filled settings object, so it does not depend on an earlier read.
 * No state is shared between calls.
 */
#include <TaskRunner/AttributeMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

namespace {

// These ids drive the two switches and the in-place list below. An id with no case leaves the
// settings untouched in the reader and passes the checker, so a new mission needs its constant
// entered in each place that concerns it.
constexpr int kAttributeSettingsAggregateMission = 9;
constexpr int kAttributeSettingsMeasureMission = 25;
constexpr int kAttributeSettingsOrientationMission = 26;
constexpr int kAttributeSettingsStatisticsMission = 27;
constexpr int kAttributeSettingsMergeIntoInputMission = 30;
constexpr int kAttributeSettingsTargetStatisticsMission = 34;
constexpr int kAttributeSettingsFieldEditMission = 28;
constexpr int kAttributeSettingsRegionAggregateMission = 35;
constexpr int kAttributeSettingsClassMergeMission = 37;
constexpr int kAttributeSettingsRelatedUpdateMission = 53;
constexpr int kAttributeSettingsOperatorStatisticsMission = 54;

// The order matters: the reader stores one entry per name in this order, so a position in
// measureFields identifies the measure (0 length, 1 area, 6 pointCount). The checker walks the
// same table, which keeps both in step.
const char* const kAttributeSettingsMeasureNames[] = {"length", "area", "width", "rectX", "rectY", "maxWidth", "pointCount"};

// Missing and blank elements both come back as the empty string, so callers need a single empty()
// test; a text of spaces counts as not given.
std::string attributeChildText(const MissionElement* parent, const char* name)
{
    std::string text;
    if (!readChildText(parent, name, text))
        return std::string();
    return trimString(text);
}

// A relation setting: "1" (or none) intersects, anything else contains.
bool attributeIntersects(const MissionElement* paraIn)
{
    // The default 1 makes an absent Method mean intersects; a Method of 2 gives false.
    return readChildInt(paraIn, "Method", 1) == 1;
}

} // namespace

// Ids 34 and 37 have settings in this file too but give false here, as does every id not listed.
bool isInPlaceAttributeMission(int id)
{
    return id == kAttributeSettingsAggregateMission || id == kAttributeSettingsMeasureMission
        || id == kAttributeSettingsOrientationMission || id == kAttributeSettingsStatisticsMission
        || id == kAttributeSettingsMergeIntoInputMission
        || id == kAttributeSettingsFieldEditMission || id == kAttributeSettingsRegionAggregateMission
        || id == kAttributeSettingsRelatedUpdateMission || id == kAttributeSettingsOperatorStatisticsMission;
}

// Writes only the fields of the mission's own case; the others keep what the caller had in them.
// The two field lists are appended to, not cleared, so pass a fresh settings object: reading
// mission 25 twice into one object would leave 14 measure fields instead of 7.
void readAttributeMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn,
    AttributeMissionSettings& settings)
{
    const MissionElement* paras = firstChildElement(paraIn, "Paras");
    switch (id) {
    case kAttributeSettingsAggregateMission:
        // Mission 9 keeps its settings directly under the mission element, so paraIn is not
        // consulted here or in the checker.
        settings.writeField = attributeChildText(mission, "WriteField");
        settings.tolerance = readChildNumber(mission, "Torlerence", 0.0);
        settings.precision = readChildNumber(mission, "Precision", 1.0);
        break;
    case kAttributeSettingsMeasureMission:
        // Names without a text are pushed as well, as empty entries; skipping them would shift the
        // later measures to wrong positions.
        for (const char* name : kAttributeSettingsMeasureNames)
            settings.measureFields.push_back(readAttributeText(paras, name));
        // An absent or empty attribute counts as true; otherwise only the exact text "true" does,
        // so "1" gives false.
        settings.distinguishMeasure = readAttributeText(paras, "distinguishMeasure").empty()
            || readAttributeText(paras, "distinguishMeasure") == "true";
        break;
    case kAttributeSettingsOrientationMission: {
        // Read first because both the distance and the symbol length are converted with it.
        const double scale = readChildNumber(paraIn, "Scale", 0.0);
        settings.orientationField = readAttributeText(paras, "writeField");
        settings.distance = mapLengthToGround(readAttributeNumber(paras, "distance", 0.0), scale);
        settings.clockwise = readAttributeText(paras, "clockwise") == "true";
        settings.catchPoint = readAttributeInt(paras, "catchPoint", 0);
        // Without a Scale above 0 the symbol length stays as given, as every
        // other length of the frame does.
        settings.symbolLength = mapLengthToGround(readChildNumber(paraIn, "SymbolLength", 0.0), scale);
        settings.offsetSize = readChildInt(paraIn, "OffsetSize", 10);
        break;
    }
    case kAttributeSettingsStatisticsMission:
        settings.statisticsField = readAttributeText(paras, "writeField");
        // Unlike the Method element of missions 34, 53 and 54, an absent value means false here,
        // and any text but "0" means true: "2" is true here but false there.
        settings.intersects = !readAttributeText(paras, "method").empty() && readAttributeText(paras, "method") != "0";
        break;
    case kAttributeSettingsMergeIntoInputMission:
        settings.mergeSql = readAttributeText(paras, "SQL");
        settings.deleteDuplicate = readAttributeText(paras, "deleteDuplicate") == "true";
        break;
    case kAttributeSettingsTargetStatisticsMission:
        settings.targetFlagField = attributeChildText(paraIn, "TargetFlagField");
        settings.operatorFlagField = attributeChildText(paraIn, "OpratorFlagField");
        settings.intersects = attributeIntersects(paraIn);
        break;
    case kAttributeSettingsFieldEditMission: {
        settings.writeField = readAttributeText(paras, "writeField");
        // Blank names are dropped after trimming: "a, b, ," gives a and b. An empty attribute
        // comes out of splitByComma as one empty element, so this test is also what leaves the
        // list empty for the checker to notice.
        for (const std::string& field : splitByComma(readAttributeText(paras, "oprateFields"))) {
            const std::string name = trimString(field);
            if (!name.empty())
                settings.operateFields.push_back(name);
        }
        // The default 0 lies outside the range 1-15 that the checker accepts, so a missing method
        // is refused rather than run as some default.
        settings.method = readAttributeInt(paras, "method", 0);
        settings.constant = readAttributeText(paras, "const");
        settings.sql = attributeChildText(paraIn, "SQL");
        // MatchStyle carries two things: its text is the style number (7 when absent), and its
        // attributes hold the index, replacement and group.
        const MissionElement* style = firstChildElement(paraIn, "MatchStyle");
        settings.matchStyle = readChildInt(paraIn, "MatchStyle", 7);
        settings.matchIndex = readAttributeInt(style, "matchIndex", -1);
        settings.replace = readAttributeText(style, "replace");
        settings.group = readAttributeInt(style, "group", 0);
        settings.regexMatch = readChildFlagWord(paraIn, "RegexMatch", false);
        break;
    }
    // Both missions share one set of fields; only the checker treats them differently, requiring
    // RegionFlagField for 35 but not for 37.
    case kAttributeSettingsRegionAggregateMission:
    case kAttributeSettingsClassMergeMission:
        settings.regionFlagField = attributeChildText(paraIn, "RegionFlagField");
        settings.classField = attributeChildText(paraIn, "ClassField");
        settings.regionThreshold = readChildNumber(paraIn, "RegionThreshold", 0.0);
        settings.thresholdScale = readChildNumber(paraIn, "ThresholdScale", 1.0);
        break;
    case kAttributeSettingsRelatedUpdateMission:
        settings.intersects = attributeIntersects(paraIn);
        break;
    case kAttributeSettingsOperatorStatisticsMission:
        settings.flagField = attributeChildText(paraIn, "FlagField");
        settings.identityField = attributeChildText(paraIn, "OpIdentityField");
        settings.intersects = attributeIntersects(paraIn);
        break;
    default:
        break;
    }
}

// Tests run in order and stop at the first failure, so LastError names one setting even when
// several are missing. Presence is tested before ranges where a case has both.
bool checkAttributeMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn)
{
    const MissionElement* paras = firstChildElement(paraIn, "Paras");
    switch (id) {
    case kAttributeSettingsAggregateMission:
        return checkChildrenNotNegative(mission, {"Torlerence", "Precision"}, "");
    case kAttributeSettingsMeasureMission:
        // One named measure is enough; the remaining ones may stay empty.
        for (const char* name : kAttributeSettingsMeasureNames) {
            if (!readAttributeText(paras, name).empty())
                return true;
        }
        return StoreCore::LastError::fail("ParaIn/Paras",
            "没有给出任何量测字段（length、area、width、rectX、rectY、maxWidth、pointCount），任务未执行");
    case kAttributeSettingsStatisticsMission:
        if (firstChildElement(paraIn, "PolygonFilePath") == nullptr)
            return StoreCore::LastError::fail("ParaIn/PolygonFilePath", "缺少面图层，任务未执行");
        if (readAttributeText(paras, "writeField").empty())
            return StoreCore::LastError::fail("ParaIn/Paras@writeField", "缺少统计字段，任务未执行");
        return true;
    case kAttributeSettingsMergeIntoInputMission:
        if (firstChildElement(paraIn, "FilePath2") == nullptr)
            return StoreCore::LastError::fail("ParaIn/FilePath2", "缺少第二图层，任务未执行");
        if (paras == nullptr)
            return StoreCore::LastError::fail("ParaIn/Paras", "缺少此元素，任务未执行");
        return true;
    case kAttributeSettingsTargetStatisticsMission:
        if (firstChildElement(paraIn, "FilePathTarget") == nullptr)
            return StoreCore::LastError::fail("ParaIn/FilePathTarget", "缺少目标图层，任务未执行");
        return true;
    case kAttributeSettingsOrientationMission:
        if (firstChildElement(paraIn, "LineFilePath") == nullptr)
            return StoreCore::LastError::fail("ParaIn/LineFilePath", "缺少线图层，任务未执行");
        if (paras == nullptr)
            return StoreCore::LastError::fail("ParaIn/Paras", "缺少此元素，任务未执行");
        // Only presence is tested: a clockwise of "no" passes and is then read as false.
        for (const char* name : {"distance", "clockwise"}) {
            if (readAttributeText(paras, name).empty())
                return StoreCore::LastError::fail(std::string("ParaIn/Paras@") + name, "缺少此设置，任务未执行");
        }
        // Either target will do: a field to write to or a catch point. Only when both are empty is
        // the mission refused.
        if (readAttributeText(paras, "writeField").empty() && readAttributeText(paras, "catchPoint").empty())
            return StoreCore::LastError::fail("ParaIn/Paras@writeField", "writeField 与 catchPoint 都未给出，任务未执行");
        {
            // The catch point is handed on as a byte.
            const int catchPoint = readAttributeInt(paras, "catchPoint", 0);
            // 256 would wrap to 0 in a byte and silently select another value, so it is refused
            // here.
            if (catchPoint < 0 || catchPoint > 255)
                return StoreCore::LastError::fail(
                    "ParaIn/Paras@catchPoint " + std::to_string(catchPoint), "超出范围，可用 0-255");
        }
        return checkChildrenNotNegative(paraIn, {"SymbolLength"}, "ParaIn/");
    case kAttributeSettingsFieldEditMission: {
        if (paras == nullptr)
            return StoreCore::LastError::fail("ParaIn/Paras", "缺少此元素，任务未执行");
        // Goes through the reader so that the tests see the values the mission will get, after
        // trimming, splitting and defaults. An oprateFields of " , " is thus refused as having no
        // source field.
        AttributeMissionSettings settings;
        readAttributeMissionSettings(id, mission, paraIn, settings);
        if (settings.method < 1 || settings.method > 15)
            return StoreCore::LastError::fail(
                "ParaIn/Paras@method " + std::to_string(settings.method), "超出范围，可用 1-15");
        if (settings.operateFields.empty())
            return StoreCore::LastError::fail("ParaIn/Paras@oprateFields", "缺少源字段，任务未执行");
        // Needs by method: 1-4 a target field, 5-11 a target field and a constant, 13 at least one
        // of the two, while 12, 14 and 15 need only the source fields tested above. Method 7 with
        // a writeField but no const passes this test and fails the next.
        if (settings.method < 12 && settings.writeField.empty())
            return StoreCore::LastError::fail("ParaIn/Paras@writeField", "缺少目标字段，任务未执行");
        if (settings.method >= 5 && settings.method <= 11 && settings.constant.empty())
            return StoreCore::LastError::fail("ParaIn/Paras@const", "缺少常数，任务未执行");
        if (settings.method == 13 && settings.writeField.empty() && settings.constant.empty())
            return StoreCore::LastError::fail("ParaIn/Paras@const", "既无目标字段也无写入值，任务未执行");
        return true;
    }
    case kAttributeSettingsRegionAggregateMission:
    case kAttributeSettingsClassMergeMission: {
        std::vector<const char*> required = {"ClassField", "RegionThreshold"};
        // Inserted at the front so that a missing RegionFlagField is the first one reported.
        if (id == kAttributeSettingsRegionAggregateMission)
            required.insert(required.begin(), "RegionFlagField");
        for (const char* name : required) {
            if (attributeChildText(paraIn, name).empty())
                return StoreCore::LastError::fail(std::string("ParaIn/") + name, "缺少此设置，任务未执行");
        }
        // ThresholdScale is optional, with 1.0 as its default in the reader, so it is tested only
        // for its sign.
        return checkChildrenNotNegative(paraIn, {"RegionThreshold", "ThresholdScale"}, "ParaIn/");
    }
    case kAttributeSettingsRelatedUpdateMission:
        if (firstChildElement(paraIn, "RelateFilePath") == nullptr)
            return StoreCore::LastError::fail("ParaIn/RelateFilePath", "缺少关联图层，任务未执行");
        return true;
    case kAttributeSettingsOperatorStatisticsMission:
        if (firstChildElement(paraIn, "OperatorFilePath") == nullptr)
            return StoreCore::LastError::fail("ParaIn/OperatorFilePath", "缺少操作图层，任务未执行");
        if (attributeChildText(paraIn, "FlagField").empty())
            return StoreCore::LastError::fail("ParaIn/FlagField", "缺少标记字段，任务未执行");
        return true;
    default:
        return true;
    }
}

} // namespace TaskRunner
} // namespace Vel
