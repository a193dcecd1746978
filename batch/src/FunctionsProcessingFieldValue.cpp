// The field value missions built on the operator-mission frame: 214
// (fields copied into new fields), 219
// (values of listed fields rewritten), 228 (grades by text patterns), 238
// (a field recoded through a code map), 241 (angles recomputed in place)
// and 245 (features chosen by a main and a sub field). Each reads its plan
// from its table, opens what the plan names and adds what its mission does
// beyond the table.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/LibraryFolders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/attribute/RegionAttributeMatch.h>
#include <CartoOps/field/DataAngleTransform.h>
#include <CartoOps/field/FieldValueCopy.h>
#include <CartoOps/field/FieldValueFilter.h>
#include <CartoOps/field/FieldValueGrade.h>
#include <CartoOps/field/MultiFieldValueFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

const SetterBinding<CartoKernel::FieldValueCopy>& fieldCopySetters()
{
    using Op = CartoKernel::FieldValueCopy;
    static const SetterBinding<Op> kSetters = {
        {"addCopyedFieldName", bindTextSetter<Op>(&Op::addCopyedFieldName)},
        // The definition was read when the mission was planned; the
        // operator takes over a field of its own.
        {"addCopyField",
            [](Op& op, const SettingValue& value) {
                StoreCore::Field* field = StoreTools::DataStoreStream::loadFieldFromXML(
                    std::get<std::string>(value).c_str(), StoreCore::Encoding_UTF8);
                if (field != nullptr)
                    op.addCopyField(field);
            }},
    };
    return kSetters;
}

// An empty layer made in the place of its input would lose the input's
// features: in that mode an output that names its input is refused.
bool fieldCopyEmptyOutputsNameNoInput(const CallPlan& plan, const std::string& base)
{
    const std::vector<PlannedLayer>& sources = plan.layers("source");
    for (const PlannedOutput& output : plan.outputs) {
        if (output.templateIndex >= sources.size())
            continue;
        const PlannedLayer& source = sources[output.templateIndex];
        const OutputStoreReference made = resolveOutputStoreReference(output.element, base, output.index);
        const OutputStoreReference input =
            resolveOutputStoreReference(source.element, plan.inputBase.empty() ? base : plan.inputBase, source.index);
        std::error_code error;
        if (!made.layer.empty() && made.layer == input.layer
            && std::filesystem::weakly_canonical(made.path, error) == std::filesystem::weakly_canonical(input.path, error))
            return StoreCore::LastError::fail("ParaOut 图层 " + layerElementText(output.element),
                "OnlyCreateEmptyLayer 为 true 时输出图层不能替换其输入图层");
    }
    return true;
}

const SetterBinding<CartoKernel::FieldValueFilter>& fieldFilterSetters()
{
    using Op = CartoKernel::FieldValueFilter;
    static const SetterBinding<Op> kSetters = {
        {"addChangeField", bindTextSetter<Op>(&Op::addChangeField)},
        {"setSplitChar", bindTextSetter<Op>(&Op::setSplitChar)},
        {"setFilterType", bindSetter<Op, std::uint64_t>(&Op::setFilterType)},
        {"setFloatNum", bindSetter<Op, std::uint64_t>(&Op::setFloatNum)},
        {"setRounding", bindSetter<Op, bool>(&Op::setRounding)},
        {"setStringNum", bindSetter<Op, std::uint64_t>(&Op::setStringNum)},
        {"setChangeCase", bindSetter<Op, std::uint64_t>(&Op::setChangeCase)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::FieldValueGrade>& fieldGradeSetters()
{
    using Op = CartoKernel::FieldValueGrade;
    static const SetterBinding<Op> kSetters = {
        {"setAttributeField", bindTextSetter<Op>(&Op::setAttributeField)},
        {"setGradeField", bindTextSetter<Op>(&Op::setGradeField)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::RegionAttributeMatch>& regionMatchSetters()
{
    using Op = CartoKernel::RegionAttributeMatch;
    static const SetterBinding<Op> kSetters = {
        {"setFieldName", bindTextSetter<Op>(&Op::setFieldName)},
        {"setCodeName", bindTextSetter<Op>(&Op::setCodeName)},
        {"setFilePath", bindTextSetter<Op>(&Op::setFilePath)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DataAngleTransform>& angleTransformSetters()
{
    using Op = CartoKernel::DataAngleTransform;
    static const SetterBinding<Op> kSetters = {
        {"setAngleField", bindTextSetter<Op>(&Op::setAngleField)},
        {"setMinuend", bindSetter<Op, double>(&Op::setMinuend)},
        {"setSubtractor", bindSetter<Op, double>(&Op::setSubtractor)},
        {"setAddend", bindSetter<Op, double>(&Op::setAddend)},
        {"setRadianAngleMode", bindSetter<Op, unsigned char>(&Op::setRadianAngleMode)},
        {"setAngleUnit", bindSetter<Op, bool>(&Op::setAngleUnit)},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::MultiFieldValueFilter>& multiFieldFilterSetters()
{
    using Op = CartoKernel::MultiFieldValueFilter;
    static const SetterBinding<Op> kSetters = {
        {"setBufferDistance", bindSetter<Op, double>(&Op::setBufferDistance)},
        {"setMainFieldName", bindTextSetter<Op>(&Op::setMainFieldName)},
        {"setSubFieldName", bindTextSetter<Op>(&Op::setSubFieldName)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

// A grade pattern is data: a text already written as one single-quoted
// literal (inner quotes doubled) stays as it is, any other text becomes
// such a literal, so a quote in it reaches the query as a character.
std::string gradePatternLiteral(const std::string& pattern)
{
    bool literal = pattern.size() >= 2 && pattern.front() == '\'' && pattern.back() == '\'';
    for (size_t i = 1; literal && i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\'')
            continue;
        if (i + 2 < pattern.size() && pattern[i + 1] == '\'')
            ++i;
        else
            literal = false;
    }
    if (literal)
        return pattern;
    std::string quoted = "'";
    for (char c : pattern) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

// The grade table of ParaIn/Grades: each Grade's SQL texts as patterns
// of its note; the first grade of a repeated pattern stays. A Grade
// without a note or without any pattern fails naming it.
bool readGradeTable(const MissionElement* paraIn, CartoKernel::FieldValueGrade::GradeTable& grades)
{
    const MissionElement* table = firstChildElement(paraIn, "Grades");
    if (table == nullptr)
        return true;
    size_t position = 0;
    for (const MissionElement* grade : childElements(table)) {
        ++position;
        const std::string where = "ParaIn/Grades 的第 " + std::to_string(position) + " 个元素";
        const std::string note = getAttributeText(grade, "note");
        if (note.empty() || note == kMissingText)
            return StoreCore::LastError::fail(where, "没有 note 属性给出等级");
        size_t patterns = 0;
        for (const MissionElement* sql : childElements(grade)) {
            const std::string text = elementText(sql);
            if (text.empty())
                continue;
            grades.emplace(gradePatternLiteral(text), note);
            ++patterns;
        }
        if (patterns == 0)
            return StoreCore::LastError::fail(where + "（" + note + "）", "没有给出 SQL 匹配文字");
    }
    return true;
}

// Hands each opened source's "sql" text to the operator as the selection
// of the store it works on (the source itself or its staged copy).
bool angleHandSelections(const OperatorStores& stores, const DataStoreList& targets,
    CartoKernel::DataAngleTransform& transform)
{
    const DataStoreList& sources = stores.list("source");
    const std::vector<PlannedLayer>& layers = stores.plan().layers("source");
    size_t target = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i] == nullptr)
            continue;
        if (!stores.checkSelection("source", i))
            return false;
        if (!layers[i].selection.empty() && target < targets.size())
            transform.addSrsDataStoreSelection(targets[target], layers[i].selection.c_str());
        ++target;
    }
    return true;
}

template <class Operator>
void fieldValueAdoptResults(OperatorStores& stores, Operator& op, const std::string& list)
{
    DataStoreList results;
    for (StoreCore::DataStore* store : op.getResultDataStores())
        results.push_back(store);
    stores.adoptOutputs(list, results);
}

// The sources opened and the outputs made of a mission that writes each
// source into the output of its position; false, naming the role, when
// none opened or no output (every opened source's, when asked) was made.
bool fieldValueOpenAndMake(OperatorStores& stores, const char* sourceRole, const char* outputRole, bool everyOutput)
{
    if (stores.plan().layers("source").empty())
        return failNoLayers(sourceRole);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    stores.createOutputs();
    if (stores.outputs("output").empty())
        return noOutputMade(outputRole);
    return !everyOutput || stores.everyOutputMade();
}

// The run of such a mission: every opened source and every output handed
// over, the planned calls applied, the run, the result stores the operator
// answers committed.
template <class Operator, class Process>
bool fieldValueRun(OperatorStores& stores, void (Operator::*addSource)(StoreCore::DataStore*),
    const SetterBinding<Operator>& setters, Process process, const char* step)
{
    OperatorPtr<Operator> op(Operator::create());
    for (StoreCore::DataStore* store : stores.opened("source"))
        ((*op).*addSource)(store);
    for (StoreCore::DataStore* store : stores.outputs("output"))
        op->addResultDataStore(store);
    if (!applyCalls(*op, setters, stores.plan().deferredCalls))
        return false;
    const bool ran = process(*op);
    fieldValueAdoptResults(stores, *op, "output");
    return finishOperatorRun(stores, ran, step);
}

template <class Operator>
bool fieldValueProcess(Operator& op)
{
    return op.process();
}

} // namespace

bool FunctionsProcessing::ParseFieldValueCopyMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kFieldValueCopyMission, mission, base, plan))
        return false;
    // Any text but "true" reads the inputs in the batch library's folder.
    if (plan.text("InputLayerOpenDefault") != "true")
        plan.inputBase = moduleFolder();
    const auto empty = plan.values.find("OnlyCreateEmptyLayer");
    const bool onlyEmpty = empty != plan.values.end() && std::get<bool>(empty->second);
    if (onlyEmpty && !fieldCopyEmptyOutputsNameNoInput(plan, base))
        return false;
    OperatorStores stores(plan, base);
    if (!fieldValueOpenAndMake(stores, "SourceDataStore", "DstDataStore", true))
        return false;
    if (onlyEmpty)
        return finishOperatorRun(stores, true, "字段值复制（空图层）");
    using Op = CartoKernel::FieldValueCopy;
    return fieldValueRun<Op>(stores, &Op::addSrcDataStore, fieldCopySetters(), fieldValueProcess<Op>, "字段值复制");
}

bool FunctionsProcessing::ParseFieldValueFilterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kFieldValueFilterMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    if (!fieldValueOpenAndMake(stores, "SourceDataStore", "DstDataStore", true))
        return false;
    using Op = CartoKernel::FieldValueFilter;
    return fieldValueRun<Op>(stores, &Op::addSrcDataStore, fieldFilterSetters(), fieldValueProcess<Op>, "字段值过滤");
}

bool FunctionsProcessing::ParseFieldValueGradeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kFieldValueGradeMission, mission, base, plan))
        return false;
    CartoKernel::FieldValueGrade::GradeTable grades;
    if (!readGradeTable(plan.paraIn, grades))
        return false;
    OperatorStores stores(plan, base);
    if (!fieldValueOpenAndMake(stores, "Layers", "ParaOut", true))
        return false;
    const size_t made = stores.outputs("output").size();
    const size_t opened = stores.opened("source").size();
    if (made < opened)
        return StoreCore::LastError::fail("ParaOut", "输出图层 " + std::to_string(made) + " 个，少于打开的输入图层 "
                + std::to_string(opened) + " 个：每个输入图层都需要一个输出图层");
    using Op = CartoKernel::FieldValueGrade;
    return fieldValueRun<Op>(stores, &Op::addSrcDataStore, fieldGradeSetters(),
        [&grades](Op& grade) { return grade.process(grades); }, "字段值分级");
}

bool FunctionsProcessing::ParseRegionAttributeMatchMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRegionAttributeMatchMission, mission, base, plan))
        return false;
    // Without its code map the operator would copy the layers unchanged
    // and the mission would look as if it had recoded them.
    const std::string codeMap = plan.text("CodeMapPath");
    if (plan.values.count("CodeMapPath") != 0 && !std::filesystem::is_regular_file(codeMap))
        return StoreCore::LastError::fail("ParaIn/Parameter/CodeMapPath", "代码对照文件 " + codeMap + " 不存在");
    OperatorStores stores(plan, base);
    if (!fieldValueOpenAndMake(stores, "Layers", "ParaOut", true))
        return false;
    using Op = CartoKernel::RegionAttributeMatch;
    return fieldValueRun<Op>(stores, &Op::addOriginDataStore, regionMatchSetters(), fieldValueProcess<Op>, "区域属性匹配");
}

bool FunctionsProcessing::ParseDataAngleTransformMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kAngleTransformMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("SrsDataStores");
    std::vector<PlannedOutput> edits;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    // The angles are rewritten in copies that replace the layers only when
    // every layer went through.
    if (!stageInPlaceCopies(stores, edits, "source", "edit"))
        return finishOperatorRun(stores, false, "角度变换（编辑副本）");
    const DataStoreList copies = stores.outputs("edit");
    OperatorPtr<CartoKernel::DataAngleTransform> transform(CartoKernel::DataAngleTransform::create());
    for (StoreCore::DataStore* store : copies)
        transform->addSrcDataStore(store);
    if (!angleHandSelections(stores, copies, *transform))
        return false;
    if (!applyCalls(*transform, angleTransformSetters(), plan.deferredCalls))
        return false;
    const bool ran = transform->process();
    DataStoreList edited;
    for (StoreCore::DataStore* store : transform->getSrsDataStores())
        edited.push_back(store);
    stores.adoptOutputs("edit", edited);
    return finishOperatorRun(stores, ran, "角度变换");
}

bool FunctionsProcessing::ParseMultiFieldValueFilterMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kMultiFieldValueFilterMission, mission, base, plan))
        return false;
    // The last output takes the sources past the output list.
    OperatorStores stores(plan, base);
    if (!fieldValueOpenAndMake(stores, "Layers", "ParaOut", false))
        return false;
    using Op = CartoKernel::MultiFieldValueFilter;
    return fieldValueRun<Op>(
        stores, &Op::addOriginDataStore, multiFieldFilterSetters(), fieldValueProcess<Op>, "多字段值筛选");
}

} // namespace TaskRunner
} // namespace Vel
