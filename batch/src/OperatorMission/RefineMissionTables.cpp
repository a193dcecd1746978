// The tables of the refinement missions: linear entities repaired over
// several layers (91).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRefineReal = SettingKind::Real;
constexpr SettingKind kRefineInteger = SettingKind::Integer;
constexpr Narrowing kRefinePlain = Narrowing::None;
constexpr SetterTime kRefineLater = SetterTime::Deferred;
constexpr const char* kRefineGround = "ground metres (layer units)";

} // namespace

const MissionTable kDataEntityRepairMission = refusingNegative(MissionTable{
    91,
    "ParseDataEntityRepairMission",
    "Vel::RefineOps::DataEntityRepair",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        // Output k of ParaOut's Layers after source k, whatever its note.
        {"*", "output", "source"},
    },
    {
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", nullptr, kRefineLater, false, kRefineGround},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", nullptr, kRefineLater, false,
            kRefineGround},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", nullptr, kRefineLater,
            false, kRefineGround},
        {"ConnectDisEpsilon", kRefineReal, kRefinePlain, "setConnectDisEpsilon", nullptr, kRefineLater, false,
            kRefineGround, nullptr, "ends closer than this are connected"},
        {"CollinearAngleEpsilon", SettingKind::Angle, kRefinePlain, "setCollinearAngleEpsilon", nullptr, kRefineLater,
            false, nullptr, nullptr, "arcs meeting within this angle of a straight line count as one"},
        {"CollinearLineDisEpsilon", kRefineReal, kRefinePlain, "setCollinearLineDisEpsilon", nullptr, kRefineLater,
            false, kRefineGround},
        {"ShortArcLengthEpsilon", kRefineReal, kRefinePlain, "setShortArcLengthEpsilon", nullptr, kRefineLater, false,
            kRefineGround},
        {"ProMode", kRefineInteger, kRefinePlain, "setProMode", nullptr, kRefineLater, false, "bit sum"},
        {"ProDataMode", kRefineInteger, kRefinePlain, "setProDataMode", nullptr, kRefineLater, false, "data kind",
            "0 power lines, 1 canals, 2 roads, 4 contours; other values write the topology unrepaired"},
        {"TurnAngleEpsilon", kRefineReal, kRefinePlain, "setTurnAngleEpsilon", nullptr, kRefineLater, false,
            "as written", nullptr, "passed without a degree conversion"},
        {"TurnLengthEpsilon", kRefineReal, kRefinePlain, "setTurnLengthEpsilon", nullptr, kRefineLater, false,
            kRefineGround},
        {"TurnLengthRatioEpsilon", kRefineReal, kRefinePlain, "setTurnLengthRatioEpsilon", nullptr, kRefineLater,
            false, "ratio"},
        {"ContourInterval", kRefineReal, kRefinePlain, "setContourInterval", nullptr, kRefineLater, false,
            kRefineGround},
        {"NameField", SettingKind::List, kRefinePlain, "addNameField", nullptr, kRefineLater, false, "field names",
            nullptr, "the fields whose values name an entity, in order"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "ConnectDisEpsilon",
        "CollinearLineDisEpsilon", "ShortArcLengthEpsilon", "TurnLengthEpsilon", "ContourInterval"});

std::vector<const MissionTable*> refineMissionTables()
{
    return {&kDataEntityRepairMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
