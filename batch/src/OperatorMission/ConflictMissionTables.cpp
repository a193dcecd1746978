// The tables of the missions that move point symbols off what they must
// not cover with RefineOps conflict operators: lines off one restricting
// line layer (141), roads off each other (144),
// points off restricting lines and points (148), point symbols sorted into
// visible and invisible ones (171) and out of restricting polygons (178).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// The unified symbol sizes of 178 are whole map millimetres: the operator
// takes half of them in ground units, the defaults included, once a Scale
// is given.
bool pointPolygonHalfSizes(const MissionElement*, CallPlan& plan)
{
    // Without a positive Scale there is nothing to convert by, so the planned sizes stay exactly
    // as written: a default of 0.1 then reaches the operator as 0.1, neither halved nor scaled.
    if (plan.scale <= 0.0)
        return true;
    // The calls are changed in place by reference, so their number and order stay as the table
    // planned them. A size row has to stay Deferred to be found here, since only this list is
    // searched.
    for (PlannedCall& call : plan.deferredCalls) {
        // Calls are matched by setter name, so these two texts must agree with the setters in the
        // table of 178. The sizes must also be held as doubles, because std::get throws on another
        // alternative. A default of 0.1 at Scale 10000 becomes 0.1 x 10000 x 0.001 x 0.5 = 0.5
        // ground units.
        if (call.setter == "setUnifyPointSymbolX" || call.setter == "setUnifyPointSymbolY")
            call.value = std::get<double>(call.value) * plan.scale * 0.001 * 0.5;
    }
    return true;
}

// 141's flag field and value go to one two-part setter, right after the
// preprocessing switch.
bool polylineConflictEntityField(const MissionElement*, CallPlan& plan)
{
    // The preprocessing switch is found by its setter, the one that IsPreprocessData names in the
    // table. It has to be a deferred call, because the search covers no other list.
    auto at = std::find_if(plan.deferredCalls.begin(), plan.deferredCalls.end(),
        [](const PlannedCall& call) { return call.setter == "setMode"; });
    // An insert places the new call before the iterator, so it must step one past the switch. The
    // end iterator must not be advanced; when no switch was planned, the pair is appended as the
    // last call.
    if (at != plan.deferredCalls.end())
        ++at;
    // Both rows have no setter of their own in the table, so this is where they become a call, and
    // the order field, then value matters. The iterator is not used after the insert, which may
    // invalidate it. The last member names the setting the call stems from.
    plan.deferredCalls.insert(at, PlannedCall{"setEntityField", TextPair(plan.text("FlagField"), plan.text("FlagValue")),
                                      "FlagField"});
    return true;
}

// 171's symbol size and remove radius of each layer, planned per layer
// element ("layer <k>", k its place in the source list): its own attribute
// or the mission's default, both map millimetres by a positive Scale; 0 or
// a text that is no number takes the default. The defaults are 1 ground
// unit when not given.
std::string pointConflictNumberText(double value)
{
    // The shortest form of a double that reads back to the same value needs at most 24 characters,
    // as in -1.7976931348623157e+308, so 32 always suffice and the conversion's error code needs
    // no test.
    char text[32];
    // This conversion ignores the locale, so the decimal separator is always a point, and it loses
    // no digits: 0.5 gives "0.5" and 1.0 gives "1".
    const auto written = std::to_chars(text, text + sizeof(text), value);
    // No terminating zero is written, so the text must be built from the end pointer and not from
    // the buffer alone.
    return std::string(text, written.ptr);
}

// Works in two steps: the three mission defaults are first brought to ground units once, then each
// source layer takes its own attribute or that finished default. The table gives these settings no
// setters, so all size and radius calls of 171 come from here.
bool pointConflictLayerSizes(const MissionElement*, CallPlan& plan)
{
    const double scale = plan.scale;
    // With a positive Scale, 2 map millimetres at 25000 become 2 x 25000 x 0.001 = 50 ground
    // units. Without one the number passes unchanged and so counts as ground units already.
    auto ground = [scale](double value) { return scale > 0.0 ? value * scale * 0.001 : value; };
    // The default of 1.0 is returned without going through the conversion, so it is 1 ground unit
    // at every Scale. It stands in only for an absent setting: a Width given as 0 is found and
    // stays 0.
    auto fallback = [&](const char* element) {
        auto found = plan.values.find(element);
        return found != plan.values.end() ? ground(std::get<double>(found->second)) : 1.0;
    };
    const double width = fallback("Width");
    const double height = fallback("Height");
    const double radius = fallback("RemoveRadius");
    const std::vector<PlannedLayer>& layers = plan.layers("source");
    // The index ties each planned call to its layer, so the loop must follow the source list in
    // its own order. With no source layers nothing is planned.
    for (size_t k = 0; k < layers.size(); ++k) {
        // The second argument must already be in ground units, since it is returned as it is; only
        // the layer's own attribute is converted here.
        auto own = [&](const char* attribute, double otherwise) {
            double value = 0.0;
            // A failed read leaves before the conversion, so the default is not scaled a second
            // time.
            if (!layerAttributeNumber(layers[k].element, attribute, value))
                return otherwise;
            value = ground(value);
            // Zero means "not set" for a layer. At Scale 10000 with a mission Width of 3, a layer
            // with width 2 gets 20 ground units, while one with width 0 gets the default's 30.
            return value != 0.0 ? value : otherwise;
        };
        const std::string layer = "layer " + std::to_string(k);
        // Width and height share one setter and travel as a pair of texts, which is why the
        // numbers are turned into text first. The order is width, then height.
        plan.deferredCalls.push_back(PlannedCall{"setSymbolSize",
            TextPair(pointConflictNumberText(own("width", width)), pointConflictNumberText(own("height", height))), layer});
        // The radius is a single number and stays a double. The calls therefore come in pairs per
        // layer: two layers give size and radius of layer 0, then size and radius of layer 1.
        plan.deferredCalls.push_back(PlannedCall{"setRemoveRadius", own("removeRadius", radius), layer});
    }
    return true;
}

} // namespace

// The distances and Scale go to the operator through separate setters, and
// polylineConflictEntityField converts none of them, unlike the plan functions of 171 and 178.
// That function depends on two things here: FlagField and FlagValue keep a null setter, so that
// the pair is not also planned singly, and IsPreprocessData keeps "setMode" as a deferred call.
// The names in the closing list must match the setting names above, so a renamed setting has to be
// changed in both places.
const MissionTable kPolylineConflictMission = refusingNegative(MissionTable{
    141,
    "ParsePolylineConflictSolverMission",
    "Vel::RefineOps::PolylineConflictSolver",
    RoleWalk::ChildNotes,
    {
        {"restrict", "restrict"},
        {"*", "source", true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"SimplifyAcuteAngleEpsilon", SettingKind::Angle, Narrowing::None, "setSimplifyAcuteAngleEpsilon", nullptr,
            SetterTime::Immediate, false, nullptr, nullptr, "absent: the operator keeps its own 5 degrees"},
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", SettingKind::Integer, Narrowing::Byte, "setLinkArcStyle", "0"},
        {"IsMemeoryLinkFIDs", SettingKind::Boolean, Narrowing::None, "setMemeoryLinkFIDs", "true"},
        {"SrsDistanceEpsilon", SettingKind::Real, Narrowing::None, "setSrsDistanceEpsilon", "0", SetterTime::Deferred,
            false, "map millimetres", nullptr, "the width a line is drawn with"},
        {"ResDistanceEpsilon", SettingKind::Real, Narrowing::None, "setResDistanceEpsilon", "0", SetterTime::Deferred,
            false, "map millimetres", nullptr, "the width of the restricting lines"},
        {"DistanceEpsilon", SettingKind::Real, Narrowing::None, "setDistanceEpsilon", "0", SetterTime::Deferred, false,
            "map millimetres", nullptr, "the gap left between a line and a restricting line"},
        {"Scale", SettingKind::Real, Narrowing::None, "setScale", "0"},
        {"IsPreprocessData", SettingKind::Boolean, Narrowing::None, "setMode", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "true runs a preprocessing pass first"},
        // The two halves of one setter.
        {"FlagField", SettingKind::Text, Narrowing::None, nullptr, "", SetterTime::Deferred, false, "field name"},
        {"FlagValue", SettingKind::Text, Narrowing::None, nullptr, ""},
        {"IsNodeFiting", SettingKind::Boolean, Narrowing::None, "setNodeFiting", "true"},
        {"NodeFitingVal", SettingKind::Real, Narrowing::None, "setNodeFitingVal", "0"},
        {"ResFromField", SettingKind::Text, Narrowing::None, "setResFromField", ""},
        {"ResToField", SettingKind::Text, Narrowing::None, "setResToField", ""},
        {"AngleEpsilon", SettingKind::Real, Narrowing::None, "setAngleEpsilon", "0", SetterTime::Deferred, false,
            "radians"},
        {"IsProcessType", SettingKind::Boolean, Narrowing::None, nullptr, "true", SetterTime::Deferred, false, nullptr,
            nullptr, "true runs the displacement, false the pass for unnatural shapes"},
        {"IsProcessCrossNode", SettingKind::Boolean, Narrowing::None, "setProcessCrossNode", "true"},
    },
    &polylineConflictEntityField,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SrsDistanceEpsilon", "ResDistanceEpsilon",
        "DistanceEpsilon", "Scale", "NodeFitingVal", "AngleEpsilon", "SimplifyAcuteAngleEpsilon"});

// No row names a setter, because one mission value can end up in several calls, one for each layer
// that lacks its own. Width, Height and RemoveRadius also have no default text:
// pointConflictLayerSizes has to tell an absent setting, which becomes 1 ground unit, from one
// that was given. It asks for the layers by the role name "source", so that name must stay the
// same in both places.
const MissionTable kPointConflictMission = refusingNegative(MissionTable{
    171,
    "ParsePointConflictSolverMission",
    "Vel::RefineOps::PointConflictSolver",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        {"VisiblePointsDataStore", "visible", "source"},
        {"InvisiblePointsDataStore", "invisible", "source"},
    },
    {
        // The sizes are read by the handler for every layer: its own
        // attribute or these, in map millimetres by Scale.
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"Width", SettingKind::Real, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres by Scale (1 ground unit when absent)", nullptr,
            "the symbol width of a layer without its own width"},
        {"Height", SettingKind::Real, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres by Scale (1 ground unit when absent)", nullptr,
            "the symbol height of a layer without its own height"},
        {"RemoveRadius", SettingKind::Real, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres by Scale (1 ground unit when absent)", nullptr,
            "the remove radius of a layer without its own removeRadius"},
    },
    &pointConflictLayerSizes,
},
    {"Scale", "Width", "Height", "RemoveRadius"});

// There is a single input role, so the restricting roads are not told apart by a role as in 141;
// RestrictLayerCount carries their number instead. Distances and Scale are handed over separately,
// with no conversion in this table. The null setters of FlagField and FlagValue keep the two from
// being planned as single calls.
const MissionTable kRoadConflictMission = refusingNegative(MissionTable{
    144,
    "ParseRoadConflictSolverMission",
    "Vel::RefineOps::RoadConflictSolver",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", SettingKind::Integer, Narrowing::Byte, "setLinkArcStyle", "0"},
        {"IsMemeoryLinkFIDs", SettingKind::Boolean, Narrowing::None, "setMemeoryLinkFIDs", "true"},
        {"SrsDistanceEpsilon", SettingKind::Real, Narrowing::None, "setSrsDistanceEpsilon", "0", SetterTime::Deferred,
            false, "map millimetres", nullptr, "the width a road is drawn with"},
        {"ResDistanceEpsilon", SettingKind::Real, Narrowing::None, "setResDistanceEpsilon", "0", SetterTime::Deferred,
            false, "map millimetres", nullptr, "the width of the roads of the restricting layers"},
        {"DistanceEpsilon", SettingKind::Real, Narrowing::None, "setDistanceEpsilon", "0", SetterTime::Deferred, false,
            "map millimetres", nullptr, "the gap left between two drawn roads"},
        {"Scale", SettingKind::Real, Narrowing::None, "setScale", "0"},
        // The two halves of one setter, called by the handler.
        {"FlagField", SettingKind::Text, Narrowing::None, nullptr, "", SetterTime::Deferred, false, "field name"},
        {"FlagValue", SettingKind::Text, Narrowing::None, nullptr, ""},
        {"IsNodeFiting", SettingKind::Boolean, Narrowing::None, "setNodeFiting", "true"},
        {"NodeFitingVal", SettingKind::Real, Narrowing::None, "setNodeFitingVal", "0"},
        {"RestrictLayerCount", SettingKind::Integer, Narrowing::None, "setRestrictLayerCount", "0",
            SetterTime::Deferred, false, "count"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SrsDistanceEpsilon", "ResDistanceEpsilon",
        "DistanceEpsilon", "Scale", "RestrictLayerCount"});

// Restricting lines and restricting points have roles of their own, and the "*" row takes the
// source layers. The two list settings have neither setter nor default, as one text holds values
// for several layers. Their lengths follow different roles: with 2 restricting point layers, 3
// source layers and 1 restricting line layer, SrsPointDistanceEpsilon needs 5 values and
// ResLineDistanceEpsilon needs 1.
const MissionTable kPointPolylineConflictMission = refusingNegative(MissionTable{
    148,
    "ParsePointPolylineConflictSolverMission",
    "Vel::RefineOps::PointPolylineConflictSolver",
    RoleWalk::ChildNotes,
    {
        {"restrictLine", "restrictLine"},
        {"restrictPoint", "restrictPoint"},
        {"*", "source", true},
    },
    {{"DstDataStores", "result", "source"}},
    {
        {"SrsDistanceEpsilon", SettingKind::Real, Narrowing::None, "setSrsDistanceEpsilon", "0", SetterTime::Deferred,
            false, "map millimetres", nullptr, "the size of a point's symbol"},
        {"ResDistanceEpsilon", SettingKind::Real, Narrowing::None, "setResDistanceEpsilon", "0", SetterTime::Deferred,
            false, "map millimetres", nullptr, "the width of the restricting lines"},
        {"Scale", SettingKind::Real, Narrowing::None, "setScale", "0"},
        {"SameSideMode", SettingKind::Boolean, Narrowing::None, "setMode", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "a point is moved on the side of the line it lies on"},
        {"DivSection", SettingKind::Integer, Narrowing::None, "setDivSection", "0", SetterTime::Deferred, false,
            "count", nullptr, "the sections a line is divided into to look for a free place"},
        {"FlagField", SettingKind::Text, Narrowing::None, "setFlagField", "FlagID", SetterTime::Deferred, false,
            "field name", nullptr, "marks the moved points"},
        // One value per layer, read by the handler into one call each.
        {"SrsPointDistanceEpsilon", SettingKind::List, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres, comma-separated", nullptr,
            "one distance for each restricting point layer and source layer together, or none"},
        {"ResLineDistanceEpsilon", SettingKind::List, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres, comma-separated", nullptr, "one distance for each restricting line layer, or none"},
    },
},
    {"SrsDistanceEpsilon", "ResDistanceEpsilon", "Scale", "DivSection"});

// Scale has no setter because the operator gets sizes that pointPolygonHalfSizes has already
// converted with it. That function finds the two size calls by setter name among the deferred
// ones, so renaming a setter or changing its time here would leave the size in map millimetres.
// The child note "restrictPolygon" fills a role with the shorter name "restrict".
const MissionTable kPointPolygonConflictMission = refusingNegative(MissionTable{
    178,
    "ParsePointPolygonConflictSolverMission",
    "Vel::RefineOps::PointPolygonConflictSolver",
    RoleWalk::ChildNotes,
    {
        {"restrictPolygon", "restrict"},
        {"*", "source", true},
    },
    {{"DstDataStores", "result", "source"}},
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"PointSymbolX", SettingKind::Real, Narrowing::None, "setUnifyPointSymbolX", "0.1", SetterTime::Deferred,
            false, "map millimetres (half of it x Scale x 0.001) with a Scale; as written without one", nullptr,
            "the symbol width of a point layer without its own epsilonX"},
        {"PointSymbolY", SettingKind::Real, Narrowing::None, "setUnifyPointSymbolY", "0.1", SetterTime::Deferred,
            false, "map millimetres (half of it x Scale x 0.001) with a Scale; as written without one", nullptr,
            "the symbol height of a point layer without its own epsilonY"},
        {"FlagField", SettingKind::Text, Narrowing::None, "setFlagField", "FlagID", SetterTime::Deferred, false,
            "field name", nullptr, "marks the moved points with 1"},
    },
    &pointPolygonHalfSizes,
},
    {"Scale", "PointSymbolX", "PointSymbolY"});

// The pointers refer to the constants of this file, which live as long as the program, so the
// caller must not delete them. A new table has to be added to this list to be handed out by it.
// The tables are filled at program start, so their contents should not be read from the static
// initialisation of another source file.
std::vector<const MissionTable*> conflictMissionTables()
{
    // The entries follow the mission numbers, 141, 144, 148, 171 and 178, and not the order of the
    // definitions above.
    return {&kPolylineConflictMission, &kRoadConflictMission, &kPointPolylineConflictMission, &kPointConflictMission,
        &kPointPolygonConflictMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
