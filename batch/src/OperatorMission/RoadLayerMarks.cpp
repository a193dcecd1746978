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

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
