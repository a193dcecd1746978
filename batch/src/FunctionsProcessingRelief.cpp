// The relief and hydrography missions of the operator-mission frame: label
// points selected against polygons (69), contour values arranged (75) and
// contour lines inserted (76) in place on one contour layer, channels
// deleted by their relation to lakes or copied (77), skeleton lines
// optimized (81). 75 and 76 work on a
// staged copy of the layer, which takes the layer's place only after the
// operation succeeded: a run that fails half way leaves the layer as it was.

#include <TaskRunner/FunctionsProcessing.h>

#include "OperatorMission/MissionTables.h"

#include <TaskRunner/CodePages.h>
#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/MissionStoreSet.h>
#include <TaskRunner/MissionStores.h>
#include <TaskRunner/WorkingFiles.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <CartoOps/contour/ContourLineGener.h>
#include <CartoOps/point/LabelPtSelect.h>
#include <CartoOps/river/DataDirectionNormalize.h>
#include <CartoOps/river/DeleteChannel.h>
#include <RefineOps/Skeleton/SkeletonLinesOptimizer.h>
#include <StoreTools/StagedOutput.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>
#include <string>

namespace Vel {
namespace TaskRunner {

using namespace OperatorMission;

namespace {

// The key of each entry is the setter's own name and the value a binding that unpacks a plan value
// and calls it. The type argument of bindSetter has to agree with the parameter of the member it
// binds; text settings go through bindTextSetter instead. The table is a function-local static, so
// it is built once, on the first call, and the returned reference stays valid for the rest of the
// run.
const SetterBinding<CartoKernel::ContourLineGener>& contourGenerSetters()
{
    using Op = CartoKernel::ContourLineGener;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTopoTorlerence", bindSetter<Op, double>(&Op::setFuzzyTopoTorlerence)},
        {"setIntersectionTopoTorlerence", bindSetter<Op, double>(&Op::setIntersectionTopoTorlerence)},
        {"setArrayIntervalValue", bindSetter<Op, double>(&Op::setArrayIntervalValue)},
        {"setArrayTorlerence", bindSetter<Op, double>(&Op::setArrayTorlerence)},
        {"setLinkMaxDis", bindSetter<Op, double>(&Op::setLinkMaxDis)},
        {"setLinkPecent", bindSetter<Op, double>(&Op::setLinkPecent)},
        {"setShouQuLineCode", bindTextSetter<Op>(&Op::setShouQuLineCode)},
        {"setJiQuLineCode", bindTextSetter<Op>(&Op::setJiQuLineCode)},
        {"setEleFieldName", bindTextSetter<Op>(&Op::setEleFieldName)},
        {"setCodeFieldName", bindTextSetter<Op>(&Op::setCodeFieldName)},
    };
    return kSetters;
}

// The layer's schema with a String field of 64 for the field the operator
// writes, when the layer lacks it; null when the layer has it (or no field
// is named). The name is UTF-8.
std::unique_ptr<StoreCore::FeatureSchema> contourSchemaWithField(StoreCore::DataStore* layer,
    const std::string& field)
{
    // The name is converted on a local copy because the layer's schema is searched in the layer's
    // own code page, not in UTF-8. A failed conversion also ends in null, so the caller then
    // creates the copy with the layer's schema unchanged. Only an index below 0 counts as a
    // missing field.
    StoreCore::FeatureSchema* schema = layer->GetFeatureSchema();
    std::string local = field;
    if (field.empty() || schema == nullptr || !utf8ToLocalInPlace(local, layer)
        || schema->GetFieldIndex(local.c_str()) >= 0)
        return nullptr;
    // The field goes into a clone, so the schema held by the open source layer is never altered.
    // Its key is one above the highest in use: with a highest key of 7 the new field gets 8 and
    // cannot collide with an existing one.
    std::unique_ptr<StoreCore::FeatureSchema> widened(schema->Clone());
    widened->AddField(widened->GetMaxKey() + 1,
        StoreCore::Field::CreateField(local.c_str(), "", StoreCore::DataType_String, 64, 0, ""), true);
    return widened;
}

// Opens the contour layer and a staged copy of it under its own element
// (with the written field added when the layer lacks it): the copy is the
// store the operator changes. False, naming the layer, when either cannot
// be had.
bool openContourEditCopy(const MissionElement* element, const std::string& base, const std::string& writtenField,
    MissionStoreSet& stores)
{
    const std::string where = "ParaIn/FilePath " + layerElementText(element);
    // The lock comes before the layer is even opened, and it uses the same staging slot 0 that the
    // copy is created in below and that finishPair(0, ...) later settles. All three have to name
    // the same slot.
    if (!lockMissionOutputStore(element, base, -1, stores.staging(0)))
        return false;
    StoreCore::DataStore* layer = nullptr;
    openMissionInputStore(element, layer, base);
    // The layer is handed to the store set before the null test, so it belongs to the set on every
    // return path. It also keeps input 0 and output 0 as one pair for finishPair.
    stores.inputs().push_back(layer);
    if (layer == nullptr)
        return StoreCore::LastError::fail(where, "等高线图层无法打开：" + StoreCore::LastError::take());
    StoreCore::DataStore* copy = nullptr;
    const std::unique_ptr<StoreCore::FeatureSchema> schema = contourSchemaWithField(layer, writtenField);
    // The error is cleared here so that the has() test below can only see a reason left by the
    // creation or the move. Otherwise an older message would be reported as the cause of a failed
    // copy.
    StoreCore::LastError::clear();
    const bool created = createMissionOutputStore(layer, element, base, copy, Geometries::GeometryType_Unknow,
        schema.get(), -1, stores.staging(0));
    stores.outputs().push_back(copy);
    // Three things can fail: the creation call, the returned pointer, and the transfer of the
    // features. A copy holding only part of the layer must not go on to the operator, since it
    // would later replace the whole layer.
    if (!created || copy == nullptr || !StoreTools::DataStoreFilter::moveData(layer, copy, 10240))
        return StoreCore::LastError::fail(where, "无法建立编辑副本："
                + (StoreCore::LastError::has() ? StoreCore::LastError::take() : std::string("无法创建")));
    return true;
}

// Both missions: the plan read before the layer opens, the operator run on
// the staged copy, the copy put in place only after success.
bool runContourGener(const MissionTable& table, const MissionElement* mission, const std::string& base,
    bool (*operation)(CartoKernel::ContourLineGener&))
{
    // Everything that can be checked from the plan alone comes first, so a mission without a layer
    // or without Parameter fails before any lock is taken or copy made. Only the first planned
    // contour layer is used.
    CallPlan plan;
    if (!planMission(table, mission, base, plan))
        return false;
    const std::vector<PlannedLayer>& layers = plan.layers("contours");
    if (layers.empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "未给出等高线图层（只读取 ParaIn 的 FilePath 子元素）");
    if (plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "未给出");
    MissionStoreSet stores;
    // The value of CodeFieldName names the field the operator writes, so it decides whether the
    // copy gets an extra column. If it is empty, the copy keeps the layer's schema.
    if (!openContourEditCopy(layers.front().element, base, plan.text("CodeFieldName"), stores))
        return false;
    OperatorPtr<CartoKernel::ContourLineGener> gener(CartoKernel::ContourLineGener::create());
    // The operator is given the staged copy, output 0, and not the opened layer. Handing it the
    // input would change the original directly and defeat the staging.
    gener->setSourceDataStore(stores.output(0));
    // Immediate calls are applied before deferred ones, both from the same setter table, and a
    // failure in the first group skips the second. Returning here leaves the pair unfinished, so
    // the copy is not put in place.
    if (!applyCalls(*gener, contourGenerSetters(), plan.immediateCalls)
        || !applyCalls(*gener, contourGenerSetters(), plan.deferredCalls))
        return false;
    const bool ran = operation(*gener);
    // The operator is destroyed before finishPair, so that it no longer refers to the copy when
    // the store set closes it and swaps it in. The result is kept in ran because the operator is
    // gone by then.
    gener.reset();
    // setIfNone adds the general message only where the operator left no reason of its own, so a
    // more exact one survives.
    if (!ran)
        StoreCore::LastError::setIfNone("等高线 " + layerElementText(layers.front().element), "处理未完成");
    if (stores.finishPair(0, ran))
        return true;
    // After a successful operation the failure can only come from putting the copy in place, so
    // the store set's error is reported. If the operation itself failed, its reason is already
    // recorded and must not be overwritten.
    if (ran)
        StoreCore::LastError::set("ParaIn/FilePath " + layerElementText(layers.front().element), stores.lastError());
    return false;
}

bool arrangeContours(CartoKernel::ContourLineGener& gener)
{
    return gener.arrayContours();
}

bool insertContours(CartoKernel::ContourLineGener& gener)
{
    // Success is judged by the absence of an error after the call, so any message left over from
    // opening, copying or applying settings has to go first, or a good insertion would be counted
    // as failed.
    StoreCore::LastError::clear();
    gener.insertContourLine();
    // The insertion answers nothing; a write it could not make leaves its
    // reason.
    return !StoreCore::LastError::has();
}

const SetterBinding<CartoKernel::LabelPtSelect>& labelPointSetters()
{
    using Op = CartoKernel::LabelPtSelect;
    static const SetterBinding<Op> kSetters = {
        {"setElevField", bindTextSetter<Op>(&Op::setElevField)},
        {"setSelectMethod",
            [](Op& op, const SettingValue& value) {
                // The plan holds the method as a plain int, which is cast to the operator's enum
                // without a range check here. The setting therefore has to be planned as an int,
                // since std::get asks for exactly that type.
                op.setSelectMethod(static_cast<CartoKernel::LabelPtSelectMethod>(std::get<int>(value)));
            }},
    };
    return kSetters;
}

const SetterBinding<CartoKernel::DeleteChannel>& deleteChannelSetters()
{
    using Op = CartoKernel::DeleteChannel;
    static const SetterBinding<Op> kSetters = {
        {"setOutsideLineString", bindSetter<Op, bool>(&Op::setOutsideLineString)},
        {"setMultiLineString", bindSetter<Op, bool>(&Op::setMultiLineString)},
        {"setLakeBuffer", bindSetter<Op, double>(&Op::setLakeBuffer)},
        {"setOffsetDis", bindSetter<Op, double>(&Op::setOffsetDis)},
    };
    return kSetters;
}

// Mission 69 uses the last layer of each role and the first child of ParaOut
// only, made after that point layer.
void labelPointPlanLayers(CallPlan& plan)
{
    for (const char* list : {"polygons", "points"}) {
        std::vector<PlannedLayer>& layers = plan.inputs[list];
        // Everything but the last entry is erased: of layers A, B, C only C stays. Since one entry
        // remains at most, front() and template index 0 both mean that layer in the code that
        // follows.
        if (layers.size() > 1)
            layers.erase(layers.begin(), layers.end() - 1);
    }
    // Outputs already in the plan are dropped and replaced by at most one. Without a point layer
    // there is nothing to model it on, so the list stays empty; the caller tests the points first
    // and so reports the missing input rather than the output.
    plan.outputs.clear();
    const std::vector<const MissionElement*> children = childElements(plan.paraOut);
    if (!children.empty() && !plan.layers("points").empty())
        plan.outputs.push_back({children.front(), "output", "points", 0, 0});
}

// Mission 77's channels and outputs: the FilePath children of ParaIn, each
// in its place; output i is the i-th of the first FilePath child of ParaOut
// and every sibling after it, whatever its name, made after channel i.
void deleteChannelPlanLayers(CallPlan& plan)
{
    std::vector<PlannedLayer>& channels = plan.inputs["channels"];
    for (const MissionElement* child : childElements(plan.paraIn)) {
        if (elementName(child) == "FilePath") {
            PlannedLayer layer;
            layer.element = child;
            layer.role = "FilePath";
            channels.push_back(layer);
        }
    }
    size_t i = 0;
    for (const MissionElement* element = firstChildElement(plan.paraOut, "FilePath"); element != nullptr;
         element = element->next_sibling()) {
        // Siblings can be text or comment nodes as well as elements. They are passed over without
        // advancing i, so white space or a comment between two outputs does not shift the pairing.
        if (element->type() != rapidxml::node_element)
            continue;
        // Outputs beyond the number of channels are ignored. With two channels and three elements,
        // the first two get template index 0 and 1 and the third is not planned.
        if (i < channels.size())
            plan.outputs.push_back({element, "output", "channels", i, 0});
        ++i;
    }
}

// The created output of each channel position, null where the channel did
// not open or its output was not made.
DataStoreList deleteChannelOutputs(const OperatorStores& stores)
{
    // The result has as many entries as there are channel positions, so it can be indexed in step
    // with the channel list. If three channels are planned and the output of the second could not
    // be made, it reads first output, null, third output.
    DataStoreList outputs(stores.list("channels").size(), nullptr);
    for (const HeldOutput& held : stores.heldOutputs()) {
        if (held.store != nullptr && held.planned != nullptr && held.planned->templateIndex < outputs.size())
            outputs[held.planned->templateIndex] = held.store;
    }
    return outputs;
}

const SetterBinding<RefineOps::SkeletonLinesOptimizer>& skeletonOptimizerSetters()
{
    using Op = RefineOps::SkeletonLinesOptimizer;
    static const SetterBinding<Op> kSetters = {
        {"setCrossLength", bindSetter<Op, double>(&Op::setCrossLength)},
        {"setLinkDoubleTShapeScale", bindSetter<Op, double>(&Op::setLinkDoubleTShapeScale)},
        {"setLinkTCrossShapeScale", bindSetter<Op, double>(&Op::setLinkTCrossShapeScale)},
        {"setIShapeFittingAngle", bindSetter<Op, double>(&Op::setIShapeFittingAngle)},
        {"setMinLineLengthEpsilon", bindSetter<Op, double>(&Op::setMinLineLengthEpsilon)},
        {"setTShapeLength", bindSetter<Op, double>(&Op::setTShapeLength)},
        {"setTipAngle", bindSetter<Op, double>(&Op::setTipAngle)},
        {"setEndTShapeScale", bindSetter<Op, double>(&Op::setEndTShapeScale)},
        {"setSmallCrossLength", bindSetter<Op, double>(&Op::setSmallCrossLength)},
        {"setDoubleWaveAngleEpsilon", bindSetter<Op, double>(&Op::setDoubleWaveAngleEpsilon)},
        {"setLShapeToIShapeScale", bindSetter<Op, double>(&Op::setLShapeToIShapeScale)},
        {"setLShapeToIShapeLength", bindSetter<Op, double>(&Op::setLShapeToIShapeLength)},
        {"setIsOptimizeDelaunay", bindSetter<Op, bool>(&Op::setIsOptimizeDelaunay)},
        {"setDelaunayTShapeLength", bindSetter<Op, double>(&Op::setDelaunayTShapeLength)},
        {"setDelaunayTShapeScale", bindSetter<Op, double>(&Op::setDelaunayTShapeScale)},
        {"setDelaunayTShapeMode", bindSetter<Op, std::uint64_t>(&Op::setDelaunayTShapeMode)},
        {"setOutlineBuffer", bindSetter<Op, double>(&Op::setOutlineBuffer)},
        {"setDangleLengthMinus", bindSetter<Op, bool>(&Op::setDangleLengthMinus)},
        {"setMinRectAreaRatio", bindSetter<Op, double>(&Op::setMinRectAreaRatio)},
        {"setDensityScale", bindSetter<Op, double>(&Op::setDensityScale)},
        {"setDensityThreshold", bindSetter<Op, double>(&Op::setDensityThreshold)},
        {"setCollinearAngleEpsilon", bindSetter<Op, double>(&Op::setCollinearAngleEpsilon)},
        {"setRedundancyVertexEpsilon", bindSetter<Op, double>(&Op::setRedundancyVertexEpsilon)},
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"setSingleEntityDelaunay", bindSetter<Op, bool>(&Op::setSingleEntityDelaunay)},
        {"setOptimizeOriginalPolygon", bindSetter<Op, bool>(&Op::setOptimizeOriginalPolygon)},
        {"setOptimizeMaxSpokeSize", bindSetter<Op, std::uint64_t>(&Op::setOptimizeMaxSpokeSize)},
        {"setOptimizeDeltaAngle", bindSetter<Op, double>(&Op::setOptimizeDeltaAngle)},
        {"setOptimizeMaxMinScale", bindSetter<Op, double>(&Op::setOptimizeMaxMinScale)},
        {"setModeStyle", bindSetter<Op, unsigned char>(&Op::setModeStyle)},
        {"setCheckSimpleShapeMode", bindSetter<Op, unsigned char>(&Op::setCheckSimpleShapeMode)},
        {"setShearDisEpsilon", bindSetter<Op, double>(&Op::setShearDisEpsilon)},
        {"setShearAngleEpsilon", bindSetter<Op, double>(&Op::setShearAngleEpsilon)},
        {"setLExtendAngleEpsilon", bindSetter<Op, double>(&Op::setLExtendAngleEpsilon)},
        {"setLTRemainLengthEpsilon", bindSetter<Op, double>(&Op::setLTRemainLengthEpsilon)},
    };
    return kSetters;
}

// The four settings of 81 that are always set, after the outputs.
bool skeletonAlwaysSet(const PlannedCall& call)
{
    // The comparison uses the element name of the call, without the "set" prefix the setter table
    // carries. A name missing from this list falls into the group applied before the outputs are
    // added.
    return call.element == "IsOptimizeDelaunay" || call.element == "DelaunayTShapeLength"
        || call.element == "DelaunayTShapeScale" || call.element == "DelaunayTShapeMode";
}

// Mission 81's outputs: child j of every Layers element of ParaOut after
// source j, a line layer without a note, a layer of the source's type for
// "OptimizeSrsDataStores"; other notes are skipped.
void skeletonPlanOutputs(CallPlan& plan)
{
    const size_t sources = plan.layers("source").size();
    for (const MissionElement* element = firstChildElement(plan.paraOut, "Layers"); element != nullptr;
         element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element || elementName(element) != "Layers")
            continue;
        const std::string note = getAttributeText(element, "note");
        // A missing attribute is recognized by comparing with kMissingText, the value
        // getAttributeText gives for it. Plain elements yield line outputs, noted ones the
        // "optimized" outputs.
        const bool plain = note == kMissingText;
        if (!plain && note != "OptimizeSrsDataStores")
            continue;
        // The count starts again for each Layers element, so a plain one and a noted one with two
        // children each both pair their children with sources 0 and 1. Children past the number of
        // sources get no output.
        size_t j = 0;
        for (const MissionElement* child : childElements(element)) {
            if (j < sources)
                plan.outputs.push_back({child, plain ? "lines" : "optimized", "source", j,
                    plain ? static_cast<int>(Geometries::GeometryType_LineString) : 0});
            ++j;
        }
    }
}

// The Delaunay layer of 81: a polygon shapefile at the store path the name
// gives (relative to the base, ".shp" added without an extension), staged
// like every output and put in place only after the run succeeded.
class SkeletonDelaunayLayer {
public:
    SkeletonDelaunayLayer() = default;
    // Copying is forbidden because the object owns a raw store pointer: two copies would both
    // release the same store.
    SkeletonDelaunayLayer(const SkeletonDelaunayLayer&) = delete;
    SkeletonDelaunayLayer& operator=(const SkeletonDelaunayLayer&) = delete;
    // The destructor body runs before the members are destroyed, so the store is released while
    // m_staging still exists.
    ~SkeletonDelaunayLayer() { releaseDataStore(m_store); }

    static std::string pathOf(const std::string& name, const std::string& base)
    {
        std::string path = joinedSettingPath(name, base);
        const size_t separator = path.find_last_of("\\/");
        const size_t dot = path.rfind('.');
        // A dot counts as an extension only when it stands after the last separator. In
        // "work.1/tin" the dot is at 4 and the separator at 6, so the result is "work.1/tin.shp";
        // "tin.shp" stays as it is, and so does a name with another extension.
        if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
            path += ".shp";
        return path;
    }

    bool create(const std::string& name, const std::string& base, StoreCore::DataStore* templateStore)
    {
        m_path = pathOf(name, base);
        const std::string staged = m_staging.stageShapefile(m_path);
        if (staged.empty())
            return StoreCore::LastError::fail("ParaIn/Parameter/DelaunayLayer " + name, m_staging.lastError());
        ensureParentDirectory(m_path);
        // The store is created at the staged path, with the polygon type in place of the
        // template's own type. m_path is used only for the parent directory and the final
        // position. Success needs both the return value and a non-null store.
        if (!createStoreLikeSource(templateStore, staged, referenceFileTitle(staged), m_store,
                Geometries::GeometryType_Polygon, nullptr)
            || m_store == nullptr) {
            StoreCore::LastError::setIfNone("ParaIn/Parameter/DelaunayLayer " + name, "无法创建");
            return false;
        }
        return true;
    }

    StoreCore::DataStore* store() const { return m_store; }

    // Released; in place when the run succeeded, removed otherwise.
    bool finish(bool succeeded)
    {
        // The store is released whatever the outcome, and before commit, so the staged files are
        // no longer held by it when they are moved. Setting the pointer to null keeps the
        // destructor from releasing the same store again.
        const bool released = releaseDataStore(m_store);
        m_store = nullptr;
        // A failed release also blocks the commit, because the file may then not be completely
        // written.
        if (!succeeded || !released)
            return false;
        if (!m_staging.commit())
            return StoreCore::LastError::fail("ParaIn/Parameter/DelaunayLayer " + m_path, m_staging.lastError());
        return true;
    }

private:
    // The final path, kept from create so that finish can name it in a commit error.
    std::string m_path;
    StoreTools::StagedOutput m_staging;
    StoreCore::DataStore* m_store = nullptr;
};

} // namespace

// The operator is fed in a fixed order: sources, constraint, ordinary settings, Delaunay layer,
// output layers, and last the four settings that are always set. Each step returns on failure,
// before the optimization runs.
bool FunctionsProcessing::ParseSkeletonLinesOptimizerMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kSkeletonLinesOptimizerMission, mission, base, plan))
        return false;
    if (firstChildElement(plan.paraIn, "Layers") == nullptr)
        return StoreCore::LastError::fail("ParaIn/Layers", "未给出");
    if (plan.layers("source").empty())
        return StoreCore::LastError::fail("ParaIn/Layers", "没有骨架线的源图层（restrict 不为 true 的图层）");
    // Only the last constraint layer is kept, and this happens before the stores are opened, so
    // the dropped ones are never opened. setConstraintLayer takes a single store.
    std::vector<PlannedLayer>& constraints = plan.inputs["constraint"];
    if (constraints.size() > 1)
        constraints.erase(constraints.begin(), constraints.end() - 1);
    skeletonPlanOutputs(plan);
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"source"}))
        return noSourceOpened(stores, {"source"});
    OperatorPtr<RefineOps::SkeletonLinesOptimizer> optimizer(RefineOps::SkeletonLinesOptimizer::create());
    const DataStoreList sources = stores.opened("source");
    for (StoreCore::DataStore* source : sources)
        optimizer->addSourceLayer(source);
    const DataStoreList constraint = stores.opened("constraint");
    if (!constraint.empty())
        optimizer->setConstraintLayer(constraint.front());
    std::vector<PlannedCall> settings, alwaysSet;
    // The deferred calls are split into two groups, each keeping the order of the plan, because
    // one is applied before the outputs are added and the other after.
    for (const PlannedCall& call : plan.deferredCalls)
        (skeletonAlwaysSet(call) ? alwaysSet : settings).push_back(call);
    if (!applyCalls(*optimizer, skeletonOptimizerSetters(), settings))
        return false;
    SkeletonDelaunayLayer delaunay;
    const std::string delaunayName = plan.text("DelaunayLayer");
    if (!delaunayName.empty()) {
        // The last opened source serves as the template of the Delaunay layer. back() is valid
        // because the run has already returned if no source opened.
        if (!delaunay.create(delaunayName, base, sources.back()))
            return false;
        optimizer->setDelaunayLayer(delaunay.store());
    }
    stores.createOutputs();
    // Here all planned outputs have to exist, unlike in the label point and channel missions,
    // which go on as soon as one was made.
    if (!stores.everyOutputMade())
        return false;
    for (StoreCore::DataStore* store : stores.outputs("lines"))
        optimizer->addOutputLayer(store);
    for (StoreCore::DataStore* store : stores.outputs("optimized"))
        optimizer->addOptimizeSourceLayer(store);
    if (!applyCalls(*optimizer, skeletonOptimizerSetters(), alwaysSet))
        return false;
    const bool ran = optimizer->dealOptimizeSkeletonLines();
    // The optimizer goes before the stores are finished, so it holds no reference to layers that
    // are about to be closed and moved.
    optimizer.reset();
    // The outputs, and the Delaunay layer with them, take their places only
    // once the optimization succeeded.
    const bool finished = finishOperatorRun(stores, ran, "骨架线优化");
    // Without a Delaunay layer the result is simply that of the outputs. With one, finish is
    // called even after a failed run so that the store is released, and it commits only if the
    // outputs were finished; the mission succeeds only if both did.
    return delaunay.store() == nullptr && delaunayName.empty() ? finished : delaunay.finish(finished) && finished;
}

bool FunctionsProcessing::ParseLabelPtSelectMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kLabelPtSelectMission, mission, base, plan))
        return false;
    labelPointPlanLayers(plan);
    if (plan.layers("polygons").empty())
        return StoreCore::LastError::fail("ParaIn", "没有 note=\"PolygonDataStore\" 的面图层");
    if (plan.layers("points").empty())
        return StoreCore::LastError::fail("ParaIn", "没有 note=\"ReduceDataStore\" 的点图层");
    if (plan.outputs.empty())
        return StoreCore::LastError::fail("ParaOut", "没有输出图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    for (const char* list : {"polygons", "points"}) {
        // Each role is tested separately, so the error names the one that could not be opened. It
        // also guarantees that the single entry of both lists is not null when front() is passed
        // to the operator below.
        if (!stores.anyOpened({list}))
            return noSourceOpened(stores, {list});
    }
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("ParaOut");
    OperatorPtr<CartoKernel::LabelPtSelect> select(CartoKernel::LabelPtSelect::create());
    select->setPolygonDataStore(stores.list("polygons").front());
    select->setReduceDataStore(stores.list("points").front());
    if (!applyCalls(*select, labelPointSetters(), plan.deferredCalls))
        return false;
    // The four limits go in through one call, so they are read from the plan here instead of
    // through the setter table. One that is not given counts as 0.0.
    select->setExThres(plan.number("LimitArea", 0.0), plan.number("LimitDis", 0.0), plan.number("MinDisBtwnPts", 0.0),
        plan.number("GridLen", 0.0));
    select->dealSelect();
    // dealSelect returns nothing that is used, so the run is judged by the export, which writes
    // the selection into the output layer.
    return finishOperatorRun(stores, select->exportSelectResult(outputs.front()), "注记点选取");
}

bool FunctionsProcessing::ParseDeleteChannelMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDeleteChannelMission, mission, base, plan))
        return false;
    deleteChannelPlanLayers(plan);
    if (plan.layers("channels").empty())
        return StoreCore::LastError::fail("ParaIn/FilePath", "没有河渠图层");
    OperatorStores stores(plan, base);
    stores.openInputs();
    const DataStoreList lakes = stores.opened("lakes");
    // The lakes that were opened decide the mode. With at least one, channels are deleted by their
    // relation to them and Parameter is required; with none, the channels are copied and no
    // settings are applied, so a missing Parameter does not matter.
    const bool lakeMode = !lakes.empty();
    if (lakeMode && plan.parameter == nullptr)
        return StoreCore::LastError::fail("ParaIn/Parameter", "未给出（有湖泊图层时需要）");
    if (!stores.anyOpened({"channels"}))
        return noSourceOpened(stores, {"channels"});
    stores.createOutputs();
    // list() keeps the planned positions, with null for a channel that did not open, while
    // opened() is used where position does not matter. The index j therefore fits channels,
    // outputs and the planned layers alike.
    const DataStoreList& channels = stores.list("channels");
    const DataStoreList outputs = deleteChannelOutputs(stores);
    if (stores.outputs("output").empty())
        return noOutputMade("ParaOut");
    // Channels and outputs go by position: a channel without its output
    // (or an output without its channel) is skipped, never shifted onto
    // the next.
    if (!lakeMode) {
        bool copied = true;
        for (size_t j = 0; j < channels.size(); ++j) {
            if (channels[j] == nullptr || outputs[j] == nullptr)
                continue;
            if (!OverlayOps::DataStoreSetup::convertDataStore(channels[j], outputs[j])) {
                StoreCore::LastError::setIfNone("河渠 " + layerElementText(plan.layers("channels")[j].element),
                    "复制未完成");
                // The first failed copy ends the loop, and the whole run is then finished as
                // failed, including the channels already copied.
                copied = false;
                break;
            }
        }
        return finishOperatorRun(stores, copied, "河渠复制");
    }
    OperatorPtr<CartoKernel::DeleteChannel> deletion(CartoKernel::DeleteChannel::create());
    if (!applyCalls(*deletion, deleteChannelSetters(), plan.deferredCalls))
        return false;
    for (size_t j = 0; j < channels.size(); ++j) {
        if (channels[j] != nullptr && outputs[j] != nullptr)
            deletion->addSourceChannelDataStore(channels[j]);
    }
    for (StoreCore::DataStore* lake : lakes)
        deletion->addSourceLakeDataStore(lake);
    // The condition is the same as in the loop that added the sources, so the operator receives
    // sources and destinations in matching order. If the middle one of three channels has no
    // output, sources 0 and 2 are added and then destinations 0 and 2. Changing one condition
    // without the other would pair a channel with the wrong output.
    for (size_t j = 0; j < channels.size(); ++j) {
        if (channels[j] != nullptr && outputs[j] != nullptr)
            deletion->addDstChannelDataStore(outputs[j]);
    }
    return finishOperatorRun(stores, deletion->selectLineString(), "河渠删除");
}

bool FunctionsProcessing::ParseContourArrayMission(const MissionElement* mission, const std::string& base)
{
    // Arranging and inserting share the whole run and differ only in the mission table and the
    // operation passed in, which returns whether it succeeded.
    return runContourGener(kContourArrayMission, mission, base, &arrangeContours);
}

bool FunctionsProcessing::ParseContourInsertMission(const MissionElement* mission, const std::string& base)
{
    return runContourGener(kContourInsertMission, mission, base, &insertContours);
}

namespace {

// Text entries, here the name fields and the flag field, use bindTextSetter. The three tolerances
// are bound like those of the skeleton optimizer, and the process mode is passed as an unsigned
// char.
const SetterBinding<CartoKernel::DataDirectionNormalize>& directionNormalizeSetters()
{
    using Op = CartoKernel::DataDirectionNormalize;
    static const SetterBinding<Op> kSetters = {
        {"setFuzzyTolerance", bindSetter<Op, double>(&Op::setFuzzyTolerance)},
        {"setIntersectionEpsilon", bindSetter<Op, double>(&Op::setIntersectionEpsilon)},
        {"setRedundancyVertexTolerance", bindSetter<Op, double>(&Op::setRedundancyVertexTolerance)},
        {"addNameFields", bindTextSetter<Op>(&Op::addNameFields)},
        {"setProcessMode", bindSetter<Op, unsigned char>(&Op::setProcessMode)},
        {"setBufferWidth", bindSetter<Op, double>(&Op::setBufferWidth)},
        {"setFlagField", bindTextSetter<Op>(&Op::setFlagField)},
    };
    return kSetters;
}

} // namespace

bool FunctionsProcessing::ParseDataDirectionNormalizeMission(const MissionElement* mission, const std::string& base)
{
    CallPlan plan;
    if (!planMission(kDirectionNormalizeMission, mission, base, plan))
        return false;
    // Both roles are needed. They are checked in the plan first, which catches a missing element,
    // and again after opening, which catches layers that are named but could not be opened.
    if (plan.layers("line").empty())
        return failNoLayers("LineDataStores");
    if (plan.layers("restrict").empty())
        return failNoLayers("RestrictDataStores");
    OperatorStores stores(plan, base);
    stores.openInputs();
    if (!stores.anyOpened({"line"}))
        return noSourceOpened(stores, {"line"});
    if (!stores.anyOpened({"restrict"}))
        return noSourceOpened(stores, {"restrict"});
    // The turned lines exist only in the outputs: a run without one would
    // pass for done having written nothing.
    stores.createOutputs();
    const DataStoreList outputs = stores.outputs("output");
    if (outputs.empty())
        return noOutputMade("DstDataStores");
    OperatorPtr<CartoKernel::DataDirectionNormalize> normalize(CartoKernel::DataDirectionNormalize::create());
    for (StoreCore::DataStore* store : stores.opened("line"))
        normalize->addSrcLineDataStore(store);
    for (StoreCore::DataStore* store : stores.opened("restrict"))
        normalize->addRestrictDataStore(store);
    for (StoreCore::DataStore* store : outputs)
        normalize->addResLineDataStore(store);
    if (!applyCalls(*normalize, directionNormalizeSetters(), plan.deferredCalls))
        return false;
    const bool ran = normalize->process();
    // The stores the operator reports as its results are handed over under "output" before the run
    // is finished, so that finishOperatorRun works with them. This has to happen while normalize
    // is still alive, and it is done whether or not process succeeded.
    stores.adoptOutputs("output", normalize->getResultDataStores());
    return finishOperatorRun(stores, ran, "线方向规范化");
}

} // namespace TaskRunner
} // namespace Vel
