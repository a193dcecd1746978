// The tables of the store missions built on the frame: layers of one
// geometry type merged into one output (41), with edge matching for lines
// and polygons, and folders of shapefiles merged by name into one folder
// (42), and layers or a numbered series merged into one (301).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kDataStoreExtractMission = [] {
    MissionTable table{
        41,
        "ParseDataStoreExtractMission",
        "Vel::OverlayOps::DataEdgeMatch",
        RoleWalk::ListInputs,
        {{"*", "sources", true}},
        // The first child of ParaOut, made after the first source that
        // opened.
        {{"*", "output", "sources"}},
        {
            // Read by the edge matching of lines and polygons.
            {"MatchEdgeFilePath", SettingKind::Path, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
                "layer", nullptr, "the edges matched across; without it the sources' extents"},
            {"MatchEdgeBuffer", SettingKind::Real, Narrowing::None, nullptr, "0", SetterTime::Deferred, false,
                "ground metres (layer units)", "negative: 0", "how far from an edge ends are matched"},
            {"Tolerance", SettingKind::Real, Narrowing::None, nullptr, "0", SetterTime::Deferred, false,
                "ground metres (layer units)", "negative: 0", "how near two ends must be to be joined"},
            {"IdentityField", SettingKind::List, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
                "field names", nullptr, "fields whose values must agree for two pieces to be joined"},
        },
    };
    table.outputWalk = OutputWalk::Children;
    table.settingsAt = SettingsAt::ParaIn;
    table.readsSettings = [](const CallPlan&) { return false; };
    return table;
}();

// Defined after 41's table, whose edge matching rows it shares: the two
// stand in one source so that those rows exist when this table is made.
const MissionTable kFolderImportMission = [] {
    MissionTable table{
        42,
        "ParseFolderImportMission",
        "Vel::OverlayOps::DataEdgeMatch",
        // The folders are the children of ParaIn/Folders and the output
        // folder the text of the first child of ParaOut: read by the handler.
        RoleWalk::NamedElements,
        {},
        {},
        kDataStoreExtractMission.settings,
    };
    table.settingsAt = SettingsAt::ParaIn;
    table.readsSettings = [](const CallPlan&) { return false; };
    return table;
}();

const MissionTable kDataMergeMission = [] {
    MissionTable table{
        301,
        "ParseDataMergeMission",
        "Vel::CartoKernel::LayerFusion::dataMerge",
        // The first FilePath (else DataSource) child of ParaIn and every
        // element after it: planned by the handler, once or by index.
        RoleWalk::NamedElements,
        {},
        // The first FilePath child of ParaOut, made after the first input
        // that opened: planned by the handler with the inputs.
        {{"FilePath", "output", "inputs", 0, false, nullptr, false, true}},
        {
            {"MissionWhileNum", SettingKind::Integer, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
                "count", "missing or 0: the list of layers",
                "the number of indexed layers of the series (the index appended to the layer's name from 0)", true},
        },
    };
    table.outputWalk = OutputWalk::NamedChildren;
    table.settingsAt = SettingsAt::ParaIn;
    return table;
}();

std::vector<const MissionTable*> storeMissionTables()
{
    return {&kDataStoreExtractMission, &kFolderImportMission, &kDataMergeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
