#pragma once

#include <TaskRunner/MissionReaders.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {
class DataSpatialCheck;
}
namespace TaskRunner {

// The settings of a topology build (mission 16), read from the children of
// ParaIn/Parameter. A missing or empty child keeps the value below.
struct DataSpatialCheckSettings {
    double fuzzyTolerance = 0.0;
    double intersectionEpsilon = 0.0;
    double redundancyVertexTolerance = 0.0;
    bool splitArcCheckDuplicate = false;
    bool tesselationMode = false;
    int precision = -1;
    // Topology connection strings, resolved against the base: an absolute
    // text as written, a relative one as a layer beside the base (".shp"
    // added without an extension, "<database>;<name>" for a database base).
    std::string importConnection;
    std::string exportConnection;
    int linkArcStyle = 7;
    bool memoryLinkFids = false;
    bool mainIdNormalize = false;
    std::vector<std::string> nameFields;
    std::uint64_t topoProcessType = 63;
    std::string attributeField;
    bool distinguishLayerIdOfNameId = true;
    bool linkNameIdToArc = true;
};

// The settings of the Parameter element (null: every default).
DataSpatialCheckSettings readDataSpatialCheckSettings(const MissionElement* parameter, const std::string& base);

// Hands the settings to the builder's setters, in the order of the mission
// table.
void applyDataSpatialCheckSettings(const DataSpatialCheckSettings& settings, OverlayOps::DataSpatialCheck& check);

} // namespace TaskRunner
} // namespace Vel
