// The table of the mission that relates source features to classified
// reference features and writes their classes beside them (269).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes mission 269 as constant data: the roles read from its input, the output laid after the
// source, and the keys whose values go to named setters of the operator. The constants below fill
// the setting rows, the finished table passes once through refusingNegative, and
// qualitativeMissionTables hands out its address.
constexpr SettingKind kQualitativeReal = SettingKind::Real;
constexpr Narrowing kQualitativePlain = Narrowing::None;
constexpr SetterTime kQualitativeLater = SetterTime::Deferred;

} // namespace

// The names after the table must repeat setting keys letter for letter, so renaming a key means
// changing both places. Scale names no setter, unlike the other rows. The default
// IntersectionEpsilon of 1e-11 is a hundredth of the 1e-9 given to FuzzyTolerance and
// RedundancyVertexTolerance. A mission silent on AssociationType gets 1, which its note reads as
// intersects.
const MissionTable kQualitativeMission = refusingNegative(MissionTable{
    269,
    "ParseDataQualitativeMission",
    "Vel::OverlayOps::DataQualitative",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true, true},
        {"RefDataStore", "reference", false, true},
    },
    {
        // One count runs on over every output element, whatever its note.
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"Scale", kQualitativeReal, kQualitativePlain, nullptr, "0"},
        {"BufferDistance", SettingKind::Millimetres, kQualitativePlain, "setBufferDistance", "0", kQualitativeLater,
            false, nullptr, nullptr, "how far from a source feature reference features are related to it"},
        {"FuzzyTolerance", kQualitativeReal, kQualitativePlain, "setFuzzyTolerance", "0.000000001"},
        {"IntersectionEpsilon", kQualitativeReal, kQualitativePlain, "setIntersectionEpsilon", "0.00000000001"},
        {"RedundancyVertexTolerance", kQualitativeReal, kQualitativePlain, "setRedundancyVertexTolerance",
            "0.000000001"},
        {"ClassifyField", SettingKind::List, kQualitativePlain, "addRefClassifyField", nullptr, kQualitativeLater,
            false, nullptr, nullptr, "the reference fields whose values are written beside each source feature"},
        {"OutFlagField", SettingKind::Text, kQualitativePlain, "setOutFlagField", ""},
        {"AssociationType", SettingKind::Integer, kQualitativePlain, "setAssociationType", "1", kQualitativeLater,
            false, "type number", "0 contains, 1 intersects, 2 point, 3 area, 4 length"},
        {"AreaRatio", kQualitativeReal, kQualitativePlain, "setAreaRatio", "0"},
        {"LengthRatio", kQualitativeReal, kQualitativePlain, "setLengthRatio", "0"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "AreaRatio",
        "LengthRatio"});

std::vector<const MissionTable*> qualitativeMissionTables()
{
    // The address stays valid because the table has static storage; the caller must not delete it.
    return {&kQualitativeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
