// The tables of the building and block missions: buildings merged
// hierarchically (64), city blocks built from road layers (68, and 681 on
// the same body) and building necks cut into a layer of their own (82).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kBlockReal = SettingKind::Real;
constexpr SettingKind kBlockFlag = SettingKind::Boolean;
constexpr Narrowing kBlockPlain = Narrowing::None;
// Unit note shared by several rows. No table in this file has a Scale row or a Millimetres
// setting, so lengths have to be written in the units of the data itself.
constexpr const char* kBlockGround = "ground units, never scaled";

// 68 and 681 read one body the same way; only the id differs.
MissionTable blockBuilderTable(int id)
{
    // The shape tests are off at their default 0. For a block of 100 by 10, twice the area over
    // the perimeter is 2000 / 220, about 9.1, so an AreaPerimeterRatio of 10 counts it as thin and
    // one of 8 does not. With UnionFilter true that alone drops the block; with false all the
    // tests must hold. The two cover filters work in opposite directions: too little building
    // cover removes a block, and so does too much grass. Setter names do not always follow the
    // element, as with MaxWidth and setAverageWidth.
    MissionTable table{
        id,
        "ParseBlockBuilderMission",
        "Vel::CartoKernel::BlockBuilder",
        RoleWalk::ListInputs,
        {
            // The road layers: every child of ParaIn/Layers.
            {"Layers", "roads", true},
            // The covers are children of ParaIn by their own note, planned by
            // the handler; the last element of a note serves.
            {"BuildingLayer", "building"},
            {"GrassLayer", "grass"},
        },
        {},
        {
            {"BuildingFilterEpsilon", kBlockReal, kBlockPlain, "setBuildingFilterEpsilon", "0", SetterTime::Deferred,
                false, "share of a block's area", "0 or less: no building filter",
                "blocks whose buildings cover less than this share go"},
            {"GrassFilterEpsilon", kBlockReal, kBlockPlain, "setGrassFilterEpsilon", "0", SetterTime::Deferred, false,
                "share of a block's area", "0 or less: no grass filter",
                "blocks whose grass covers more than this share go"},
            {"LongWidthRatio", kBlockReal, kBlockPlain, "setLongWidthRatio", "0", SetterTime::Deferred, false, "ratio",
                "0 or less: test off", "blocks longer than this many widths count as long"},
            {"AreaPerimeterRatio", kBlockReal, kBlockPlain, "setAreaPerimeterRatio", "0", SetterTime::Deferred, false,
                kBlockGround, "0 or less: test off", "blocks of twice their area over their perimeter below this count as thin"},
            {"NarrowIndicator", kBlockReal, kBlockPlain, "setNarrowIndicator", "0", SetterTime::Deferred, false, nullptr,
                "0 or less: test off"},
            {"MaxWidth", kBlockReal, kBlockPlain, "setAverageWidth", "0", SetterTime::Deferred, false, kBlockGround,
                "0 or less: test off", "blocks narrower on average than this count as narrow"},
            {"MinArea", kBlockReal, kBlockPlain, "setMinArea", "0", SetterTime::Deferred, false,
                "ground units squared, never scaled", "0 or less: test off", "blocks smaller than this count as small"},
            {"FuzzyTolerance", kBlockReal, kBlockPlain, "setFuzzyTolerance", "0", SetterTime::Deferred, false,
                kBlockGround},
            {"IntersectionTolerance", kBlockReal, kBlockPlain, "setIntersectTolerance", "0", SetterTime::Deferred,
                false, kBlockGround},
            {"RedundancyVertexTolerance", kBlockReal, kBlockPlain, "setRedundancyVertexTolerance", "0",
                SetterTime::Deferred, false, kBlockGround},
            {"PolygonWithIsland", kBlockFlag, kBlockPlain, "setTopoPolygonWithIsland", "false", SetterTime::Deferred,
                false, nullptr, nullptr, "true keeps the blocks inside a block as its holes"},
            {"TopologyStandardize", kBlockFlag, kBlockPlain, "setTopologyStandardize", "true", SetterTime::Deferred,
                false, nullptr, nullptr, "true takes the blocks within the network's outer boundary only"},
            {"UnionFilter", kBlockFlag, kBlockPlain, "setUnionFilter", "true", SetterTime::Deferred, false, nullptr,
                nullptr, "true drops a block when any shape test holds, false only when all do"},
            {"OutputFilterPolygon", kBlockFlag, kBlockPlain, "setIsOutputFilteredPolygon", "false",
                SetterTime::Deferred, false, nullptr, nullptr, "kept for older mission files; the blocks do not read it"},
        },
    };
    return table;
}

} // namespace

// Mission 64. Built by a lambda that runs once, when the constant is initialized. No row names a
// setter, since the operator entry is a single function and not a class to be configured; the
// values have to be taken from the plan. DensityThreshold changes meaning with its sign: 0.5 on an
// outline whose shortest side is 4 gives a spacing of 2, while -0.5 with a MergeThreshold of 10
// gives 5. DstField defaults to an empty text, which is a valid value meaning that no member list
// is written.
const MissionTable kBuildingHierarchicalMergeMission = [] {
    MissionTable table{
        64,
        "ParseBuildingHierarchicalMergeMission",
        "Vel::CartoKernel::BuildingProcessor::processBuildingHierarchicalMerge",
        RoleWalk::ParaInNotes,
        {
            {"srsDataStore", "source", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
            // Work areas: each one's buildings merge among themselves.
            {"toolDataStore", "tool", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        },
        {
            // The first child of ParaOut, after the source.
            {"*", "output", "source"},
        },
        {
            {"DstField", SettingKind::Text, kBlockPlain, nullptr, "", SetterTime::Deferred, false, "field name",
                "empty: no member list", "the field that lists the FIDs merged into each building"},
            {"DensityThreshold", kBlockReal, kBlockPlain, nullptr, "0", SetterTime::Deferred, false, "factor", nullptr,
                "above 0 the outlines are densified at the shortest side times this, below 0 at the merge threshold "
                "times its absolute value, 0 not at all"},
            {"MergeThreshold", kBlockReal, kBlockPlain, nullptr, "0", SetterTime::Deferred, false, kBlockGround, nullptr,
                "the widest mean gap across which buildings still merge"},
            {"DistanceMode", SettingKind::Integer, Narrowing::Byte, nullptr, "0", SetterTime::Deferred, false,
                "mode number", "0-2 are read"},
            {"MergeMode", SettingKind::Integer, Narrowing::Byte, nullptr, "0", SetterTime::Deferred, false,
                "mode number", "0-1 are read"},
        },
        nullptr,
        nullptr,
        OutputWalk::Children,
    };
    return table;
}();

// Both tables come out of blockBuilderTable, so a changed row reaches 68 and 681 alike. They are
// still two objects, because a table carries one id.
const MissionTable kBlockBuilderMission = blockBuilderTable(68);
const MissionTable kBlockBuilderAgainMission = blockBuilderTable(681);

// Mission 82. None of the seven settings has a default, so the table supplies no number for an
// element that is missing, unlike the block tables above, which write out 0. AngleThreshold is
// marked as an Angle, so it is not read like the plain reals around it. Two rows spell out
// SetterTime::Deferred and false only because the unit note comes after them in the row. The
// setter names are plain strings that the compiler does not check; setDensityScal has to keep
// exactly this spelling.
const MissionTable kBuildingNeckProcessorMission = [] {
    MissionTable table{
        82,
        "ParseBuildingNeckProcessorMission",
        "Vel::CartoKernel::BuildingNeckProcessor",
        RoleWalk::NamedElements,
        {
            // The first ParaIn/FilePath. The outputs are the first
            // ParaOut/FilePath and its siblings by their note, planned by the
            // handler.
            {"FilePath", "input", true},
        },
        {},
        {
            {"DensityThreshold", kBlockReal, kBlockPlain, "setDensityThreshold", nullptr},
            {"DensityScale", kBlockReal, kBlockPlain, "setDensityScal", nullptr},
            {"AverageLengthThreshold", kBlockReal, kBlockPlain, "setAverageLengthThreshold", nullptr,
                SetterTime::Deferred, false, kBlockGround},
            {"SingleHeightThreshold", kBlockReal, kBlockPlain, "setSingleHeightThreshold", nullptr,
                SetterTime::Deferred, false, kBlockGround},
            {"AngleThreshold", SettingKind::Angle, kBlockPlain, "setAngleThreshold", nullptr},
            {"TinyAreaScale", kBlockReal, kBlockPlain, "setTinyAreaScale", nullptr},
            {"GroupTinyAreaScale", kBlockReal, kBlockPlain, "setGroupTinyAreaScale", nullptr},
        },
    };
    return table;
}();

// Holds 68 and 681 as separate entries, so either id can be found by going through the list. A new
// building or block table has to be added here as well as defined above.
std::vector<const MissionTable*> blockMissionTables()
{
    return {&kBuildingHierarchicalMergeMission, &kBlockBuilderMission, &kBlockBuilderAgainMission,
        &kBuildingNeckProcessorMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
