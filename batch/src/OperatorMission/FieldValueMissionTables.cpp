// The tables of the field value missions: values filtered, graded,
// recoded through a code map, angles recomputed in place, features chosen
// by a main and a sub field.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kFieldValueFilterMission = MissionTable{
    219,
    "ParseFieldValueFilterMission",
    "Vel::CartoKernel::FieldValueFilter",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
    },
    {
        {"DstDataStore", "output", "source"},
    },
    {
        {"ChangeField", SettingKind::List, Narrowing::None, "addChangeField", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the fields whose values are rewritten"},
        {"SplitChar", SettingKind::Text, Narrowing::None, "setSplitChar", ""},
        {"FilterType", SettingKind::Integer, Narrowing::SignWidened, "setFilterType", "1", SetterTime::Deferred, false,
            "bit sum",
            "1 the largest number of a value, 2 the smallest, 4 values untouched, 8 records without the change "
            "fields, 16 only the change fields, 32 the first token, 64 the last",
            nullptr},
        {"FloatNum", SettingKind::Integer, Narrowing::SignWidened, "setFloatNum", "0"},
        {"Rounding", SettingKind::Boolean, Narrowing::None, "setRounding", "false"},
        {"StringNum", SettingKind::Integer, Narrowing::SignWidened, "setStringNum", "0"},
        {"ChangeCase", SettingKind::Integer, Narrowing::SignWidened, "setChangeCase", "0", SetterTime::Deferred,
            false, nullptr, "1 upper case, 2 lower case, 0 unchanged"},
    },
};

// Outputs of every ParaOut element, whatever its note: the k-th child of
// each after the k-th input.
const MissionTable kFieldValueGradeMission = MissionTable{
    228,
    "ParseFieldValueGradeMission",
    "Vel::CartoKernel::FieldValueGrade",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"AttributeField", SettingKind::Text, Narrowing::None, "setAttributeField", nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "the field the patterns of ParaIn/Grades are matched against"},
        {"GradeField", SettingKind::Text, Narrowing::None, "setGradeField", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the field that takes the grade"},
    },
};

const MissionTable kRegionAttributeMatchMission = MissionTable{
    238,
    "ParseRegionAttributeMatchMission",
    "Vel::CartoKernel::RegionAttributeMatch",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"FieldName", SettingKind::Text, Narrowing::None, "setFieldName", nullptr},
        {"CodeName", SettingKind::Text, Narrowing::None, "setCodeName", nullptr},
        {"CodeMapPath", SettingKind::JoinedPath, Narrowing::None, "setFilePath", nullptr, SetterTime::Deferred, false,
            "a text file of \"key value\" lines", nullptr, "the codes and the values they become"},
        {"ModeStyle", SettingKind::Integer, Narrowing::Byte, "setModeStyle", nullptr, SetterTime::Deferred, false,
            "0-255", nullptr, "0 the whole code looked up; bit 1 a leading key, 4 a trailing key, 2 every occurrence"},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
};

const MissionTable kAngleTransformMission = MissionTable{
    241,
    "ParseDataAngleTransformMission",
    "Vel::CartoKernel::DataAngleTransform",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true, true},
    },
    {},
    {
        {"AngleField", SettingKind::Text, Narrowing::None, "setAngleField", ""},
        // Passed as written: the operator works in the unit AngleUnit names.
        {"Minuend", SettingKind::Real, Narrowing::None, "setMinuend", "0"},
        {"Subtractor", SettingKind::Real, Narrowing::None, "setSubtractor", "0"},
        {"Addend", SettingKind::Real, Narrowing::None, "setAddend", "0"},
        {"RadianAngleMode", SettingKind::Integer, Narrowing::Byte, "setRadianAngleMode", "0"},
        {"AngleUnit", SettingKind::Boolean, Narrowing::None, "setAngleUnit", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "true: the angles are degrees"},
    },
    nullptr,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

const MissionTable kMultiFieldValueFilterMission = refusingNegative(MissionTable{
    245,
    "ParseMultiFieldValueFilterMission",
    "Vel::CartoKernel::MultiFieldValueFilter",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"BufferDistance", SettingKind::Millimetres, Narrowing::None, "setBufferDistance", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr, "no two kept features lie closer than this"},
        {"MainFieldName", SettingKind::Text, Narrowing::None, "setMainFieldName", nullptr},
        {"SubFieldName", SettingKind::Text, Narrowing::None, "setSubFieldName", nullptr},
        {"ProcessMode", SettingKind::Integer, Narrowing::Byte, "setProcessMode", nullptr, SetterTime::Deferred, false,
            "bit sum", nullptr, "2 ranks descending; 4 keeps each layer's largest, 8 its smallest"},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"BufferDistance"});

std::vector<const MissionTable*> fieldValueMissionTables()
{
    return {&kFieldValueFilterMission, &kFieldValueGradeMission, &kRegionAttributeMatchMission,
        &kAngleTransformMission, &kMultiFieldValueFilterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
