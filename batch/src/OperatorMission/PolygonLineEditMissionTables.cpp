// The tables of the polygon and line edit missions: lines grouped by
// direction in blocks (251), features of equal attributes merged into
// multipart features (252), polygons cut by split lines merged again (253),
// line directions normalised (254), and the missions 271 to 281.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Holds fifteen missions as constant tables, with no parsing code of its own. An input row ties an
// element name to a list, an output row names the list its layers are modelled on, and a setting
// row ties an element to an operator setter, with the default kept as text. Fourteen tables pass
// through refusingNegative with the names of settings that may not be negative; the last, 281,
// does not, as its offsets and coordinates can have either sign. The same setting name can have
// another default, width or meaning in another table, so rows cannot be copied between them
// unchecked.
constexpr SettingKind kEditReal = SettingKind::Real;
constexpr SettingKind kEditInteger = SettingKind::Integer;
constexpr SettingKind kEditBoolean = SettingKind::Boolean;
// The kind whose ground size depends on the mission's Scale: 2 millimetres on a map of 1 to 5000
// are 10 metres on the ground. The tables here that use it also have a Scale row, with default 0
// and no setter. A length row added to a table without one, such as 254 or 280, would have no
// scale to go by.
constexpr SettingKind kEditLength = SettingKind::Millimetres;
constexpr Narrowing kEditPlain = Narrowing::None;
// Used for modes and styles. A byte has only 256 values, so a larger number cannot reach the
// setter whole; TopoProcessType and AssociationType use kEditPlain instead.
constexpr Narrowing kEditByte = Narrowing::Byte;
// Used for counts such as StepNumber and for ProcessMode in 251 and 252. ProcessMode in the later
// tables is a byte, so the narrowing belongs to the operator's setter and not to the setting's
// name.
constexpr Narrowing kEditWide = Narrowing::SignWidened;
// Has to be spelled out wherever a row goes on to a unit, range or note, since the columns are
// filled by position.
constexpr SetterTime kEditLater = SetterTime::Deferred;

} // namespace

// Many line layers may be given, but restrict, boundary and polygon are roles of one layer, where
// a later element replaces the earlier. Two output lists follow the lines and the third follows
// the polygon layer. The default of AngleDiffEpsilon is pi/6, that is 30 degrees in radians, and
// 63 for TopoProcessType is 1+2+4+8+16+32, the six lowest bits set. ParallelDistrictCount 3 flags
// a block with three parallel lines but not one with two; 0 is a special case that switches
// flagging off instead of flagging every block.
const MissionTable kPolylineDirGroupMission = refusingNegative(MissionTable{
    251,
    "ParseDataPolylineDirGroupMission",
    "Vel::RefineOps::DataPolylineDirGroup",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true},
        {"RestrictDataStores", "restrict", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"BoudaryDataStores", "boundary", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"PolygonDataStores", "polygon", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "line"},
        {"NoSelectDstDataStores", "noSelect", "line"},
        {"IdentifyPolygonDataStores", "identify", "polygon"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestuctEntity", kEditBoolean, kEditPlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kEditInteger, kEditPlain, "setTopoProcessType", "63", kEditLater, false, "bit sum"},
        {"NameField", SettingKind::List, kEditPlain, "addNameFields", nullptr},
        {"SubNameField", SettingKind::List, kEditPlain, "addSubNameField", nullptr},
        {"ImportTopoConnectionString", SettingKind::Path, kEditPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kEditPlain, "setExportTopoConnectionString", ""},
        {"BendRatio", kEditReal, kEditPlain, "setBendRatio", "0.9"},
        {"AngleDiffEpsilon", SettingKind::Angle, kEditPlain, "setAngleDiffEpsilon", "0.5235987755982988",
            kEditLater, false, nullptr, nullptr, "how far two lines' directions may differ to share a group"},
        {"InterValMaxDis", kEditLength, kEditPlain, "setInterValMaxDis", "0"},
        {"InterValDis", kEditLength, kEditPlain, "setInterValDis", "30", kEditLater, false, nullptr, nullptr,
            "the spacing of the sections along which the lines of a block are compared"},
        {"StepNumber", kEditInteger, kEditWide, "setStepNumber", "4"},
        {"StrokeLength", kEditLength, kEditPlain, "setStrokeLength", "0"},
        {"BoundaryArcAreaRatio", kEditReal, kEditPlain, "setBoundaryArcAreaRatio", "2"},
        {"BoundaryArcLengthRatio", kEditReal, kEditPlain, "setBoundaryArcLengthRatio", "3"},
        {"BoundaryStrokeLength", kEditLength, kEditPlain, "setBoundaryStrokeLength", "0"},
        {"BoundaryStepNumber", kEditInteger, kEditWide, "setBoundaryStepNumber", "1"},
        {"ProcessMode", kEditInteger, kEditWide, "setProcessMode", "0", kEditLater, false, "bit sum"},
        {"ParallelDistrictCount", kEditInteger, kEditWide, "setParallelDistrictCount", "0", kEditLater, false,
            nullptr, nullptr, "the least number of parallel lines for which a block is flagged; 0 never flags"},
        {"IdentifyFieldName", SettingKind::Text, kEditPlain, "setIdentifyFieldName", "", kEditLater, false,
            "field name", nullptr, "the field of the block copies that takes their group"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "InterValMaxDis", "InterValDis",
        "StrokeLength", "BoundaryStrokeLength"});

// NameField is a list, and its setter here is addField, not the addNameFields of 251 and 254. With
// one field holding A, B, A in three features, the result is two features, the one for A having
// two parts. RemoveIslandAreaEpsilon 50 drops a hole of 40 and keeps one of 50; the default 0
// drops none, as no area is smaller. There is no Scale row, so the area is compared as written.
const MissionTable kSameAttributeMergeToMultiMission = refusingNegative(MissionTable{
    252,
    "ParseSameAttributeMergeToMultiMission",
    "Vel::CartoKernel::SameAttributeMergeToMulti",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"NameField", SettingKind::List, kEditPlain, "addField", nullptr, kEditLater, false, "field names", nullptr,
            "the fields whose equal values make one multipart feature"},
        {"ProcessMode", kEditInteger, kEditWide, "setProcessMode", "1"},
        {"RemoveIslandAreaEpsilon", kEditReal, kEditPlain, "setRemoveIslandAreaEpsilon", "0", kEditLater, false,
            "square ground units, never scaled", nullptr, "holes smaller than this are dropped from the merged parts"},
    },
},
    {"RemoveIslandAreaEpsilon"});

// Outputs follow the source layers only; the split layers steer the merging and get no output.
// BufferEpsilon is the one setting here that depends on Scale: 0.5 millimetres on a map of 1 to
// 2000 reach 1 metre to a split line. The three tolerances above it are Real and are not map
// measures. TesselationMode defaults to true here but to false in 271 and 274. Element and setter
// names are matched as text, so MemeoryLinkFIDs and IsRestuctEntity must keep their spelling.
const MissionTable kPolygonSplitMergeMission = refusingNegative(MissionTable{
    253,
    "ParseDataPolygonSplitMergeMission",
    "Vel::RefineOps::DataPolygonSplitMerge",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
        {"SplitDataStores", "split", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestuctEntity", kEditBoolean, kEditPlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kEditInteger, kEditPlain, "setTopoProcessType", "63", kEditLater, false, "bit sum"},
        {"TesselationMode", kEditBoolean, kEditPlain, "setTesselationMode", "true"},
        {"ImportTopoConnectionString", SettingKind::Path, kEditPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kEditPlain, "setExportTopoConnectionString", ""},
        {"BufferEpsilon", kEditLength, kEditPlain, "setBufferEpsilon", "0", kEditLater, false, nullptr, nullptr,
            "how near a piece must lie to a split line to be merged across it"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferEpsilon"});

// The plus sign joins two lists into one numbering. The line role keeps a single layer, so with
// two restricting layers output 0 follows the line layer and outputs 1 and 2 follow the
// restricting ones. Adding a second line layer does not shift this, because it replaces the first.
// BufferWidth is a plain number in ground units here, whereas the setting of the same name in
// mission 87 is in millimetres; giving it the length kind would change the reach of existing
// missions.
const MissionTable kDirectionNormalizeMission = refusingNegative(MissionTable{
    254,
    "ParseDataDirectionNormalizeMission",
    "Vel::CartoKernel::DataDirectionNormalize",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"RestrictDataStores", "restrict", true},
    },
    {
        // Output k after the k-th of the lines followed by the restricting layers.
        {"DstDataStores", "output", "line+restrict"},
    },
    {
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"NameField", SettingKind::List, kEditPlain, "addNameFields", nullptr},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "0", kEditLater, false, "bit sum"},
        {"BufferWidth", kEditReal, kEditPlain, "setBufferWidth", "0", kEditLater, false,
            "ground units, never scaled", nullptr, "how near a restricting feature must lie to decide a direction"},
        {"FlagField", SettingKind::Text, kEditPlain, "setFlagField", "", kEditLater, false, "field name", nullptr,
            "the field that marks the lines turned"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferWidth"});

// The three grid rows have no setter and are lists because each holds a pair. GridNumber 4,3 with
// GridSize 100,50 and GridOrigin 1000,2000 covers x from 1000 to 1400 and y from 2000 to 2150. A
// GridNumber of just 4 counts as 0 and 0, not as 4 across. The sizes stay in ground units, but
// AmendBuffer is in millimetres, so changing Scale changes how far a border may move and not the
// size of the cells. All inputs share one list, and their marks tell them apart.
const MissionTable kStoreTrimGridMission = refusingNegative(MissionTable{
    271,
    "ParseDataStoreTrimGridMission",
    "Vel::OverlayOps::DataStoreTrimGrid",
    // Every child of the first Layers element; its marks source="true",
    // small="true" and clip="clip" say what it is.
    RoleWalk::ListInputs,
    {
        {"Layers", "layer", true, true},
    },
    {
        // After the first source that opened (the handler points every grid
        // output there); the last one made is the grid.
        {"DstDataStores", "grid", "layer", 4, false, nullptr, false, false, true},
    },
    {
        {"GridNumber", SettingKind::List, kEditPlain, nullptr, "", kEditLater, false, "two whole numbers",
            "x,y", "the cells across and down; fewer than two numbers count as 0 and 0"},
        {"GridSize", SettingKind::List, kEditPlain, nullptr, "", kEditLater, false, "two numbers, ground units",
            "x,y", "the cell width and height, never scaled"},
        {"GridOrigin", SettingKind::List, kEditPlain, nullptr, "", kEditLater, false, "two numbers, ground units",
            "x,y", "the lower left corner of the grid"},
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"AmendBuffer", kEditLength, kEditPlain, "setAmendBuffer", "0", kEditLater, false, nullptr, nullptr,
            "how near a cell border may pass a feature before it is moved onto it"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "1"},
        {"GridMode", kEditInteger, kEditByte, "setGridMode", "1"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kEditBoolean, kEditPlain, "setTesselationMode", "false"},
    },
},
    {"AmendBuffer", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Outputs follow the wall layers; buildings and attachments are only read. Two distances work on
// loose wall ends: DangleSearchDis bounds where a partner is looked for, LinkLengthEpsilon how
// long the link drawn may be, so raising just one of them may add no links. Both are in
// millimetres: 3 on a map of 1 to 1000 are 3 metres. Both default to 0, as does LinkAngleEpsilon,
// so a mission has to give them to get any reach. The filter modes, ProcessType and ProcessMode
// are separate byte settings, each with its own default.
const MissionTable kWallLinkBuildingMission = refusingNegative(MissionTable{
    272,
    "ParseDataWallLinkBuildingMission",
    "Vel::RefineOps::DataWallLinkBuilding",
    RoleWalk::Standard,
    {
        {"WallDataStore", "wall", true},
        {"BuildingDataStore", "building", true},
        {"AttachmentDataStore", "attachment"},
    },
    {
        {"DstDataStores", "output", "wall"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"FilterLinkAngleMode", kEditInteger, kEditByte, "setFilterLinkAngleMode", "5"},
        {"FilterLinkLengthMode", kEditInteger, kEditByte, "setFilterLinkLengthMode", "5"},
        {"ProcessType", kEditInteger, kEditByte, "setProcessType", "3"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "1"},
        {"BufferDistance", kEditLength, kEditPlain, "setBufferDistance", "0"},
        {"LinkAngleEpsilon", SettingKind::Angle, kEditPlain, "setLinkAngleEpsilon", "0"},
        {"LinkLengthEpsilon", kEditLength, kEditPlain, "setLinkLengthEpsilon", "0", kEditLater, false, nullptr,
            nullptr, "the longest link drawn between two wall ends"},
        {"DangleSearchDis", kEditLength, kEditPlain, "setDangleSearchDis", "0", kEditLater, false, nullptr, nullptr,
            "how far around a loose wall end a partner is searched"},
    },
},
    {"BufferDistance", "LinkLengthEpsilon", "DangleSearchDis"});

// The two output rows follow different lists: result polygons follow the polygon layers, result
// lines the first line layer. The final true in the line row goes with the rule that the last one
// made is used, as in the grid row of 271. LengthEpsilon and SmoothLengthEpsilon look alike but
// differ in unit: on a map of 1 to 10000 a LengthEpsilon of 2 millimetres is 20 metres, while a
// SmoothLengthEpsilon of 2 stays 2 ground units. The ratios are plain numbers and do not change
// with Scale.
const MissionTable kPolygonBoundaryReplaceMission = refusingNegative(MissionTable{
    273,
    "ParseDataPolygonBoundaryReplaceMission",
    "Vel::RefineOps::DataPolygonBoundaryReplace",
    RoleWalk::Standard,
    {
        {"PolygonDataStore", "polygon", true},
        {"LineDataStore", "line"},
        {"RestrictPointDataStore", "restrictPoint"},
    },
    {
        {"DstDataStores", "output", "polygon"},
        // Every one made after the first line layer, never after a polygon
        // layer; the last one made takes the result lines.
        {"DstLineDataStore", "lineOut", "line", 0, false, nullptr, false, false, true},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"BufferDistance", kEditLength, kEditPlain, "setBufferDistance", "0", kEditLater, false, nullptr, nullptr,
            "how near a line must run to a boundary to replace it"},
        {"LengthRatio", kEditReal, kEditPlain, "setLengthRatio", "0.5"},
        {"AreaRatio", kEditReal, kEditPlain, "setAreaRatio", "0.5"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"LengthEpsilon", kEditLength, kEditPlain, "setLengthEpsilon", "0"},
        {"AngleEpsilon", SettingKind::Angle, kEditPlain, "setAngleEpsilon", "0"},
        {"DistanceRatio", kEditReal, kEditPlain, "setDistanceRatio", "5"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "0"},
        {"SmoothLengthEpsilon", kEditReal, kEditPlain, "setSmoothLengthEpsilon", "0", kEditLater, false,
            "ground units, never scaled"},
        {"SmoothPointCount", kEditInteger, kEditWide, "setSmoothPointCount", "0"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LengthEpsilon"});

// Only line layers get outputs; points and restricting layers are read to decide the splits.
// BufferDistance is in millimetres, so 0.2 on a map of 1 to 500 lets a point up to 0.1 metres away
// split a line. Precision has -1 as its default, which an empty element also keeps, so writing 0
// and leaving the element empty are different things. The role element is spelled
// RistrictDataStore here but RestrictDataStore in 278; each must stay as it is, since elements are
// found by their text.
const MissionTable kPointSplitArcMission = refusingNegative(MissionTable{
    274,
    "ParseDataPointSplitArcMission",
    "Vel::OverlayOps::DataPointSplitArc",
    RoleWalk::Standard,
    {
        {"LineDataStore", "line", true, true},
        {"PointDataStore", "point", false, true},
        {"RistrictDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "line"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kEditBoolean, kEditPlain, "setTesselationMode", "false"},
        // An empty Precision keeps -1.
        {"Precision", kEditInteger, kEditPlain, "setPrecision", "-1"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "7"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "1"},
        {"BufferDistance", kEditLength, kEditPlain, "setBufferDistance", "0", kEditLater, false, nullptr, nullptr,
            "how near a point must lie to a line to split it"},
        {"BreakDistance", kEditLength, kEditPlain, "setBreakDistance", "0"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferDistance", "BreakDistance"});

// No Scale row and no millimetre setting: the tolerances count as written. Outputs follow the
// polygon layers, so FlagField names a field of those, not of the needMerge layers. Of two
// neighbours sharing 12 and 7 units of border with a gap, the first is the one preferred;
// MaxLineLengthRatio then limits the choice. It is a ratio of lengths, so it holds for any layer
// unit and does not change with the size of the data.
const MissionTable kGapPolygonMergeMission = refusingNegative(MissionTable{
    275,
    "ParseDataGapPolygonMergeMission",
    "Vel::RefineOps::DataGapPolygonMerge",
    RoleWalk::Standard,
    {
        {"PolygonDataStore", "polygon", true},
        {"NeedMergeDataStore", "needMerge", false, true},
    },
    {
        {"DstDataStores", "output", "polygon"},
    },
    {
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kEditBoolean, kEditPlain, "setTesselationMode", "true"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "7"},
        {"FlagField", SettingKind::Text, kEditPlain, "setFlagField", "", kEditLater, false, "field name", nullptr,
            "the field of the merged polygons that names the gaps they took"},
        {"MaxLineLengthRatio", kEditReal, kEditPlain, "setMaxLineLengthRatio", "1.5", kEditLater, false, nullptr,
            nullptr, "a gap goes to the neighbour whose shared border is longest, within this ratio"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// The polygons only decide which lines are chosen, so the outputs follow the line layers alone.
// ProcessMode picks a side of the line, and a side exists only relative to the line's direction: a
// line stored from its other end has left and right exchanged, and the same mode then looks at the
// opposite polygons. BufferDistance sets how far to that side the search goes, in millimetres: 1
// on a map of 1 to 2000 is 2 metres.
const MissionTable kDirPolylineSelectMission = refusingNegative(MissionTable{
    276,
    "ParseDataDirPolylineSelectMission",
    "Vel::RefineOps::DataDirPolylineSelect",
    RoleWalk::Standard,
    {
        {"LineDataStore", "line", true},
        {"OtherDataStore", "other"},
    },
    {
        {"DstDataStores", "output", "line"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"BufferDistance", kEditLength, kEditPlain, "setBufferDistance", "0", kEditLater, false, nullptr, nullptr,
            "how far beside a line a polygon is looked for"},
        {"AssociationType", kEditInteger, kEditPlain, "setAssociationType", "1"},
        {"LengthRatio", kEditReal, kEditPlain, "setLengthRatio", "0.5"},
        {"AreaRatio", kEditReal, kEditPlain, "setAreaRatio", "0.5"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "1", kEditLater, false, "side", nullptr,
            "the side of the line the polygon must lie on"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Shares its distance, association and ratio settings, with the same defaults, with 276, but
// ProcessMode differs: there it is a side with default 1, here a bit sum with default 0. The
// values add up, so 3 asks for both the nearest edge and the shortest link, and 0 for neither. The
// direction is written in degrees into FlagField, which belongs to the outputs and so to the
// fields of the polygon layers; the default is an empty field name.
const MissionTable kPolygonDirRefPolylineMission = refusingNegative(MissionTable{
    277,
    "ParseDataPolygonDirRefPolylineMission",
    "Vel::RefineOps::DataPolygonDirRefPolyline",
    RoleWalk::Standard,
    {
        {"PolygonDataStore", "polygon", true},
        {"LineDataStore", "line"},
    },
    {
        {"DstDataStores", "output", "polygon"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "0", kEditLater, false, "bit sum",
            "1: the nearest edge's direction, 2: the shortest link's"},
        {"FlagField", SettingKind::Text, kEditPlain, "setFlagField", "", kEditLater, false, "field name", nullptr,
            "the field that takes the direction in degrees"},
        {"BufferDistance", kEditLength, kEditPlain, "setBufferDistance", "0"},
        {"AssociationType", kEditInteger, kEditPlain, "setAssociationType", "1"},
        {"LengthRatio", kEditReal, kEditPlain, "setLengthRatio", "0.5"},
        {"AreaRatio", kEditReal, kEditPlain, "setAreaRatio", "0.5"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// The default of Elevation is an empty string, just as for optional field names in other tables,
// so the row itself does not make it required; the check lies in the handler and has to be kept
// there. The element is called Elevation but holds a field name, not a height, and feeds
// setElevationField. BufferDistance bounds the gap between two ends to be linked: 0.5 millimetres
// on a map of 1 to 10000 are 5 metres. Restricting layers get no output.
const MissionTable kCrackContourLinkMission = refusingNegative(MissionTable{
    278,
    "ParseDataCrackContourLinkMission",
    "Vel::RefineOps::DataCrackContourLink",
    RoleWalk::Standard,
    {
        {"LineDataStore", "line", true},
        {"RestrictDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "line"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "1"},
        // Required: the handler refuses a mission without it.
        {"Elevation", SettingKind::Text, kEditPlain, "setElevationField", "", kEditLater, false, "field name",
            nullptr, "the contours' elevation field; needed"},
        {"ContourInterval", kEditLength, kEditPlain, "setContourInterval", "0"},
        {"BufferDistance", kEditLength, kEditPlain, "setBufferDistance", "0", kEditLater, false, nullptr, nullptr,
            "how far apart two broken ends may lie to be linked"},
        {"PartitionBuffer", kEditLength, kEditPlain, "setPartitionBuffer", "0"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
    },
},
    {"ContourInterval", "BufferDistance", "PartitionBuffer", "FuzzyTolerance", "IntersectionEpsilon",
        "RedundancyVertexTolerance"});

// SeamLayerNum is written twice, as the last value of the source row and as a setting without a
// setter; the two texts must agree or the copies are not counted. With 3, two source layers are
// opened six times, each with the indexes 0, 1 and 2; with 0 or 1 each is opened once. The
// wildcard row takes the notes left over by split and boundary, so a misspelled split becomes a
// source. LinkArcStyle defaults to 0 here, not to the 7 of 251, 253, 274 and 275.
// TopologyConnectionString has a null default, unlike the empty paths of 251 and 253.
const MissionTable kBoundarySplitRepairMission = refusingNegative(MissionTable{
    279,
    "ParseDataBoundarySplitRepairMission",
    "Vel::CartoKernel::DataBoundarySplitRepair",
    // Every child of the first Layers element by its own note; any note but
    // split and boundary is a source, opened SeamLayerNum times with the
    // indexes 0 to n-1 when that is above 1.
    RoleWalk::ChildNotes,
    {
        {"split", "split"},
        {"boundary", "boundary", true},
        {"*", "source", true, false, nullptr, nullptr, nullptr, "SeamLayerNum"},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"SeamLayerNum", kEditInteger, kEditPlain, nullptr, "0", kEditLater, false, "count", nullptr,
            "the indexed copies of each source layer"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "0"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"TesselationMode", kEditBoolean, kEditPlain, "setTesselationMode", "true"},
        {"Precision", kEditInteger, kEditPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Connection, kEditPlain, "setTopoConnectionString", nullptr},
        {"OutputTopoStyle", kEditInteger, kEditByte, "setOutputTopoStyle", "0"},
        {"CoorTransformResolution", kEditInteger, kEditWide, "setCoorTransformResolution", "1024"},
        {"IsOnlyArcBuilder", kEditBoolean, kEditPlain, "setIsOnlyArcBuilder", "false"},
        {"UnCertaintyAreaRatio", kEditReal, kEditPlain, "setUnCertaintyAreaRatio", "0.01"},
        {"OutputFilterUnCertainty", kEditBoolean, kEditPlain, "setOutputFilterUnCertainty", "false"},
        {"IsProcess", kEditBoolean, kEditPlain, "setIsProcess", "true"},
        {"IsResultTopology", kEditBoolean, kEditPlain, "setIsResultTopology", "true"},
        {"IsMergeRoadGeometry", kEditBoolean, kEditPlain, "setMergeRoadGeometry", "false"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "UnCertaintyAreaRatio"});

// The shift is stored as two components, each of which may be negative, while MoveDisEpsilon
// bounds its length: components 3 and -4 make a distance of 5, so a limit of 6 lets the point have
// its shift and a limit of 4 does not. The limit is in ground units, so no Scale row is needed.
// The line layers only serve as targets and get no output. The four field settings default to
// empty names. The output element is DstDataStore, in the singular, unlike the DstDataStores of
// the other tables.
const MissionTable kPointMoveVectorToLineMission = refusingNegative(MissionTable{
    280,
    "ParseDataPointMoveVectorToLineMission",
    "Vel::CartoKernel::DataPointMoveVectorToLine",
    RoleWalk::Standard,
    {
        {"PointDataStore", "point", true},
        {"LineDataStore", "line", true},
    },
    {
        // Output k after point layer k, with its own fields.
        {"DstDataStore", "output", "point"},
    },
    {
        {"XMoveField", SettingKind::Text, kEditPlain, "setXMoveField", "", kEditLater, false, "field name", nullptr,
            "the field that takes the shift's x component"},
        {"YMoveField", SettingKind::Text, kEditPlain, "setYMoveField", "", kEditLater, false, "field name", nullptr,
            "the field that takes the shift's y component"},
        {"XLocationField", SettingKind::Text, kEditPlain, "setXLocationField", ""},
        {"YLocationField", SettingKind::Text, kEditPlain, "setYLocationField", ""},
        {"MoveDisEpsilon", kEditReal, kEditPlain, "setMoveDisEpsilon", "0", kEditLater, false,
            "ground units, never scaled", nullptr, "the farthest a point may lie from a line to be given a shift"},
    },
},
    {"MoveDisEpsilon"});

// The defaults add up to no change: offsets and rotation 0 and TransformScale 1, where 0 would
// shrink the geometry to nothing. TransformScale feeds setScale but is a size factor, not the map
// Scale of other tables, and no setting here is in millimetres. ProcessMode adds its values: 5 is
// 1 and 4, about the centre and projected. CoordinateScale counts only as a power of ten for the
// value 2, so 3 means a factor of 1000. Six of the values have a partner row ending in Field that
// takes a field name.
const MissionTable kGeometryTransformMission = MissionTable{
    281,
    "ParseDataGeometryTransformMission",
    "Vel::OverlayOps::DataGeometryTransform",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true, true},
        {"PrjDataStore", "projection"},
    },
    {
        // Always after the sources: the projection layer gives only the
        // reference the outputs are written in.
        {"DstDataStores", "output", "source"},
    },
    {
        {"LocateX", kEditReal, kEditPlain, "setLocateX", "0"},
        {"LocateY", kEditReal, kEditPlain, "setLocateY", "0"},
        {"OffsetX", kEditReal, kEditPlain, "setOffsetX", "0"},
        {"OffsetY", kEditReal, kEditPlain, "setOffsetY", "0"},
        {"RotateAngle", SettingKind::Angle, kEditPlain, "setRotateAngle", "0"},
        {"TransformScale", kEditReal, kEditPlain, "setScale", "1"},
        {"CoordinateScale", kEditInteger, kEditPlain, "setCoordinateScale", "0"},
        {"LocateXField", SettingKind::Text, kEditPlain, "setLocateXField", ""},
        {"LocateYField", SettingKind::Text, kEditPlain, "setLocateYField", ""},
        {"OffsetXField", SettingKind::Text, kEditPlain, "setOffsetXField", ""},
        {"OffsetYField", SettingKind::Text, kEditPlain, "setOffsetYField", ""},
        {"RotateAngleField", SettingKind::Text, kEditPlain, "setRotateAngleField", ""},
        {"TransformScaleField", SettingKind::Text, kEditPlain, "setScaleField", ""},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "0", kEditLater, false, "bit sum",
            "1 about the extents' centre, 2 coordinates by 10^CoordinateScale, 4 projected", nullptr},
    },
};

// The vector is new on each call, but the tables it points to are shared constants, so callers may
// drop the vector and keep the pointers.
std::vector<const MissionTable*> polygonLineEditMissionTables()
{
    // In ascending order of mission number, 251 to 254 and then 271 to 281. A new table has to be
    // added here by hand; without that it compiles but is not handed out.
    return {&kPolylineDirGroupMission, &kSameAttributeMergeToMultiMission, &kPolygonSplitMergeMission,
        &kDirectionNormalizeMission, &kStoreTrimGridMission, &kWallLinkBuildingMission,
        &kPolygonBoundaryReplaceMission, &kPointSplitArcMission, &kGapPolygonMergeMission, &kDirPolylineSelectMission,
        &kPolygonDirRefPolylineMission, &kCrackContourLinkMission, &kBoundarySplitRepairMission,
        &kPointMoveVectorToLineMission, &kGeometryTransformMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
