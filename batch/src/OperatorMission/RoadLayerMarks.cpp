#include <TaskRunner/OperatorMission/RoadLayerMarks.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

bool roadLayerMarks(const CallPlan& plan, std::vector<RoadLayerMarks>& marks)
{
    for (const PlannedLayer& layer : plan.layers("source")) {
        RoadLayerMarks mark;
        mark.selected = getAttributeText(layer.element, "select") == "true";
        for (const char* attribute : {"selectRate", "simlen"}) {
            const std::string text = getAttributeText(layer.element, attribute);
            if (text.empty() || text == kMissingText)
                continue;
            bool accepted = false;
            const double value = stringToDouble(text, &accepted);
            if (!accepted) {
                return StoreCore::LastError::fail("图层 " + layerElementText(layer.element) + " 的属性 " + attribute,
                    "“" + text + "”不是数");
            }
            if (attribute[1] == 'e') {
                mark.hasRate = true;
                mark.rate = value;
            } else {
                mark.simplifyLength = mapLengthToGround(value, plan.scale);
            }
        }
        marks.push_back(mark);
    }
    return true;
}

void planRoadToolLayer(CallPlan& plan)
{
    const MissionElement* element = firstChildElement(plan.paraIn, "FilePath");
    const MissionElement* tool = nullptr;
    for (; element != nullptr; element = element->next_sibling()) {
        if (element->type() == rapidxml::node_element && getAttributeText(element, "note") == "toolDataStore")
            tool = element;
    }
    if (tool != nullptr) {
        PlannedLayer layer;
        layer.element = tool;
        layer.role = "toolDataStore";
        plan.inputs["tool"].push_back(layer);
    }
}

namespace {

// A layer attribute's text, empty when it is missing or the "<..>" a
// mission editor leaves unfilled.
std::string overpassLayerAttribute(const MissionElement* element, const char* name)
{
    const std::string text = getAttributeText(element, name);
    return text == kMissingText || text == "<..>" ? std::string() : text;
}

} // namespace

bool overpassLayerMarks(const CallPlan& plan, std::vector<OverpassLayerMark>& marks)
{
    for (const PlannedLayer& layer : plan.layers("line")) {
        OverpassLayerMark mark;
        const std::string flag = overpassLayerAttribute(layer.element, "break");
        bool accepted = true;
        if (!flag.empty())
            mark.breakRoads = stringToBool(flag, &accepted);
        const std::string width = overpassLayerAttribute(layer.element, "roadWidth");
        if (accepted && !width.empty())
            mark.roadWidth = mapLengthToGround(stringToDouble(width, &accepted), plan.scale);
        if (!accepted) {
            return StoreCore::LastError::fail(
                "图层 " + layerElementText(layer.element), "属性 break 或 roadWidth 不能读作标志或数字");
        }
        marks.push_back(mark);
    }
    return true;
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
