// The tables of the layer missions that call one static operation of the
// CartoOps layer operators: lines split at topology nodes (18), layers split
// by field values (31), random points (43), schema trim and feature-id field (45, 46),
// intersection (47) and flags by relation (51) or within a tolerance (52).
// and entities built on a target layer (63), related (66) and stair lines
// chosen by their relation to stair polygons (67). The settings of 47, 51 and 52
// are children of ParaIn itself.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kLayerText = SettingKind::Text;
constexpr Narrowing kLayerPlain = Narrowing::None;
constexpr SetterTime kLayerLater = SetterTime::Deferred;

} // namespace

const MissionTable kLayerIntersectMission = [] {
    MissionTable table{
        47,
        "ParseLayerIntersectMission",
        "Vel::CartoKernel::LayerExtract::intersectDataStore",
        RoleWalk::NamedElements,
        {
            {"SrcFilePath", "source", true},
            {"ToolFilePath", "tool", true},
        },
        {
            // The first child of ParaOut, made after the source; its geometry
            // type follows GeometryType.
            {"*", "output", "source"},
        },
        {
            {"GeometryType", SettingKind::Integer, kLayerPlain, nullptr, nullptr, kLayerLater, false,
                "geometry type number", "required; 1 points, 4 polygons, any other lines",
                "the kind of pieces written; passed to the operation as written"},
        },
    };
    table.outputWalk = OutputWalk::Children;
    table.settingsAt = SettingsAt::ParaIn;
    return table;
}();

const MissionTable kLayerFusionFlagMission = [] {
    MissionTable table{
        51,
        "ParseLayerFusionFlagMission",
        "Vel::CartoKernel::LayerFusion::dataFlag",
        RoleWalk::NamedElements,
        {
            {"TargetFilePath", "target", true},
            {"OperatorFilePath", "operator", true},
        },
        {},
        {
            {"FlagField", kLayerText, kLayerPlain, nullptr, "", kLayerLater, false, "field name", nullptr,
                "the field written on the target's features (a text field of 32 is added when missing)"},
            {"BaseFlagContent", kLayerText, kLayerPlain, nullptr, "", kLayerLater, false, nullptr, nullptr,
                "the text written on the features that meet the relation, followed by the number (from 0) of the operator feature among those that flag any"},
            {"Method", SettingKind::Integer, kLayerPlain, nullptr, nullptr, kLayerLater, false, "relation number",
                "1 intersects, any other contains; missing: crosses",
                "the relation of a target feature to the operator features that flags it"},
        },
    };
    table.settingsAt = SettingsAt::ParaIn;
    table.readsParaOut = false;
    return table;
}();

const MissionTable kLayerFusionFlagWithGeometryMission = [] {
    MissionTable table{
        52,
        "ParseLayerFusionFlagWithGeometryMission",
        "Vel::CartoKernel::LayerFusion::dataFlagWithGeometry",
        RoleWalk::NamedElements,
        {
            {"TargetFilePath", "target", true},
            {"OperatorFilePath", "operator", true},
        },
        {},
        {
            {"FlagField", kLayerText, kLayerPlain, nullptr, "", kLayerLater, false, "field name", "must exist",
                "the field written on the target's features"},
            {"FlagString", kLayerText, kLayerPlain, nullptr, "", kLayerLater, false, nullptr, nullptr,
                "the text written on the features within the tolerance of an operator geometry"},
            {"Tolerance", SettingKind::Real, kLayerPlain, nullptr, "0", kLayerLater, false,
                "ground metres (layer units)"},
        },
    };
    table.settingsAt = SettingsAt::ParaIn;
    table.readsParaOut = false;
    return table;
}();

const MissionTable kTopologySplitLineMission = [] {
    MissionTable table{
        18,
        "ParseLayerTopologySplitLineMission",
        "Vel::CartoKernel::LayerTopology::topoSplitLine",
        RoleWalk::ListInputs,
        {{"*", "lines", true}},
        // The first child of ParaOut, made after the first line layer that
        // opened.
        {{"*", "output", "lines"}},
        {},
    };
    table.outputWalk = OutputWalk::Children;
    return table;
}();

const MissionTable kLayeredLayerMission = [] {
    MissionTable table{
        31,
        "ParseLayerExtractLayeredMission",
        "Vel::CartoKernel::LayerExtract::layeredLayer",
        RoleWalk::ParaInNotes,
        {},
        {},
        {
            // Attributes of each layer element, read by the handler.
            {"field", SettingKind::List, kLayerPlain, nullptr, nullptr, kLayerLater, false, "field names",
                "required; one field, or several for one layer per combination of their values",
                "the fields whose values name the new layers"},
            {"filterValues", SettingKind::List, kLayerPlain, nullptr, nullptr, kLayerLater, false, "values", nullptr,
                "only these values of the first field get a layer"},
            {"remainLayerName", SettingKind::Boolean, kLayerPlain, nullptr, "true", kLayerLater, false, nullptr,
                "only \"false\" gives false", "the new layers named \"<layer>_<value>\" (else \"<value>\")"},
            {"removeNoGeoFeature", SettingKind::Boolean, kLayerPlain, nullptr, "true", kLayerLater, false, nullptr,
                nullptr, "features without a geometry left out"},
        },
    };
    table.readsParaOut = false;
    table.readsSettings = [](const CallPlan&) { return false; };
    return table;
}();

const MissionTable kRandomPointsMission = [] {
    MissionTable table{
        43,
        "ParseRandomPointsMission",
        "Vel::CartoKernel::DataGeometryProcessor::generateRandPoints",
        RoleWalk::NamedElements,
        {},
        {},
        {
            // Read by the handler from each polygon element, not from
            // Parameter: the row says what it reads.
            {"randomCount", SettingKind::Integer, kLayerPlain, nullptr, nullptr, kLayerLater, false, "count",
                "a whole number; 0 or less, or none: the polygon gets no points",
                "the number of random points made inside that polygon"},
        },
    };
    table.settingsAt = SettingsAt::ParaIn;
    // The handler reads its polygon elements itself.
    table.readsSettings = [](const CallPlan&) { return false; };
    return table;
}();

const MissionTable kLayerEditEntityMission = [] {
    MissionTable table{
        63,
        "ParseLayerEditEntityMission",
        "Vel::CartoKernel::LayerEdit::dataEntity",
        // The layers are the FilePath (else DataSource) children of the role
        // elements ParaIn/Target and ParaIn/Operator: planned by the handler.
        RoleWalk::NamedElements,
        {},
        {},
        {
            {"TargetEntityField", kLayerText, kLayerPlain, nullptr, "", kLayerLater, false, "field name", nullptr,
                "the target's field the entity names are written into"},
            {"EntityCodeValue", kLayerText, kLayerPlain, nullptr, "", kLayerLater, false, nullptr, nullptr,
                "the text the entity names start with"},
            {"GeometryType", SettingKind::Integer, kLayerPlain, nullptr, "0", kLayerLater, false,
                "geometry kind number", nullptr, "passed to the operation as written"},
        },
    };
    table.readsParaOut = false;
    return table;
}();

const MissionTable kDataEntityRelateMission = [] {
    MissionTable table{
        66,
        "ParseDataEntityRelateMission",
        "Vel::OverlayOps::DataEntityRelate",
        // The layers and their own settings are children of the role
        // elements ParaIn/Entity and ParaIn/NeedEntity: read by the handler.
        RoleWalk::NamedElements,
        {},
        {},
        {
            {"Method", SettingKind::Integer, kLayerPlain, "setRelateRuleOperation", nullptr, kLayerLater, false,
                "spatial operation number", "0 contains, 1 crosses, 4 intersects, ...",
                "the relation an entity and a need-entity feature must stand in"},
            {"MatchPattern", kLayerText, kLayerPlain, "setRelateRulePattern", nullptr, kLayerLater, false,
                "relation pattern", nullptr, "a DE-9IM pattern in place of Method"},
            {"RelateRule", SettingKind::Integer, kLayerPlain, "setRelateRuleAssociation", nullptr, kLayerLater, false,
                "association number", "0 contains, 1 intersects, 2 point, 3 area, 4 length",
                "how a related pair is judged"},
            {"IntersectGeometryType", SettingKind::Integer, kLayerPlain, "setIntersectGeometryType", nullptr},
            {"IntersectGeoLengthRatio", SettingKind::Real, kLayerPlain, "setIntersectGeoLengthRatio", nullptr},
            {"IntersectGeoAreaRatio", SettingKind::Real, kLayerPlain, "setIntersectGeoAreaRatio", nullptr},
            {"ProcessMode", SettingKind::Integer, Narrowing::Byte, "setProcessMode", nullptr, kLayerLater, false,
                "bit sum", nullptr, "bit 0: write the flags even without FlagField"},
        },
    };
    table.readsParaOut = false;
    return table;
}();

const MissionTable kStairsLineExtractMission = [] {
    MissionTable table{
        67,
        "ParseStairsLineExtractMission",
        "Vel::CartoKernel::StairsLineExtract",
        // The layers and their own settings are children of the role
        // elements ParaIn/Entity and ParaIn/NeedEntity: read by the handler.
        RoleWalk::NamedElements,
        {},
        // The first child of ParaOut, made after the need-entity layer once
        // the lines are chosen.
        {{"*", "output", "needEntity"}},
        {
            {"Method", SettingKind::Integer, kLayerPlain, "setRelateRuleOperation", nullptr, kLayerLater, false,
                "relation number", "0 contains, any other intersects",
                "the relation a stair line must stand in to its stair polygon"},
            {"MatchPattern", kLayerText, kLayerPlain, "setRelateRulePattern", nullptr, kLayerLater, true,
                "relation pattern", nullptr, "a DE-9IM pattern in place of Method"},
            {"IntersectGeometryType", SettingKind::Integer, kLayerPlain, "setIntersectGeometryType", nullptr},
            {"IntersectGeoLengthRatio", SettingKind::Real, kLayerPlain, "setIntersectGeoLengthRatio", nullptr},
            {"EntityBuffer", SettingKind::Real, kLayerPlain, "setEntityBuffer", nullptr, kLayerLater, false,
                "ground metres (layer units)", nullptr,
                "how far a polygon shrinks for the lines that do not cross it twice"},
            {"ExtractPercent", SettingKind::Real, kLayerPlain, "setExtractPercent", nullptr, kLayerLater, false,
                "share of the lines", nullptr, "the share of each stair polygon's lines kept"},
        },
    };
    table.outputWalk = OutputWalk::Children;
    return table;
}();

namespace {

// Missions 45 and 46 share their handler and layout: the layers are the
// children of Mission itself, each edited in place.
MissionTable layerSchemaTable(int id, const char* operation)
{
    MissionTable table{
        id,
        "ParseFeatureSchemaModifyMission",
        operation,
        RoleWalk::MissionChildren,
        {{"FilePath", "layers", true}},
        {},
        {},
    };
    table.readsParaOut = false;
    return table;
}

} // namespace

const MissionTable kSchemaRetrenchMission =
    layerSchemaTable(45, "Vel::CartoKernel::FeatureSchemaModify::dataRetrench");
const MissionTable kFeatureIdFieldMission =
    layerSchemaTable(46, "Vel::CartoKernel::FeatureSchemaModify::addFeatureIDField");

std::vector<const MissionTable*> layerMissionTables()
{
    return {&kTopologySplitLineMission, &kLayeredLayerMission, &kRandomPointsMission, &kSchemaRetrenchMission, &kFeatureIdFieldMission, &kLayerIntersectMission, &kLayerFusionFlagMission,
        &kLayerFusionFlagWithGeometryMission, &kLayerEditEntityMission, &kDataEntityRelateMission,
        &kStairsLineExtractMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
