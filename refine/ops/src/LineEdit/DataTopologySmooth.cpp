/*
 * Smooths the lines of vector layers through one topology, so that a border several features share
 * is a single arc and gets one new line for them together. The calls run in order: sources and
 * settings first, then buildTopology, smooth and exportResult, the last two failing while the
 * topology has no arcs. The frame member holds the topology and the reader that builds it, and the
 * methods work on that shared state. Layers are given as stores but matched by layer id, which is
 * a store's position among the sources. Failures return false and leave their text in LastError.
 */
#include <RefineOps/LineEdit/DataTopologySmooth.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyEntityBuild.h>
#include <CartoKernel/line/LineStringSimplifier.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <map>
#include <memory>
#include <new>
#include <set>
#include <utility>

namespace Vel {
namespace RefineOps {

using Algorithm::TopoArc;
using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using RefineKernel::LineStringSmooth;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The lists of one smoothing pass, by layer id.
struct TopoSmoothPass {
    // Held as pairs because the kept features are listed per layer: (0, 7) and (1, 7) are
    // different features.
    std::set<std::pair<int, int>> keptFeatures; // (layer id, feature id)
    std::set<int> sharedNoSimplify;
    std::set<int> sharedSimplify;
    // The two flags tell a list that was not given from one that was: without a simplify list
    // shared arcs are free to change, with one they need to be named by it.
    bool sharedNoSimplifyGiven = false;
    bool sharedSimplifyGiven = false;
    std::map<int, double> rates;
};

// The layer ids of the features that share the arc: the even entries of
// its common-FID list.
std::vector<int> topoSmoothSharingLayers(const TopoArc* arc)
{
    // The list holds pairs of layer id and feature id, so {2, 14, 5, 9} gives layers 2 and 5. The
    // bound i + 1 < size skips a last entry that has no partner, and an empty list gives no
    // layers. A layer can appear more than once.
    std::vector<int> layers;
    const auto& common = arc->getCommonFIDs();
    for (std::size_t i = 0; i + 1 < common.size(); i += 2)
        layers.push_back(common[i]);
    return layers;
}

// Decides whether an arc keeps its line, with the first rule that applies winning: a kept feature
// on the arc, then "not shared" which frees it, then the no-simplify list, then the simplify list.
// With neither list given, shared arcs are smoothed like the others.
bool topoSmoothArcKept(const TopoSmoothPass& pass, const TopoArc* arc)
{
    // Tested before the sharing rules, so one kept feature holds the arc still for its neighbours
    // too, whether the arc is shared or not.
    if (!pass.keptFeatures.empty()) {
        Algorithm::AlgorithmVectorT<int> ids;
        Algorithm::AlgorithmVectorT<int> layers;
        Algorithm::TopologyEntityBuild::searchArcEntityInfo(arc, ids, layers);
        for (std::size_t i = 0; i < ids.size() && i < layers.size(); ++i)
            if (pass.keptFeatures.count(std::make_pair(layers[i], ids[i])) != 0)
                return true;
    }
    if (arc->getCommonFIDs().empty())
        return false;
    const std::vector<int> sharing = topoSmoothSharingLayers(arc);
    // Once a no-simplify list is given it settles the matter alone, and the simplify list is not
    // looked at. One listed layer on either side is enough to keep the arc.
    if (pass.sharedNoSimplifyGiven) {
        if (pass.sharedNoSimplify.count(arc->getLayerID()) != 0)
            return true;
        for (int layer : sharing)
            if (pass.sharedNoSimplify.count(layer) != 0)
                return true;
        return false;
    }
    // Here both sides must be listed: the arc's own layer and at least one sharing layer. With the
    // list {1, 3}, an arc of layer 1 is smoothed if layer 3 shares it, but kept if the only
    // sharing layer is 2.
    if (pass.sharedSimplifyGiven) {
        if (pass.sharedSimplify.count(arc->getLayerID()) == 0)
            return true;
        for (int layer : sharing)
            if (pass.sharedSimplify.count(layer) != 0)
                return false;
        return true;
    }
    return false;
}

// Picks the smoothing rate for one arc: the first of its layers, in the order the search returns
// them, that has a rate of its own. If layers 4 and 2 use the arc and the rates are {2: 0.3, 4:
// 0.6}, the result is 0.6. An arc none of whose layers has a rate gets the general one passed in.
double topoSmoothArcRate(const TopoSmoothPass& pass, const TopoArc* arc, double rate)
{
    if (pass.rates.empty())
        return rate;
    RefineKernel::TopologyArcFilter::IntVector ids;
    RefineKernel::TopologyArcFilter::IntVector layers;
    RefineKernel::TopologyArcFilter::searchArcEntityInfo(arc, ids, layers, true);
    for (int layer : layers) {
        const auto found = pass.rates.find(layer);
        if (found != pass.rates.end())
            return found->second;
    }
    return rate;
}

// The line with its nearly collinear vertices taken out, both ends kept: a
// closed line is thinned as the open line from its start round to its last
// vertex before the start, so that the node it starts at stays a vertex.
Geometries::LineString* topoSmoothThinned(const Geometries::LineString* line, double angle)
{
    using CartoKernel::LineStringSimplifier;
    // A closed line with fewer than four points has at most two distinct vertices besides the
    // closing one, so it goes through the plain open-line path.
    const std::size_t count = line->getPointsCount();
    if (count < 4 || !line->isClosed())
        return LineStringSimplifier::simplifyThreePointAngle(line, angle, true);
    Geometries::GeoVectorT<Geometries::Point> open;
    // Leaves out the closing point: A B C D A becomes A B C D, whose ends A and D both stay.
    for (std::size_t i = 0; i + 1 < count; ++i)
        open.push_back(line->getPoint(i));
    // The temporary path is freed on return, while the thinned line is a separate object that the
    // caller must free.
    Algorithm::OwnedGeometry<Geometries::LineString> path(Geometries::GeometryFactory::createLineString(open));
    Geometries::LineString* thinned = LineStringSimplifier::simplifyThreePointAngle(path.get(), angle, true);
    // Closes the ring again with the original start point, so A C D becomes A C D A and still
    // begins and ends exactly on the node.
    if (thinned != nullptr)
        thinned->appendPoint(line->getPoint(0));
    return thinned;
}

} // namespace

// The angle is in radians: 5 degrees is about 0.0873.
DataTopologySmooth::DataTopologySmooth() : m_flattenAngle(3.14159265358979323846 * 5 / 180) {}

DataTopologySmooth::~DataTopologySmooth()
{
    reset();
}

// Returns null both when memory runs out and when the frame has no spatial check. Later code such
// as layerIdOf uses that check without testing it, so objects should come from here.
DataTopologySmooth* DataTopologySmooth::create()
{
    auto* op = new (std::nothrow) DataTopologySmooth();
    if (op != nullptr && op->m_frame.getDataSpatialCheck() == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void DataTopologySmooth::destroy(DataTopologySmooth*& op)
{
    delete op;
    op = nullptr;
}

// Empties the layer lists and per-layer settings but does not touch the general ones, such as
// tension, rate and flatten angle. No store is deleted here, and the destructor runs the same
// steps.
void DataTopologySmooth::reset()
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->reset(false);
    m_results.clear();
    m_sharedNoSimplify.clear();
    m_sharedSimplify.clear();
    m_rates.clear();
    m_noSimplify.clear();
}

void DataTopologySmooth::addSourceDataStore(DataStore* store)
{
    m_frame.addSourceLayer(store);
}

void DataTopologySmooth::addOutputDataStore(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void DataTopologySmooth::addShareArcNoSimplifyDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sharedNoSimplify.push_back(store);
}

void DataTopologySmooth::addShareArcSimplifyDataStore(DataStore* store)
{
    if (store != nullptr)
        m_sharedSimplify.push_back(store);
}

// The first rate given for a store stays: 0.2 followed by 0.5 leaves 0.2. The rate is not checked
// here, and smooth() leaves an arc alone when its rate is zero or negative.
void DataTopologySmooth::addSimplifyEpsilonOfDataStore(DataStore* store, double rate)
{
    if (store == nullptr)
        return;
    for (const auto& entry : m_rates)
        if (entry.first == store)
            return;
    m_rates.emplace_back(store, rate);
}

// Repeated calls for one store add up in a single entry. Duplicate ids do no harm, because
// smooth() gathers them in a set.
void DataTopologySmooth::addNoSimplifyDataStoreSelection(DataStore* store, const StoreCoreVectorT<int>& ids)
{
    if (store == nullptr || ids.empty())
        return;
    for (auto& entry : m_noSimplify)
        if (entry.first == store) {
            entry.second.insert(entry.second.end(), ids.begin(), ids.end());
            return;
        }
    m_noSimplify.emplace_back(store, ids);
}

// The query runs at once, so the ids are those that match at the time of this call. A condition
// that matches nothing adds no entry.
void DataTopologySmooth::addNoSimplifyDataStoreSelection(DataStore* store, const char* where)
{
    if (store == nullptr || where == nullptr || *where == '\0')
        return;
    // The text reaches only the store's own query, which reads and never
    // writes.
    addNoSimplifyDataStoreSelection(store, store->CriteriaQuery(where, nullptr, StoreCore::SpatialOperations_Intersects));
}

// A value outside 0 to 1 leaves the former tension in place, and so does NaN, as both comparisons
// are then false.
void DataTopologySmooth::setTension(double tension)
{
    if (tension >= 0 && tension <= 1)
        m_tension = tension;
}

// Each setter passes its value to the spatial check's method of the same name, so the name given
// to the macro must exist in both classes.
#define VEL_TOPOSMOOTH_READER_SETTER(name, type)                                                               \
    void DataTopologySmooth::name(type value)                                                                  \
    {                                                                                                          \
        if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())                                           \
            check->name(value);                                                                                \
    }
VEL_TOPOSMOOTH_READER_SETTER(setFuzzyTolerance, double)
VEL_TOPOSMOOTH_READER_SETTER(setIntersectionEpsilon, double)
VEL_TOPOSMOOTH_READER_SETTER(setRedundancyVertexTolerance, double)
VEL_TOPOSMOOTH_READER_SETTER(setTesselationMode, bool)
VEL_TOPOSMOOTH_READER_SETTER(setPrecision, int)
#undef VEL_TOPOSMOOTH_READER_SETTER

bool DataTopologySmooth::hasTopology() const
{
    // A topology without arcs counts as none, which lets buildTopology run again and makes smooth
    // and exportResult fail.
    const Topology* topology = m_frame.getTopology();
    return topology != nullptr && topology->getTopoArcsSize() != 0;
}

// The id is the position among the sources, so the first source is 0. A store that is not a source
// gives -1, which callers must test before using it as a layer.
int DataTopologySmooth::layerIdOf(const DataStore* store) const
{
    const std::size_t count = m_frame.getOriginDataStoreCount();
    for (std::size_t i = 0; i < count; ++i)
        if (m_frame.getDataSpatialCheck()->getOriginDataStore(i) == store)
            return static_cast<int>(i);
    return -1;
}

bool DataTopologySmooth::buildTopology()
{
    LastError::clear();
    // An existing topology is kept as it stands, arcs already smoothed included, and the call
    // succeeds without building.
    if (hasTopology())
        return true;
    TopologyOperatorFrame::BuildSettings settings;
    settings.memoryLinkFIDs = true;
    settings.linkArcStyle = 7;
    settings.processType = 63;
    if (!m_frame.standardBuild(settings))
        return LastError::fail("topology smoothing", "no source layer was given");
    return true;
}

// Turns the stored settings into layer ids, computes the new lines, sets them, then brings the
// topology up to date. A second call starts from the arcs as the first one left them, so smoothing
// adds up.
bool DataTopologySmooth::smooth()
{
    LastError::clear();
    if (!hasTopology())
        return LastError::fail("topology smoothing", "no topology has been built");
    Topology* topology = m_frame.getTopology();

    TopoSmoothPass pass;
    // Kept features and rates of a store that is not a source are passed over, since no arc could
    // match them.
    for (const auto& entry : m_noSimplify) {
        const int layer = layerIdOf(entry.first);
        if (layer >= 0)
            for (int id : entry.second)
                pass.keptFeatures.emplace(layer, id);
    }
    // Taken from the lists as given and not from the ids found, because giving a list already
    // changes how shared arcs are treated.
    pass.sharedNoSimplifyGiven = !m_sharedNoSimplify.empty();
    pass.sharedSimplifyGiven = !m_sharedSimplify.empty();
    for (DataStore* store : m_sharedNoSimplify)
        pass.sharedNoSimplify.insert(layerIdOf(store));
    for (DataStore* store : m_sharedSimplify)
        pass.sharedSimplify.insert(layerIdOf(store));
    for (const auto& entry : m_rates) {
        const int layer = layerIdOf(entry.first);
        if (layer >= 0)
            pass.rates.emplace(layer, entry.second);
    }

    KernelPtr<LineStringSmooth> kernel(LineStringSmooth::create());
    if (kernel == nullptr)
        return LastError::fail("topology smoothing", "the smoothing kernel cannot be made");
    kernel->setSmoothStyle(m_smoothType);
    kernel->setTension(m_tension);

    // The new lines are set only after every arc was read: an arc's
    // entities and rate are read from the topology as built.
    std::vector<std::pair<TopoArc*, Geometries::LineString*>> smoothed;
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
        TopoArc* arc = topology->getTopoArc(i);
        // Skipped arcs never enter the list below, so their lines stay exactly as they were,
        // without thinning either.
        if (arc == nullptr || arc->getLineString() == nullptr || topoSmoothArcKept(pass, arc))
            continue;
        const double rate = topoSmoothArcRate(pass, arc, m_rate);
        if (rate <= 0)
            continue;
        // The thinned line lives for one round of the loop and must outlast the kernel's work on
        // it, which ends with the reset below.
        Algorithm::OwnedGeometry<Geometries::LineString> thinned(
            topoSmoothThinned(arc->getLineString(), m_flattenAngle));
        if (thinned == nullptr)
            continue;
        kernel->setLineString(thinned.get());
        kernel->setSmoothRate(rate);
        kernel->process();
        // The line belongs to the kernel, which is reset and used again for the next arc, so a
        // clone is kept. Without a result the arc keeps its old line.
        if (const Geometries::LineString* line = kernel->getSmoothedLineString())
            smoothed.emplace_back(arc, line->clone());
        kernel->reset();
    }
    for (auto& entry : smoothed)
        entry.first->setLineString(entry.second, true);

    Algorithm::TopoUpdateInfo info;
    // These steps follow the geometry change and need the complete set of new lines, so they run
    // once after the loop. The process type is the one used for the build.
    topology->updateArcPostProcess(info);
    topology->normalize();
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    check->setTopoProcessType(63);
    check->buildUserTopo();
    return true;
}

// Writes the topology as it stands, so without a call to smooth() the unsmoothed lines go out. It
// needs at least one result layer.
bool DataTopologySmooth::exportResult()
{
    LastError::clear();
    if (!hasTopology())
        return LastError::fail("result layers", "no topology has been built");
    if (m_results.empty())
        return LastError::fail("result layers", "no result layer was given");
    Topology* topology = m_frame.getTopology();
    StoreCoreVectorT<DataStore*> sources = m_frame.getOriginDataStores();
    // Polygons are built from the arcs when at least one source is a polygon or multipolygon
    // layer. Line-only sources and arc-only output skip the step.
    if (!m_onlyArcBuilder) {
        bool polygons = false;
        for (DataStore* store : sources) {
            const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
            if (schema != nullptr
                && (schema->GetGeomType() == Geometries::GeometryType_Polygon
                    || schema->GetGeomType() == Geometries::GeometryType_MultiPolygon))
                polygons = true;
        }
        if (polygons)
            topology->buildTopoPolygon();
    }
    OverlayOps::TopologyPartBuilder builder;
    builder.setSourceLayers(sources);
    builder.setResultLayers(m_results);
    builder.setTopology(topology);
    builder.setUnCertaintyLayerIDRule(m_unCertaintyLayerIdRule);
    builder.setUnCertaintyUseDelagatePoint(m_unCertaintyUseDelegatePoint);
    builder.setUnCertaintyUseEnvelopeIntersectAreaRatio(m_envelopeIntersectAreaRatio);
    builder.setUnCertaintyAreaRatio(m_unCertaintyAreaRatio);
    // Read after buildTopoPolygon has run, so the builder gets the polygons made from the current
    // arcs.
    builder.setUnCertaintyNetPolygons(topology->getNetPolygons());
    builder.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    builder.setOnlyArcBuilder(m_onlyArcBuilder);
    builder.setNoRestuctPolygonRebuild(true);
    builder.setOverlayAreaRatio(0);
    builder.setRestructEntity(m_restructEntity);
    // The builder's own error text is passed on if there is one. It stems from this call, because
    // LastError was cleared at the start; otherwise a general text is used.
    if (!builder.ouputResult())
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the features cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
