// Mission 109 among ids 100-178, built on the operator-mission frame: the
// polygons of a land-use layer merged by the class codes of a level tree
// into the result layer. The tree file lies beside the batch library, not
// beside the mission; below its reference scale a layer may be copied
// unmerged.

#include <TaskRunner/FunctionsProcessingExt.h>

#include "ExtMissionSupport.h"

#include "../OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/LibraryFolders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <RefineOps/LandUse/DataLandUseProcessor/DataLandUseProcessor.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

using LandUseOp = RefineOps::DataLandUseProcessor;

// The width asked for an info field: the provider keeps what its format
// allows (a shapefile's text column holds at most 254 bytes).
constexpr int kLandUseInfoFieldWidth = 1024;
// The mode bit that, below the reference scale, copies the layer unmerged.
constexpr int kLandUseCopyBelowRefScale = 0x20;

const SetterBinding<LandUseOp>& landUseSetters()
{
    static const SetterBinding<LandUseOp> kSetters = {
        {"setCompressLevel", bindSetter<LandUseOp, int>(&LandUseOp::setCompressLevel)},
        {"setMergeAreaEpsilon", bindSetter<LandUseOp, double>(&LandUseOp::setMergeAreaEpsilon)},
        {"setAreaRatioRange", bindSetter<LandUseOp, double>(&LandUseOp::setAreaRatioRange)},
        {"setPropertyFieldName", bindTextSetter<LandUseOp>(&LandUseOp::setPropertyFieldName)},
        {"setMergeIDInfoFieldName", bindTextSetter<LandUseOp>(&LandUseOp::setMergeIDInfoFieldName)},
        {"setSrsIDInfoFieldName", bindTextSetter<LandUseOp>(&LandUseOp::setSrsIDInfoFieldName)},
        {"addUnMergeAttribute", bindTextSetter<LandUseOp>(&LandUseOp::addUnMergeAttribute)},
        {"addNaturalAttribute", bindTextSetter<LandUseOp>(&LandUseOp::addNaturalAttribute)},
        {"addFirstLevelMergeAttribute", bindTextSetter<LandUseOp>(&LandUseOp::addFirstLevelMergeAttribute)},
        {"setMergeStyle", bindSetter<LandUseOp, std::uint64_t>(&LandUseOp::setMergeStyle)},
        {"setNoProcessFilter",
            bindTextSetter<LandUseOp>(static_cast<void (LandUseOp::*)(const char*)>(&LandUseOp::setNoProcessFilter))},
        {"setOnlyMergedFilter",
            bindTextSetter<LandUseOp>(static_cast<void (LandUseOp::*)(const char*)>(&LandUseOp::setOnlyMergedFilter))},
        {"setBufferDistance", bindSetter<LandUseOp, double>(&LandUseOp::setBufferDistance)},
        {"setFuzzyTolerance", bindSetter<LandUseOp, double>(&LandUseOp::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<LandUseOp, double>(&LandUseOp::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<LandUseOp, double>(&LandUseOp::setRedundancyVertexTolerance)},
        // A code the tree lacks adds no tolerance; the run goes on without it.
        {"addLevelAreaEpsilons",
            [](LandUseOp& op, const SettingValue& value) {
                const TextPair& pair = std::get<TextPair>(value);
                op.addLevelAreaEpsilons(pair.first.c_str(), stringToDouble(pair.second));
            }},
        {"addAreaRatioRange",
            [](LandUseOp& op, const SettingValue& value) {
                const TextPair& pair = std::get<TextPair>(value);
                op.addAreaRatioRange(pair.first.c_str(), stringToDouble(pair.second));
            }},
        // The key class first, then its neighbour classes.
        {"addFirstMergeNeighborAttribute",
            [](LandUseOp& op, const SettingValue& value) {
                const std::vector<std::string>& pieces = std::get<std::vector<std::string>>(value);
                StoreCore::StoreCoreVectorT<const char*> neighbours;
                for (size_t i = 1; i < pieces.size(); ++i)
                    neighbours.push_back(pieces[i].c_str());
                op.addFirstMergeNeighborAttribute(neighbours, pieces.front().c_str());
            }},
    };
    return kSetters;
}

// The text of the last child of ParaIn noted "TreeFile"; empty without one.
std::string landUseTreeFileText(const MissionElement* paraIn)
{
    std::string text;
    for (const MissionElement* child : childElements(paraIn)) {
        if (getAttributeText(child, "note") == "TreeFile")
            text = elementText(child);
    }
    return text;
}

// The last child of ParaOut noted "dstDataStore", or null.
const MissionElement* landUseResultElement(const MissionElement* paraOut)
{
    const MissionElement* found = nullptr;
    for (const MissionElement* child : childElements(paraOut)) {
        if (getAttributeText(child, "note") == "dstDataStore")
            found = child;
    }
    return found;
}

// Whether the mission copies its layer instead of merging it: the copy bit
// of MergeMode, with a RefScale written and Scale below it.
bool landUseCopiesUnmerged(const CallPlan& plan)
{
    if (plan.parameter == nullptr || elementText(firstChildElement(plan.parameter, "RefScale")).empty())
        return false;
    const auto mode = std::get<int>(plan.values.at("MergeMode"));
    return (mode & kLandUseCopyBelowRefScale) != 0 && plan.scale < plan.number("RefScale", 0.0);
}

// Makes sure the result layer has a text field of the name (UTF-8, as the
// mission gives it), in the layer's own code page. A field added replaces
// the layer's store: the set then holds the new one.
bool landUseInfoField(OperatorStores& stores, StoreCore::DataStore*& result, const std::string& name,
    const char* element)
{
    if (name.empty())
        return true;
    const std::string where = std::string("ParaIn/Parameter/") + element;
    std::string local = name;
    const StoreCore::FeatureSchema* schema = result->GetFeatureSchema();
    if (schema == nullptr)
        return StoreCore::LastError::fail("ParaOut（dstDataStore）", "结果图层没有结构，不能加入字段 " + name);
    // A name the layer's code page cannot hold would make a field without a
    // name: refused instead.
    if (schema->GetStringEncoding() != StoreCore::Encoding_UTF8
        && (!utf8ToLocalInPlace(local, result) || local.empty())) {
        StoreCore::LastError::setIfNone(where, "字段名 " + name + " 不能写成结果图层的编码");
        StoreCore::LastError::addContext(where);
        return false;
    }
    if (schema->GetFieldIndex(local.c_str()) != -1)
        return true;
    StoreCore::Field* field = StoreCore::Field::CreateField(
        local.c_str(), local.c_str(), StoreCore::DataType_String, kLandUseInfoFieldWidth, 0, "");
    StoreCore::DataStore* before = result;
    const bool added = StoreTools::DataStoreSchemaModify::dataInsertField(result, field);
    StoreCore::Field::DestroyField(field);
    if (result != before)
        stores.replaceOutput(before, result);
    if (!added) {
        StoreCore::LastError::setIfNone(where, "不能加入字段");
        StoreCore::LastError::addContext(where + " 字段 " + name);
        return false;
    }
    return true;
}

} // namespace

bool FunctionsProcessingExt::ParseDataLandUseMerge(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataLandUseMergeMission, mission, base, plan))
        return false;
    if (plan.layers("source").empty())
        return failNoLayers("srsDataStore");
    const std::string treeText = landUseTreeFileText(plan.paraIn);
    if (treeText.empty())
        return StoreCore::LastError::fail("ParaIn（TreeFile）", "没有给出层次树文件");
    if (hasWindowsRoot(treeText))
        return StoreCore::LastError::fail("ParaIn（TreeFile）", windowsRootMessage(treeText));
    // The tree lies beside the batch library, whatever the mission's folder.
    const std::string treePath = std::string(moduleFolder()) + toNativePath(treeText);
    const MissionElement* resultElement = landUseResultElement(plan.paraOut);
    // ParaOut is walked here by note, not by the frame.
    MissionReport::noteAllAsked(plan.paraOut);
    if (resultElement == nullptr)
        return noOutputMade("dstDataStore");
    // The set keeps pointing at its planned output: it outlives the set.
    const PlannedOutput planned{resultElement, "result", "source"};
    OperatorStores stores(plan, base);
    stores.openInputs();
    StoreCore::DataStore* source = stores.list("source").back();
    if (source == nullptr)
        return noSourceOpened(stores, {"source"});
    if (!stores.createOutputFrom(planned, source))
        return noOutputMade("dstDataStore");
    if (landUseCopiesUnmerged(plan))
        return extFinish(stores, extCopySourcesIntoOutputs(stores, "result"), "土地利用合并：复制");
    StoreCore::DataStore* result = stores.outputs("result").front();
    if (!landUseInfoField(stores, result, plan.text("MergeIDInfoFieldName"), "MergeIDInfoFieldName")
        || !landUseInfoField(stores, result, plan.text("SrsIDInfoFieldName"), "SrsIDInfoFieldName"))
        return false;
    OperatorPtr<LandUseOp> merge(LandUseOp::create());
    merge->setSrsLayer(source);
    merge->setResLayer(result);
    // Every call that looks a class code up needs the tree read first.
    if (!merge->setTreeFilePath(treePath.c_str(), std::get<bool>(plan.values.at("SemanticProximity")))) {
        MissionReport::warn(StoreCore::LastError::take());
        return StoreCore::LastError::fail("层次树文件 " + treePath, "this is no LevelTree File.");
    }
    if (!applyCalls(*merge, landUseSetters(), plan.deferredCalls))
        return false;
    StoreCore::LastError::clear();
    const auto mode = static_cast<unsigned char>(std::get<int>(plan.values.at("MergeMode")) & 0xFF);
    const bool merged = merge->exportResultSingle(mode);
    for (const std::string& line : merge->getDiagnostics())
        MissionReport::warn(line);
    merge.reset();
    return extFinish(stores, merged, "土地利用合并");
}

} // namespace TaskRunner
} // namespace Vel
