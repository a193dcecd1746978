#include <TaskRunner/RefineMissionSettings.h>

#include <TaskRunner/MissionSettings.h>

#include <string>

namespace Vel {
namespace TaskRunner {

GridLayerAttributes readGridLayerAttributes(const MissionElement* layer)
{
    GridLayerAttributes attributes;
    attributes.prior = readAttributeNumber(layer, "prior", 1.0);
    attributes.constraint = readAttributeText(layer, "constraint") == "true";
    const std::string rate = readAttributeText(layer, "selectrate");
    attributes.hasRate = !rate.empty();
    attributes.rate = readAttributeNumber(layer, "selectrate", 0.0);
    return attributes;
}

} // namespace TaskRunner
} // namespace Vel
