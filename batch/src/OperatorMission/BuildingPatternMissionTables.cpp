// The tables of the missions that read the arrangement of features:
// aggregate outlines of classified features (265), points kept where their
// symbol and label find room (285) and building patterns recognised (286).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Real plans the written number unchanged, so a row of this kind must already be in the units the
// operator expects.
constexpr SettingKind kPatternReal = SettingKind::Real;
constexpr SettingKind kPatternText = SettingKind::Text;
// A written angle is in degrees and is planned in radians, so 30 becomes about 0.5236. A default
// text skips that step and has to be in radians already.
constexpr SettingKind kPatternAngle = SettingKind::Angle;
// Written lengths are turned into ground units with the mission's Scale, so a table with such rows
// needs a Scale row as well.
constexpr SettingKind kPatternLength = SettingKind::Millimetres;
constexpr Narrowing kPatternPlain = Narrowing::None;
// A byte row accepts 0 to 255; readSettings fails the mission on a written element outside that
// range instead of letting the value wrap.
constexpr Narrowing kPatternByte = Narrowing::Byte;

} // namespace

// Scale has no setter: it is read only so that BufferDistance can be turned into ground units.
// ClassifyField has no default, so a mission without it plans no addClassifyFieldName call, while
// the text "A,,B" plans one call holding A and B. Each output is paired with the source layer at
// its own index, and outputs past the last source layer are dropped.
const MissionTable kAggregateGeoOutlineMission = refusingNegative(MissionTable{
    265,
    "ParseDataAggregateGeoOutlineMission",
    "Vel::CartoKernel::DataAggregateGeoOutline",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true},
    },
    {
        {"DstDataStore", "output", "source", 4},
    },
    {
        {"Scale", kPatternReal, kPatternPlain, nullptr, "0"},
        {"BufferDistance", kPatternLength, kPatternPlain, "setBufferDistance", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "how far apart features of one class may lie and still share an outline"},
        {"ClassifyField", SettingKind::List, kPatternPlain, "addClassifyFieldName", nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "fields whose equal values put features in one class"},
    },
},
    {"BufferDistance"});

// Scale, the two minimum distances and the symbol sizes have no setter. Their values stay in
// plan.values under the element name, and code that needs them has to read them there. Setter
// names are plain strings carried into the planned call, so setProceeMode must keep its spelling.
// RowWordNum ends up as an unsigned 64-bit number, where -1 would turn into 18446744073709551615;
// that is why it stands among the names that refuse a negative value.
const MissionTable kPointLabelSelectMission = refusingNegative(MissionTable{
    285,
    "ParseDataPointLabelSelectMission",
    "Vel::RefineOps::DataPointLabelSelect",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "point", true},
        {"RestrictDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "point"},
    },
    {
        {"Scale", kPatternReal, kPatternPlain, nullptr, "0"},
        {"XMinDistance", kPatternLength, kPatternPlain, nullptr, "0", SetterTime::Deferred, false, nullptr, nullptr,
            "the least room across between two kept points"},
        {"YMinDistance", kPatternLength, kPatternPlain, nullptr, "0", SetterTime::Deferred, false, nullptr, nullptr,
            "the least room up and down between two kept points"},
        {"SymWidth", kPatternLength, kPatternPlain, nullptr, "0"},
        {"SymHeight", kPatternLength, kPatternPlain, nullptr, "0"},
        {"FontSize", kPatternLength, kPatternPlain, "setFontSize", "0"},
        {"ProcessMode", SettingKind::Integer, kPatternByte, "setProceeMode", "1"},
        {"PriorField", kPatternText, kPatternPlain, "setPriorField", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the field whose larger values are kept first"},
        {"WeightField", kPatternText, kPatternPlain, "setWeightField", ""},
        {"RestrictEnvelopeModeField", kPatternText, kPatternPlain, "setRestrictEnvelopeModeField", ""},
        {"ResEnvelopeModeField", kPatternText, kPatternPlain, "setResEnvelopeModeField", ""},
        {"NameField", kPatternText, kPatternPlain, "setNameField", "", SetterTime::Deferred, false, nullptr, nullptr,
            "the field holding each point's label"},
        {"LineBreak", kPatternText, kPatternPlain, "setLineBreak", ""},
        {"RowWordNum", SettingKind::Integer, Narrowing::SignWidened, "setRowWordNum", "7"},
    },
},
    {"XMinDistance", "YMinDistance", "SymWidth", "SymHeight", "FontSize", "RowWordNum"});

// MaxBufferWidth and DensityThreshold are Real here, so Scale does not touch them, while the table
// of mission 267 reads elements of the same names as Millimetres; rows cannot be copied between
// the two tables unchanged. Outputs are counted against the building list alone, so district
// layers add no room for further outputs. Text rows with an empty default still plan their call,
// with an empty string.
const MissionTable kBuildingPatternRecognizeMission = refusingNegative(MissionTable{
    286,
    "ParseDataBuildingPatternRecognizeMission",
    "Vel::RefineOps::DataBuildingPatternRecognize",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "building", true},
        {"DistrictDataStore", "district"},
    },
    {
        {"DstDataStores", "output", "building"},
    },
    {
        {"Scale", kPatternReal, kPatternPlain, nullptr, "0"},
        {"FacingRatio", kPatternReal, kPatternPlain, "setFacingRatio", "0"},
        {"AreaRatio", kPatternReal, kPatternPlain, "setAreaRatio", "0"},
        {"VisualDistance", kPatternLength, kPatternPlain, "setVisualDistance", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "how far apart two buildings may stand and still be seen as neighbours"},
        {"LOrientDiff", kPatternAngle, kPatternPlain, "setLOrientDiff", "0"},
        {"GOrientDiff", kPatternAngle, kPatternPlain, "setGOrientDiff", "0"},
        {"ProcessMode", SettingKind::Integer, kPatternByte, "setProcessMode", "1"},
        {"DensityThreshold", kPatternReal, kPatternPlain, "setDensityThreshold", "0"},
        {"CollinearAngleEpsilon", kPatternAngle, kPatternPlain, "setCollinearAngleEpsilon", "0"},
        {"RedundancyVertexEpsilon", kPatternReal, kPatternPlain, "setRedundancyVertexEpsilon", "0"},
        {"MaxBufferWidth", kPatternReal, kPatternPlain, "setMaxBufferWidth", "0", SetterTime::Deferred, false,
            "ground units, as written"},
        {"ClassifyField", kPatternText, kPatternPlain, "setClassifyField", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the field of the output that takes each building's pattern"},
        {"IdentifyField", kPatternText, kPatternPlain, "setIdentifyField", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the field of the output that takes each building's group number"},
    },
},
    {"FacingRatio", "AreaRatio", "VisualDistance", "DensityThreshold", "RedundancyVertexEpsilon", "MaxBufferWidth"});

// The pointers refer to the namespace-scope tables above, so nobody may delete them. The tables
// are filled while the program starts, so a static initializer in another source file must not
// rely on their contents.
std::vector<const MissionTable*> buildingPatternMissionTables()
{
    return {&kAggregateGeoOutlineMission, &kPointLabelSelectMission, &kBuildingPatternRecognizeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
