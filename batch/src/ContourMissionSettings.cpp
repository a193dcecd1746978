/*
 * Reads the XML settings of the contour missions: contours from a DEM, selection of contours, and
 * densifying. Each read function fills a settings struct and returns false, with the reason in
 * LastError, when a required element is missing or a checked value is out of range. Problems that
 * need not stop the mission, such as an unreadable list item, go to MissionReport and reading
 * continues. Paths pass through resolveContourPath, which also completes the file ending of
 * outputs.
 */
#include <TaskRunner/ContourMissionSettings.h>

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

namespace {

// Stands for an unlimited elevation range, used as minus and plus this value when Region does not
// give two numbers.
constexpr double kOpenRange = 99999999.0;

// A DEM or output path of mission 197: absolute as written, relative against
// the base folder (the folder of a database base).
std::string resolveContourPath(const std::string& text, const std::string& base, bool output)
{
    std::string path = text;
    if (!isAbsoluteMissionPath(path) && !base.empty()) {
        std::string folder = isDatabasePath(base) ? folderOfPath(base) : base;
        // Trailing separators are removed so that exactly one is put back: base "data/" and text
        // "dem.tif" give "data/dem.tif".
        while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
            folder.pop_back();
        path = folder.empty() ? path : folder + "/" + path;
    }
    const size_t separator = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder name, not to an ending. In "/v1.2/lines"
    // the dot is at 3 and the separator at 5, so ".shp" is added; "out/lines.shp" stays as it is.
    if (output && (dot == std::string::npos || (separator != std::string::npos && dot < separator)))
        path += ".shp";
    return path;
}

// The texts of the children of the first Layers child of side, when its role
// is the one asked for.
std::vector<std::string> layerTexts(const MissionElement* side, const char* role)
{
    std::vector<std::string> texts;
    const MissionElement* layers = firstChildElement(side, "Layers");
    if (layers == nullptr || getAttributeText(layers, "note") != role)
        return texts;
    MissionReport::noteAllAsked(layers);
    for (const MissionElement* child : childElements(layers)) {
        const std::string text = trimString(elementText(child));
        if (!text.empty())
            texts.push_back(text);
    }
    return texts;
}

// Why a side gave no paths: its first Layers child is missing, carries
// another role than the one asked for (the paths are then not read), or
// lists no path.
std::string missingLayersReason(const MissionElement* side, const char* role, const char* what)
{
    // Repeats the tests of layerTexts in the same order, so the reason given matches why that
    // function returned nothing. The last message therefore means the element was right but held
    // no text.
    const MissionElement* layers = firstChildElement(side, "Layers");
    const std::string wanted = std::string("<Layers note=\"") + role + "\">";
    if (layers == nullptr)
        return std::string("没有 ") + role + " 图层（" + what + "）：请写在 " + wanted + " 中";
    if (getAttributeText(layers, "note") != role)
        return std::string("第一个 Layers 的 note 不是 \"") + role + "\"，其中的" + what + "未读取：请写成 " + wanted;
    return std::string("没有 ") + role + " 图层（" + what + "）";
}

// The numbers of a comma-separated list; a piece that is no number is
// logged and left out.
std::vector<double> readNumberList(const MissionElement* parent, const char* name)
{
    // A dropped piece shortens the list and moves later numbers forward, so callers must check the
    // size before using positions.
    std::vector<double> numbers;
    for (const std::string& piece : readChildList(parent, name)) {
        bool accepted = false;
        const double value = stringToDouble(piece, &accepted);
        if (accepted)
            numbers.push_back(value);
        else
            MissionReport::noteUnreadable(parent, name, piece, "数字", "（略去此项）");
    }
    return numbers;
}

} // namespace

std::string resolveContourDemPath(const std::string& text, const std::string& base)
{
    // Passes false for output, so a DEM path without an ending is not given ".shp".
    return resolveContourPath(text, base, false);
}

bool readContourFromDemSettings(const MissionElement* mission, const std::string& base,
    ContourFromDemSettings& settings)
{
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    const MissionElement* paraOut = firstChildElement(mission, "ParaOut");
    if (paraIn == nullptr || paraOut == nullptr)
        return StoreCore::LastError::fail("任务元素", paraIn == nullptr ? "缺少 ParaIn" : "缺少 ParaOut");
    // Paths are appended and the lists are not cleared first, so a settings object used twice
    // would collect the paths of both missions.
    for (const std::string& text : layerTexts(paraIn, "DemDataStore"))
        settings.demPaths.push_back(resolveContourPath(text, base, false));
    for (const std::string& text : layerTexts(paraOut, "DstDataStore"))
        settings.outputPaths.push_back(resolveContourPath(text, base, true));
    if (settings.demPaths.empty())
        return StoreCore::LastError::fail("ParaIn/Layers", missingLayersReason(paraIn, "DemDataStore", "DEM 路径"));
    if (settings.outputPaths.empty())
        return StoreCore::LastError::fail("ParaOut/Layers", missingLayersReason(paraOut, "DstDataStore", "输出路径"));

    const MissionElement* parameter = firstChildElement(paraIn, "Parameter");
    settings.useCustomLevels = readChildFlagWord(parameter, "IsUseCustomContour", false);
    settings.interval = readChildNumber(parameter, "Interval", 50.0);
    settings.customLevels = readNumberList(parameter, "CustomContour");
    std::string field;
    // Read into a local first, so the heightField already in settings survives when the mission
    // names none. The element names are matched exactly as spelled; correcting the spelling here
    // would stop existing mission files from being read.
    if (readChildText(parameter, "HeightFeildName", field))
        settings.heightField = field;
    // Levels advance by the interval truncated to whole units: below 1 they
    // would never leave the first one.
    if (!settings.useCustomLevels && !(settings.interval >= 1.0)) {
        // The text is read again so that the message shows what was written, not the parsed
        // number. The negated comparison above also catches NaN, and an absent Interval passes
        // with its default of 50.
        std::string text;
        readChildText(parameter, "Interval", text);
        return StoreCore::LastError::fail("ParaIn/Parameter/Interval " + trimString(text), "超出范围，应不小于 1");
    }
    return true;
}

bool readContourSelectSettings(const MissionElement* paraIn, ContourSelectSettings& settings)
{
    if (!readChildText(paraIn, "ContoursField", settings.heightField))
        return StoreCore::LastError::fail("ParaIn/ContoursField", "未给出等高线高程字段");
    std::string region;
    // Only the presence of Region is required; the text is not used further, as the numbers are
    // read separately below.
    if (!readChildText(paraIn, "Region", region))
        return StoreCore::LastError::fail("ParaIn/Region", "未给出高程范围");
    const std::vector<double> bounds = readNumberList(paraIn, "Region");
    // "100,500" limits the elevations to 100 through 500. Any other count of readable numbers,
    // such as a single "100", opens the range instead of failing.
    if (bounds.size() == 2) {
        settings.minElevation = bounds[0];
        settings.maxElevation = bounds[1];
    } else {
        settings.minElevation = -kOpenRange;
        settings.maxElevation = kOpenRange;
    }
    const double distance = readChildNumber(paraIn, "Distance", 0.0);
    settings.skip = readChildInt(paraIn, "SepraterNum", 0);
    settings.mode = readChildNumber(paraIn, "StartMode", 0.0);
    // A positive Distance overrides both SepraterNum and StartMode: with 20, 4 and 1 written, skip
    // becomes 0 and mode becomes 20.
    if (distance > 0.0) {
        settings.skip = 0;
        settings.mode = distance;
    }
    settings.datum = readChildNumber(paraIn, "StartDatum", 0.0);
    // An unsigned 8-bit style: a number it cannot hold would run as another.
    if (!checkChildIntRange(paraIn, "StartDatumMode", "ParaIn/StartDatumMode", 0, 255))
        return false;
    // The range check must come first: unchecked, 257 would be masked to 1.
    settings.datumStyle = static_cast<unsigned char>(readChildInt(paraIn, "StartDatumMode", 1) & 0xFF);

    const MissionElement* landforms = firstChildElement(paraIn, "LandformsParameter");
    // Landform spacing is used only when turnon is exactly "true".
    if (landforms != nullptr && getAttributeText(landforms, "turnon") == "true") {
        const std::vector<double> thresholds = readNumberList(landforms, "LandformsType");
        const std::vector<double> intervals = readNumberList(landforms, "HeightInterval");
        // The two lists are paired by position: thresholds 200,500 with intervals 10,20 give (200,
        // 10) and (500, 20). Lists of unequal length could pair wrongly, so none of them is used
        // and a warning is logged; two empty lists pass silently.
        if (!thresholds.empty() && thresholds.size() == intervals.size()) {
            for (size_t i = 0; i < thresholds.size(); ++i)
                settings.landforms.emplace_back(thresholds[i], intervals[i]);
        } else if (!thresholds.empty() || !intervals.empty()) {
            MissionReport::warn("ParaIn/LandformsParameter：LandformsType 与 HeightInterval 项数不同，未使用地貌间距");
        }
    }
    // Independent of the landform switch: the district field is read whatever turnon says, and
    // stays as it was when the element is absent.
    const MissionElement* district = firstChildElement(paraIn, "DistrictParameter");
    if (district != nullptr)
        readChildText(district, "HeightIntervalField", settings.districtField);
    return true;
}

bool readDensifySettings(const MissionElement* paraIn, DensifySettings& settings)
{
    // Checked before anything is stored, so a negative FuzzyTolerance leaves settings unchanged.
    if (!checkChildNotNegative(paraIn, "FuzzyTolerance", "ParaIn/FuzzyTolerance"))
        return false;
    settings.spacing = readChildNumber(paraIn, "Torlerence", 0.0);
    settings.fuzzyTolerance = readChildNumber(paraIn, "FuzzyTolerance", 0.001);
    settings.processMode = readChildInt(paraIn, "ProcessMode", 0);
    return true;
}

} // namespace TaskRunner
} // namespace Vel
