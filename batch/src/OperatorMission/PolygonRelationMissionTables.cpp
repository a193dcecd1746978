// The tables of the missions that relate features to the polygons they
// lie in or along: ring start points moved to points, counts and measures
// written into the polygons or statistic layers, features selected by
// polygons.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// The output row names the source role, so the outputs belong to the layers whose rings are
// changed, not to the points that guide the change. BufferWidth is given in millimetres, which is
// why Scale stands beside it; Scale names no setter and so makes no operator call of its own. The
// closing list repeats a setting name as a plain string: rename the row and the list must follow,
// since the compiler does not connect the two.
const MissionTable kRingStartPointMission = refusingNegative(MissionTable{
    193,
    "ParseChangeLinearRingStartPointMission",
    "Vel::CartoKernel::ChangeLinearRingStartPoint",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"PointDataStore", "point"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"BufferWidth", SettingKind::Millimetres, Narrowing::None, "setBufferWidth", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "how near a point must lie to a ring to become its start"},
        {"UseNewStartPoint", SettingKind::Boolean, Narrowing::None, "setUseNewStartPoint", "false",
            SetterTime::Deferred, false, nullptr, nullptr,
            "true: the point itself becomes the start vertex; false: the ring vertex nearest to it"},
    },
},
    {"BufferWidth"});

// The output list is empty because the numbers go into the polygon input layers themselves, so a
// run changes its own input. ProcessMode adds up bits: 3 is 1 + 2 and asks for two kinds of
// numbers in one run. The initialiser is positional: the two nullptr after the settings hold the
// places of optional functions, the first being where mission 222 puts its Level reader. Drop one
// and OutputWalk::LayerGroups no longer meets its own member.
const MissionTable kPolygonInnerInfoMission = MissionTable{
    204,
    "ParsePolygonInnerInfoMission",
    "Vel::CartoKernel::PolygonInnerInfo",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true, true},
        {"PolygonDataStores", "polygon", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {},
    {
        {"ProcessMode", SettingKind::Integer, Narrowing::SignWidened, "setProcessMode", "0", SetterTime::Deferred,
            false, "bit sum", nullptr, "which numbers are written: counts, areas, lengths"},
        {"AreaRatio", SettingKind::Real, Narrowing::None, "setAreaRatio", "0"},
        {"LengthRatio", SettingKind::Real, Narrowing::None, "setLengthRatio", "0"},
        {"NumberField", SettingKind::Text, Narrowing::None, "setNumberField", ""},
        {"AreaField", SettingKind::Text, Narrowing::None, "setAreaField", ""},
        {"LengthField", SettingKind::Text, Narrowing::None, "setLengthField", ""},
        {"AssociationType", SettingKind::Integer, Narrowing::None, "setAssociationType", "0"},
        {"FieldType", SettingKind::Integer, Narrowing::None, "setFieldType", "1"},
        {"RefAreaField", SettingKind::Text, Narrowing::None, "setRefAreaField", ""},
        {"RefLengthField", SettingKind::Text, Narrowing::None, "setRefLengthField", ""},
    },
    nullptr,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

// As in mission 204 there is no output list: the statistic layers receive the results. The strings
// spell Sptial where the constant spells Spatial, so a text search for one misses the other.
// BufferWidth is the one name handed to refusingNegative; the ratios and tolerances are not
// covered by that list.
const MissionTable kGeometrySpatialInfoMission = refusingNegative(MissionTable{
    240,
    "ParseGeometrySptialInfoMission",
    "Vel::CartoKernel::GeometrySptialInfo",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true, true},
        {"StatisticDataStores", "statistic", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {},
    {
        {"NumberField", SettingKind::Text, Narrowing::None, "setNumberField", ""},
        {"AreaRatio", SettingKind::Real, Narrowing::None, "setAreaRatio", "0"},
        {"LengthRatio", SettingKind::Real, Narrowing::None, "setLengthRatio", "0"},
        {"AssociationType", SettingKind::Integer, Narrowing::None, "setAssociationType", "0"},
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"BufferWidth", SettingKind::Millimetres, Narrowing::None, "setBufferWidth", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "the buffer around each source feature that counts as touching a statistic feature"},
        {"FieldType", SettingKind::Integer, Narrowing::None, "setFieldType", "1"},
    },
    nullptr,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
},
    {"BufferWidth"});

// Unlike mission 204, this one has real outputs, tied to the source role, because features are
// selected and not measured. BufferDis is a plain Real with no Scale row in the table, so it must
// not be filled in like the millimetre BufferWidth of 193 and 240. ProcessMode starts at 1 here
// but at 0 in 204.
const MissionTable kPolygonInnerSelectMission = MissionTable{
    246,
    "ParsePolygonInnerSelectMission",
    "Vel::CartoKernel::PolygonInnerSelect",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true, true},
        {"PolygonDataStores", "polygon", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        // k runs on over every output element, those of other roles too.
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"ProcessMode", SettingKind::Integer, Narrowing::SignWidened, "setProcessMode", "1"},
        {"AreaRatio", SettingKind::Real, Narrowing::None, "setAreaRatio", "0"},
        {"LengthRatio", SettingKind::Real, Narrowing::None, "setLengthRatio", "0"},
        {"AssociationType", SettingKind::Integer, Narrowing::None, "setAssociationType", "0"},
        {"RefField", SettingKind::Text, Narrowing::None, "setRefField", ""},
        {"IsRemoveDeplicate", SettingKind::Boolean, Narrowing::None, "setRemoveDeplicate", "true"},
        {"BufferDis", SettingKind::Real, Narrowing::None, "setBufferDis", "0"},
        {"LessAreaRatio", SettingKind::Real, Narrowing::None, "setLessAreaRatio", "0.5"},
    },
};

std::vector<const MissionTable*> polygonRelationMissionTables()
{
    // The vector holds addresses, not copies: the tables have static storage and outlive every
    // caller. A new table in this file stays out of the result until its address is added here.
    return {&kRingStartPointMission, &kPolygonInnerInfoMission, &kGeometrySpatialInfoMission,
        &kPolygonInnerSelectMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
