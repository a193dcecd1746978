/*
 * Reads the attributes of a grid layer and adjusts the planned calls of a mission to its scale
 * before they are made.
 */
#include <TaskRunner/RefineMissionSettings.h>

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <string>

namespace Vel {
namespace TaskRunner {

GridLayerAttributes readGridLayerAttributes(const MissionElement* layer)
{
    GridLayerAttributes attributes;
    attributes.prior = readAttributeNumber(layer, "prior", 1.0);
    attributes.constraint = readAttributeText(layer, "constraint") == "true";
    const std::string rate = readAttributeText(layer, "selectrate");
    // A rate of 0 and a missing rate both read as 0.0; this flag tells them apart.
    attributes.hasRate = !rate.empty();
    attributes.rate = readAttributeNumber(layer, "selectrate", 0.0);
    return attributes;
}

void planAdjoinCalls(OperatorMission::CallPlan& plan)
{
    const double refScale = plan.number("RefScale", 0.0);
    std::vector<OperatorMission::PlannedCall> calls;
    // Each call is copied, perhaps changed and put into a new list, so dropping one does not
    // disturb the loop.
    for (OperatorMission::PlannedCall call : plan.deferredCalls) {
        if (call.element == "CrossLength" || call.element == "TShapeLength" || call.element == "SmallCrossLength"
            || call.element == "LShapeToIShapeLength") {
            const MissionElement* element = firstChildElement(plan.parameter, call.element.c_str());
            // A length is converted only if its own element says so and the scale is known.
            if (element != nullptr && readAttributeText(element, "RefScale") == "true" && plan.scale > 0.0)
                call.value = mapLengthToGround(std::get<double>(call.value), plan.scale);
        }
        // A written true stays. Otherwise the scales decide: 10000 against a RefScale of 5000
        // gives true.
        if (call.element == "UseCoorTransform" && !std::get<bool>(call.value) && plan.scale > 0.0 && refScale > 0.0)
            call.value = plan.scale >= refScale;
        // Such a call is dropped, so the operator keeps its own value.
        if (call.element == "CoorTransformResolution" && std::get<std::uint64_t>(call.value) <= 1024)
            continue;
        calls.push_back(call);
    }
    plan.deferredCalls = calls;
}

} // namespace TaskRunner
} // namespace Vel
