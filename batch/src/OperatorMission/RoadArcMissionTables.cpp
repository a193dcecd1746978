// The tables of the missions that run the RefineOps road and arc operators
// and the RoadGraphOps hierarchical road selection, and the CartoOps
// overpass recognition over road lines.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Declares seven missions as constant data: each table ties a mission number to an operator class,
// its input and output roles, and rows that lead from an element name through a kind and a default
// to a setter of that operator. Nothing is run here; the tables are handed out by address through
// roadArcMissionTables. Six of the seven pass through refusingNegative, whose second argument
// repeats element names of the rows, so renaming a row means renaming it there as well. Rows are
// positional, and a later column can be filled only when the ones before it are written out.
constexpr SettingKind kRoadArcReal = SettingKind::Real;
// Modes, styles and bit sums use this kind, and the narrowing column beside it says how the number
// is fitted to the setter's parameter. Defaults are text for this kind as for the others, so a bit
// sum stands there as its decimal total: “63” is 32 + 16 + 8 + 4 + 2 + 1, the six lowest bits set.
constexpr SettingKind kRoadArcInteger = SettingKind::Integer;
constexpr SettingKind kRoadArcBoolean = SettingKind::Boolean;
// For lengths that go with the mission's Scale: each table here with a row of this kind has a
// Scale row too. A length meant in ground units takes kRoadArcReal instead, as LengthEpsilon of
// 250 and BufferWidth of 257 do; changing the kind changes the unit of every mission already
// written. The rows of this kind are also named to refusingNegative, except SimplifyLength of 292,
// whose default -1 stands for no simplification and must stay acceptable.
constexpr SettingKind kRoadArcLength = SettingKind::Millimetres;
// Stands in the narrowing column wherever the value needs no fitting. Texts, lists, paths, angles
// and lengths have it throughout; among the integer rows it appears only with TopoProcessType.
constexpr Narrowing kRoadArcPlain = Narrowing::None;
// Used by the mode and style rows, whose defaults here lie between 0 and 7. TopoProcessType does
// not take it: that row is plain in most of the tables and sign-widened in 288, so the narrowing
// belongs to the operator's setter and is not to be copied from a row of the same name in another
// table.
constexpr Narrowing kRoadArcByte = Narrowing::Byte;

} // namespace

// Outputs follow the source layers, as the third column of the output row names that role. Scale
// has no setter, so its row makes no call of its own on the operator. The default of AngleEpsilon
// is already in radians: 1.0471975511965976 is a third of pi, or 60 degrees, so a stroke goes on
// through a deflection of 50 degrees (0.873) and ends at one of 70 (1.222). The list rows have no
// default, unlike the text and path rows, whose default is an empty text. The names given to
// refusingNegative are the three tolerances and the three millimetre lengths; the angles are left
// out.
const MissionTable kRoadStrokeBuildingMission = refusingNegative(MissionTable{
    258,
    "ParseDataRoadStrokeBuildingMission",
    "Vel::RefineOps::DataRoadStrokeBuilding",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0"},
        {"StrokeNameField", SettingKind::Text, kRoadArcPlain, "setStrokeNameField", "", SetterTime::Deferred, false,
            nullptr, nullptr, "the field of the output that takes each arc's stroke number; empty writes none"},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadArcInteger, kRoadArcPlain, "setTopoProcessType", "63", SetterTime::Deferred, false,
            "bit sum"},
        {"NameField", SettingKind::List, kRoadArcPlain, "addNameFields", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "fields whose equal values let two arcs join one stroke"},
        {"SubNameField", SettingKind::List, kRoadArcPlain, "addSubNameField", nullptr},
        {"LinkMode", kRoadArcInteger, kRoadArcByte, "setLinkMode", "0"},
        {"GeoLinkMode", kRoadArcInteger, kRoadArcByte, "setGeoLinkMode", "3"},
        {"GeoNodeLinkMode", kRoadArcInteger, kRoadArcByte, "setGeoNodeLinkMode", "0"},
        {"StrategyMode", kRoadArcInteger, kRoadArcByte, "setStrategyMode", "1"},
        {"AngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setAngleEpsilon", "1.0471975511965976", SetterTime::Deferred, false,
            nullptr, nullptr, "the largest deflection at a node along which a stroke goes on"},
        {"SimplifyEpsilon", kRoadArcLength, kRoadArcPlain, "setSimplifyEpsilon", "0"},
        {"LinkStrokeEpsilon", kRoadArcLength, kRoadArcPlain, "setLinkStrokeEpsilon", "0"},
        {"LinkStrokeDistanceEpsilon", kRoadArcLength, kRoadArcPlain, "setLinkStrokeDistanceEpsilon", "0"},
        {"HLinkAngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setHLinkAngleEpsilon", "0"},
        {"ImportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setExportTopoConnectionString", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SimplifyEpsilon",
        "LinkStrokeEpsilon", "LinkStrokeDistanceEpsilon"});

// The tolerances default to small positive numbers here, where 258 and 249 start from 0, so rows
// cannot be exchanged between the tables without changing what a mission that omits them does.
// AngleDiffEpsilon is handed to setAngleEpsilon: element and setter are separate columns and need
// not agree. Its default is a sixth of pi, 30 degrees in radians; two arcs whose directions differ
// by 20 degrees (0.349) still count as collinear, while 40 degrees (0.698) is too much.
// BufferDistance is a millimetre length and goes with Scale, whereas the three tolerances are
// plain numbers.
const MissionTable kCollinearArcRemoveMission = refusingNegative(MissionTable{
    288,
    "ParseDataColliearArcRemoveMission",
    "Vel::RefineOps::DataColliearArcRemove",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0"},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0.000001"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0.001"},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadArcInteger, Narrowing::SignWidened, "setTopoProcessType", "63",
            SetterTime::Deferred, false, "bit sum"},
        {"AngleDiffEpsilon", SettingKind::Angle, kRoadArcPlain, "setAngleEpsilon", "0.5235987755982988", SetterTime::Deferred, false,
            nullptr, nullptr, "the largest change of direction between two arcs still counted as collinear"},
        {"BufferDistance", kRoadArcLength, kRoadArcPlain, "setBufferDistance", "10", SetterTime::Deferred, false,
            nullptr, nullptr, "how far apart two arcs may run and still be one"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferDistance"});

// Both outputs follow the line layers, the selected ones and the ones not selected alike. Angles
// come in two units: TLinkAngleEpsilon and AngleDiffEpsilon are of kind Angle with defaults in
// radians, AngleEpsilon is a plain number, so a 30 written in each does not reach the operator as
// the same value. ArtificialRiverRatio is a threshold on a share: with 0.8, a block at 0.85 counts
// as a canal district and one at 0.75 does not. Every millimetre length is named to
// refusingNegative along with the tolerances; the ratios are not, so a new length row needs its
// name added there too.
const MissionTable kParallelCanalSelectorMission = refusingNegative(MissionTable{
    249,
    "ParseParallelCanalSelectorMission",
    "Vel::RefineOps::ParallelCanalSelector",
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
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0"},
        {"ElevField", SettingKind::Text, kRoadArcPlain, "setDstFieldName", ""},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0"},
        // Passed as written: the operator takes this one in the mission's own unit.
        {"AngleEpsilon", kRoadArcReal, kRoadArcPlain, "setAngleEpsilon_Source", "0", SetterTime::Deferred, false,
            "as written (not turned into radians)"},
        {"NodeNearByBuffer", kRoadArcLength, kRoadArcPlain, "setNodeNearByBuffer", "10"},
        {"ResMaxAngleLink", kRoadArcBoolean, kRoadArcPlain, "setResMaxAngleLink", "false"},
        {"CacAngleByRoadOrRiver", kRoadArcBoolean, kRoadArcPlain, "setCacAngleByRoadOrRiver", "true"},
        {"IsRestuctEntity", kRoadArcBoolean, kRoadArcPlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadArcInteger, kRoadArcPlain, "setTopoProcessType", "63", SetterTime::Deferred, false,
            "bit sum"},
        {"NameField", SettingKind::List, kRoadArcPlain, "addNameFields", nullptr},
        {"SubNameField", SettingKind::List, kRoadArcPlain, "addSubNameField", nullptr},
        {"LinkMode", kRoadArcInteger, kRoadArcByte, "setLinkMode", "0"},
        {"IsLinkByAngleOrEntity", kRoadArcBoolean, kRoadArcPlain, "setIsLinkByAngleOrEntity", "true"},
        {"SimplifyEpsilon", kRoadArcLength, kRoadArcPlain, "setSimplifyEpsilon", "0"},
        {"LinkStrokeEpsilon", kRoadArcLength, kRoadArcPlain, "setLinkStrokeEpsilon", "0"},
        {"LinkStrokeDistanceEpsilon", kRoadArcLength, kRoadArcPlain, "setLinkStrokeDistanceEpsilon", "0"},
        {"TLinkAngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setTLinkAngleEpsilon", "0"},
        {"ImportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setExportTopoConnectionString", ""},
        {"BendRatio", kRoadArcReal, kRoadArcPlain, "setBendRatio", "0.9"},
        {"AngleDiffEpsilon", SettingKind::Angle, kRoadArcPlain, "setAngleDiffEpsilon", "0.5235987755982988"},
        {"InterValDis", kRoadArcLength, kRoadArcPlain, "setInterValDis", "150", SetterTime::Deferred, false, nullptr,
            nullptr, "the spacing of the cross sections along which two canals are measured"},
        {"SmallStep", kRoadArcLength, kRoadArcPlain, "setSmallStep", "20"},
        {"ReplaceSmallStep", kRoadArcLength, kRoadArcPlain, "setReplaceSmallStep", "60"},
        {"StepBuffer", kRoadArcLength, kRoadArcPlain, "setStepBuffer", "0"},
        {"ArtificialRiverRatio", kRoadArcReal, kRoadArcPlain, "setArtificialRiverRatio", "0.8", SetterTime::Deferred,
            false, nullptr, nullptr, "the share of artificial lines above which a block counts as a canal district"},
        {"ParallelHitRatio", kRoadArcReal, kRoadArcPlain, "setParallelHitRatio", "0.5"},
        {"ParallelInterValDis", kRoadArcLength, kRoadArcPlain, "setParallelInterValDis", "100"},
        {"ParallelRatio", kRoadArcReal, kRoadArcPlain, "setParallelRatio", "0.5"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "NodeNearByBuffer", "SimplifyEpsilon",
        "LinkStrokeEpsilon", "LinkStrokeDistanceEpsilon", "InterValDis", "SmallStep", "ReplaceSmallStep",
        "StepBuffer", "ParallelInterValDis"});

// The output row names two roles, line as the one it follows and reference in its last column.
// Scale keeps its row although no millimetre length is present for it to act on; LengthEpsilon is
// a plain number for that reason, yet is still named to refusingNegative. The angle default of
// 0.34 is about 19.5 degrees: attributes pass on through a deflection of 15 degrees (0.262) but
// not of 25 (0.436). IsRestuctEntity goes to setRestructEntity and defaults to true, while 249
// sends the same element to setRestuctEntity with false, so the row must not be copied across.
const MissionTable kRoadAttributeLinkerMission = refusingNegative(MissionTable{
    250,
    "ParseRoadAttributeLinkerMission",
    "Vel::RefineOps::RoadAttributeLinker",
    RoleWalk::RoleLists,
    {
        {"LineDataStores", "line", true},
        {"RefDataStores", "reference"},
    },
    {
        {"DstDataStore", "output", "line", 0, false, "reference"},
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0", SetterTime::Deferred, false, nullptr, nullptr,
            "read and used for nothing: no setting of this mission is scaled"},
        {"AngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setAngleEpsilon", "0.34",
            SetterTime::Deferred, false, nullptr, nullptr,
            "the largest deflection along which attributes pass on; the default is 0.34 radians"},
        {"LengthEpsilon", kRoadArcReal, kRoadArcPlain, "setLengthEpsilon", "0", SetterTime::Deferred, false,
            "ground units, never scaled"},
        {"NameField", SettingKind::List, kRoadArcPlain, "addNameFields", nullptr},
        {"TopoProcessType", kRoadArcInteger, kRoadArcPlain, "setTopoProcessType", "0", SetterTime::Deferred, false,
            "bit sum"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "0"},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestuctEntity", kRoadArcBoolean, kRoadArcPlain, "setRestructEntity", "true"},
        {"ImportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setExportTopoConnectionString", ""},
        {"SemanticGBField", SettingKind::Text, kRoadArcPlain, "setSemanticGBField", ""},
        {"SemanticNameField", SettingKind::Text, kRoadArcPlain, "setSemanticNameField", ""},
        {"SemanticsGBContent", SettingKind::List, kRoadArcPlain, "addSemanticsGBContent", nullptr},
    },
},
    {"LengthEpsilon", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Every setting but Scale is read whenever its element is there, empty
// text included; the rows follow the order the selector takes them in.
const MissionTable kRoadNetworkHierarchicalSelectorMission = refusingNegative(MissionTable{
    292,
    "ParseRoadNetworkHierarchicalSelectorMission",
    "Vel::RoadGraphOps::RoadNetworkHierarchicalSelector",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0"},
        {"NameIDField", SettingKind::Text, kRoadArcPlain, "setTopoFields", nullptr, SetterTime::Deferred, true,
            nullptr, nullptr, "the field whose equal values make one named road of the network graph"},
        {"IsImportTopology", kRoadArcBoolean, kRoadArcPlain, "setIsImportTopology", "false", SetterTime::Deferred, true},
        {"TopoProcessType", kRoadArcInteger, kRoadArcPlain, "setTopoProcessType", "0", SetterTime::Deferred, true,
            "bit sum"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "0", SetterTime::Deferred, true},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true", SetterTime::Deferred, true},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0", SetterTime::Deferred, true},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0", SetterTime::Deferred, true},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0",
            SetterTime::Deferred, true},
        {"DualGraph", kRoadArcBoolean, kRoadArcPlain, "setDualGraph", "true", SetterTime::Deferred, true},
        {"UseNameID", kRoadArcBoolean, kRoadArcPlain, "setUseNameID", "true", SetterTime::Deferred, true},
        {"IsRepair", kRoadArcBoolean, kRoadArcPlain, "setIsRepair", "false", SetterTime::Deferred, true},
        {"IsBoundary", kRoadArcBoolean, kRoadArcPlain, "setIsBoundary", "false", SetterTime::Deferred, true},
        {"SeleteRate", kRoadArcReal, kRoadArcPlain, "setSeleteRate", "0.9", SetterTime::Deferred, true, nullptr,
            nullptr, "the share of the network's strokes kept where a layer gives no rate of its own"},
        {"SimplifyLength", kRoadArcLength, kRoadArcPlain, "setSimLen", "-1", SetterTime::Deferred, true, nullptr,
            "-1: no simplification", "strokes shorter than this are left out of the graph"},
        {"IsRestuctEntity", kRoadArcBoolean, kRoadArcPlain, "setIsRestuctEntity", "false", SetterTime::Deferred, true},
        {"IsSimplifyInRepair", kRoadArcBoolean, kRoadArcPlain, "setIsSimplifyInRepair", "false", SetterTime::Deferred,
            true},
        {"IsSelectEachLayer", kRoadArcBoolean, kRoadArcPlain, "setIsSelectEachLayer", "false", SetterTime::Deferred,
            true},
        {"IsOnlyClassify", kRoadArcBoolean, kRoadArcPlain, "setIsOnlyClassify", "false", SetterTime::Deferred, true},
        {"GradeField", SettingKind::Text, kRoadArcPlain, "setGradeField", nullptr, SetterTime::Deferred, true},
        {"GradeValueField", SettingKind::Text, kRoadArcPlain, "setGradeValueField", nullptr, SetterTime::Deferred, true},
        {"BCField", SettingKind::Text, kRoadArcPlain, "setBCField", nullptr, SetterTime::Deferred, true, nullptr,
            nullptr, "the field that takes each road's stroke betweenness"},
        {"CCField", SettingKind::Text, kRoadArcPlain, "setCCField", nullptr, SetterTime::Deferred, true},
        {"DCField", SettingKind::Text, kRoadArcPlain, "setDCField", nullptr, SetterTime::Deferred, true, nullptr,
            nullptr, "the field that takes each road's stroke degree"},
        {"LengthField", SettingKind::Text, kRoadArcPlain, "setLengthField", nullptr, SetterTime::Deferred, true},
        {"WeightField", SettingKind::Text, kRoadArcPlain, "setWeightField", nullptr, SetterTime::Deferred, true},
        {"StrokeTypeField", SettingKind::Text, kRoadArcPlain, "setStrokeTypeField", nullptr, SetterTime::Deferred, true},
        {"ToolField", SettingKind::Text, kRoadArcPlain, "setToolField", nullptr, SetterTime::Deferred, true},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// ProcessMode is a sum of the two bits in its note: 1 flags, 2 restores, 3 asks for both, and the
// default 0 asks for neither. Since outputs belong to the flagging mode, they depend on bit 1
// being in that sum. There is no Scale row because no length here is scaled; with a BufferWidth of
// 5, a vertex 3 ground units from a point can be that point's crossing and one 8 units away
// cannot. The table is built directly, without refusingNegative.
const MissionTable kOverpassRecognizeMission = MissionTable{
    257,
    "ParseDataOverpassRecognizeMission",
    "Vel::CartoKernel::DataOverpassRecognize",
    RoleWalk::RoleLists,
    {
        {"LineDataStores", "line", true},
        {"PointDataStores", "point", true},
    },
    {
        // Made in the flagging mode only; the last one made takes the points.
        {"DstDataStores", "output", "point"},
    },
    {
        {"FlagField", SettingKind::Text, kRoadArcPlain, "setFlagField", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the field of the lines and points that takes each crossed line's key"},
        {"ProcessMode", kRoadArcInteger, kRoadArcByte, "setProcessMode", "0", SetterTime::Deferred, false, "bit sum",
            "1: overpass points flagged, 2: crossings restored", nullptr},
        {"BufferWidth", kRoadArcReal, kRoadArcPlain, "setBufferWidth", "0", SetterTime::Deferred, false,
            "ground units, never scaled", nullptr, "how near a vertex must lie to a point to be the point's crossing"},
    },
};

// The operator writes the attachment polygons it repaired, with their
// attributes, into outputs made after the pipe layers: each output takes
// its pipe layer's fields with a polygon geometry.
const MissionTable kCrossRoadRepairMission = refusingNegative(MissionTable{
    287,
    "ParseDataCrossRoadRepairMission",
    "Vel::RefineOps::DataCrossRoadRepair",
    RoleWalk::Standard,
    {
        {"PipeDataStore", "pipe", true},
        {"BuildingDataStore", "building"},
        {"AttachmentDataStore", "attachment"},
    },
    {
        {"DstDataStores", "output", "pipe", 4},
    },
    {
        {"LinkAngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setLinkAngleEpsilon", "0"},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0.001", SetterTime::Deferred, false,
            nullptr, nullptr, "how near two geometries must come to be repaired together"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0.000001"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0.001"},
        {"LinkMode", kRoadArcInteger, kRoadArcByte, "setLinkMode", "1"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Collects the addresses of this group's tables. They are constants with the lifetime of the
// program, so the vector can be copied or dropped freely and nothing in it is to be deleted. Some
// are filled in by a function call at start-up, so their contents should not be read from the
// initialiser of a global elsewhere.
std::vector<const MissionTable*> roadArcMissionTables()
{
    // The order is neither that of the definitions nor that of the mission numbers: 258, 249, 250,
    // 288, 292, 257, 287. A table defined above but not entered here is not handed out by this
    // function.
    return {&kRoadStrokeBuildingMission, &kParallelCanalSelectorMission, &kRoadAttributeLinkerMission,
        &kCollinearArcRemoveMission, &kRoadNetworkHierarchicalSelectorMission, &kOverpassRecognizeMission,
        &kCrossRoadRepairMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
