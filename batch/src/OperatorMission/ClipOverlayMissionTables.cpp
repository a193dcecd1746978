// The tables of the polygon set, buffer and clip missions of
// FunctionsProcessingExt: 107 and 130 (polygon set operations and offsets,
// on Clipper and on GEOS), 128 (polygons selected by their neighbours,
// size and shape), 132 (source layers trimmed to a clip region,
// clip features or a grid), 134 (source features matched against a tool
// layer), 136 (source layers split at a buffer of the clip
// layers), 137 (source layers clipped by the clip layers), 140 (features
// merged into polygons by buffering and overlaying them), 145 (a polygon
// mosaic, or a copy without mosaic layers), 152 (a first layer's features
// related to second layers by an entity operation), 157 (a field's values checked
// against a range), 160 (polygons sorted into wide and thin parts) and 165
// (the features a source lacks supplemented from a second layer) and 166
// (the nodes where the arcs of several layers meet, as points).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// A Real row is taken as written. Lengths and areas given on the map use Millimetres or
// SquareMillimetres instead, and the tables with such rows, 128, 140 and 160, each have a Scale
// row as well.
constexpr SettingKind kClipReal = SettingKind::Real;
constexpr SettingKind kClipBoolean = SettingKind::Boolean;
constexpr SettingKind kClipInteger = SettingKind::Integer;
// Rows with another narrowing spell it out: Byte for ExpandShrinkMode, AggregateMode and
// ProcessMode, SignWidened for OnceMaxCountTransfer, MatchStyle and SpokeArcSize. All of these are
// integers.
constexpr Narrowing kClipPlain = Narrowing::None;

// The buffer distance of 136 is scaled by a Scale beside Parameter, not
// inside it (one there stays unread and is reported so), and only when the
// mission has a Parameter at all.
bool bufferClipReadDistance(const MissionElement* parameter, CallPlan& plan)
{
    // Without Parameter no setBufferDis call is planned, and Scale is not noted as asked for
    // either.
    if (parameter == nullptr)
        return true;
    // This comes before the distance is looked up, so a Scale beside Parameter counts as asked for
    // even when BufferDistance is absent.
    MissionReport::noteAsked(plan.paraIn, "Scale");
    // The fallback is 0.0, which stands for no scale: the unit text of the BufferDistance row then
    // takes the distance as ground units.
    const double scale = readChildNumber(plan.paraIn, "Scale", 0.0);
    // The row has neither a default nor a setter, so the value can be missing. In that case the
    // operator is told no distance at all, which is not the same as being told 0.
    auto found = plan.values.find("BufferDistance");
    if (found == plan.values.end())
        return true;
    // The row must keep the kind Real, because std::get throws when the stored value is not a
    // double. Real also leaves the number unscaled, so it is scaled once, here, by the outer
    // Scale.
    const double distance = mapLengthToGround(std::get<double>(found->second), scale);
    // Called first, as the operator has always been told its distance
    // before its tolerances.
    plan.deferredCalls.insert(plan.deferredCalls.begin(), PlannedCall{"setBufferDis", distance, "BufferDistance"});
    return true;
}

// A number as the shortest text that reads back to it.
std::string clusterNumberText(double value)
{
    // The shortest text of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so 32 leave room to spare.
    char text[32];
    // to_chars ignores the locale and writes a decimal point in every case. A decimal comma would
    // be dangerous in a setting whose numbers are themselves separated by commas.
    const auto written = std::to_chars(text, text + sizeof(text), value);
    // to_chars writes no terminating zero, so the string is built from the start and the returned
    // end. 2.5 becomes "2.5" and 3.0 becomes "3".
    return std::string(text, written.ptr);
}

} // namespace

// Splits the text and turns the first piece into the width and the second into the height, both
// converted with the same scale; further pieces are ignored, so 3,2,9 counts as 3,2. The answer
// says only whether there was a piece at all. The function stands outside the unnamed namespaces,
// so other source files can call it too.
bool elementClusterSymbolSize(const std::string& text, double scale, double& width, double& height)
{
    const std::vector<std::string> pieces = listPieces(text);
    if (pieces.empty()) {
        // Both sizes are set on this path too, so a caller that does not look at the answer still
        // reads defined values.
        width = height = 0.0;
        return false;
    }
    width = mapLengthToGround(stringToDouble(pieces[0]), scale);
    // One number gives a square symbol: 3 means 3 by 3 and 3,2 means 3 by 2, before scaling. The
    // width has been converted already, so it is copied; converting it again would apply the scale
    // twice.
    height = pieces.size() > 1 ? mapLengthToGround(stringToDouble(pieces[1]), scale) : width;
    return true;
}

namespace {

// The point-symbol size of 140: a width and a height in one text, handed to
// one two-part setter right after the shrink distance.
bool elementClusterReadSymbolSize(const MissionElement* parameter, CallPlan& plan)
{
    std::string text;
    // The text is taken from Parameter itself and not from plan.values. An absent or empty element
    // plans no call, so the operator is told no size.
    if (!readChildText(parameter, "PointSymbolSize", text) || text.empty())
        return true;
    double width = 0.0;
    double height = 0.0;
    // The scale is the plan's own, whereas 136 reads a Scale from beside Parameter. The answer is
    // not used: a text without pieces gives 0 and 0, and the call is still planned with them.
    elementClusterSymbolSize(text, plan.scale, width, height);
    // Only the leading run of the two distance calls is skipped. With BufferDis, ShrinkDis and
    // LineWidth planned, the loop stops at LineWidth and the size goes in third; with neither
    // distance planned it goes in first. The comparison uses the element names, so renaming either
    // row in the table of 140 means changing it here as well.
    auto at = plan.deferredCalls.begin();
    while (at != plan.deferredCalls.end() && (at->element == "BufferDis" || at->element == "ShrinkDis"))
        ++at;
    // A planned call carries one value, so width and height travel together as a pair of texts.
    // Because clusterNumberText writes the shortest text that reads back to the same number, the
    // scaled sizes lose nothing on the way.
    plan.deferredCalls.insert(at, PlannedCall{"setPointSymbolSize",
                                      TextPair(clusterNumberText(width), clusterNumberText(height)),
                                      "PointSymbolSize"});
    return true;
}

// The settings of 145 are read in its mosaic mode only: the copy has none.
bool polygonMosaicReadsSettings(const CallPlan& plan)
{
    // The name must equal the role that the Layers row of 145 gives to layers marked
    // mosaic="true"; one such layer is enough. The answer depends on the layers in the plan, so
    // they must be there before it is asked for.
    return !plan.layers("mosaic").empty();
}

// An element as XML text, for a reader of the element's own form.
std::string xmlTextOf(const MissionElement* element)
{
    std::string xml;
    // The printed text includes the element's own tag with its attributes, which is where
    // ClipEnvelope keeps its box. print_no_indenting leaves out the tabs and line breaks that
    // rapidxml would otherwise put in.
    rapidxml::print(std::back_inserter(xml), *element, rapidxml::print_no_indenting);
    return xml;
}

// The settings of 132 that are no single setter's: the clip envelope (the
// element's box attributes, set at once when they give a box), the grid
// size and the division point (two numbers each, for one two-part setter).
bool storeTrimReadExtra(const MissionElement* parameter, CallPlan& plan)
{
    // The three settings are looked for in Parameter, so without it there is nothing to add. This
    // function returns true on every path; an absent setting only means one call fewer.
    if (parameter == nullptr)
        return true;
    // Goes to the front, ahead of the immediate calls already planned. The element is passed on as
    // XML because its data lies in attributes, and they are not checked here. Its row has a null
    // setter, so the table plans no second call for it.
    if (const MissionElement* envelope = firstChildElement(parameter, "ClipEnvelope"))
        plan.immediateCalls.insert(plan.immediateCalls.begin(),
            PlannedCall{"setClipEnvelope", xmlTextOf(envelope), "ClipEnvelope"});
    // Turns a list setting into one call of a two-part setter, placed directly before the call
    // planned for the element named by the last argument. A setting that is absent or has no
    // pieces adds nothing.
    auto pairCall = [&](const char* element, const char* setter, const char* before) {
        auto found = plan.values.find(element);
        if (found == plan.values.end())
            return;
        // Both settings handed to this lambda must stay of kind List in the table: std::get throws
        // when the value holds another type.
        const std::vector<std::string>& pieces = std::get<std::vector<std::string>>(found->second);
        if (pieces.empty())
            return;
        // A missing second number becomes 0. A GridSize of 4 is passed on as 4 and 0, which its
        // row defines as as many rows as columns, hence 4 by 4; 4,3 is passed on unchanged. Pieces
        // after the second are dropped.
        TextPair pair(pieces[0], pieces.size() > 1 ? pieces[1] : "0");
        // When no planned call has that element name, find_if returns end(), and inserting there
        // appends. The pair is therefore planned even without its neighbour.
        auto at = std::find_if(plan.deferredCalls.begin(), plan.deferredCalls.end(),
            [&](const PlannedCall& call) { return call.element == before; });
        plan.deferredCalls.insert(at, PlannedCall{setter, pair, element});
    };
    // The operator is told how many cells there are before it is told how far each one grows. The
    // name of the neighbour must match the MultiGridClipBuffer row of the table.
    pairCall("GridSize", "setGridSize", "MultiGridClipBuffer");
    pairCall("FourGridDivisionPoint", "setFourGridDivisionPoint", "");
    return true;
}

} // namespace

// The two groups repeat names such as IsUnionMode and SelectMode, so the prefix before the slash
// is part of each element name, in the rows and in the names given to refusingNegative. Scale has
// no setter; it serves the conversion of Area, AverageWidth and Length. NarrowLength is Real and
// stays in ground units, so with a Scale given, a Length of 5 is 5 map millimetres but a
// NarrowLength of 5 is 5 ground units. Filter has no setter either and concerns only the layers
// marked select="true".
const MissionTable kPolygonNeighborStatisticsMission = refusingNegative(MissionTable{
    128,
    "ParseDataPolygonNeighborStatistics",
    "Vel::CartoKernel::DataPolygonNeighborStatistics",
    RoleWalk::ListInputs,
    {
        {"Layers", "origin", true, false, "select"},
    },
    {
        {"DstDataStores", "output", "origin"},
        {"DstErrorDataStores", "error", "origin"},
    },
    {
        {"Scale", kClipReal, kClipPlain, nullptr, "0"},
        {"FuzzyToleranceSource", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kClipReal, kClipPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kClipBoolean, kClipPlain, "setTesselationMode", "false"},
        {"Precision", kClipInteger, kClipPlain, "setPrecision", "-1"},
        {"Filter", SettingKind::Text, kClipPlain, nullptr, "", SetterTime::Deferred, false, nullptr, nullptr,
            "an attribute condition on the layers marked select=\"true\""},
        {"PolygonSelectParameter/IsUnionMode", kClipBoolean, kClipPlain, "setIsUnionModePolygonSelect", "true"},
        {"PolygonSelectParameter/SelectMode", kClipInteger, kClipPlain, "setModePolygonSelect", "0"},
        {"PolygonSelectParameter/Area", SettingKind::SquareMillimetres, kClipPlain, "setPolygonArea", "0"},
        {"PolygonSelectParameter/AverageWidth", SettingKind::Millimetres, kClipPlain, "setPolygonAverageWidth", "0"},
        {"PolygonSelectParameter/NarrowLength", kClipReal, kClipPlain, "setPolygonNarrowLength", "0",
            SetterTime::Deferred, false, "ground units (not scaled)"},
        {"PolygonSelectParameter/Length", SettingKind::Millimetres, kClipPlain, "setPolygonLength", "0"},
        {"TopologySelectParameter/IsUnionMode", kClipBoolean, kClipPlain, "setIsUnionModeTopologySelect", "true"},
        {"TopologySelectParameter/SelectMode", kClipInteger, kClipPlain, "setModeTopologySelect", "0"},
        {"TopologySelectParameter/CommonArcSize", kClipInteger, kClipPlain, "setNeighborPolygonsWithCommonArcSize",
            "0"},
        {"TopologySelectParameter/ConnectArcSize", kClipInteger, kClipPlain, "setConnectTopoArcSize", "0"},
        {"TopologySelectParameter/CommonNodeSize", kClipInteger, kClipPlain, "setNeighborPolygonsWithCommonNodeSize",
            "0"},
    },
},
    {"Scale", "FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource",
        "PolygonSelectParameter/Area", "PolygonSelectParameter/AverageWidth", "PolygonSelectParameter/NarrowLength",
        "PolygonSelectParameter/Length"});

// ClipEnvelope, GridSize and FourGridDivisionPoint have null setters because storeTrimReadExtra
// plans their calls; giving one a setter here would hand it over twice. GridLayer has none either,
// but is not part of that hook. The hook also finds the place for GridSize by the name
// MultiGridClipBuffer, so that row cannot be renamed alone. With nothing set, features are cut at
// the region, get new ids and are moved in blocks of 10240.
const MissionTable kStoreTrimMission = refusingNegative(MissionTable{
    132,
    "ParseDataStoreTrimMission",
    "Vel::StoreTools::DataStoreTrim",
    RoleWalk::ChildNotes,
    {
        {"clip", "clip", false, true, "clipwin", "window", nullptr, nullptr, true, true},
        {"*", "source", true, true, "clipwin", "window", nullptr, nullptr, true},
    },
    {
        {"DstDataStores", "output", "source"},
        {"NoClipDataStores", "noclip", "source"},
    },
    {
        {"OnceMaxCountTransfer", kClipInteger, Narrowing::SignWidened, "setOnceMaxCountTransfer", "10240",
            SetterTime::Deferred, false, "features", nullptr, "features read and written per block"},
        {"ResetNewFeatureID", kClipBoolean, kClipPlain, "setNewFeatureIDReset", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "false keeps the source feature ids"},
        {"IsClipGeometry", kClipBoolean, kClipPlain, "setClip", "true", SetterTime::Deferred, false, nullptr,
            nullptr, "true cuts the features at the region; false copies whole features that meet it"},
        {"ClipEnvelope", SettingKind::Text, kClipPlain, nullptr, nullptr, SetterTime::Immediate, false,
            "attributes minx, miny, maxx, maxy in ground units", nullptr, "a box the region is limited to"},
        {"FIDIdentityFieldName", SettingKind::Text, kClipPlain, "setFIDIdentityFieldName", "",
            SetterTime::Deferred, false, nullptr, nullptr, "an integer field that receives each source feature id"},
        {"IsMultiClip", kClipBoolean, kClipPlain, "setMultiClip", "false", SetterTime::Deferred, false, nullptr,
            nullptr, "one target per clip feature, the others named \"<target>_<n>\" beside the first"},
        {"IsMultiClipOutNoClip", kClipBoolean, kClipPlain, "setMultiClipOutNoClip", "false", SetterTime::Deferred,
            false, nullptr, nullptr, "with multi-clip, what lies outside every clip feature goes to the no-clip layer"},
        {"IsMultiGridClip", kClipBoolean, kClipPlain, "setMultiGridClip", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "one target per grid cell over the sources' extent"},
        {"IsMultiClipInOneFolder", kClipBoolean, kClipPlain, "setMultiClipInOneFolder", nullptr,
            SetterTime::Immediate},
        {"GridSize", SettingKind::List, kClipPlain, nullptr, nullptr, SetterTime::Deferred, false, nullptr,
            "columns,rows (rows 0 or absent: as many as columns)"},
        {"MultiGridClipBuffer", kClipReal, kClipPlain, "setMultiGridClipBuffer", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "each grid cell grown by this distance"},
        {"IsUseDivisionPoint", kClipBoolean, kClipPlain, "setUseDivisionPoint", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "four grid cells meeting at the division point"},
        {"FourGridDivisionPoint", SettingKind::List, kClipPlain, nullptr, nullptr, SetterTime::Deferred, false,
            "ground units", "x,y"},
        {"GridLayer", SettingKind::Text, kClipPlain, nullptr, nullptr, SetterTime::Immediate, false, nullptr,
            nullptr, "its first child names a polygon layer that receives the grid cells"},
        {"IsClipResultSingleGeo", kClipBoolean, kClipPlain, "setClipResultSingleGeo", nullptr,
            SetterTime::Immediate, false, nullptr, nullptr, "each part of a multi-part result a feature of its own"},
    },
    &storeTrimReadExtra,
},
    {"OnceMaxCountTransfer", "MultiGridClipBuffer"});

// IsOffsetOperator chooses between the set operation and the offset. It and the rows that describe
// either one, OperateType to OffsetIsUnion, have null setters, so the table plans no calls for
// them. OffsetDelta is not among the names given to refusingNegative, since a negative delta is
// meaningful: Clipper shrinks a polygon by it. PolyFillType and IsNormalize are set at once and
// have no default.
const MissionTable kPolygonOperatorMission = refusingNegative(MissionTable{
    107,
    "ParseDataPolygonOperatorMission",
    "Vel::OverlayOps::DataPolygonOperator",
    RoleWalk::RoleLists,
    {
        {"SubjectDataStore", "subject", true},
        {"ClipDataStore", "clip", true},
    },
    {
        {"DstDataStores", "output", "subject"},
    },
    {
        {"PolyFillType", kClipInteger, kClipPlain, "setPolyFillType", nullptr, SetterTime::Immediate, false, nullptr,
            "0 even-odd, 1 non-zero, 2 positive, 3 negative"},
        {"IsNormalize", kClipBoolean, kClipPlain, "setNormalize", nullptr, SetterTime::Immediate},
        {"IsOffsetOperator", kClipBoolean, kClipPlain, nullptr, "false", SetterTime::Deferred, false, nullptr, nullptr,
            "true offsets the subject layers into polygon outputs instead of the set operation"},
        {"OperateType", kClipInteger, kClipPlain, nullptr, "2", SetterTime::Deferred, false, nullptr,
            "0 intersection, 1 difference, 2 union, 3 exclusive or"},
        {"OffsetDelta", kClipReal, kClipPlain, nullptr, "0", SetterTime::Deferred, false, "ground units"},
        {"JoinType", kClipInteger, kClipPlain, nullptr, "1", SetterTime::Deferred, false, nullptr,
            "0 square, 1 miter, 2 round"},
        {"EndType", kClipInteger, kClipPlain, nullptr, "0", SetterTime::Deferred, false, nullptr,
            "0 closed polygon, 1 closed line, 2 open butt, 3 open square, 4 open round"},
        {"OffsetIsUnion", kClipBoolean, kClipPlain, nullptr, "false"},
        {"IsPolygonSelftwineProcess", kClipBoolean, kClipPlain, "setPolygonSelftwineProcess", "false"},
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "1e-8"},
        {"SmallRingRate", kClipReal, kClipPlain, "setHoleRate", "0.05"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SmallRingRate"});

// The codes are not those of 107: a JoinType of 0 is round here but square there, and 107 writes
// round as 2, so values cannot be copied between the two missions. They are not GEOS's own enum
// values either, which count from 1. The default of 8 segments per quarter gives a full circle of
// 32. A MitreLimit of 5.0 lets a mitred corner reach five times the distance, so 10 units for a
// distance of 2. A negative OffsetDelta is again left possible.
const MissionTable kPolygonOperatorGeosMission = refusingNegative(MissionTable{
    130,
    "ParseDataPolygonOperatorGeosMission",
    "Vel::OverlayOps::DataPolygonOperatorGeos",
    RoleWalk::RoleLists,
    {
        {"SubjectDataStore", "subject", true},
        {"ClipDataStore", "clip", true},
    },
    {
        {"DstDataStores", "output", "subject"},
    },
    {
        {"IsOffsetOperator", kClipBoolean, kClipPlain, nullptr, "false", SetterTime::Deferred, false, nullptr, nullptr,
            "true buffers the subject layers into polygon outputs instead of the set operation"},
        {"OperateType", kClipInteger, kClipPlain, nullptr, "2", SetterTime::Deferred, false, nullptr,
            "0 intersection, 1 difference, 2 union, 3 symmetric difference"},
        {"OffsetDelta", kClipReal, kClipPlain, nullptr, "0", SetterTime::Deferred, false, "ground units"},
        {"JoinType", kClipInteger, kClipPlain, nullptr, "0", SetterTime::Deferred, false, nullptr,
            "0 round, 1 mitre, 2 bevel"},
        {"EndType", kClipInteger, kClipPlain, nullptr, "0", SetterTime::Deferred, false, nullptr,
            "0 round, 1 flat, 2 square"},
        // A round buffer of 0 segments would be a diamond and a mitre limit
        // of 0 a bevel: GEOS's own defaults when absent.
        {"QuadrantSegments", kClipInteger, kClipPlain, nullptr, "8", SetterTime::Deferred, false,
            "segments per quarter circle"},
        {"MitreLimit", kClipReal, kClipPlain, nullptr, "5.0", SetterTime::Deferred, false, "ratio to the distance"},
        {"OffsetIsUnion", kClipBoolean, kClipPlain, nullptr, "false"},
        {"IsPolygonSelftwineProcess", kClipBoolean, kClipPlain, "setPolygonSelftwineProcess", "false"},
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "1e-8"},
        {"SmallRingRate", kClipReal, kClipPlain, "setHoleRate", "0.05"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SmallRingRate", "MitreLimit"});

// AreaEpsilon and LengthEpsilon are shares and not tolerances in ground units: an AreaEpsilon of
// 0.8 asks that four fifths of a feature's area overlap its match. Their setters say ratio
// accordingly. MatchField is a list for an add setter and has no default, so without it no field
// has to agree. ToolLayFeatureField must stay Deferred, because its setter needs the tool layer to
// be there already.
const MissionTable kOverlayStaticsMission = refusingNegative(MissionTable{
    134,
    "ParseDataOverlayStaticsMission",
    "Vel::OverlayOps::DataOverlayStatics",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true},
        {"ToolDataStore", "tool"},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"AreaEpsilon", kClipReal, kClipPlain, "setAreaRatio", "0", SetterTime::Deferred, true, "ratio",
            nullptr, "the share of a feature's area that must overlap its match"},
        {"LengthEpsilon", kClipReal, kClipPlain, "setLengthRatio", "0", SetterTime::Deferred, true, "ratio",
            nullptr, "the share of a line's length that must overlap its match"},
        {"SpatialAssociationType", kClipInteger, kClipPlain, "setAssociationType", "1", SetterTime::Deferred, true},
        {"FeatureMatchType", kClipInteger, kClipPlain, "setFeatureMatchStyle", "2", SetterTime::Deferred, true},
        {"MatchField", SettingKind::List, kClipPlain, "addIdentityField", nullptr, SetterTime::Deferred, true,
            nullptr, nullptr, "fields whose values must agree between a feature and its match"},
        {"TargetUpdateOrigin", kClipBoolean, kClipPlain, "setTargetUpdateOrigin", "false"},
        // Looked up in the tool layer: set after the tool layer.
        {"ToolLayFeatureField", SettingKind::Text, kClipPlain, "setToolLayerField", "", SetterTime::Deferred, true,
            nullptr, nullptr, "the tool layer's field written to the matched features"},
        {"IsAccordToolLayFieldUpdate", kClipBoolean, kClipPlain, "setTargetLayFieldUpdate", "false"},
    },
},
    {"AreaEpsilon", "LengthEpsilon"});

// BufferDistance has no setter because bufferClipReadDistance plans its call; the name occurs in
// the row, in the hook and in the list for refusingNegative, and must be the same in all of them.
// There is no Scale row, unlike in 128, 140 and 160, because the hook reads Scale from ParaIn. No
// row has a default: a tolerance that is left out has no fallback, where the other tables of this
// file supply 0 or a small number.
const MissionTable kBufferClipMission = refusingNegative(MissionTable{
    136,
    "ParseDataBufferClip",
    "Vel::OverlayOps::DataBufferClip",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"ClipDataStore", "clip", true, true},
    },
    {
        {"DstDataStores", "output", "source"},
        {"DstIntersectDataStores", "intersect", "source"},
    },
    {
        {"BufferDistance", kClipReal, kClipPlain, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres by the Scale beside Parameter (a child of ParaIn), else ground units", nullptr,
            "the clip layers' features are buffered by this distance"},
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", nullptr},
        {"DifferenceLine", kClipBoolean, kClipPlain, "setDifferenceLine", nullptr},
        {"ClipPolygonSingle", kClipBoolean, kClipPlain, "setClipPolygonSingle", nullptr},
        {"PrepairedClipPolygon", kClipBoolean, kClipPlain, "setPrepairedClipPolygon", nullptr},
    },
    &bufferClipReadDistance,
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// IsClip defaults to false, so without it whole features are copied. In 132 the same setter,
// setClip, is fed by IsClipGeometry, which defaults to true, so the two missions behave in
// opposite ways when nothing is said. The rows are both Boolean and leave no number to refuse,
// which is why this table is not wrapped in refusingNegative.
const MissionTable kOverlayClipMission = MissionTable{
    137,
    "ParseDataOverlayClipMission",
    "Vel::OverlayOps::DataOverlayClip",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"ClipDataStore", "clip", false, true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"IsClip", kClipBoolean, kClipPlain, "setClip", "false", SetterTime::Deferred, false, nullptr, nullptr,
            "true cuts the features at the clip area; false copies whole features that meet it"},
        {"IsOneByOneClip", kClipBoolean, kClipPlain, "setOneByOneClip", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "each clip feature on its own instead of their union"},
    },
};

// PointSymbolSize is a text with a null setter; elementClusterReadSymbolSize scales it and plans
// its call behind BufferDis and ShrinkDis. NameField, a list, and MergeResultField, a single text,
// feed the same setter, addMergeInfoField, with the list's row first. The null after the hook
// fills the place where 145 has its test for reading the settings; it must stay, as
// OutputWalk::Children follows by position. The Millimetres rows depend on Scale, while the
// tolerances and ObstacleLineExtendEpsilon are Real.
const MissionTable kElementClusterMergeMission = refusingNegative(MissionTable{
    140,
    "ParseElementClusterMergeMission",
    "Vel::OverlayOps::DataBufferOverlay",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source", 4},
    },
    {
        {"Scale", kClipReal, kClipPlain, nullptr, "0"},
        {"BufferDis", SettingKind::Millimetres, kClipPlain, "setBufferDis", nullptr},
        {"ShrinkDis", SettingKind::Millimetres, kClipPlain, "setShrinkDis", nullptr},
        {"PointSymbolSize", SettingKind::Text, kClipPlain, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres by Scale", "a width and a height between commas; one number gives both"},
        {"PointRotateField", SettingKind::Text, kClipPlain, "setPointRotateField", nullptr},
        {"IsAntiClockwise", kClipBoolean, kClipPlain, "setAntiClockwise", nullptr},
        {"LineWidth", SettingKind::Millimetres, kClipPlain, "setLineWidth", nullptr},
        {"PolygonLineWidth", SettingKind::Millimetres, kClipPlain, "setPolygonLineWidth", nullptr},
        {"ExpandShrinkMode", kClipInteger, Narrowing::Byte, "setExpandShrinkMode", nullptr},
        {"RemoveIslandAreaEpsilon", SettingKind::SquareMillimetres, kClipPlain, "setRemoveIslandAreaEpsilon",
            nullptr},
        {"BufferDisField", SettingKind::Text, kClipPlain, "setBufferDisField", nullptr},
        {"RemoveIslandAreaEpsilonField", SettingKind::Text, kClipPlain, "setRemoveIslandAreaEpsilonField", nullptr},
        {"NameField", SettingKind::List, kClipPlain, "addMergeInfoField", nullptr},
        {"MergeResultField", SettingKind::Text, kClipPlain, "addMergeInfoField", nullptr},
        {"IsolateDataMode", kClipBoolean, kClipPlain, "setIsolateDataMode", nullptr},
        {"ToolOverlayRatio", kClipReal, kClipPlain, "setToolOverlayRatio", nullptr},
        {"DistrictOverlayRatio", kClipReal, kClipPlain, "setDistrictOverlayRatio", nullptr},
        {"IsPolygonSelftwineProcess", kClipBoolean, kClipPlain, "setPolygonSelftwineProcess", "false"},
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "1e-8"},
        {"SmallRingRate", kClipReal, kClipPlain, "setHoleRate", "0.05"},
        {"AggregateMode", kClipInteger, Narrowing::Byte, "setAggregateMode", "1"},
        {"IsOutPutEntityProperty", kClipBoolean, kClipPlain, "setOutPutEntity", nullptr},
        {"IsSingleLayerMerge", kClipBoolean, kClipPlain, "setSingleLayerMerge", nullptr},
        {"ObstacleLineExtendEpsilon", kClipReal, kClipPlain, "setObstacleLineExtendEpsilon", nullptr},
    },
    &elementClusterReadSymbolSize,
    nullptr,
    OutputWalk::Children,
},
    {"Scale", "BufferDis", "ShrinkDis", "LineWidth", "PolygonLineWidth", "RemoveIslandAreaEpsilon", "FuzzyTolerance",
        "IntersectionEpsilon", "RedundancyVertexTolerance", "SmallRingRate", "ObstacleLineExtendEpsilon"});

// The tool, district-index and obstacle layers of 140: children of ParaIn
// named by their own note. Read by its handler only; the reference names
// them in the mission's description.
const MissionTable kElementClusterAuxiliaryLayers = MissionTable{
    140,
    "ParseElementClusterMergeMission",
    "Vel::OverlayOps::DataBufferOverlay",
    RoleWalk::ParaInNotes,
    {
        {"toolDataStore", "tool"},
        {"districtIndexDataStore", "district"},
        {"obstacleDataStore", "obstacle"},
    },
    {},
    {},
};

// A layer marked mosaic="true" leaves the role source for the role mosaic, and
// polygonMosaicReadsSettings looks for exactly that role. Without such a layer the mission is a
// plain copy and none of these rows is read, whatever the mission contains. The null before the
// test is the empty place of the extra reading hook. TopologyConnectionString is of kind
// Connection here and in 166, but of kind Path in 200, 203 and 231.
const MissionTable kPolygonMosaicMission = refusingNegative(MissionTable{
    145,
    "ParseDataPolygonMosaic",
    "Vel::OverlayOps::DataPolygonMosaic",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, false, "mosaic", "mosaic"},
    },
    {
        {"DstDataStores", "output", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kClipBoolean, kClipPlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kClipBoolean, kClipPlain, "setTesselationMode", "false"},
        {"Precision", kClipInteger, kClipPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Connection, kClipPlain, "setTopoConnectionString", ""},
        {"IsOnlyArcBuilder", kClipBoolean, kClipPlain, "setIsOnlyArcBuilder", "false"},
        {"IsClearInsideArc", kClipBoolean, kClipPlain, "setIsClearInsideArc", "true"},
        {"IsSameFeatureSchema", kClipBoolean, kClipPlain, "setSameFeatureSchema", "false"},
    },
    nullptr,
    &polygonMosaicReadsSettings,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Only BufferDistance is refused when negative: EntityOperator has -1 as its default and would
// fail such a test whenever it is left out. There is no Scale row, so BufferDistance is in ground
// units even if the mission contains a Scale.
const MissionTable kEntityOperatorMission = refusingNegative(MissionTable{
    152,
    "ParseDataEntityOperatorMission",
    "Vel::OverlayOps::DataEntityOperator",
    RoleWalk::RoleLists,
    {
        {"FirstDataStore", "first", true, true},
        {"SecondDataStore", "second"},
    },
    {
        {"DstDataStores", "output", "first", 0, false, nullptr, false, false, true},
    },
    {
        {"BufferDistance", kClipReal, kClipPlain, "setBufferDistance", "0", SetterTime::Deferred, false,
            "ground units (not scaled)"},
        {"EntityOperator", kClipInteger, kClipPlain, "setEntityOperator", "-1"},
        {"IsRoughPolygonOperator", kClipBoolean, kClipPlain, "setRoughPolygonOperator", "false"},
        {"MatchStyle", kClipInteger, Narrowing::SignWidened, "setMatchStyle", "15"},
    },
},
    {"BufferDistance"});

// SpokeArcSize is a lower limit: 3 writes the nodes where three or more arcs meet and drops line
// ends and nodes that merely join two arcs, while the default 0 drops nothing.
// IsAnyOfIntersectionLayer works together with the cross="true" marks on the Layers children and
// defaults to false, so the marks do not narrow the result by themselves. Precision defaults to -1
// and so stays off the list of refused negatives.
const MissionTable kIntersectionNodeMission = refusingNegative(MissionTable{
    166,
    "ParseDataIntersectionNodeMission",
    "Vel::OverlayOps::DataIntersectionNode",
    RoleWalk::ListInputs,
    {
        {"Layers", "arc", true, true, "cross"},
    },
    {
        {"DstDataStore", "output", "arc", 1, false, nullptr, true},
    },
    {
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kClipBoolean, kClipPlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kClipBoolean, kClipPlain, "setTesselationMode", "false"},
        {"Precision", kClipInteger, kClipPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Connection, kClipPlain, "setTopoConnectionString", ""},
        {"SpokeArcSize", kClipInteger, Narrowing::SignWidened, "setSpokeArcSize", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "the fewest arcs meeting at a node written"},
        {"SelectMethod", kClipInteger, kClipPlain, "setSelectMethod", "2"},
        {"IsAnyOfIntersectionLayer", kClipBoolean, kClipPlain, "setIsAnyOfIntersectionLayer", "false",
            SetterTime::Deferred, false, nullptr, nullptr,
            "true writes nodes that touch any layer marked cross=\"true\" instead of all of them"},
        {"IsArcSplit", kClipBoolean, kClipPlain, "setArcSplit", "true"},
        {"ProcessMode", kClipInteger, Narrowing::Byte, "setProcessMode", "0"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SpokeArcSize"});

// IsAttributeRange turns the test round. For a numeric field and the range 10,20, true keeps a
// feature with the value 15 and false keeps one with 25. The range is a text, so a negative bound
// such as -5,5 can be written; with no numeric row in it, the table needs no refusingNegative.
const MissionTable kAttributeCheckMission = MissionTable{
    157,
    "ParseDataAttributeCheckMission",
    "Vel::OverlayOps::DataAttributeCheck",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FiledName", SettingKind::Text, kClipPlain, "setFieldName", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the field whose values are checked"},
        {"IsAttributeRange", kClipBoolean, kClipPlain, "setIsAttributeRange", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "true keeps the features inside the range, false those outside it"},
        {"AttributeRange", SettingKind::Text, kClipPlain, "setAttributeRange", "", SetterTime::Deferred, false, nullptr,
            "\"minimum,maximum\" for a numeric field, \"a,b,...\" otherwise"},
    },
};

// With a BufferWidth of 2, a supplement feature 1.5 units from a source feature counts as present,
// and one 3 units away is added. The ProcessMode default of 1 does not contain bit 0x2, so
// matching goes by geometry. Matching by identity text needs both that bit, as in 2 or 3, and a
// name in IdentityField. The tolerance defaults are those of 107, 130 and 140; 128, 145, 160 and
// 166 use 0 for all three.
const MissionTable kSupplementMission = refusingNegative(MissionTable{
    165,
    "ParseDataSupplementMission",
    "Vel::OverlayOps::DataSupplement",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"SupplementDataStore", "supplement", true},
    },
    {
        {"DstDataStore", "output", "source"},
    },
    {
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "1e-8"},
        {"BufferWidth", kClipReal, kClipPlain, "setBufferWidth", "0", SetterTime::Deferred, false, "ground units",
            nullptr, "how far a supplement feature may lie from a source feature and still count as present"},
        {"ProcessMode", kClipInteger, Narrowing::Byte, "setProcessMode", "1", SetterTime::Deferred, false, nullptr,
            "bit 0x2 with IdentityField: matched by identity text instead of geometry"},
        {"IdentityField", SettingKind::Text, kClipPlain, "setIdentityField", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferWidth"});

// AreaEpsilon is an area in square map millimetres here, while in 134 the element of that name is
// a share; the share of this mission has its own row, AreaRatio. Scale serves AreaEpsilon and
// AverageWidth but not NarrowLength, which is in ground units, so a change of Scale shifts the
// first two limits and leaves the third alone. Both outputs, wide and thin, are tied to the one
// role source; the line layers have no output.
const MissionTable kPolygonScatterSelMission = refusingNegative(MissionTable{
    160,
    "ParseDataPolygonScatterSelMission",
    "Vel::OverlayOps::DataPolygonScatterSel",
    RoleWalk::Standard,
    {
        {"PolygonDataStore", "source", true, true},
        {"LineDataStore", "line", false, true},
    },
    {
        {"BigDataStore", "wide", "source"},
        {"SmallDataStore", "thin", "source"},
    },
    {
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "0"},
        {"Scale", kClipReal, kClipPlain, nullptr, "0"},
        {"FilterType", kClipInteger, kClipPlain, "setFilterType", "0"},
        {"Method", kClipInteger, kClipPlain, "setMethod", "0"},
        {"IsUnion", kClipBoolean, kClipPlain, "setIsUnion", "false"},
        {"AreaEpsilon", SettingKind::SquareMillimetres, kClipPlain, "setAreaEpsilon", "0"},
        {"AreaRatio", kClipReal, kClipPlain, "setAreaRatio", "0"},
        {"NarrowLength", kClipReal, kClipPlain, "setNarrowLength", "0", SetterTime::Deferred, false, "ground units"},
        {"AverageWidth", SettingKind::Millimetres, kClipPlain, "setAverageWidth", "0"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "Scale", "AreaEpsilon", "AreaRatio",
        "NarrowLength", "AverageWidth"});

std::vector<const MissionTable*> clipOverlayMissionTables()
{
    // kElementClusterAuxiliaryLayers is left out on purpose: it has the same number, 140, as
    // kElementClusterMergeMission, and listing it would give that number two tables. The pointers
    // lead to constants of this file that the caller does not own. As many of them are built by
    // calls at start-up, the list should be used only after static initialisation is over.
    return {&kPolygonOperatorMission, &kPolygonOperatorGeosMission, &kPolygonNeighborStatisticsMission, &kStoreTrimMission, &kOverlayStaticsMission, &kBufferClipMission, &kOverlayClipMission, &kElementClusterMergeMission, &kPolygonMosaicMission, &kEntityOperatorMission, &kAttributeCheckMission,
        &kPolygonScatterSelMission, &kSupplementMission, &kIntersectionNodeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
