#pragma once

#include <TaskRunner/MissionReaders.h>

#include <Algorithm/topology/TopologyParameters.h>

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
    // Handed whole to the builder. The mission's defaults differ from the
    // topology's in the intersection epsilon (0), the link style (7) and the
    // link FIDs and id normalization (both off).
    Algorithm::TopologyParameters topology = missionTopologyDefaults();
    bool tesselationMode = false;
    // Topology connection strings, resolved against the base: an absolute
    // text as written, a relative one as a layer beside the base (".shp"
    // added without an extension, "<database>;<name>" for a database base).
    std::string importConnection;
    std::string exportConnection;
    std::vector<std::string> nameFields;
    // The steps the builder runs after reading (the kStep bits): the arc
    // clean-up without dangles and faces.
    std::uint64_t topoProcessType = Algorithm::kStepsArcCleanup;

    static Algorithm::TopologyParameters missionTopologyDefaults();
    std::string attributeField;
    bool distinguishLayerIdOfNameId = true;
    bool linkNameIdToArc = true;
};

// The settings of the Parameter element (null: every default).
DataSpatialCheckSettings readDataSpatialCheckSettings(const MissionElement* parameter, const std::string& base);

// Hands the settings to the builder: the topology parameters as one value,
// the rest through its setters.
void applyDataSpatialCheckSettings(const DataSpatialCheckSettings& settings, OverlayOps::DataSpatialCheck& check);

} // namespace TaskRunner
} // namespace Vel
