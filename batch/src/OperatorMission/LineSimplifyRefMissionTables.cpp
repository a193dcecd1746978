// The table of the mission that simplifies lines against the polygons and
// lines around them (263), each line layer with its own simplification
// type and tolerance when its element gives them.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes one mission as a constant table and hands out its address; unlike a row with a null
// default, every setting here has a default text, so a missing element still yields a value.
constexpr SettingKind kSimplifyRefReal = SettingKind::Real;
constexpr SettingKind kSimplifyRefInteger = SettingKind::Integer;
constexpr Narrowing kSimplifyRefPlain = Narrowing::None;
constexpr Narrowing kSimplifyRefByte = Narrowing::Byte;
// Spelt out in a row only to reach the unit, range or meaning fields that follow it.
constexpr SetterTime kSimplifyRefLater = SetterTime::Deferred;

} // namespace

// Both input roles are needed, but only line layers serve as output templates. SimplifyMode is a
// bit sum held to one byte: the default 1 keeps lines inside their polygons, 17 (16 + 1) works
// against the features around them although bit 1 is set, and 33 (32 + 1) adds the topology bit.
// SimplifyEpsilon is converted by Scale, 0.5 mm at 1:10000 giving 5 m, while the three Real
// tolerances are not.
const MissionTable kLineSimplifyRefPolygonMission = refusingNegative(MissionTable{
    263,
    "ParseDataLineSimplifyRefPolygonMission",
    "Vel::CartoKernel::DataLineSimplifyRefPolygon",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true},
        {"PolygonDataStores", "polygon", true},
    },
    {
        {"DstDataStores", "output", "line"},
    },
    {
        {"Scale", kSimplifyRefReal, kSimplifyRefPlain, nullptr, "0", kSimplifyRefLater, false, nullptr, nullptr,
            "also turns each line layer's own epsilon attribute into ground units"},
        {"FuzzyTolerance", kSimplifyRefReal, kSimplifyRefPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSimplifyRefReal, kSimplifyRefPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSimplifyRefReal, kSimplifyRefPlain, "setRedundancyVertexTolerance", "0"},
        {"SimplifyEpsilon", SettingKind::Millimetres, kSimplifyRefPlain, "setSimplifyEpsilon", "0", kSimplifyRefLater,
            false, nullptr, nullptr, "the tolerance of the layers whose element gives no epsilon of its own"},
        {"SimplifyType", kSimplifyRefInteger, kSimplifyRefByte, "setSimplifyType", "3", kSimplifyRefLater, false,
            nullptr, nullptr, "the simplification of the layers whose element gives no simplifyType of its own"},
        {"SimplifyMode", kSimplifyRefInteger, kSimplifyRefByte, "setSimplifyMode", "1", kSimplifyRefLater, false,
            "bit sum", "1: lines kept inside their polygons; 16 or bit 1 clear: against the features around them; "
            "32: over the arcs of one topology"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SimplifyEpsilon"});

// Returns a list even for a single table, so another one can be added without changing callers.
std::vector<const MissionTable*> lineSimplifyRefMissionTables()
{
    return {&kLineSimplifyRefPolygonMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
