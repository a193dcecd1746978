// The tables of the missions that turn, revise, stretch, orient and rotate
// line features against other layers: 182 (direction by polygons), 187
// (angles revised), 194 (stretched to points), 195 (oriented by heights)
// and 232 (building lines rotated to roads). A setter is called only when
// its element is given with text; the operator keeps its own value
// otherwise.

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Holds five mission tables as plain data: each pairs a mission id with its handler, operator
// class, layer roles, output roles and settings, and lineShapeMissionTables hands out their
// addresses. An output row names the store list that serves as its template, so that word must
// match the list of an input row in the same table. A setting row ties an element to the setter
// that receives its value; Scale has no setter and serves to convert the millimetre settings.
// refusingNegative wraps each table and takes the elements whose negative values fail the mission,
// spelt exactly as in the rows.
constexpr SettingKind kLineShapeReal = SettingKind::Real;
constexpr SettingKind kLineShapeBoolean = SettingKind::Boolean;
// The one kind in these tables that Scale converts: 2 mm at 1:5000 becomes 10 m on the ground. A
// length given as Real instead is taken as ground units already.
constexpr SettingKind kLineShapeMillimetres = SettingKind::Millimetres;
// Reported in degrees without a unit text in the row, whereas a Real row other than Scale reads as
// ground units unless its unit field says otherwise.
constexpr SettingKind kLineShapeAngle = SettingKind::Angle;
constexpr SettingKind kLineShapeText = SettingKind::Text;
constexpr Narrowing kLineShapePlain = Narrowing::None;
// Restricts an Integer to 0-255: 255 is accepted, while 256 or -1 fails the mission instead of
// being cut down to a byte.
constexpr Narrowing kLineShapeByte = Narrowing::Byte;

} // namespace

// Only the line role is marked as needed, and output k is made after line layer k. BufferDistance
// follows Scale, but the two tolerances and IntersectionEpsilon are Real and keep their value at
// every scale.
const MissionTable kLineDirChangeRefPolyMission = refusingNegative(MissionTable{
    182,
    "ParseDataLineDirChangeRefPolyMission",
    "Vel::RefineOps::DataLineDirChangeRefPoly",
    RoleWalk::Standard,
    {
        {"LineDataStore", "line", true},
        {"PolygonDataStore", "polygon"},
    },
    {
        {"DstDataStores", "output", "line"},
    },
    {
        {"Scale", kLineShapeReal, kLineShapePlain, nullptr, "0"},
        {"BufferDistance", kLineShapeMillimetres, kLineShapePlain, "setBufferDistance", nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "how far from a polygon a line still takes its direction from it"},
        {"FuzzyTolerance", kLineShapeReal, kLineShapePlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kLineShapeReal, kLineShapePlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kLineShapeReal, kLineShapePlain, "setRedundancyVertexTolerance", nullptr},
        {"ProcessMode", SettingKind::Integer, kLineShapeByte, "setProcessMode", nullptr},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// There is no Scale row because no setting here is in map millimetres. Each child of the first
// Layers element is the template of two outputs at its position, a line string layer (geometry 2)
// and a polygon error layer (4). The refusal list leaves out the three angles, so it does not stop
// a negative one. ProcessMode goes to setModeStyle, not to a setter of its own name.
const MissionTable kLineStringAngleReviseMission = refusingNegative(MissionTable{
    187,
    "ParseDataLineStringAngleReviseMission",
    "Vel::RefineOps::DataLineStringAngleRevise",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source", 2},
        {"DstErrorDataStores", "error", "source", 4},
    },
    {
        {"AngleReference", kLineShapeAngle, kLineShapePlain, "setAngleReference", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the angle the line strings' bends are revised towards"},
        {"AngleEpsilon", kLineShapeAngle, kLineShapePlain, "setAngleEpsilon", nullptr},
        {"LengthEpsilon", kLineShapeReal, kLineShapePlain, "setLengthEpsilon", nullptr, SetterTime::Deferred, false,
            "ground units", nullptr, "never scaled"},
        {"LengthRestrictStyle", SettingKind::Integer, kLineShapeByte, "setLengthRestrictStyle", nullptr},
        {"ProcessMode", SettingKind::Integer, kLineShapeByte, "setModeStyle", nullptr},
        {"CollinearAngleEpsilon", kLineShapeAngle, kLineShapePlain, "setCollinearAngleEpsilon", nullptr},
        {"RedundancyVertexEpsilon", kLineShapeReal, kLineShapePlain, "setRedundancyVertexEpsilon", nullptr},
        {"PreProcessWithLengthEpsilon", kLineShapeBoolean, kLineShapePlain, "setPreProcessWithLengthEpsilon",
            nullptr},
    },
},
    {"LengthEpsilon", "RedundancyVertexEpsilon"});

// Rows are positional: AngleField has to spell out the setter time, the flag and a null range just
// to reach its meaning text. The two distances refuse negative values, but AddAngle does not,
// since it is added to the direction read from AngleField and may turn it either way.
const MissionTable kLineStretchRefPointMission = refusingNegative(MissionTable{
    194,
    "ParseDataLineStretchRefPointMission",
    "Vel::RefineOps::DataLineStretchRefPoint",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"RestrictPointDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kLineShapeReal, kLineShapePlain, nullptr, "0"},
        {"ParallelDistance", kLineShapeMillimetres, kLineShapePlain, "setParallelDistance", nullptr},
        {"BiasDistance", kLineShapeMillimetres, kLineShapePlain, "setBiasDistance", nullptr},
        {"AngleField", kLineShapeText, kLineShapePlain, "setAngleField", nullptr, SetterTime::Deferred, false,
            "field name", nullptr, "the points' field holding the direction a line is stretched along"},
        {"IsClockwiseAngle", kLineShapeBoolean, kLineShapePlain, "setClockwiseAngle", nullptr},
        {"AddAngle", kLineShapeAngle, kLineShapePlain, "setAddAngle", nullptr},
        {"AngleDegreeMeasure", kLineShapeBoolean, kLineShapePlain, "setAngleDegreeMeasure", nullptr},
    },
},
    {"ParallelDistance", "BiasDistance"});

// IntersectLengthScale is a factor, so it carries the unit text "ratio"; without it settingUnit
// would report ground units. OutputHeightDifferenceField and UseSingleLineModeMulti reach setters
// with different names, so match a row by its setter string when changing the operator.
const MissionTable kLineOrientedRefPointMission = refusingNegative(MissionTable{
    195,
    "ParseDataLineOrientedRefPointMission",
    "Vel::RefineOps::DataLineOrientedRefPoint",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        // One store: the first of the role's layers that opens.
        {"RestrictPointDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kLineShapeReal, kLineShapePlain, nullptr, "0"},
        {"BufferDistance", kLineShapeMillimetres, kLineShapePlain, "setBufferDistance", nullptr},
        {"HeightField", kLineShapeText, kLineShapePlain, "setHeightField", nullptr, SetterTime::Deferred, false,
            "field name", nullptr, "the reference features' field holding their heights"},
        {"OutputHeightDifferenceField", kLineShapeText, kLineShapePlain, "setOutputHeightField", nullptr,
            SetterTime::Deferred, false, "field name"},
        {"OutPutOrder", kLineShapeBoolean, kLineShapePlain, "setOutPutOrder", nullptr},
        {"UseDoubleLineMode", kLineShapeBoolean, kLineShapePlain, "setUseDoubleLineMode", nullptr},
        {"UseSingleLineModeMulti", kLineShapeBoolean, kLineShapePlain, "setSingleLineModeMulti", nullptr},
        {"IntersectLengthScale", kLineShapeReal, kLineShapePlain, "setIntersectLengthScale", nullptr,
            SetterTime::Deferred, false, "ratio", nullptr, "never scaled"},
        {"ModeStyle", SettingKind::Integer, kLineShapeByte, "setModeStyle", nullptr},
    },
},
    {"BufferDistance", "IntersectLengthScale"});

// Inputs are found by the note of each ParaIn child, so the role strings must keep the spelling
// mission files use. Outputs would be every child of ParaOut under that walk; NamedChildren
// narrows them to children named FilePath, and the two nulls before it only fill the members in
// between. BasePointMode is sign-widened, not a byte, so a negative number is accepted.
// AngleThreshhold is Real with its own unit text because the setter takes degrees; BufferDis is
// scaled, 5 mm at 1:10000 giving 50 m.
const MissionTable kLineRotateMission = refusingNegative(MissionTable{
    232,
    "ParseLineRotateMission",
    "Vel::CartoKernel::LineRotate",
    RoleWalk::ParaInNotes,
    {
        // Each role holds one layer: a later one of the role replaces it.
        {"BuidingLineLayer", "building", true},
        {"RoadLayer", "road"},
    },
    {
        // The first FilePath child of ParaOut, whatever its note.
        {"FilePath", "output", "building", 2, false, nullptr, false, true},
    },
    {
        {"Scale", kLineShapeReal, kLineShapePlain, nullptr, "0"},
        {"BasePointMode", SettingKind::Integer, Narrowing::SignWidened, "setBasePointMode", nullptr,
            SetterTime::Deferred, false, nullptr, "1 the start point, 2 the middle point",
            "the point a building line turns about"},
        {"AngleThreshhold", kLineShapeReal, kLineShapePlain, "setAngleThreshhold", nullptr, SetterTime::Deferred, false,
            "degrees", nullptr, "passed as written, without a radian conversion"},
        {"BufferDis", kLineShapeMillimetres, kLineShapePlain, "setBufferDis", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "how far from a building line a road still turns it"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"BufferDis"});

// The pointers refer to objects at namespace scope, so callers must not delete them. A new table
// has to be listed here, and its id needs a row in kReferenceDescriptions, or missionReference
// prints an accepted mission as having no table yet.
std::vector<const MissionTable*> lineShapeMissionTables()
{
    return {&kLineDirChangeRefPolyMission, &kLineStringAngleReviseMission, &kLineStretchRefPointMission,
        &kLineOrientedRefPointMission, &kLineRotateMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
