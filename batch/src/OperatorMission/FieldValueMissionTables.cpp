// The tables of the field value missions: values filtered, graded,
// recoded through a code map, angles recomputed in place, features chosen
// by a main and a sub field.

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <rapidxml/rapidxml_print.hpp>

#include <iterator>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// The copied fields of 214: from the first FieldName child of Parameter
// on, each element with a name names a field to copy, and its Field child
// (when there is one) defines the new field. A definition that does not
// read fails the mission naming it, before any store opens.
bool fieldCopyReadFields(const MissionElement* parameter, CallPlan& plan)
{
    // The first FieldName is just the starting point: every later sibling element is examined too,
    // whatever its tag, and counts when it has a name attribute.
    const MissionElement* first = firstChildElement(parameter, "FieldName");
    size_t position = 0;
    for (const MissionElement* element = first; element != nullptr; element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element)
            continue;
        ++position;
        const std::string name = getAttributeText(element, "name");
        // An element without a usable name is passed over without a message, and its Field child
        // is not looked at either.
        if (name.empty() || name == kMissingText)
            continue;
        // The name is queued before the definition is read, so addCopyedFieldName comes ahead of
        // the addCopyField that belongs to it.
        plan.deferredCalls.push_back({"addCopyedFieldName", name, "FieldName"});
        const MissionElement* field = firstChildElement(element, "Field");
        // The definition is optional: without it the source name is queued alone.
        if (field == nullptr)
            continue;
        // The definition is turned back into text because the loader and the queued call both take
        // it in that form. The string also owns its characters, so it does not depend on the
        // parsed document.
        std::string xml;
        rapidxml::print(std::back_inserter(xml), *field, rapidxml::print_no_indenting);
        // Clears any earlier message, so that the reason taken below comes from this load and not
        // from a previous step.
        StoreCore::LastError::clear();
        // This load is a trial. The object is not passed on; it shows that the very text queued
        // below can be read.
        StoreCore::Field* loaded = StoreTools::DataStoreStream::loadFieldFromXML(xml.c_str(), StoreCore::Encoding_UTF8);
        if (loaded == nullptr) {
            const std::string why = StoreCore::LastError::take();
            // The message names the field, which tells several FieldName elements apart. The calls
            // queued before the failure remain in the plan, so a plan must not be run after this
            // returns.
            return StoreCore::LastError::fail("ParaIn/Parameter/FieldName（" + name + "）/Field",
                "字段定义无法读取：" + why);
        }
        // The trial object has done its work and is released here, before the next pass. On the
        // failing path the pointer is null, so there is nothing to release.
        StoreCore::Field::DestroyField(loaded);
        plan.deferredCalls.push_back({"addCopyField", xml, "FieldName/Field"});
    }
    return true;
}

} // namespace

// None of the three settings has a setter. The FieldName row describes an element that
// fieldCopyReadFields reads itself, since it repeats and has a child that a single value could not
// hold. The hook queues deferred calls, in keeping with the Deferred mark of the rows. The hook is
// the last entry given, so the remaining members take their defaults.
const MissionTable kFieldValueCopyMission = MissionTable{
    214,
    "ParseFieldValueCopyMission",
    "Vel::CartoKernel::FieldValueCopy",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
    },
    {
        {"DstDataStore", "output", "source"},
    },
    {
        {"InputLayerOpenDefault", SettingKind::Text, Narrowing::None, nullptr, "true", SetterTime::Deferred, false,
            nullptr, "any text but true counts as false",
            "false: the input layers' relative paths are read in the batch library's folder instead of the "
            "mission's; the outputs stay in the mission's"},
        {"OnlyCreateEmptyLayer", SettingKind::Boolean, Narrowing::None, nullptr, "false", SetterTime::Deferred, false,
            nullptr, nullptr,
            "true: the outputs are made empty with their input's fields and the copy does not run; an output that "
            "names its input is then refused"},
        {"FieldName", SettingKind::Text, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            "repeated; attribute name: the field copied, child Field (name, type, width, precision): the new field",
            nullptr, "each new field is filled with the values of the field its element names"},
    },
    &fieldCopyReadFields,
};

// FilterType is a sum of bits: 17 is 16 + 1 and asks for the largest number of each value with
// only the change fields in the output. Its fallback is 1, so a mission that leaves it out still
// gets the largest number. ChangeCase, by contrast, is a plain choice of 0, 1 or 2 and not a sum.
// ChangeField is a list and goes through an add call, while the other settings go through set
// calls.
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

// ModeStyle combines bits: 5 is 1 + 4 and looks for keys at the start and at the end of a code,
// while 0 looks up the code as a whole. No setting has a fallback text here. CodeMapPath is of
// kind JoinedPath, unlike the two field names, because it names a file.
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

// There is no output role, because the angles are recomputed in the source layers themselves. The
// three operands are Real rather than Angle, so that they reach the operator as written: a Minuend
// of 90 means ninety degrees while AngleUnit is true, which is its fallback. Giving them the Angle
// kind would break the tie to AngleUnit. The two nullptr entries keep the places of the hooks, so
// that the output walk and the two flags land where they belong.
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

// ProcessMode is a sum of bits: 6 is 4 + 2, which ranks in descending order and keeps the largest
// of each layer. BufferDistance is the one name given to refusingNegative; Scale, which has no
// setter, is not covered by it. That list refers to the row by its text, so the two spellings must
// stay the same.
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

// Returns pointers to the six tables above, which live as long as the program and stay owned by
// this file. As they are ordinary namespace-scope objects, another source file should not read
// them through this list during its own static initialisation.
std::vector<const MissionTable*> fieldValueMissionTables()
{
    // The order is that of the mission numbers, 214 to 245. A table missing from this list does
    // not reach the caller, even though it is defined and compiles.
    return {&kFieldValueCopyMission, &kFieldValueFilterMission, &kFieldValueGradeMission, &kRegionAttributeMatchMission,
        &kAngleTransformMission, &kMultiFieldValueFilterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
