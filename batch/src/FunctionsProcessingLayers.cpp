// The layer missions that call one static operation of the CartoOps layer
// operators, built on the operator-mission frame: 18 (lines split at
// topology nodes), 31 (layers split by field values), 43 (random points),
// 45 and 46 (schema trim and
// feature-id field), 47 (intersection into a new layer), 51 (flags by
// spatial relation), 52 (flags within a tolerance) and 67 (stair lines
// chosen by their relation to stair polygons). The in-place
// missions write into a staged copy of each layer that takes the layer's
// place only after the operation succeeded, so a failed run leaves the
// layer as it was.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionParameterReaders.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <TaskRunner/PairReport.h>
#include <TaskRunner/TextHelpers.h>

#include <CartoOps/geometry/DataGeometryProcessor.h>
#include <CartoOps/layer/FeatureSchemaModify.h>
#include <CartoOps/layer/LayerEdit.h>
#include <CartoOps/symbol/StairsLineExtract.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <CartoOps/layer/LayerExtract.h>
#include <CartoOps/layer/LayerTopology.h>
#include <OverlayOps/relate/DataEntityRelate.h>
#include <CartoOps/layer/LayerFusion.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/StagedOutput.h>
#include <TaskRunner/PathHelpers.h>
#include <TaskRunner/WorkingFiles.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// Both layers of a flag mission must open: the target first, the operator
// layer only when the target did.
bool layerFlagOpenInputs(OperatorStores& stores)
{
    // One call opens the planned inputs; the rest are checks in a fixed order. When neither layer
    // opened, the target is therefore the one reported.
    stores.openInputs();
    if (!stores.anyOpened({"target"}))
        return noSourceOpened(stores, {"target"});
    // Asked apart from the target, so the message concerns the operator layer alone.
    if (!stores.anyOpened({"operator"}))
        return noSourceOpened(stores, {"operator"});
    return true;
}

// The staged copy of the list's first store, filled with its features: an
// in-place operation writes there. Null, with the reason in LastError, when
// it cannot be made.
StoreCore::DataStore* layerEditCopy(OperatorStores& stores, const std::string& list)
{
    // The caller must have put the "edit" output into the plan and made sure that the list's first
    // store is open: both front() calls rely on it. The copy belongs to stores, and callers pass
    // it on to the operation without releasing it.
    stores.createOutputs();
    const DataStoreList copies = stores.outputs("edit");
    const std::string where = layerElementText(stores.plan().outputs.front().element);
    // An empty list and a null first entry are the same failure here: there is nothing to write
    // into.
    if (copies.empty() || copies.front() == nullptr) {
        StoreCore::LastError::fail(where, "无法建立编辑副本");
        return nullptr;
    }
    // The features have to be in the copy before the operation runs, because the copy, not the
    // original, is what later stands in the layer's place. A partial transfer must end the
    // mission, or the layer would be replaced by an incomplete one.
    if (!StoreTools::DataStoreFilter::moveData(stores.list(list).front(), copies.front(), 10240)) {
        StoreCore::LastError::fail(where, "无法复制要素到编辑副本");
        return nullptr;
    }
    return copies.front();
}

// The plan of a flag mission with its in-place output: the target element
// names the staged copy that replaces the target.
bool layerFlagPlan(const MissionTable& table, const MissionElement* mission, const std::string& base, CallPlan& plan)
{
    // Shared by missions 51 and 52. The two checks catch elements missing from the mission; layers
    // that are named but do not open are left to layerFlagOpenInputs, so the two cases give
    // different messages.
    if (!planMission(table, mission, base, plan))
        return false;
    if (plan.layers("target").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 TargetFilePath");
    if (plan.layers("operator").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 OperatorFilePath");
    // Output and input share one element: "edit" is the list layerEditCopy reads back, and
    // "target" the input list it is made after.
    plan.outputs.push_back({plan.layers("target").front().element, "edit", "target", 0, 0});
    return true;
}

// Mission 52 writes into a field the target has: one it lacks fails the
// mission before the copy is made, naming the field.
bool layerFlagFieldPresent(const OperatorStores& stores, const std::string& field)
{
    // Needs an opened target, so it may run only after layerFlagOpenInputs has succeeded.
    StoreCore::DataStore* target = stores.list("target").front();
    // The conversion works on a copy. The schema lookup needs the name in the target's encoding,
    // while the message below still quotes the UTF-8 text of the mission.
    std::string local = field;
    if (!utf8ToLocalInPlace(local, target))
        return false;
    const StoreCore::FeatureSchema* schema = target->GetFeatureSchema();
    // An empty name, a target without a schema and an unknown field all end in the same message.
    // The order matters: the schema is tested for null before it is asked for the field.
    if (field.empty() || schema == nullptr || schema->GetFieldIndex(local.c_str()) < 0)
        return StoreCore::LastError::fail("ParaIn/FlagField “" + field + "”",
            "目标图层 " + layerElementText(stores.plan().layers("target").front().element) + " 没有此字段");
    return true;
}

} // namespace

namespace {

// The spatial operation mission 51 flags by: Crosses without a Method,
// Intersects for 1 and Contains for any other number.
StoreCore::SpatialOperations layerFusionFlagOperation(const CallPlan& plan)
{
    // The value map is searched instead of read with a default because a missing Method and a
    // Method of 0 differ: missing gives Crosses, while 0 gives Contains, as 2 or 7 would.
    const auto found = plan.values.find("Method");
    if (found == plan.values.end())
        return StoreCore::SpatialOperations_Crosses;
    // std::get requires the planned Method to be held as an int and throws for another type, so
    // the mission table has to plan it as one.
    return std::get<int>(found->second) == 1 ? StoreCore::SpatialOperations_Intersects
                                             : StoreCore::SpatialOperations_Contains;
}

// Lets unique_ptr hand a polygon back to GeometryFactory instead of calling delete on it.
// unique_ptr does not call the deleter for a null pointer, so an unread polygon needs no special
// case.
struct RandomPolygonDeleter {
    void operator()(Geometries::Polygon* polygon) const { Geometries::GeometryFactory::destoryGeometry(polygon); }
};

// One polygon of mission 43 with the element it came from and its count.
struct RandomPolygon {
    // Points into the mission tree and is not owned. It is kept so that a failure can be traced
    // back to the element's position among the children of ParaIn.
    const MissionElement* element = nullptr;
    // Sole owner of the polygon, which makes the struct movable but not copyable; adding it to a
    // vector takes std::move.
    std::unique_ptr<Geometries::Polygon, RandomPolygonDeleter> polygon;
    // Above zero for every entry that reaches the generation loop.
    int count = 0;
};

// The point layer of mission 43 under a temporary name (a temporary layer
// of a database), put in place by the staging's commit; a path of another
// kind is made where it names, as before.
StoreCore::DataStore* randomPointsStagedStore(const MissionElement* element, const std::string& base,
    StoreTools::StagedOutput& staging)
{
    // Chooses among three kinds of output by path: a shapefile, a layer in a database, or anything
    // else. The first two are staged, and the returned store is then the temporary one, so the
    // caller has to release it and commit the staging before the points appear under the final
    // name.
    const std::string path = resolveNodeDataPath(element, base);
    // No reason is set here; the caller reports the failure with its own general text.
    if (path.empty())
        return nullptr;
    // The last four characters, taken only when something precedes them: "roads.SHP" yields
    // ".SHP", then ".shp" after lower-casing, while a path that is just ".shp" yields an empty
    // extension.
    std::string extension = path.size() > 4 ? path.substr(path.size() - 4) : std::string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of a non-ASCII path can be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool shapefile = extension == ".shp";
    if (shapefile) {
        // Staging is given the native form of the path, while ensureParentDirectory below gets the
        // path as it was resolved.
        const std::string staged = staging.stageShapefile(toNativePath(path));
        if (staged.empty()) {
            // The staging's own error text is copied into LastError, since the caller looks only
            // there to explain a null store.
            StoreCore::LastError::set("ParaOut " + layerElementText(element), staging.lastError());
            return nullptr;
        }
        ensureParentDirectory(path);
        return createUserPointStoreAtPath(staged);
    }
    if (isDatabasePath(path)) {
        // The temporary layer is created in the same database as the final one; only the layer
        // name differs, so the path passed to createUserPointStore is unchanged.
        const std::string layer = staging.stageSqliteLayer(toNativePath(path), referenceFileTitle(path));
        if (layer.empty()) {
            StoreCore::LastError::set("ParaOut " + layerElementText(element), staging.lastError());
            return nullptr;
        }
        return createUserPointStore(path, layer);
    }
    // Nothing is staged on this way, which is why the caller tests staging.empty() before it
    // commits.
    return createStoreFromSchemaNode(element, base);
}

// Names a child of ParaIn for messages, counting from 1: position 0 reads "第 1 个子元素". The position
// is that among all children, including the skipped ones.
std::string randomPolygonName(const MissionElement* element, size_t position)
{
    return "ParaIn 第 " + std::to_string(position + 1) + " 个子元素 " + elementName(element);
}

// The layer element of a role of mission 63: its FilePath child, else its
// DataSource child; null without either.
const MissionElement* entityRoleLayer(const MissionElement* role)
{
    const MissionElement* layer = firstChildElement(role, "FilePath");
    return layer != nullptr ? layer : firstChildElement(role, "DataSource");
}

// The role's layer planned into its own list: nothing when the role has no
// layer element.
void entityPlanRole(CallPlan& plan, const char* list, const MissionElement* role)
{
    // Indexing the map creates the list when it is absent. A role without a layer is thus present
    // as an empty list rather than missing from the plan.
    plan.inputs[list];
    if (const MissionElement* layer = entityRoleLayer(role)) {
        PlannedLayer planned;
        planned.element = layer;
        planned.role = list;
        // Called once per role, so a list holds at most one layer. That is why callers may take
        // front() once they know that the list has an opened store.
        plan.inputs[list].push_back(planned);
    }
}

// The role elements ParaIn/Entity and ParaIn/NeedEntity of missions 66 and
// 67, each layer planned into its own list; false naming a missing role.
bool entityPlanRoles(CallPlan& plan, const MissionElement*& entityRole, const MissionElement*& needRole)
{
    // Both pointers are handed back to the caller, which reads Buffer, SelectionFeatures and
    // Fields from the role elements later. A role that exists but has no layer element passes here
    // with an empty list; entityOpenRoles deals with it.
    entityRole = firstChildElement(plan.paraIn, "Entity");
    needRole = firstChildElement(plan.paraIn, "NeedEntity");
    if (entityRole == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Entity");
    if (needRole == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 NeedEntity");
    entityPlanRole(plan, "entity", entityRole);
    entityPlanRole(plan, "needEntity", needRole);
    return true;
}

// Both role layers must open.
bool entityOpenRoles(OperatorStores& stores)
{
    // After a true result, the front() of both the "entity" and the "needEntity" list is an opened
    // store, which both callers use without a further check.
    stores.openInputs();
    if (!stores.anyOpened({"entity"}))
        return noSourceOpened(stores, {"entity"});
    if (!stores.anyOpened({"needEntity"}))
        return noSourceOpened(stores, {"needEntity"});
    return true;
}

// The texts of the children of a role's Fields element, in order.
StoreCore::StoreCoreVectorT<std::string> entityFieldList(const MissionElement* role)
{
    StoreCore::StoreCoreVectorT<std::string> fields;
    // Each child gives one entry, even when its text is empty, so the positions in the two roles'
    // lists stay comparable.
    for (const MissionElement* child : childElements(firstChildElement(role, "Fields")))
        fields.push_back(elementText(child));
    return fields;
}

// Setting names for DataEntityRelate. setRelateRule is overloaded, and three differently named
// settings lead to it, so those three use lambdas that pick the overload by the type they pass.
const SetterBinding<OverlayOps::DataEntityRelate>& entityRelateSetters()
{
    using Op = OverlayOps::DataEntityRelate;
    static const SetterBinding<Op> kSetters = {
        {"setRelateRuleOperation",
            [](Op& op, const SettingValue& value) {
                // The mission's number is cast as it stands, so it has to be a value of the
                // SpatialOperations enum already. The stairs table below maps its number instead.
                op.setRelateRule(static_cast<StoreCore::SpatialOperations>(std::get<int>(value)));
            }},
        {"setRelateRulePattern",
            [](Op& op, const SettingValue& value) { op.setRelateRule(std::get<std::string>(value).c_str()); }},
        {"setRelateRuleAssociation",
            [](Op& op, const SettingValue& value) {
                // Arrives as an int just like the operation setting; only the cast to
                // SpatialAssociationType sends it to a different overload.
                op.setRelateRule(static_cast<Op::SpatialAssociationType>(std::get<int>(value)));
            }},
        {"setIntersectGeometryType", bindSetter<Op, int>(&Op::setIntersectGeometryType)},
        {"setIntersectGeoLengthRatio", bindSetter<Op, double>(&Op::setIntersectGeoLengthRatio)},
        {"setIntersectGeoAreaRatio", bindSetter<Op, double>(&Op::setIntersectGeoAreaRatio)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
    };
    return kSetters;
}

} // namespace

// Relates the entity layer to the need-entity layer and writes the outcome back into the latter.
// The original need-entity store is used to read the selection and to fill a staged copy; the
// operator sees only that copy, so a failed write-back does not touch the layer itself.
bool FunctionsProcessing::ParseDataEntityRelateMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDataEntityRelateMission, mission, base, plan))
        return false;
    const MissionElement* entityRole = nullptr;
    const MissionElement* needRole = nullptr;
    if (!entityPlanRoles(plan, entityRole, needRole))
        return false;
    OperatorStores stores(plan, base);
    if (!entityOpenRoles(stores))
        return false;
    StoreCore::DataStore* entity = stores.list("entity").front();
    StoreCore::DataStore* need = stores.list("needEntity").front();
    OperatorPtr<OverlayOps::DataEntityRelate> relate(OverlayOps::DataEntityRelate::create());
    if (relate == nullptr)
        return StoreCore::LastError::fail("实体关联", "无法创建算子");
    // The roles' own settings first, each only when given; the selections
    // are read on the layers themselves, whose ids the need-entity copy keeps.
    if (const MissionElement* buffer = firstChildElement(entityRole, "Buffer"))
        relate->setFilterEntityBuffer(stringToDouble(elementText(buffer)));
    // Read against the entity store, and the next selection against the need-entity store: each
    // set of ids makes sense only in its own layer.
    if (const MissionElement* selection = firstChildElement(entityRole, "SelectionFeatures"))
        relate->setEntityFilter(readFeatureIdFilter(selection, entity));
    if (const MissionElement* selection = firstChildElement(needRole, "SelectionFeatures"))
        relate->setNeedEntityFilter(readFeatureIdFilter(selection, need));
    if (!applyCalls(*relate, entityRelateSetters(), plan.deferredCalls))
        return false;
    // The output is entered after stores was built on this plan, and layerEditCopy reads it
    // through stores.plan(). stores therefore has to refer to this very plan; with a private copy
    // it would not see the change.
    plan.outputs = {{plan.layers("needEntity").front().element, "edit", "needEntity", 0, 0}};
    StoreCore::DataStore* copy = layerEditCopy(stores, "needEntity");
    if (copy == nullptr)
        return false;
    relate->setDataStore_Entity(entity);
    // The copy takes the original's place in the operator, so flags and field updates land in the
    // staged layer.
    relate->setDataStore_NeedEntity(copy);
    // Filters first, relation last: the stores and filters have to be set before these calls, and
    // the write-backs below use what dealEntityRelate found.
    relate->dealEntityFilter();
    relate->dealNeedEntityFilter();
    relate->dealEntityRelate();
    // The write-backs decide the outcome: the need-entity layer is replaced
    // only when every one of them went through.
    bool written = true;
    const std::string flagField = elementText(firstChildElement(needRole, "FlagField"));
    // Only the lowest bit of ProcessMode counts here: 1 and 3 have it set, 2 does not, and a
    // missing ProcessMode counts as not set.
    const auto mode = plan.values.find("ProcessMode");
    const bool modeBit = mode != plan.values.end() && (std::get<unsigned char>(mode->second) & 1u) != 0;
    StoreCore::LastError::clear();
    // Either a field name or the mode bit is enough to flag. With the bit alone, the call gets an
    // empty field name.
    if (!flagField.empty() || modeBit)
        written = relate->flagEntityResult(flagField.c_str(), nullptr);
    // The two lists are matched by position: the first need-entity field belongs with the first
    // entity field, and so on.
    StoreCore::StoreCoreVectorT<std::string> entityFields = entityFieldList(entityRole);
    StoreCore::StoreCoreVectorT<std::string> needFields = entityFieldList(needRole);
    // Runs only after the flagging went through, and only for lists of equal, non-zero length. The
    // need-entity fields are the first argument.
    if (written && !entityFields.empty() && entityFields.size() == needFields.size())
        written = relate->needEntityUpdateEntity(needFields, entityFields);
    // Unequal lists are a warning and leave written as it was. With 3 entity fields and 2
    // need-entity fields no field is updated, yet the flags already written still take effect.
    if (entityFields.size() != needFields.size())
        MissionReport::warn("实体字段 " + std::to_string(entityFields.size()) + " 个与待关联字段 "
            + std::to_string(needFields.size()) + " 个不一致，未更新字段");
    // written starts as true, so a mission that asks for neither flags nor field updates finishes
    // as a success.
    return finishOperatorRun(stores, written, "实体关联");
}

namespace {

// Setting names for StairsLineExtract. Here, too, two settings lead to overloads of setRelateRule
// and go through lambdas; the other four are bound directly.
const SetterBinding<CartoKernel::StairsLineExtract>& stairsLineSetters()
{
    using Op = CartoKernel::StairsLineExtract;
    static const SetterBinding<Op> kSetters = {
        // Any Method other than 0 relates by intersection.
        {"setRelateRuleOperation",
            [](Op& op, const SettingValue& value) {
                // Both 1 and 5 give Intersects and only 0 gives Contains, so no number outside the
                // enum can reach the operator.
                op.setRelateRule(std::get<int>(value) != 0 ? StoreCore::SpatialOperations_Intersects
                                                           : StoreCore::SpatialOperations_Contains);
            }},
        {"setRelateRulePattern",
            [](Op& op, const SettingValue& value) { op.setRelateRule(std::get<std::string>(value).c_str()); }},
        {"setIntersectGeometryType", bindSetter<Op, int>(&Op::setIntersectGeometryType)},
        {"setIntersectGeoLengthRatio", bindSetter<Op, double>(&Op::setIntersectGeoLengthRatio)},
        {"setEntityBuffer", bindSetter<Op, double>(&Op::setEntityBuffer)},
        {"setExtractPercent", bindSetter<Op, double>(&Op::setExtractPercent)},
    };
    return kSetters;
}

} // namespace

// Shares the role elements and the opening step with the entity relation above, but reads both
// layers in place and exports the chosen lines to a new layer. No edit copy is needed, since
// neither input is written to by way of the plan's outputs.
bool FunctionsProcessing::ParseStairsLineExtractMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kStairsLineExtractMission, mission, base, plan))
        return false;
    const MissionElement* entityRole = nullptr;
    const MissionElement* needRole = nullptr;
    if (!entityPlanRoles(plan, entityRole, needRole))
        return false;
    // Tested before the layers are opened, so a mission without an output element fails without
    // any of the relating work.
    if (childElements(plan.paraOut).empty())
        return noOutputMade("ParaOut");
    OperatorStores stores(plan, base);
    if (!entityOpenRoles(stores))
        return false;
    StoreCore::DataStore* entity = stores.list("entity").front();
    StoreCore::DataStore* need = stores.list("needEntity").front();
    OperatorPtr<CartoKernel::StairsLineExtract> extract(CartoKernel::StairsLineExtract::create());
    if (extract == nullptr)
        return StoreCore::LastError::fail("台阶线提取", "无法创建算子");
    // The common settings are applied before the entity role's Buffer here, whereas the entity
    // relation applies them after its role settings.
    if (!applyCalls(*extract, stairsLineSetters(), plan.deferredCalls))
        return false;
    if (const MissionElement* buffer = firstChildElement(entityRole, "Buffer"))
        extract->setFilterEntityBuffer(stringToDouble(elementText(buffer)));
    if (const MissionElement* selection = firstChildElement(entityRole, "SelectionFeatures"))
        extract->setEntityFilter(readFeatureIdFilter(selection, entity));
    if (const MissionElement* selection = firstChildElement(needRole, "SelectionFeatures"))
        extract->setNeedEntityFilter(readFeatureIdFilter(selection, need));
    extract->setDataStore_Entity(entity);
    extract->setDataStore_NeedEntity(need);
    // These calls depend on each other: both filters are prepared, then the entities related, then
    // the lines chosen from that relation.
    extract->dealEntityFilter();
    extract->dealNeedEntityFilter();
    extract->dealEntityRelate();
    // The choice's own answer is not used: the export fails when no line
    // was chosen.
    extract->dealExtraction();
    // The output is made only now, after the relation and the choice, so a mission that stops
    // earlier leaves no new layer behind.
    StoreCore::DataStore* output = createOutputAfterFirstOpened(stores, plan, "needEntity", "output");
    if (output == nullptr)
        return false;
    StoreCore::LastError::clear();
    // The result is kept in a variable because the operator is gone by the time the run is
    // finished.
    const bool exported = extract->exportExtractResult(output);
    // The operator still holds pointers to the entity and need-entity stores, so it is let go
    // before finishOperatorRun deals with those stores.
    extract.reset();
    return finishOperatorRun(stores, exported, "台阶线提取");
}

// Either role may be absent: no step insists on an opened target or operator layer, and a role
// that is missing or did not open reaches the operation as a null store with an empty id list.
// Only the Parameter element is required.
bool FunctionsProcessing::ParseLayerEditEntityMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLayerEditEntityMission, mission, base, plan))
        return false;
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn", "缺少 Parameter");
    const MissionElement* targetRole = firstChildElement(plan.paraIn, "Target");
    const MissionElement* operatorRole = firstChildElement(plan.paraIn, "Operator");
    entityPlanRole(plan, "target", targetRole);
    entityPlanRole(plan, "operator", operatorRole);
    OperatorStores stores(plan, base);
    stores.openInputs();
    // front() on an empty list is undefined, so emptiness is tested first and null stands for a
    // layer that did not open.
    StoreCore::DataStore* target = stores.opened("target").empty() ? nullptr : stores.opened("target").front();
    StoreCore::DataStore* source = stores.opened("operator").empty() ? nullptr : stores.opened("operator").front();
    // Each role's selection is read on its own store, before the target is
    // copied: the copy keeps the target's feature ids.
    CartoKernel::LayerEdit::FidList targetIds;
    CartoKernel::LayerEdit::FidList sourceIds;
    if (target != nullptr)
        targetIds = readFeatureIdFilter(firstChildElement(targetRole, "SelectionFeatures"), target);
    if (source != nullptr)
        sourceIds = readFeatureIdFilter(firstChildElement(operatorRole, "SelectionFeatures"), source);
    StoreCore::DataStore* copy = nullptr;
    // Without a target there is nothing to stage, and the plan keeps the outputs it had.
    if (target != nullptr) {
        // The staged output is entered only now, because its element comes from the target list,
        // which is empty when the role names no layer.
        plan.outputs = {{plan.layers("target").front().element, "edit", "target", 0, 0}};
        copy = layerEditCopy(stores, "target");
        if (copy == nullptr)
            return false;
    }
    // A missing role passes a null store and an empty list: the operation
    // decides what that means.
    StoreCore::DataStore* named = copy;
    StoreCore::LastError::clear();
    // A missing GeometryType is passed as 0. number() answers a floating-point value, and the cast
    // drops any fraction.
    const bool ran = CartoKernel::LayerEdit::dataEntity(named, targetIds, plan.text("TargetEntityField").c_str(), source,
        sourceIds, plan.text("EntityCodeValue").c_str(), static_cast<int>(plan.number("GeometryType", 0.0)));
    // The operation may leave another handle in named. stores has to learn of it before
    // finishOperatorRun, or it would finish with the old one.
    if (copy != nullptr)
        stores.replaceOutput(copy, named);
    return finishOperatorRun(stores, ran, "实体构建");
}

// Passes all opened line layers to the operation as one list with one common output.
bool FunctionsProcessing::ParseLayerTopologySplitLineMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kTopologySplitLineMission, mission, base, plan))
        return false;
    if (childElements(plan.paraOut).empty())
        return noOutputMade("ParaOut");
    OperatorStores stores(plan, base);
    stores.openInputs();
    // Layers that did not open are left out and the mission goes on with the others; it fails only
    // when none opened.
    const DataStoreList lines = stores.opened("lines");
    if (lines.empty())
        return noSourceOpened(stores, {"lines"});
    StoreCore::DataStore* output = createOutputAfterFirstOpened(stores, plan, "lines", "output");
    if (output == nullptr)
        return false;
    // The operation takes its own list type, so the pointers are copied over one by one. The
    // stores stay with the OperatorStores object.
    CartoKernel::LayerTopology::StoreList inputs;
    for (StoreCore::DataStore* store : lines)
        inputs.push_back(store);
    return finishOperatorRun(stores, CartoKernel::LayerTopology::topoSplitLine(inputs, output), "拓扑打断线");
}

// Works without a call plan: it reads the attributes of each layer element itself, opens the
// layer, splits it and releases it. The null test on the mission stands here because no
// planMission call precedes it.
bool FunctionsProcessing::ParseLayerExtractLayeredMission(const MissionElement* mission, const std::string& base)
{
    if (mission == nullptr)
        return StoreCore::LastError::fail("任务元素", "为空");
    const MissionElement* paraIn = firstChildElement(mission, "ParaIn");
    // Without a ParaIn element, the mission's own children are taken as the layers.
    const std::vector<const MissionElement*> elements = childElements(paraIn != nullptr ? paraIn : mission);
    // Each layer is split with its own element's attributes and released
    // at once; the mission succeeds when every split that ran did, and at
    // least one ran.
    PairReport pairs;
    for (size_t i = 0; i < elements.size(); ++i) {
        const MissionElement* element = elements[i];
        // kMissingText marks an attribute that is not there. It must not go through listPieces, or
        // the marker itself would be used as a field name.
        const std::string fieldText = getAttributeText(element, "field");
        const std::vector<std::string> fields = fieldText == kMissingText ? std::vector<std::string>()
                                                                          : listPieces(fieldText);
        StoreCore::DataStore* store = nullptr;
        openMissionInputStore(element, store, base);
        // A layer that does not open is passed over without being recorded in pairs as failed.
        if (store == nullptr)
            continue;
        if (fields.empty()) {
            MissionReport::warn("图层 " + layerElementText(element) + " 没有 field 属性，未分层");
            // No object owns this store, so each way out of the loop body has to release it, this
            // early one included.
            releaseDataStore(store);
            continue;
        }
        // Only the exact text "false" turns this off; a missing attribute, "False" or "0" all keep
        // the name. removeNoGeoFeature below is read by stringToBool instead.
        const bool keepName = getAttributeText(element, "remainLayerName") != "false";
        // True unless the attribute holds an accepted boolean; a missing or empty attribute leaves
        // it without a warning.
        bool drop = true;
        const std::string dropText = getAttributeText(element, "removeNoGeoFeature");
        if (dropText != kMissingText && !dropText.empty()) {
            bool accepted = false;
            const bool value = stringToBool(dropText, &accepted);
            if (accepted)
                drop = value;
            else
                MissionReport::warn("图层 " + layerElementText(element) + " 的属性 removeNoGeoFeature “" + dropText
                    + "”不是 true 或 false，按 true");
        }
        const std::string valuesText = getAttributeText(element, "filterValues");
        const std::vector<std::string> values = valuesText == kMissingText ? std::vector<std::string>()
                                                                           : listPieces(valuesText);
        // Holds either the filter values or the field names, depending on the branch taken below.
        CartoKernel::LayerExtract::TextList texts;
        StoreCore::LastError::clear();
        bool split = false;
        // Filter values take precedence over the number of fields, and then only the first field
        // is used: fields A and B with values 1 and 2 split the layer by A alone, for 1 and 2.
        if (!values.empty()) {
            for (const std::string& value : values)
                texts.push_back(value.c_str());
            split = CartoKernel::LayerExtract::layeredLayer(store, fields.front().c_str(), texts, keepName, drop);
        } else if (fields.size() == 1) {
            split = CartoKernel::LayerExtract::layeredLayer(store, fields.front().c_str(), keepName, drop);
        } else {
            for (const std::string& field : fields)
                texts.push_back(field.c_str());
            // Several fields without filter values go to the overload that takes the whole list of
            // names.
            split = CartoKernel::LayerExtract::layeredLayer(store, texts, keepName, drop);
        }
        // Released whether or not the split succeeded, so no two layers are open at once.
        releaseDataStore(store);
        if (split)
            pairs.written();
        else
            pairs.failed(i, element, nullptr,
                StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("分层失败"));
    }
    return pairs.close(true, "没有一个图层被分层（无图层打开，或图层没有 field 属性）");
}

// First gathers the polygons with a usable count, then creates the staged point layer, then fills
// it. All mission errors that can be seen in the elements are therefore reported before any output
// exists.
bool FunctionsProcessing::ParseRandomPointsMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kRandomPointsMission, mission, base, plan))
        return false;
    std::vector<RandomPolygon> polygons;
    // Counts the polygons that could be read, whatever their randomCount. Kept apart from
    // polygons.size(), it tells "no polygon given" from "no polygon with a count above 0".
    size_t read = 0;
    const std::vector<const MissionElement*> children = childElements(plan.paraIn);
    for (size_t i = 0; i < children.size(); ++i) {
        RandomPolygon item;
        item.element = children[i];
        // The unique_ptr takes over the polygon at once, so the continue statements below free it.
        item.polygon.reset(readPolygonFromText(children[i]));
        if (item.polygon == nullptr) {
            MissionReport::warn(randomPolygonName(children[i], i) + " 没有给出多边形，已跳过");
            continue;
        }
        ++read;
        const std::string countText = getAttributeText(children[i], "randomCount");
        bool whole = false;
        // Two tests follow, and both have to pass: stringToInt must accept the text, and the text
        // may hold only signs, digits and spaces. "12" passes, while "12.5" is refused for its dot
        // and "1e3" for its letter.
        item.count = stringToInt(countText, &whole);
        // A count that is not a whole number has no meaning: the polygon
        // gets no points, and the log says so.
        if (!whole || countText.find_first_not_of("+-0123456789 ") != std::string::npos) {
            MissionReport::warn(randomPolygonName(children[i], i) + " 的 randomCount “" + countText
                + "”不是整数，已跳过");
            continue;
        }
        // A count of 0 or below adds no polygon and logs nothing, but the polygon was still
        // counted in read.
        if (item.count > 0)
            polygons.push_back(std::move(item));
    }
    if (read == 0)
        return StoreCore::LastError::fail("ParaIn", "没有一个子元素给出多边形");
    if (polygons.empty())
        return StoreCore::LastError::fail("ParaIn", "没有 randomCount 大于 0 的多边形");
    const std::vector<const MissionElement*> outputs = childElements(plan.paraOut);
    if (outputs.empty())
        return noOutputMade("ParaOut");
    // Only the first child of ParaOut is used; all polygons share this one layer.
    const MissionElement* outputElement = outputs.front();
    // Cleared so that the text appended to a creation failure can only come from the creation
    // itself.
    StoreCore::LastError::clear();
    StoreTools::StagedOutput staging;
    StoreCore::DataStore* output = randomPointsStagedStore(outputElement, base, staging);
    if (output == nullptr)
        return StoreCore::LastError::fail("ParaOut " + layerElementText(outputElement),
            "无法创建点图层" + (StoreCore::LastError::has() ? "：" + StoreCore::LastError::take() : std::string()));
    // Every polygon is tried; the mission succeeds only when each was
    // written, and those that were not are named.
    std::vector<std::string> failed;
    for (const RandomPolygon& item : polygons) {
        // Cleared for each polygon, otherwise one that fails without a reason would be reported
        // with the reason of an earlier one.
        StoreCore::LastError::clear();
        if (!CartoKernel::DataGeometryProcessor::generateRandPoints(output, item.polygon.get(), item.count)) {
            // The index in polygons cannot serve here, since skipped children leave no entry. With
            // three children of which the second was skipped, the third is entry 1 in polygons but
            // position 2 here, and is named as number 3.
            const size_t position = static_cast<size_t>(
                std::find(children.begin(), children.end(), item.element) - children.begin());
            const std::string why = StoreCore::LastError::has() ? StoreCore::LastError::take() : "原因不明";
            failed.push_back(randomPolygonName(item.element, position) + "：" + why);
        }
    }
    // The points take their place only when every polygon got its points
    // and the layer was closed cleanly.
    const bool released = releaseDataStore(output);
    if (failed.empty() && released) {
        // An output that was made directly under its final name has nothing staged and is complete
        // at this point.
        if (staging.empty() || staging.commit())
            return true;
        return StoreCore::LastError::fail("ParaOut " + layerElementText(outputElement), staging.lastError());
    }
    // Every polygon was written but the layer did not close properly, so the staged points are not
    // committed.
    if (failed.empty())
        return StoreCore::LastError::fail("ParaOut " + layerElementText(outputElement),
            "点图层未能写完" + (StoreCore::LastError::has() ? "：" + StoreCore::LastError::take() : std::string()));
    // The log gets one line for each failed polygon; the error itself gives the number and the
    // first case, followed by "等" when there are more.
    for (const std::string& line : failed)
        MissionReport::warn("随机点未生成：" + line);
    return StoreCore::LastError::fail("随机点生成", std::to_string(failed.size()) + " 个多边形未生成随机点（"
        + failed.front() + (failed.size() > 1 ? " 等）" : "）"));
}

// Serves two missions that differ only in the table, the operation and the wording; the id
// attribute decides between them, and any other id is refused before planning.
bool FunctionsProcessing::ParseFeatureSchemaModifyMission(const MissionElement* mission, const std::string& base)
{
    bool numbered = false;
    const int id = stringToInt(getAttributeText(mission, "id"), &numbered);
    if (!numbered || (id != 45 && id != 46))
        return StoreCore::LastError::fail("任务 id “" + getAttributeText(mission, "id") + "”", "不是 45 或 46");
    CallPlan plan;
    if (!planMission(id == 45 ? kSchemaRetrenchMission : kFeatureIdFieldMission, mission, base, plan))
        return false;
    const std::vector<PlannedLayer>& layers = plan.layers("layers");
    if (layers.empty())
        return StoreCore::LastError::fail("任务元素", "Mission 下没有 FilePath 或 DataSource 图层");
    // Each layer is edited, put in place and released before the next is
    // read; the mission succeeds only when every layer was.
    PairReport pairs;
    for (size_t i = 0; i < layers.size(); ++i) {
        // Each layer gets a copy of the plan narrowed to itself. stores then opens just this
        // layer, and the front() calls in layerEditCopy are sure to mean it.
        CallPlan one = plan;
        one.inputs["layers"] = {layers[i]};
        one.outputs = {{layers[i].element, "edit", "layers", 0, 0}};
        StoreCore::LastError::clear();
        // Lives for one turn of the loop, so the layer is let go before the next one is opened.
        OperatorStores stores(one, base);
        stores.openInputs();
        if (!stores.anyOpened({"layers"})) {
            // A layer that does not open counts as failed here, unlike in the layered split above,
            // and the remaining layers are still tried.
            pairs.failed(i, layers[i].element, nullptr, stores.noneOpened({"layers"}));
            continue;
        }
        StoreCore::DataStore* copy = layerEditCopy(stores, "layers");
        bool edited = false;
        if (copy != nullptr) {
            // The operation writes to the staged copy; the layer itself changes only through
            // finishOperatorRun.
            edited = id == 45 ? CartoKernel::FeatureSchemaModify::dataRetrench(copy)
                              : CartoKernel::FeatureSchemaModify::addFeatureIDField(copy, "f_uid");
            // The final answer replaces the operation's own, so an edit that worked but could not
            // be put in place is recorded as failed.
            edited = finishOperatorRun(stores, edited, id == 45 ? "字段精简" : "添加要素标识字段");
        }
        if (edited)
            pairs.written();
        else
            pairs.failed(i, layers[i].element, nullptr, StoreCore::LastError::take());
    }
    return pairs.close(true, "没有图层能打开");
}

// Intersects the first source layer with the first tool layer into one new layer, whose geometry
// type is settled from GeometryType before it is created.
bool FunctionsProcessing::ParseLayerIntersectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLayerIntersectMission, mission, base, plan))
        return false;
    // There is no default: the output cannot be created without knowing its geometry type, so a
    // missing value ends the mission before any layer is opened.
    const auto found = plan.values.find("GeometryType");
    if (found == plan.values.end())
        return StoreCore::LastError::fail("ParaIn/GeometryType", "缺少或不是整数，不知道输出的几何类型");
    const int geometryType = std::get<int>(found->second);
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 SrcFilePath");
    if (plan.layers("tool").empty())
        return StoreCore::LastError::fail("ParaIn", "缺少 ToolFilePath");
    if (plan.outputs.empty())
        return noOutputMade("ParaOut");
    // Further output elements are dropped, so that createOutputs makes no layer that would stay
    // empty.
    plan.outputs.resize(1);
    // Types 1 and 4 are kept and every other number creates the layer as type 2: a GeometryType of
    // 3 gives 2 here, while the operation below still receives 3.
    plan.outputs.front().geometryType = geometryType == 1 || geometryType == 4 ? geometryType : 2;
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    if (!stores.anyOpened({"tool"}))
        return noSourceOpened(stores, {"tool"});
    // Made only after both inputs are known to be open, so a missing layer leaves no empty output
    // behind.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    const bool ran = CartoKernel::LayerExtract::intersectDataStore(stores.list("source").front(),
        stores.list("tool").front(), outputs.front(), geometryType);
    return finishOperatorRun(stores, ran, "图层求交");
}

// Flags target features by their spatial relation to the operator layer, on a staged copy. The
// steps build on each other: the plan names the copy as output, the opening step guarantees both
// stores, and layerEditCopy fills the copy before dataFlag changes it.
bool FunctionsProcessing::ParseLayerFusionFlagMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!layerFlagPlan(kLayerFusionFlagMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    if (!layerFlagOpenInputs(stores))
        return false;
    StoreCore::DataStore* copy = layerEditCopy(stores, "target");
    if (copy == nullptr)
        return false;
    // A flag field added to the copy may answer a new handle for it.
    StoreCore::DataStore* flagged = copy;
    // The operator store is only passed along for comparison; the flag field and its content come
    // from the plan as text.
    const bool ran = CartoKernel::LayerFusion::dataFlag(flagged, stores.list("operator").front(),
        plan.text("FlagField").c_str(), plan.text("BaseFlagContent").c_str(), layerFusionFlagOperation(plan));
    // stores still knows the copy by its old handle. The exchange comes before finishOperatorRun
    // and is made even when the flagging failed, so that stores holds the current handle either
    // way.
    stores.replaceOutput(copy, flagged);
    return finishOperatorRun(stores, ran, "图层标记");
}

// Follows mission 51 with two differences: the flag field must already exist in the target, and a
// tolerance takes the place of the spatial operation.
bool FunctionsProcessing::ParseLayerFusionFlagWithGeometryMission(const MissionElement* mission,
    const std::string& base)
{
    CallPlan plan;
    if (!layerFlagPlan(kLayerFusionFlagWithGeometryMission, mission, base, plan))
        return false;
    OperatorStores stores(plan, base);
    // The order of the two tests matters: the field check reads the schema of the opened target,
    // and || skips it when the layers did not open.
    if (!layerFlagOpenInputs(stores) || !layerFlagFieldPresent(stores, plan.text("FlagField")))
        return false;
    StoreCore::DataStore* copy = layerEditCopy(stores, "target");
    if (copy == nullptr)
        return false;
    // The copy is passed directly and no handle is exchanged afterwards, as the field is already
    // there. A missing Tolerance is passed as 0.0.
    const bool ran = CartoKernel::LayerFusion::dataFlagWithGeometry(copy, stores.list("operator").front(),
        plan.text("FlagField").c_str(), plan.text("FlagString").c_str(), plan.number("Tolerance", 0.0));
    return finishOperatorRun(stores, ran, "图层容差标记");
}

} // namespace TaskRunner
} // namespace Vel
