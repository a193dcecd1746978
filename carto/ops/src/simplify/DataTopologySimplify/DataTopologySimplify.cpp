/*
 * Collects the layers, selections and settings of the simplification and runs its steps: get a
 * topology, simplify its arcs, write the outputs. The topology is either imported through a
 * connection or built from the source and point stores, and it is kept for later calls until a
 * reset. The steps reach it through getTopology, which answers null until a build or import has
 * succeeded, so their order is fixed. process() runs them once over all sources together, or once
 * for each source in single-layer mode, swapping the layer lists for the time of each run.
 */
#include <CartoOps/simplify/DataTopologySimplify.h>

#include <CartoOps/building/RectPolygonSimplify.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace CartoKernel {

using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The clean-up steps of a fresh build: self-intersections, arc crossings,
// redundant vertices, node fitting, duplicate arcs and pseudo nodes.
const std::uint64_t kTopoSimplifyBuildSteps = 63;

} // namespace

void DataTopologySimplify::CheckDeleter::operator()(DataSpatialCheck* check) const
{
    DataSpatialCheck::destroy(check);
}

void DataTopologySimplify::RectDeleter::operator()(RectPolygonSimplify* simplify) const
{
    RectPolygonSimplify::destroy(simplify);
}

// Either helper may come back null, and the constructor does not check. create() does, so
// instances should be obtained there.
DataTopologySimplify::DataTopologySimplify()
    : m_check(DataSpatialCheck::create())
    , m_rect(RectPolygonSimplify::create())
{
}

DataTopologySimplify::~DataTopologySimplify()
{
    reset();
}

DataTopologySimplify* DataTopologySimplify::create()
{
    DataTopologySimplify* op = new (std::nothrow) DataTopologySimplify();
    // Deleting a half-made operator runs the destructor and thus reset(), which is why reset()
    // tests m_check for null.
    if (op != nullptr && (op->m_check == nullptr || op->m_rect == nullptr)) {
        delete op;
        op = nullptr;
    }
    return op;
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void DataTopologySimplify::destroy(DataTopologySimplify*& op)
{
    delete op;
    op = nullptr;
}

// Forgets the layers, the settings by layer and the selections, and makes getTopology() answer
// null. The general tolerance and method, the connection and the rectangular simplifier's settings
// are not touched here. The stores themselves are not released, only the lists of them.
void DataTopologySimplify::reset()
{
    if (m_check != nullptr)
        m_check->reset(false);
    m_sources.clear();
    m_outputs.clear();
    m_shareNoSimplify.clear();
    m_shareSimplify.clear();
    m_points.clear();
    m_rivers.clear();
    m_epsilonByLayer.clear();
    m_typeByLayer.clear();
    m_noSimplify.clear();
    m_rectSelection.clear();
    m_selfCorrect.clear();
    m_built = false;
}

// ---- Layers -------------------------------------------------------------------

void DataTopologySimplify::addSourceDataStore(DataStore* store)
{
    // The order of the calls matters: buildTopology adds the stores in this order, which gives
    // them their layer indices, and process() pairs sources with outputs by position. A store
    // added twice is kept twice.
    if (store != nullptr)
        m_sources.push_back(store);
}

void DataTopologySimplify::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_outputs.push_back(store);
}

void DataTopologySimplify::addPointDataStore(DataStore* store)
{
    // Point stores join the topology after the sources, and in single-layer mode they take part in
    // each run. They are not passed to the writer as source layers.
    if (store != nullptr)
        m_points.push_back(store);
}

void DataTopologySimplify::addShareArcNoSimplifyDataStore(DataStore* store)
{
    if (store != nullptr)
        m_shareNoSimplify.push_back(store);
}

void DataTopologySimplify::addShareArcSimplifyDataStore(DataStore* store)
{
    if (store != nullptr)
        m_shareSimplify.push_back(store);
}

void DataTopologySimplify::addCorrectRiverSimplifyDataStore(DataStore* store)
{
    if (store != nullptr)
        m_rivers.push_back(store);
}

void DataTopologySimplify::addSimplifyEpsilonOfDataStore(DataStore* store, double epsilon)
{
    // The first value for a store stays: adding 2.0 and then 5.0 leaves 2.0 until reset() clears
    // it.
    if (store != nullptr)
        m_epsilonByLayer.emplace(store, epsilon);
}

void DataTopologySimplify::addSimplifyTypeOfDataStore(DataStore* store, TopologySimplifyType type)
{
    // As with the tolerance, a second type for the same store is ignored.
    if (store != nullptr)
        m_typeByLayer.emplace(store, type);
}

double DataTopologySimplify::getSimplifyEpsilonOf(DataStore* store) const
{
    // Answers -1.0 for a store without its own tolerance; the general tolerance is not filled in.
    const auto found = m_epsilonByLayer.find(store);
    return found != m_epsilonByLayer.end() ? found->second : -1.0;
}

TopologySimplifyType DataTopologySimplify::getSimplifyTypeOf(DataStore* store) const
{
    const auto found = m_typeByLayer.find(store);
    return found != m_typeByLayer.end() ? found->second : -1;
}

// Ids from several calls add up and duplicates are kept; they disappear when the keys are put into
// a set. An empty list creates no entry for the store, which matters because an existing
// rectangular selection changes the choice of method for the other arcs too.
void DataTopologySimplify::appendSelection(Selections& selections, DataStore* store, const FidList& ids)
{
    if (store == nullptr || ids.empty())
        return;
    FidList& list = selections[store];
    list.insert(list.end(), ids.begin(), ids.end());
}

// Returns false only when the query left an error. A null store or an empty condition selects
// nothing and counts as success, as does a condition that matches no feature.
bool DataTopologySimplify::addSelection(Selections& selections, DataStore* store, const char* where,
                                        const char* what)
{
    if (store == nullptr || where == nullptr || *where == '\0')
        return true;
    // The text reaches only the store's own query, which runs one read-only
    // statement; a text it refuses leaves its reason and no ids.
    LastError::clear();
    // The error state was cleared just before because it is the only sign of a refused query; an
    // older error would otherwise be taken for one.
    const FidList ids = store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects);
    if (LastError::has()) {
        LastError::addContext(std::string(what) + " selection");
        return false;
    }
    // Reached only after a query without error, so a failed call leaves the earlier selection
    // unchanged.
    appendSelection(selections, store, ids);
    return true;
}

void DataTopologySimplify::addNoSimplifyDataStoreSelection(DataStore* store, const FidList& ids)
{
    appendSelection(m_noSimplify, store, ids);
}

void DataTopologySimplify::addRectSimplifyDataStoreSelection(DataStore* store, const FidList& ids)
{
    appendSelection(m_rectSelection, store, ids);
}

void DataTopologySimplify::addSelfCorrectDataStoreSelection(DataStore* store, const FidList& ids)
{
    appendSelection(m_selfCorrect, store, ids);
}

bool DataTopologySimplify::addNoSimplifyDataStoreSelection(DataStore* store, const char* where)
{
    return addSelection(m_noSimplify, store, where, "no-simplify");
}

bool DataTopologySimplify::addRectSimplifyDataStoreSelection(DataStore* store, const char* where)
{
    return addSelection(m_rectSelection, store, where, "rectangular");
}

bool DataTopologySimplify::addSelfCorrectDataStoreSelection(DataStore* store, const char* where)
{
    return addSelection(m_selfCorrect, store, where, "self-correct");
}

DataTopologySimplify::FidList DataTopologySimplify::getNoSimplifySelection(DataStore* store) const
{
    // Hands out a copy, so changing the returned list does not affect the selection.
    const auto found = m_noSimplify.find(store);
    return found != m_noSimplify.end() ? found->second : FidList();
}

// ---- Settings -----------------------------------------------------------------

#define VEL_TOPO_SIMPLIFY_CHECK_SETTER(name, type)                                                             \
    void DataTopologySimplify::name(type value) { m_check->name(value); }
// These setters pass the value straight on to the spatial check and keep no copy in the operator.
VEL_TOPO_SIMPLIFY_CHECK_SETTER(setFuzzyTolerance, double)
VEL_TOPO_SIMPLIFY_CHECK_SETTER(setIntersectionEpsilon, double)
VEL_TOPO_SIMPLIFY_CHECK_SETTER(setRedundancyVertexTolerance, double)
VEL_TOPO_SIMPLIFY_CHECK_SETTER(setBreakFittingTolerance, double)
VEL_TOPO_SIMPLIFY_CHECK_SETTER(setTesselationMode, bool)
VEL_TOPO_SIMPLIFY_CHECK_SETTER(setPrecision, int)
#undef VEL_TOPO_SIMPLIFY_CHECK_SETTER

#define VEL_TOPO_SIMPLIFY_RECT_SETTER(name, type)                                                              \
    void DataTopologySimplify::name(type value) { m_rect->name(value); }
VEL_TOPO_SIMPLIFY_RECT_SETTER(setDealStyle, std::uint64_t)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setPolygonAreaLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setIslandAreaLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitAngle, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitAreaPercent, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitArea, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitLengthRate, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setObtuseAngleLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setSameLinePointAngle, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLengthWidthRatio, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setUConcaveArea, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setUConcaveAreaAmplifyRatio, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setAcuteAngleLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setAcuteArea, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setAcuteAreaPercent, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitLengthRateAcute, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setFlattenAngleParallelLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setFlattenAngleLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setFlattenAngleArea, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setFlattenAngleLimitMin, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setFlattenAngleAreaMin, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitLengthZ, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitAreaZ, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitAreaZPercent, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setLimitAngleZ, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setRightAngleLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setRatioRightAngle, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setRightAreaLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setArcAngleLimit, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setArcSegmentRatio, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setArcAngleDifference, double)
VEL_TOPO_SIMPLIFY_RECT_SETTER(setArcLengthLimit, double)
#undef VEL_TOPO_SIMPLIFY_RECT_SETTER

void DataTopologySimplify::setRedundancyVertexTolerance2(double value)
{
    // The plain setRedundancyVertexTolerance already goes to the spatial check, so the rectangular
    // simplifier's setting of the same name is reached through this one.
    m_rect->setRedundancyVertexTolerance(value);
}

Topology* DataTopologySimplify::getTopology() const
{
    // An emptied topology object outlives a reset: only a build since then
    // counts.
    return m_built ? m_check->getTopology() : nullptr;
}

// ---- Steps --------------------------------------------------------------------

bool DataTopologySimplify::buildTopology()
{
    // Three sources are tried in turn: a held topology that has arcs, an import through the
    // connection, and a build from the stores. A failed import is not an error in itself, as the
    // build follows.
    DataSpatialCheck& check = *m_check;
    Topology* held = getTopology();
    if (held != nullptr && held->getTopoArcsSize() > 0)
        return true;
    if (!m_connection.empty()
        && OverlayOps::TopologyOperatorFrame::importTopologyInto(check, m_connection, false, m_diagnostics)) {
        m_built = true;
        return true;
    }
    // A held topology without arcs is built again from the same stores.
    if (check.getOriginDataStoreCount() == 0) {
        // Stores are added only while the check holds none, so a repeated build does not enter
        // them twice. Sources go first: with two sources and one point store the layer indices are
        // 0, 1 and 2.
        for (DataStore* store : m_sources)
            check.addOriginDataStore(store);
        for (DataStore* store : m_points)
            check.addOriginDataStore(store);
    }
    if (check.getOriginDataStoreCount() == 0)
        return LastError::fail("topology simplification", "no source layer was given");
    // The arcs keep the ids of every feature they came from: the writer
    // finds the features by them.
    check.setMemeoryLinkFIDs(true);
    check.setLinkArcStyle(7);
    check.setTopoProcessType(kTopoSimplifyBuildSteps);
    LastError::clear();
    // A build that could not read some features still succeeds if it left a topology; the reason
    // stays in LastError for the caller to see.
    if (!check.buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some source features could not be read");
    m_built = check.getTopology() != nullptr;
    if (!m_built)
        return LastError::fail("topology simplification", "no topology was built");
    return true;
}

// Needs a built topology and at least one output. It can be called without simplify(), in which
// case the arcs are written as they stand.
bool DataTopologySimplify::exportResult()
{
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("topology simplification", "no topology has been built");
    if (m_outputs.empty())
        return LastError::fail("topology simplification", "no output layer was given");
    if (!m_onlyArcBuilder) {
        bool polygons = false;
        for (DataStore* store : m_sources) {
            const StoreCore::FeatureSchema* schema = store->GetFeatureSchema();
            if (schema != nullptr
                && (schema->GetGeomType() == Geometries::GeometryType_Polygon
                    || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon))
                polygons = true;
        }
        // One polygon layer among the sources is enough. The polygons have to be formed before the
        // writer is set up, since it is given the topology's net polygons below.
        if (polygons)
            topology->buildTopoPolygon();
    }
    OverlayOps::TopologyPartBuilder builder;
    builder.setSourceLayers(m_sources);
    builder.setResultLayers(m_outputs);
    builder.setTopology(topology);
    builder.setUnCertaintyLayerIDRule(m_unCertaintyLayerIdRule);
    builder.setUnCertaintyUseDelagatePoint(m_unCertaintyUseDelegatePoint);
    builder.setUnCertaintyUseEnvelopeIntersectAreaRatio(m_envelopeIntersectAreaRatio);
    builder.setUnCertaintyAreaRatio(m_unCertaintyAreaRatio);
    builder.setUnCertaintyNetPolygons(topology->getNetPolygons());
    builder.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    builder.setOnlyArcBuilder(m_onlyArcBuilder);
    builder.setNoRestuctPolygonRebuild(true);
    builder.setOverlayAreaRatio(0);
    builder.setRestructEntity(m_restructEntity);
    LastError::clear();
    // LastError was cleared just before, so its text here comes from the writer; without one a
    // general reason is reported.
    if (!builder.ouputResult())
        return LastError::fail("topology simplification",
                               LastError::has() ? LastError::text() : std::string("the outputs were not written"));
    return true;
}

// Only building and exporting decide the answer; what simplify() returns is not looked at.
bool DataTopologySimplify::runOnce()
{
    if (!buildTopology())
        return false;
    // A topology without arcs has nothing to simplify; its features are
    // still written.
    simplify();
    return exportResult();
}

bool DataTopologySimplify::process()
{
    if (!m_singleLayerSimplify)
        return runOnce();
    // Copies are needed because each run below overwrites both member lists, and they are put back
    // at the end.
    const StoreCore::StoreCoreVectorT<DataStore*> sources = m_sources;
    StoreCore::StoreCoreVectorT<DataStore*> outputs = m_outputs;
    bool result = false;
    bool ran = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Equal counts pair sources and outputs by position. Otherwise the first output takes
        // everything: three sources with three outputs use 0, 1 and 2, while three sources with
        // two outputs all write to output 0.
        const std::size_t out = sources.size() == outputs.size() ? i : 0;
        // This stops the loop only when there is no output at all, since the index is otherwise
        // within range.
        if (out >= outputs.size())
            break;
        // Each run's topology holds the one layer and the fixed points; the
        // writer gets that layer and its output.
        m_check->reset(false);
        // Without this, getTopology() would go on offering the previous layer's topology object
        // after the check was reset.
        m_built = false;
        m_sources.clear();
        m_sources.push_back(sources[i]);
        m_outputs.clear();
        m_outputs.push_back(outputs[out]);
        result = runOnce();
        ran = true;
        // The entry is copied back before the next run clears m_outputs, so a store exchanged
        // during the run is carried on, also when several sources share one output.
        outputs[out] = m_outputs[0];
    }
    // The caller's layer lists are whole again from here, while the spatial check still holds the
    // topology of the last layer that was run.
    m_sources = sources;
    m_outputs = outputs;
    // Reached with no source or no output, where runOnce() was not called and so gave no reason of
    // its own.
    if (!ran)
        return LastError::fail("topology simplification", "no source layer was run");
    return result;
}

} // namespace CartoKernel
} // namespace Vel
