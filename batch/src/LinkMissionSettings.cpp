/*
 * Reads the parameters of four link missions from their XML element into one settings object, and
 * checks separately that the parameters they need are there. The mission id picks the block that
 * runs, so fields belonging to another mission keep the values the caller passed in. The check
 * reads the XML again rather than the settings, so neither function depends on the other having
 * run.
 */
#include <TaskRunner/LinkMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {

namespace {

constexpr int kLinkSettingsLineLinkMission = 17;
constexpr int kLinkSettingsTopologyLinkMission = 19;
constexpr int kLinkSettingsNodeLinkMission = 1701;
constexpr int kLinkSettingsPolygonLinkMission = 391;

// A child's trimmed text; empty when it is missing.
std::string linkChildText(const MissionElement* parent, const char* name)
{
    // A missing child and a blank one look the same to the caller. Where that difference matters,
    // the code calls readChildText itself.
    std::string text;
    if (!readChildText(parent, name, text))
        return std::string();
    return trimString(text);
}

} // namespace

void readLinkMissionSettings(int id, const MissionElement* paraIn, LinkMissionSettings& settings)
{
    if (id == kLinkSettingsLineLinkMission) {
        settings.tolerance = readChildNumber(paraIn, "Torlerence", 0.0);
        settings.fields = readChildList(paraIn, "Field");
        settings.aidFields = readChildList(paraIn, "AidField");
        settings.linkEmpty = readChildFlagWord(paraIn, "IsEmptyLink", true);
        std::string text;
        // The text is kept untrimmed, so spaces count as part of the empty value, and a missing
        // child leaves the earlier value in place.
        if (readChildText(paraIn, "EmptyValue", text))
            settings.emptyValue = text;
        settings.minField = linkChildText(paraIn, "MinValField");
        settings.maxField = linkChildText(paraIn, "MaxValField");
        settings.optimise = readChildFlagWord(paraIn, "IsOptimize", false);
    }
    if (id == kLinkSettingsTopologyLinkMission) {
        settings.topologyPath = linkChildText(paraIn, "TopoFilePath");
        const MissionElement* element = firstChildElement(paraIn, "TopoFilePath");
        // Only the first attribute decides the link: isPoint chooses between the two polygon
        // forms, and any other name is read as a layer number. With no attribute at all,
        // topologyLink and topologyLayer stay as the caller set them.
        const rapidxml::xml_attribute<char>* first = element != nullptr ? element->first_attribute() : nullptr;
        if (first != nullptr && std::string(first->name(), first->name_size()) == "isPoint") {
            settings.topologyLink = std::string(first->value(), first->value_size()) == "true"
                ? LinkMissionSettings::TopologyLink::PolygonsByPoints
                : LinkMissionSettings::TopologyLink::Polygons;
        } else if (first != nullptr) {
            bool accepted = false;
            // The cast drops the fraction before the sign is tested: "2.7" gives layer 2, "-1"
            // gives Polygons, but "-0.5" becomes 0 and gives Lines. Text that is not accepted as a
            // number also ends as layer 0 with Lines.
            const int layer = static_cast<int>(stringToDouble(trimString(first->value()), &accepted));
            // A layer number below 0 names no line layer: the polygons are
            // linked instead.
            settings.topologyLayer = accepted ? layer : 0;
            settings.topologyLink = settings.topologyLayer < 0 ? LinkMissionSettings::TopologyLink::Polygons
                                                               : LinkMissionSettings::TopologyLink::Lines;
        }
    }
    if (id == kLinkSettingsPolygonLinkMission) {
        std::string text;
        // Present, only the word "true" links one polygon at a time.
        if (readChildText(paraIn, "Onebyone", text))
            settings.oneByOne = trimString(text) == "true";
    }
    if (id == kLinkSettingsNodeLinkMission) {
        settings.linkField = linkChildText(paraIn, "LinkField");
        const MissionElement* node = firstChildElement(paraIn, "LinkNode");
        settings.nodeTolerance = readChildNumber(node, "Tolerance", 0.0);
        settings.nodeField = linkChildText(node, "LinkNodeField");
    }
}

bool checkLinkMissionSettings(int id, const MissionElement* paraIn)
{
    if (id == kLinkSettingsTopologyLinkMission && linkChildText(paraIn, "TopoFilePath").empty())
        return StoreCore::LastError::fail("ParaIn/TopoFilePath", "缺少拓扑图层路径，任务未执行");
    // Only the element's presence is tested here, whereas TopoFilePath and LinkField must also
    // hold more than blanks.
    if (id == kLinkSettingsPolygonLinkMission && firstChildElement(paraIn, "FilePathPoly") == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePathPoly", "缺少面图层，任务未执行");
    if (id == kLinkSettingsNodeLinkMission && linkChildText(paraIn, "LinkField").empty())
        return StoreCore::LastError::fail("ParaIn/LinkField", "缺少连接字段，任务未执行");
    if (id == kLinkSettingsLineLinkMission)
        return checkChildNotNegative(paraIn, "Torlerence", "ParaIn/Torlerence");
    // Reached only once LinkField has passed, so a mission wrong in both is reported for
    // LinkField. Ids other than the four pass with true.
    if (id == kLinkSettingsNodeLinkMission)
        return checkChildNotNegative(firstChildElement(paraIn, "LinkNode"), "Tolerance", "ParaIn/LinkNode/Tolerance");
    return true;
}

} // namespace TaskRunner
} // namespace Vel
