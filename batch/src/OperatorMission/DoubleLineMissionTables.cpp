// The tables of the double-line missions: double lines resampled (183),
// turned into single lines (184), ring pairs matched by distance (220) and
// double lines recognised over a topology (223).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// These constants are short names for the enumerators that the rows below repeat, which keeps a
// row to one or two lines. Being constexpr, they are ready before any table is built, and the
// unnamed namespace keeps them from clashing with constants in the other table files.
constexpr SettingKind kDoubleLineReal = SettingKind::Real;
constexpr SettingKind kDoubleLineInteger = SettingKind::Integer;
constexpr SettingKind kDoubleLineBoolean = SettingKind::Boolean;
// Missions 183, 220 and 223 have millimetre rows and a Scale row as well; mission 184 has neither.
// A distance that is already in ground units must not take this kind: ParallelDistance of mission
// 183 is Real for that reason, so that no scale touches it.
constexpr SettingKind kDoubleLineMillimetres = SettingKind::Millimetres;
constexpr SettingKind kDoubleLineAngle = SettingKind::Angle;
// In this file the real, millimetre, angle, boolean and text rows carry this value, while every
// integer row names Byte or SignWidened instead. A new integer row has to make that choice too.
constexpr Narrowing kDoubleLinePlain = Narrowing::None;
// The choice belongs to the setter, not to the setting's name: ProcessMode is a Byte in mission
// 220 and SignWidened in mission 184. Copying a row from one table to another therefore means
// checking this column again.
constexpr Narrowing kDoubleLineByte = Narrowing::Byte;
constexpr Narrowing kDoubleLineWide = Narrowing::SignWidened;

} // namespace

// Every row with a setter is marked Immediate here, unlike the other tables of this file. Scale
// has no setter and falls back to 0. The number closing an output row is 1 for the point outputs
// and 2 for the line outputs. The two nullptr entries after the settings hold the places of the
// hooks, so that OutputWalk::NamedChildren lands in its own position. The list after the table
// names the settings given to refusingNegative: all the real and millimetre ones except Scale. It
// matches by text, so renaming a row means renaming it there as well.
const MissionTable kDoubleLineProcessorMission = refusingNegative(MissionTable{
    183,
    "ParseDoubleLineProcessorMission",
    "Vel::RefineOps::DoubleLineProcessor",
    RoleWalk::NamedElements,
    {
        {"FilePath", "source", true},
    },
    {
        // The first FilePath child of ParaOut and every element after it,
        // its own note naming its role; read by the handler.
        {"pointDataStore", "point", "source", 1},
        {"lineDataStore", "line", "source", 2},
        {"linePointDataStore", "linePoint", "source", 1},
        {"processLineDataStore", "processLine", "source", 2},
        {"preprocessLineDataStore", "preprocessLine", "source", 2},
    },
    {
        {"Scale", kDoubleLineReal, kDoubleLinePlain, nullptr, "0"},
        {"SamLineLength", kDoubleLineMillimetres, kDoubleLinePlain, "setSamLineLength", nullptr,
            SetterTime::Immediate, false, nullptr, nullptr, "the spacing of the sample lines across the double line"},
        {"UnitLength", kDoubleLineMillimetres, kDoubleLinePlain, "setUnitLength", nullptr, SetterTime::Immediate},
        {"MinorUnitRatio", kDoubleLineReal, kDoubleLinePlain, "setMinorUnitRatio", nullptr, SetterTime::Immediate},
        {"MinorSamLineLength", kDoubleLineMillimetres, kDoubleLinePlain, "setMinorSamLineLength", nullptr,
            SetterTime::Immediate},
        {"MinorSamLinePointLength", kDoubleLineMillimetres, kDoubleLinePlain, "setMinorSamLinePointLength", nullptr,
            SetterTime::Immediate},
        {"ShortUnitLength", kDoubleLineMillimetres, kDoubleLinePlain, "setShortUnitLength", nullptr,
            SetterTime::Immediate},
        {"ShortSamLineLength", kDoubleLineMillimetres, kDoubleLinePlain, "setShortSamLineLength", nullptr,
            SetterTime::Immediate},
        {"SamLineAdjustMode", kDoubleLineInteger, kDoubleLineByte, "setSamLineAdjustMode", nullptr,
            SetterTime::Immediate},
        {"Preprocess", kDoubleLineBoolean, kDoubleLinePlain, "setPropeocess", nullptr, SetterTime::Immediate},
        {"ContainStartEnd", kDoubleLineBoolean, kDoubleLinePlain, "setContainStartEnd", nullptr,
            SetterTime::Immediate},
        {"ParallelUpDown", kDoubleLineInteger, kDoubleLineByte, "setParallelUpDown", nullptr, SetterTime::Immediate},
        {"ParallelDistance", kDoubleLineReal, kDoubleLinePlain, "setParallelDistance", nullptr, SetterTime::Immediate,
            false, "ground units", nullptr, "never scaled"},
        {"ProcessStyle", kDoubleLineInteger, kDoubleLineByte, "setProcessStyle", nullptr, SetterTime::Immediate},
        {"FrontSampleLineCount", kDoubleLineInteger, kDoubleLineWide, "setFrontSampleLineCount", nullptr,
            SetterTime::Immediate},
        {"BackSampleLineCount", kDoubleLineInteger, kDoubleLineWide, "setBackSampleLineCount", nullptr,
            SetterTime::Immediate},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"SamLineLength", "UnitLength", "MinorUnitRatio", "MinorSamLineLength", "MinorSamLinePointLength",
        "ShortUnitLength", "ShortSamLineLength", "ParallelDistance"});

// ProcessMode is a sum of bits: 3 is 1 + 2 and asks for the up and the down lines, 7 adds the swap
// of the two. Bit 8 is the mode that needs OtherLineDataStore, so that role is not marked true as
// LineDataStore is. All three output roles follow the line layers, not the other layers. No
// negative check wraps this table, as it holds no distance.
const MissionTable kDoubleLineToSingleMission = MissionTable{
    184,
    "ParseDataDoubleLineToSingleMission",
    "Vel::CartoKernel::DataDoubleLineToSingle",
    RoleWalk::Standard,
    {
        {"LineDataStore", "line", true},
        // In merge mode one for each line layer, paired by position.
        {"OtherLineDataStore", "other"},
    },
    {
        {"UpDataStores", "up", "line"},
        {"DownDataStores", "down", "line"},
        {"MergeDataStores", "merge", "line"},
    },
    {
        {"ProcessMode", kDoubleLineInteger, kDoubleLineWide, "setProcessMode", nullptr, SetterTime::Deferred, false,
            "bit sum", "1 up lines, 2 down lines, 4 the two swapped, 8 each line layer merged with its other line "
            "layer; without it 1",
            nullptr},
    },
};

// The rows are positional, so SetterTime::Deferred and false are written out wherever a later
// item, such as a unit or a note, has to be reached; dropping one would move the note into the
// wrong member. ProcessMode is tested by its bit 1, so 1 and 3 both give polygons and 2 gives
// lines. Scale is left out of the closing list, which holds BufferDistance and Rate.
const MissionTable kDoubleLinearRingDisMatchMission = refusingNegative(MissionTable{
    220,
    "ParseDoubleLinearRingDisMatchMission",
    "Vel::CartoKernel::DoubleLinearRingDisMatch",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        // Lines; polygons when ProcessMode has bit 1.
        {"DstDataStores", "output", "source", 2},
    },
    {
        {"Scale", kDoubleLineReal, kDoubleLinePlain, nullptr, "0"},
        {"BufferDistance", kDoubleLineMillimetres, kDoubleLinePlain, "setBufferDis", nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "how far apart two rings may lie to be matched"},
        {"Rate", kDoubleLineReal, kDoubleLinePlain, "setRate", nullptr},
        {"FlagField", SettingKind::Text, kDoubleLinePlain, "setFlagField", nullptr, SetterTime::Deferred, false,
            "field name"},
        {"OneForOnlyOneTime", kDoubleLineBoolean, kDoubleLinePlain, "setOneForOnlyOneTime", nullptr},
        {"OnlyComputeNearest", kDoubleLineBoolean, kDoubleLinePlain, "setOnlyComputeNearest", nullptr},
        {"ProcessMode", kDoubleLineInteger, kDoubleLineByte, "setProcessMode", nullptr, SetterTime::Deferred, false,
            "bit sum", "bit 1: the matches written as polygons, else as lines"},
    },
},
    {"BufferDistance", "Rate"});

// Outputs pair with the two input roles joined in the order of "restrict+line": with two
// restricting layers and three line layers, outputs 0 and 1 belong to the restricting layers and 2
// to 4 to the lines. Swapping the names would hand each output to another layer. Every setting but
// NameField carries a fallback text, and IsExtentToDelLine is the one boolean that falls back to
// true. The closing list leaves out the four angles, ExtendProcessMode and Scale, so a negative
// angle is not stopped by it.
const MissionTable kDoubleLineRecognizeMission = refusingNegative(MissionTable{
    223,
    "ParseDoubleLineRecognizeToolMission",
    "Vel::CartoKernel::DoubleLineRecognizeTool",
    RoleWalk::Standard,
    {
        // A layer marked isfilter="true" is also a filter layer.
        {"LineDataStores", "line", true},
        {"RestrictDataStores", "restrict", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        // The restricting layers' outputs first, then the lines'.
        {"DstDataStores", "output", "restrict+line"},
    },
    {
        {"Scale", kDoubleLineReal, kDoubleLinePlain, nullptr, "0"},
        {"DistanceEpsilon", kDoubleLineMillimetres, kDoubleLinePlain, "setDistanceEpsilon", "0"},
        {"ParalineMaxDisEpsilon", kDoubleLineMillimetres, kDoubleLinePlain, "setParalineMaxDisEpsilon", "0"},
        {"ConnectEpsilon", kDoubleLineMillimetres, kDoubleLinePlain, "setConnectEpsilon", "0"},
        {"DangleConnectEpsilon", kDoubleLineMillimetres, kDoubleLinePlain, "setDangleConnectEpsilon", "0"},
        {"SimplifyEpsilon", kDoubleLineMillimetres, kDoubleLinePlain, "setSimplifyEpsilon", "0"},
        {"AngleEpsilon", kDoubleLineAngle, kDoubleLinePlain, "setAngleEpsilon", "0"},
        {"SplitAngleEpsilon", kDoubleLineAngle, kDoubleLinePlain, "setSplitAngleEpsilon", "0"},
        {"FuzzyTolerance", kDoubleLineReal, kDoubleLinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kDoubleLineReal, kDoubleLinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kDoubleLineReal, kDoubleLinePlain, "setRedundancyVertexTolerance", "0"},
        {"ConnectDistance", kDoubleLineMillimetres, kDoubleLinePlain, "setConnectDistance", "0"},
        {"SumAngle", kDoubleLineAngle, kDoubleLinePlain, "setSumAngle", "0"},
        {"NameField", SettingKind::Text, kDoubleLinePlain, "addNameFields", nullptr},
        {"LinkArc", kDoubleLineBoolean, kDoubleLinePlain, "setLinkArc", "false"},
        {"IsExtentToDelLine", kDoubleLineBoolean, kDoubleLinePlain, "setExtentToDelLine", "true"},
        {"ExtendProcessMode", kDoubleLineInteger, kDoubleLineWide, "setExtendProcessMode", "0"},
        {"ExtendAngle", kDoubleLineAngle, kDoubleLinePlain, "setExtendAngle", "0"},
        {"ExtendLengthRatio", kDoubleLineReal, kDoubleLinePlain, "setExtendLengthRatio", "0"},
        {"RepairExtendArc", kDoubleLineBoolean, kDoubleLinePlain, "setRepairExtendArc", "false"},
        {"ImportTopoConnectionString", SettingKind::JoinedPath, kDoubleLinePlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::JoinedPath, kDoubleLinePlain, "setExportTopoConnectionString", ""},
    },
},
    {"DistanceEpsilon", "ParalineMaxDisEpsilon", "ConnectEpsilon", "DangleConnectEpsilon", "SimplifyEpsilon",
        "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "ConnectDistance",
        "ExtendLengthRatio"});

// Gives the addresses of the tables above, not copies. The tables have static storage, so the
// pointers hold for the whole run and the caller must not delete them. Call it once start-up is
// over: during the static initialisation of another source file the tables may not be built yet.
std::vector<const MissionTable*> doubleLineMissionTables()
{
    // A table that is defined above but not named here is not handed to the caller, so a new
    // mission needs both steps. The entries stand in the order of their mission numbers.
    return {&kDoubleLineProcessorMission, &kDoubleLineToSingleMission, &kDoubleLinearRingDisMatchMission,
        &kDoubleLineRecognizeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
