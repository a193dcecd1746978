#pragma once

#include <TaskRunner/MissionReaders.h>

namespace Vel {
namespace TaskRunner {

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

} // namespace TaskRunner
} // namespace Vel
