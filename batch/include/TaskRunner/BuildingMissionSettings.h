#pragma once

#include <TaskRunner/MissionReaders.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace TaskRunner {

// The settings of the building and polygon merge missions, read from ParaIn
// before any store is opened or created. Numbers whose text does not read
// as a number keep the value below and are logged with it
// (readChildNumber).

// Mission 55: the buildings of each class merged into one outline.
struct BuildingOutlineSettings {
    // Whether ParaIn has a Parameter child; the mission needs one.
    bool hasParameter = false;
    // Parameter/AlphaScale and Parameter/ShapeScale: both read when
    // AlphaScale is given, both 0 otherwise.
    double alphaScale = 0.0;
    double shapeScale = 0.0;
    // ParaIn/Field: the class fields, as written (UTF-8).
    std::vector<std::string> fields;
};

void readBuildingOutlineSettings(const MissionElement* paraIn, BuildingOutlineSettings& settings);

// Mission 56: the polygons of every class merged across narrow gaps.
struct PolygonMergeSettings {
    bool hasParameter = false;
    double densityScale = 0.0;
    double distanceFilterEpsilon = 0.0;
    // Given in degrees; radians here (degrees x 3.14159265 x 0.5 / 90).
    double collinearAngleEpsilon = 0.0;
    double obtuseAngleEpsilon = 0.0;
    bool islandRemoved = false;
    bool rectlizeTriangle = false;
    std::vector<std::string> fields;
};

void readPolygonMergeSettings(const MissionElement* paraIn, PolygonMergeSettings& settings);

// Mission 62: building outlines squared and simplified.
struct BuildingSimplifySettings {
    bool hasParameter = false;
    double resultScale = 0.0;
    double epsilon = 0.001;
    double areaEpsilon = 0.0;
    bool holeSimplify = false;
    bool outputHole = false;
    bool regression = false;
};

void readBuildingSimplifySettings(const MissionElement* paraIn, BuildingSimplifySettings& settings);

// The mission's degrees as radians, with pi taken as 3.14159265.
double missionDegreesToRadians(double degrees);

// The checks of missions 55, 56 and 62 made before any output is created:
// a Parameter child and, for 55 and 56, a non-empty Field list naming
// fields that every opened input has. False, with the reason in LastError,
// when one fails; true for every other id.
bool checkBuildingMission(int id, const MissionElement* paraIn,
    const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& inputs);

// The field names in the code page of the store's texts (mission texts are
// UTF-8).
std::vector<std::string> fieldNamesForStore(const std::vector<std::string>& names, StoreCore::DataStore* store);

} // namespace TaskRunner
} // namespace Vel
