// The attribute, measure and aggregation missions of the default handler:
// polygons aggregated in place (9, 35), measures written into fields (25),
// orientations against a line layer (26), counts of another layer's
// polygons (27), a second layer merged in (30), statistics into a target
// layer (34),
// field arithmetic and text edits (28), attributes and statistics from
// related layers (53, 54), and polygons merged into the output (36, 37,
// 48).

#include <TaskRunner/FunctionsProcessing.h>

#include <TaskRunner/AttributeMissionSettings.h>
#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>

#include <CartoOps/layer/LayerEdit.h>
#include <CartoOps/layer/LayerExtract.h>
#include <CartoOps/layer/LayerFusion.h>
#include <CartoOps/polygonmerge/PolygonProcessor/PolygonProcessor.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

namespace {

using StoreCore::DataStore;
using FidList = StoreCore::StoreCoreVectorT<int>;
using TextList = StoreCore::StoreCoreVectorT<const char*>;
using Polygons = CartoKernel::PolygonProcessor;

// The ids are the case labels of editAttributes, so two constants with the same number would not
// compile. 36 and 48 share one branch; 9 and 35 both aggregate, but through different overloads of
// processPolygonAggregate.
constexpr int kAttributeBodyAggregateMission = 9;
constexpr int kAttributeBodyMeasureMission = 25;
constexpr int kAttributeBodyOrientationMission = 26;
constexpr int kAttributeBodyStatisticsMission = 27;
constexpr int kAttributeBodyMergeIntoInputMission = 30;
constexpr int kAttributeBodyTargetStatisticsMission = 34;
constexpr int kAttributeBodyFieldEditMission = 28;
constexpr int kAttributeBodyRegionAggregateMission = 35;
constexpr int kAttributeBodyPolygonMergeMission = 36;
constexpr int kAttributeBodyClassMergeMission = 37;
constexpr int kAttributeBodyPolygonMergeMission2 = 48;
constexpr int kAttributeBodyRelatedUpdateMission = 53;
constexpr int kAttributeBodyOperatorStatisticsMission = 54;

// The entries keep the order of names, duplicates and empty names included, so a position in the
// list is the same position in the settings.
TextList attributeNames(const std::vector<std::string>& names)
{
    TextList list;
    for (const std::string& name : names)
        list.push_back(name.c_str());
    return list;
}

// The features of 28's SQL: every feature without one; a condition that
// finds nothing selects none, and the pair fails naming the layer.
bool attributeSelection(const std::string& sql, DataStore* store, FidList& fids)
{
    std::string condition;
    // Cleared first, so that the text taken after a failed conversion is the reason of this
    // conversion and not a leftover of an earlier step.
    StoreCore::LastError::clear();
    if (!sql.empty() && !conditionForStore(sql, store, condition))
        return StoreCore::LastError::fail("ParaIn/SQL “" + sql + "”", StoreCore::LastError::take());
    // Without an SQL the conversion above is skipped and the condition goes to the query just as
    // it was constructed.
    fids = CartoKernel::LayerExtract::attributeFilterQuery(store, condition.c_str());
    if (!fids.empty())
        return true;
    return StoreCore::LastError::fail("图层 " + storeLayerName(store),
        "没有选出要素" + (sql.empty() ? std::string() : "（SQL “" + sql + "”）"));
}

// The method number picks one of three ways: 1 to 4 compute from fields alone, 5 to 11 from fields
// and a constant, and the rest edit the features picked by attributeSelection. The two arithmetic
// ways return before the selection, so the mission's SQL has no effect on them.
bool editFields(const AttributeMissionSettings& s, DataStore*& store)
{
    const TextList sources = attributeNames(s.operateFields);
    if (s.method >= 1 && s.method <= 4)
        return CartoKernel::LayerFusion::dataArithmetic(store, sources, s.writeField.c_str(), s.method);
    if (s.method >= 5 && s.method <= 11) {
        const TextList constants = attributeNames({s.constant});
        // Folds seven methods into an operation code and an operand order. 5 to 8 become codes 1
        // to 4 with the fields first; 9 and 10 reuse codes 2 and 4 with the constant first; 11 is
        // code 5, fields first. So 6 and 9 both give code 2 and differ in fieldsFirst alone, as 8
        // and 10 do with code 4.
        const int code = s.method <= 8 ? s.method - 4 : s.method == 9 ? 2 : s.method == 10 ? 4 : 5;
        const bool fieldsFirst = s.method <= 8 || s.method == 11;
        return CartoKernel::LayerFusion::dataArithmetic(store, sources, s.writeField.c_str(), constants, code,
            fieldsFirst);
    }
    FidList fids;
    // Runs before the method is checked: for an unknown method such as 16, a selection that finds
    // nothing is reported instead of the method.
    if (!attributeSelection(s.sql, store, fids))
        return false;
    // Taken for whatever method gets this far, 13 included, which does not use it. The settings
    // must therefore name at least one operate field.
    const char* first = s.operateFields.front().c_str();
    // The plain text edits of 12 and 14 take the match style as one byte, so 257 would arrive as
    // 1. The regex calls get s.matchStyle itself.
    const unsigned char places = static_cast<unsigned char>(s.matchStyle);
    switch (s.method) {
    case 12:
        // The regex form has no use for matchIndex; the plain form below passes it along with the
        // narrowed style.
        if (s.regexMatch)
            return StoreTools::DataStoreFilter::regexMinusAtrribute(store, fids, first, s.constant.c_str(),
                s.replace.c_str(), s.matchStyle);
        return OverlayOps::DataStoreEdit::minusAtrribute(store, fids, first, s.constant.c_str(), s.replace.c_str(),
            places, s.matchIndex);
    case 13: {
        // One method, two meanings. With a write field the comma list names target fields; without
        // one it holds constants, so a constant "1,2" counts as two values and cannot carry a
        // comma of its own. The strings stay in this named local because the lists below are built
        // from their c_str() pointers.
        const std::vector<std::string> values = splitByComma(s.writeField.empty() ? s.constant : s.writeField);
        TextList targets = attributeNames(values);
        TextList fields = attributeNames(s.operateFields);
        // The argument order turns between the two calls: cloning takes the write fields first and
        // the operate fields second, updating takes the operate fields first and the values
        // second.
        if (!s.writeField.empty())
            return OverlayOps::DataStoreEdit::cloneAtrribute(store, fids, targets, fields);
        return OverlayOps::DataStoreEdit::updateAtrribute(store, fids, fields, targets);
    }
    case 14:
        return OverlayOps::DataStoreEdit::addAtrribute(store, fids, first, s.constant.c_str(), places, s.matchIndex);
    case 15:
        return StoreTools::DataStoreFilter::regexSelectAtrribute(store, fids, first, s.constant.c_str(), s.group,
            s.matchIndex, s.matchStyle);
    default:
        return StoreCore::LastError::fail("ParaIn/Paras@method " + std::to_string(s.method), "没有此字段运算");
    }
}

// The layer of a body's own element, held by the set so that every way out
// releases it; null with the reason left when it does not open.
DataStore* attributeLayer(const MissionElement* paraIn, const char* name, const std::string& base,
    MissionStoreSet& layers)
{
    DataStore* store = nullptr;
    const MissionElement* element = firstChildElement(paraIn, name);
    // A missing element returns before it is noted as asked, and no reason is set here; the reason
    // is set for a layer that is there but does not open.
    if (element == nullptr)
        return nullptr;
    MissionReport::noteAsked(paraIn, name);
    openMissionInputStore(element, store, base);
    // Appended at the back, which mergeIntoInput relies on when it takes the layer from the end of
    // the set's inputs.
    if (store != nullptr)
        layers.inputs().push_back(store);
    else
        StoreCore::LastError::fail(std::string("ParaIn/") + name, "图层无法打开：" + StoreCore::LastError::take());
    return store;
}

// Mission 34 edits its FilePathTarget layer, not its input: the layer is
// held, copied whole into a staged store named like it, and the copy takes
// its place only when the statistics succeeded.
bool targetStatistics(const AttributeMissionSettings& s, const MissionElement* paraIn, DataStore* input,
    const std::string& base, StoreCore::SpatialOperations relation)
{
    const MissionElement* element = firstChildElement(paraIn, "FilePathTarget");
    MissionReport::noteAsked(paraIn, "FilePathTarget");
    MissionStoreSet target;
    // The lock comes before the original is opened, so the content copied below is read while the
    // target is held. Lock and copy use the same staging slot 0, the one finishPair settles at the
    // end.
    if (!lockMissionOutputStore(element, base, -1, target.staging(0)))
        return false;
    DataStore* original = nullptr;
    openMissionInputStore(element, original, base);
    if (original == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePathTarget", "图层无法打开：" + StoreCore::LastError::take());
    target.inputs().push_back(original);
    DataStore* copy = nullptr;
    StoreCore::LastError::clear();
    // A call that reports success but leaves no store counts as a failure too.
    if (!createMissionOutputStore(original, element, base, copy, Geometries::GeometryType_Unknow, nullptr, -1,
            target.staging(0))
        || copy == nullptr)
        return StoreCore::LastError::fail("ParaIn/FilePathTarget", "无法建立编辑副本：" + StoreCore::LastError::take());
    // Handed to the set before the features are moved, so a failed move returns with the copy
    // already in the set's care.
    target.outputs().push_back(copy);
    if (!StoreTools::DataStoreFilter::moveData(original, copy, 10240))
        return StoreCore::LastError::fail("ParaIn/FilePathTarget", "无法建立编辑副本");
    // The roles differ from mission 54: the copy of the target layer receives the statistics, and
    // the mission's own input serves as the operator layer.
    const bool done = CartoKernel::LayerEdit::spatialStatistics(target.outputs()[0], s.targetFlagField.c_str(), input,
        s.operatorFlagField.c_str(), relation);
    // finishPair stands first so that it runs after failed statistics as well; with the operands
    // swapped, the short circuit would skip it. Its own error is reported only when the statistics
    // succeeded, otherwise their reason is left in place.
    if (!target.finishPair(0, done) && done)
        return StoreCore::LastError::fail("ParaIn/FilePathTarget", target.lastError());
    return done;
}

// Mission 30: the second layer's features (those of its SQL) appended to
// the edited input.
bool mergeIntoInput(const AttributeMissionSettings& s, const MissionElement* paraIn, DataStore*& edited,
    const std::string& base)
{
    MissionStoreSet layers;
    if (attributeLayer(paraIn, "FilePath2", base, layers) == nullptr)
        return false;
    // A reference to the set's own slot, not a copy of the pointer: were the pointer changed
    // through it, the set would see the new one.
    DataStore*& second = layers.inputs().back();
    FidList fids;
    // An SQL that finds nothing has to stop here. The empty list is also what dataMerge receives
    // when no SQL is given, so it could not tell the two cases apart.
    if (!s.mergeSql.empty() && !attributeSelection(s.mergeSql, second, fids))
        return false;
    return CartoKernel::LayerFusion::dataMerge(edited, second, fids, s.deleteDuplicate);
}

} // namespace

// Dispatches one mission id to its operation. Most branches work on edited itself; 36, 37 and 48
// also need output, and 34 changes a layer it opens on its own. A null edited returns false
// without setting a reason.
bool FunctionsProcessing::editAttributes(int id, const MissionElement* mission, const MissionElement* paraIn,
    DataStore*& edited, DataStore* output, const std::string& base)
{
    if (edited == nullptr)
        return false;
    AttributeMissionSettings s;
    readAttributeMissionSettings(id, mission, paraIn, s);
    // Declared outside the switch so that the side layers opened by a branch stay held until its
    // operation has returned.
    MissionStoreSet layers;
    // Worked out for all ids but used by 27, 34, 53 and 54; anything not set to intersect is
    // tested by containment.
    const StoreCore::SpatialOperations relation
        = s.intersects ? StoreCore::SpatialOperations_Intersects : StoreCore::SpatialOperations_Contains;
    switch (id) {
    case kAttributeBodyAggregateMission:
        return Polygons::processPolygonAggregate(edited, s.writeField.c_str(), s.tolerance, s.precision);
    case kAttributeBodyMeasureMission:
        // The seven fields are passed by position, 0 to 6, so their order in the settings decides
        // which measure goes into which field.
        return CartoKernel::LayerFusion::dataMeasure(edited, s.measureFields[0].c_str(), s.measureFields[1].c_str(),
            s.measureFields[2].c_str(), s.measureFields[3].c_str(), s.measureFields[4].c_str(),
            s.measureFields[5].c_str(), s.measureFields[6].c_str(), s.distinguishMeasure);
    case kAttributeBodyOrientationMission: {
        DataStore* lines = attributeLayer(paraIn, "LineFilePath", base, layers);
        if (lines == nullptr)
            return false;
        // The side layer comes first and the edited layer second, here and in 27; 54 has them the
        // other way round.
        return CartoKernel::LayerFusion::dataOrientation(lines, edited, s.orientationField.c_str(), s.distance,
            s.clockwise, static_cast<unsigned char>(s.catchPoint), s.symbolLength, s.offsetSize);
    }
    case kAttributeBodyStatisticsMission: {
        DataStore* polygons = attributeLayer(paraIn, "PolygonFilePath", base, layers);
        if (polygons == nullptr)
            return false;
        return CartoKernel::LayerFusion::dataStatistics(polygons, edited, s.statisticsField.c_str(), relation);
    }
    case kAttributeBodyMergeIntoInputMission:
        return mergeIntoInput(s, paraIn, edited, base);
    case kAttributeBodyTargetStatisticsMission:
        return targetStatistics(s, paraIn, edited, base, relation);
    case kAttributeBodyFieldEditMission:
        return editFields(s, edited);
    case kAttributeBodyRegionAggregateMission:
        return Polygons::processPolygonAggregate(edited, s.classField.c_str(), s.regionFlagField.c_str(),
            s.regionThreshold, s.thresholdScale);
    case kAttributeBodyRelatedUpdateMission: {
        DataStore* related = attributeLayer(paraIn, "RelateFilePath", base, layers);
        return CartoKernel::LayerEdit::updateAtrribute(edited, related, relation);
    }
    case kAttributeBodyOperatorStatisticsMission: {
        DataStore* operators = attributeLayer(paraIn, "OperatorFilePath", base, layers);
        if (operators == nullptr)
            return false;
        return CartoKernel::LayerEdit::spatialStatistics(edited, s.flagField.c_str(), operators,
            s.identityField.c_str(), relation);
    }
    case kAttributeBodyPolygonMergeMission:
    case kAttributeBodyPolygonMergeMission2:
        // A missing output gives false before the merge is called, with no reason set here.
        return output != nullptr && Polygons::processPolygonMerge(edited, output);
    case kAttributeBodyClassMergeMission:
        return output != nullptr
            && Polygons::processPolygonMerge(edited, s.classField.c_str(), output, s.regionThreshold,
                s.thresholdScale);
    default:
        return StoreCore::LastError::fail("任务编号 " + std::to_string(id), "不是属性任务");
    }
}

} // namespace TaskRunner
} // namespace Vel
