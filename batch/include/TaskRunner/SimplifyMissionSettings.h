#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>

namespace Vel {
namespace TaskRunner {

// The settings of the simplification missions, read before any store is
// opened or created. Numbers whose text does not read as a number keep the
// value below and are logged with it (readChildNumber).

// Missions 6 (lines) and 7 (polygons): children of ParaIn.
struct LineSimplifySettings {
    // Scale: exactly two comma-separated numbers, else both 0 (the SOV is
    // then the plain tolerance).
    double sourceScale = 0.0;
    double targetScale = 0.0;
    double sov = 0.0;
    int method = 4;
    bool removeShortRing = true;
    bool removeShortLine = false;
    double fuzzyTolerance = 1e-9;
    double intersectionEpsilon = 1e-10;
    int stepCount = 4;
    // AcuteAngle, given in degrees; radians here.
    double acuteAngle = 0.0;
};

void readLineSimplifySettings(const MissionElement* paraIn, LineSimplifySettings& settings);
// Whether the settings of mission 6 or 7 lie in their ranges, checked before
// any output is made: a Method that is a whole number but names no method
// (one too large for any included) and a negative SOV fail the mission, with
// the setting, its text and the range in LastError. True for other ids.
bool checkLineSimplifySettings(int id, const MissionElement* paraIn);

// Mission 401: attributes of each input layer element. An attribute that is
// absent, empty or "<..>" counts as missing.
struct GeometrySimplifySettings {
    int method = -1;
    double limitArea = -1.0;
    double limitLength = -1.0;
    // Empty: every feature.
    std::string sql;
};

void readGeometrySimplifySettings(const MissionElement* layer, GeometrySimplifySettings& settings);

} // namespace TaskRunner
} // namespace Vel
