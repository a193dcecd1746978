#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace TaskRunner {

// The settings of the contour missions, read from a mission element before
// any store is opened or created, so that a mission with a missing required
// setting fails before its output exists. Numbers whose text does not read
// as a number keep the value below and are logged with it
// (readChildNumber).

// Mission 197: contour lines from DEMs, one output line layer per DEM.
struct ContourFromDemSettings {
    // DEM and output paths, resolved like every layer path of a mission
    // (relative against the base's folder, absolute as written); an output
    // without an extension is a ".shp" file.
    std::vector<std::string> demPaths;
    std::vector<std::string> outputPaths;
    bool useCustomLevels = false;
    double interval = 50.0;
    std::vector<double> customLevels;
    std::string heightField = "height";
};

// Reads the first Layers child of ParaIn (role "DemDataStore") and of ParaOut
// (role "DstDataStore"), skipping children without text, and the children of
// ParaIn/Parameter. False, with the reason in LastError, without ParaIn,
// ParaOut, a DEM path or an output path.
bool readContourFromDemSettings(const MissionElement* mission, const std::string& base,
    ContourFromDemSettings& settings);

// A DEM path of a mission, resolved as mission 197 resolves its DEMs:
// absolute as written, relative against the base's folder.
std::string resolveContourDemPath(const std::string& text, const std::string& base);

// Mission 5: contour selection by interval, datum and elevation range.
struct ContourSelectSettings {
    std::string heightField;
    double minElevation = -99999999.0;
    double maxElevation = 99999999.0;
    // The selection's interval: StartMode, or Distance when it is above 0.
    double mode = 0.0;
    // Heights skipped after each selected one: SepraterNum, or 0 when
    // Distance is above 0.
    int skip = 0;
    double datum = 0.0;
    unsigned char datumStyle = 1;
    std::vector<std::pair<double, double>> landforms;
    // ParaIn/DistrictParameter/HeightIntervalField; empty for none.
    std::string districtField;
};

// Reads the children of ParaIn. False, with the reason in LastError, when
// ContoursField or Region is missing or empty.
bool readContourSelectSettings(const MissionElement* paraIn, ContourSelectSettings& settings);

// Mission 22: densification of the features of each input layer.
struct DensifySettings {
    // Spacing of the added vertices (Torlerence); 0 or less spaces each
    // line or ring at its mean segment length.
    double spacing = 0.0;
    // Snap tolerance of the long-edge rework (FuzzyTolerance).
    double fuzzyTolerance = 0.001;
    // Bit 0 set: polygon outlines reworked where their triangulation has
    // long edges; clear: vertices added along every segment.
    int processMode = 0;
    bool longEdges() const { return (processMode & 1) != 0; }
};

// Reads the children of ParaIn. False, with the reason in LastError, for a
// negative FuzzyTolerance.
bool readDensifySettings(const MissionElement* paraIn, DensifySettings& settings);

} // namespace TaskRunner
} // namespace Vel
