/*
 * Gathers the mission tables of the separate groups into one list sorted by id, and looks a single
 * table up in it by id. The list is built on the first request and shared by later ones; it holds
 * pointers only, so the tables themselves stay where they are defined. Beside the lookup stand a
 * helper that marks settings of a table as not accepting negative values, and two functions that
 * turn setting enums into display text.
 */
#include <TaskRunner/OperatorMission/MissionTable.h>

#include "MissionTables.h"

#include <algorithm>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// Works on its by-value copy of the table and returns it, so a call can wrap a table expression.
// The flag is only ever set, never cleared: rows already marked stay marked, and an empty list
// returns the table as it came.
MissionTable refusingNegative(MissionTable table, std::initializer_list<const char*> elements)
{
    // A name that matches no row is passed over silently, so a misspelt element leaves its setting
    // unmarked without any error.
    for (const char* element : elements) {
        for (SettingRow& row : table.settings) {
            // Building a std::string makes this a comparison of text, not of pointer addresses; it
            // is exact and case-sensitive. The loop does not stop at a match, so several rows with
            // the same element are all marked.
            if (std::string(row.element) == element)
                row.notNegative = true;
        }
    }
    return table;
}

// A new group must be appended here as well as declared in MissionTables.h, or findMissionTable
// cannot see its missions. The legacy, default, polygon body and selection body lists are not
// appended; their header notes reserve them for the mission reference.
const std::vector<const MissionTable*>& missionTables()
{
    // The lambda runs once, on the first call, and the language makes concurrent first calls wait
    // for it. The sort inside reads the id of each table, so the tables must be initialized by
    // then: do not make the first call from a static initializer in another file.
    static const std::vector<const MissionTable*> kTables = [] {
        // This list is the starting value and the other groups are appended to it. Their order
        // here does not decide the final order, since everything is sorted at the end.
        std::vector<const MissionTable*> tables = overlayMissionTables();
        for (const MissionTable* table : topologyMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : cartoTopologyMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : topoArcMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : roadShapeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : roadArcMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : skeletonMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonShapeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonRelationMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonSelectMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : fieldValueMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonSplitMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : reliefMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : layerRefineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : refineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : layerMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : storeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : gridMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : reportMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : arcMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : topologyPreMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : pointGroupMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : roadMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : roadSurfaceMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : boundaryRefineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonRefineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : conflictMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : clipOverlayMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : pointSelectMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : buildingPointMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : contourPointMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : pointAngleMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : riverRoadMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : roadBridgeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : riverLevelMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : riverMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : lineShapeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : doubleLineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : skeletonLineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonLineEditMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : fieldMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : symbolMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : topologyShapeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonRecFilterMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : buildingRefineMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : landUseMergeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : buildingRoadMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : buildingPatternMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : riverWidthLevelMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : qualitativeMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : roadArcSideMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : lineSimplifyRefMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : blockMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : residentialMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : isonateFusionMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonCutMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonDivisionMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : polygonGroupMissionTables())
            tables.push_back(table);
        for (const MissionTable* table : symbolConfigMissionTables())
            tables.push_back(table);
        // Merges the groups by id: 213 from the overlay group enters before 181 from the point
        // selection group, yet ends up after it. The comparison dereferences both pointers, so no
        // group may supply a null. std::sort is not stable, so ids must be unique for the order to
        // be fixed.
        std::sort(tables.begin(), tables.end(),
            [](const MissionTable* a, const MissionTable* b) { return a->id < b->id; });
        return tables;
    }();
    // The reference stays valid until static destruction at program exit, so callers may keep it.
    return kTables;
}

// Returns a pointer to the shared table, which the caller must not delete.
const MissionTable* findMissionTable(int id)
{
    // A linear scan that compares ids, because they have gaps and cannot serve as indexes: 404 and
    // 681 are both in use. It does not depend on the sorting, except that the first match would
    // win if an id occurred twice.
    for (const MissionTable* table : missionTables()) {
        if (table->id == id)
            return table;
    }
    // An id without a registered table ends here, so callers must check for null before using the
    // result.
    return nullptr;
}

// The result is a string literal: it lives as long as the program and must not be freed.
const char* settingKindName(SettingKind kind)
{
    // Without a default label, compilers that check enum switches can warn when a new kind has no
    // case.
    switch (kind) {
    case SettingKind::Real: return "real";
    case SettingKind::Integer: return "integer";
    case SettingKind::Boolean: return "boolean";
    case SettingKind::Text: return "text";
    case SettingKind::Angle: return "angle";
    case SettingKind::Path: return "path";
    case SettingKind::JoinedPath: return "joined path";
    case SettingKind::List: return "list";
    case SettingKind::Millimetres: return "millimetres";
    case SettingKind::SquareMillimetres: return "square millimetres";
    case SettingKind::Connection: return "topology connection";
    }
    // Reached only by a value that has no case above; the caller gets an empty text, not a null
    // pointer.
    return "";
}

const char* narrowingName(Narrowing narrowing)
{
    switch (narrowing) {
    case Narrowing::None: return "none";
    // The text gives the range of a byte; it does not tell whether a value outside it is refused
    // or wrapped.
    case Narrowing::Byte: return "0-255";
    // Widening with the sign keeps the number: -1 stays -1, with all 64 bits set.
    case Narrowing::SignWidened: return "widened with its sign to 64 bits";
    }
    // As with the kinds, a value without a case gives an empty text, which differs from the "none"
    // of Narrowing::None.
    return "";
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
