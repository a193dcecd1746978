#pragma once

#include <TaskRunner/MissionReaders.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {
struct CallPlan;
}

// What each layer element of mission 89 says of its own layer, read from
// that element: the layer's priority, whether it is a constraint (kept
// whole) and its own select rate. Attributes that are absent, empty or
// "<..>" count as missing.
struct GridLayerAttributes {
    double prior = 1.0;
    bool constraint = false;
    bool hasRate = false;
    double rate = 0.0;
};

GridLayerAttributes readGridLayerAttributes(const MissionElement* layer);

// Mission 10's own rules over its planned calls: the four lengths whose
// element carries RefScale="true" in map millimetres by a Scale above 0,
// UseCoorTransform false turned true exactly when Scale is at least a
// RefScale above 0 (both above 0), and CoorTransformResolution passed only
// above 1024.
void planAdjoinCalls(OperatorMission::CallPlan& plan);

} // namespace TaskRunner
} // namespace Vel
