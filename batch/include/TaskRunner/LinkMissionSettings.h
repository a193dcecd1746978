#pragma once

#include <TaskRunner/MissionReaders.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

// The settings of the linking missions 17 (lines joined at topology nodes),
// 19 (features linked along a topology read from its layers), 391 (lines
// linked within polygons) and 1701 (lines linked with nodes), children of ParaIn, read before any store is
// opened or created.
struct LinkMissionSettings {
    // 17
    double tolerance = 0.0;
    std::vector<std::string> fields;
    std::vector<std::string> aidFields;
    bool linkEmpty = true;
    std::string emptyValue;
    std::string minField;
    std::string maxField;
    bool optimise = false;
    // 19: the topology layers' path as written, and how its first attribute
    // chose the link: polygons, polygons by their interior points (isPoint
    // "true"), or the lines of layer topologyLayer.
    std::string topologyPath;
    enum class TopologyLink { Polygons, PolygonsByPoints, Lines } topologyLink = TopologyLink::Polygons;
    int topologyLayer = 0;
    // 391: the polygons' lines linked one polygon at a time.
    bool oneByOne = true;
    // 1701
    std::string linkField;
    double nodeTolerance = 0.0;
    std::string nodeField;
};

void readLinkMissionSettings(int id, const MissionElement* paraIn, LinkMissionSettings& settings);

// Settings a link cannot run without (TopoFilePath of 19, FilePathPoly of
// 391, LinkField of 1701): false with the reason naming the element, before any output is
// made.
bool checkLinkMissionSettings(int id, const MissionElement* paraIn);

} // namespace TaskRunner
} // namespace Vel
