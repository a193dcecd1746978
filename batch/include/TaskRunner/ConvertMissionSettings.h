#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// The settings of the conversion missions 20 (geometry conversions), 21
// (skeletons and interior points), 33 (district merge), 38 (polygons
// without their islands), 39 (buffers) and 44 (polygons from lines),
// children of ParaIn, read before any store is opened or created. The
// feature filters of 39 and 44 are read on the opened input.
struct ConvertMissionSettings {
    // 20, 21
    int method = 0;
    // 33
    std::string mergeField;
    // 39
    double distance = 0.0;
    int quadrantSegments = -1;
    // 44
    double fuzzyTolerance = 0.0;
    double intersectTolerance = 1e-10;
};

void readConvertMissionSettings(int id, const MissionElement* paraIn, ConvertMissionSettings& settings);

// Settings a conversion cannot run without (MergeField of 33, a Method of
// 20 or 21 that names an operation, ParaOut of 38) and lengths below 0:
// false with the reason naming the element, before any output is made.
bool checkConvertMissionSettings(int id, const MissionElement* mission, const MissionElement* paraIn);

} // namespace TaskRunner
} // namespace Vel
