/*
 * Matches arcs along the edge between map layers and writes the matched features through a part
 * builder. One origin store may be the match-edge layer: it takes part in the topology but is left
 * out of the part builder's sources, so positions have to be translated between the two lists. The
 * topology is built once, on the first step that needs it, and handed to the kernel, which the
 * processing steps then work on. In forced matching, each source is first narrowed to the features
 * that the part builder finds around the edge. m_built and m_partSourcesGiven record how far this
 * has come, and reset takes both back.
 */
#include <RefineOps/TopoArc/TopoArcMatcher.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topoops/TopologyOperatorFrame.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <memory>
#include <new>

namespace Vel {
namespace RefineOps {

using Algorithm::Topology;
using OverlayOps::DataSpatialCheck;
using OverlayOps::TopologyPartBuilder;
using RefineKernel::TopoArcMatch;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// While it lives, the arcs carry the layer ids they would have with the
// match-edge layer last among the origin stores: the part builder finds a
// source layer by an arc's layer id among its sources, which are the
// origin stores without the match-edge store.
class MatcherEdgeLayerLast {
public:
    // With four layers and the edge at 1, the steps are 1 to 4, 2 to 1, 3 to 2 and 4 to 3. Each
    // step moves arcs into a number that is free at that moment; moving 1 straight to 3 would mix
    // the edge's arcs with those of layer 3 for good.
    MatcherEdgeLayerLast(Topology* topology, int edge, int count)
        : m_topology(topology), m_edge(edge), m_count(count)
    {
        if (active()) {
            // The count is no layer id: it holds the edge's arcs while the
            // others move down.
            renumber(m_edge, m_count);
            for (int id = m_edge + 1; id < m_count; ++id)
                renumber(id, id - 1);
            renumber(m_count, m_count - 1);
        }
    }
    // Undoes the steps in reverse order, for the same four layers: 3 to 4, 2 to 3, 1 to 2 and 4 to
    // 1. The loop runs downwards because each layer moves up into the number just vacated.
    ~MatcherEdgeLayerLast()
    {
        if (active()) {
            renumber(m_count - 1, m_count);
            for (int id = m_count - 2; id >= m_edge; --id)
                renumber(id, id + 1);
            renumber(m_count, m_edge);
        }
    }
    // A copy would undo the numbering a second time when it is destroyed.
    MatcherEdgeLayerLast(const MatcherEdgeLayerLast&) = delete;
    MatcherEdgeLayerLast& operator=(const MatcherEdgeLayerLast&) = delete;

private:
    // There is nothing to do without an edge layer (-1) or when it is already the last: with four
    // layers, an edge at 3 changes nothing. The members do not change, so the destructor gets the
    // same answer as the constructor.
    bool active() const { return m_topology != nullptr && m_edge >= 0 && m_edge < m_count - 1; }
    void renumber(int from, int to)
    {
        for (Algorithm::TopoArc* arc : m_topology->getTopoArcs())
            TopoArcMatch::setArcLayerID(arc, from, to);
    }

    // Borrowed, so the topology has to outlive this object.
    Topology* m_topology;
    int m_edge;
    int m_count;
};

} // namespace

TopoArcMatcher::TopoArcMatcher()
    : m_kernel(TopoArcMatch::create())
    , m_partBuilder(TopologyPartBuilder::create())
{
}

TopoArcMatcher::~TopoArcMatcher()
{
    reset();
}

TopoArcMatcher* TopoArcMatcher::create()
{
    return new (std::nothrow) TopoArcMatcher();
}

void TopoArcMatcher::destroy(TopoArcMatcher*& op)
{
    delete op;
    op = nullptr;
}

void TopoArcMatcher::reset()
{
    m_frame.reset();
    if (m_kernel != nullptr)
        m_kernel->reset();
    // The part builder holds the former source layers, which the caller may
    // release now.
    if (m_partBuilder != nullptr)
        m_partBuilder->reset();
    // Lets the next step that needs a topology build one again, from the stores given after the
    // reset.
    m_built = false;
    m_partSourcesGiven = false;
}

TopoArcMatch* TopoArcMatcher::kernel()
{
    if (m_kernel == nullptr)
        m_kernel.reset(TopoArcMatch::create());
    return m_kernel.get();
}

// This is the topology the kernel holds, which lazyTopology gives it; a topology that is only in
// the frame does not show here.
Topology* TopoArcMatcher::getResultTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

// ---- Settings ---------------------------------------------------------------

void TopoArcMatcher::setFuzzyTolerance_Source(double value)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setFuzzyTolerance(value);
}

void TopoArcMatcher::setIntersectionEpsilon_Source(double value)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setIntersectionEpsilon(value);
}

void TopoArcMatcher::setRedundancyVertexTolerance_Source(double value)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setRedundancyVertexTolerance(value);
}

void TopoArcMatcher::setPrecision(int value)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setPrecision(value);
}

void TopoArcMatcher::setTesselationMode(bool value)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setTesselationMode(value);
}

void TopoArcMatcher::setTopoProcessType(int value)
{
    // The cast to unsigned int comes first so that a value with the top bit set is not
    // sign-extended: -1 becomes 0xFFFFFFFF and leaves the upper 32 bits zero, where a direct cast
    // would set all 64.
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setTopoProcessType(static_cast<std::uint64_t>(static_cast<unsigned int>(value)));
}

void TopoArcMatcher::setMemeoryLinkFIDs(bool value)
{
    // buildTopology sets this to true on the reader before it reads, so the value given here does
    // not hold for that build.
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setMemeoryLinkFIDs(value);
}

void TopoArcMatcher::setLinkArcStyle(unsigned char style)
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck())
        check->setLinkArcStyle(style);
}

void TopoArcMatcher::addMatchEdgeBufferLayer(DataStore* store)
{
    if (store != nullptr)
        m_bufferLayers.push_back(store);
}

// Uses the outline of the layer's extent as a match edge. Layers without a valid extent add
// nothing. An extent with no width and no height is ambiguous, so the features are counted in that
// case only: none means an empty layer, while a layer with a single point goes on.
void TopoArcMatcher::addLayerEdge(DataStore* store)
{
    if (store == nullptr)
        return;
    const Geometries::Envelope extent = store->GetExtent(true);
    if (!extent.isValid())
        return;
    // An empty layer answers the one-point extent of nothing.
    if (extent.getWidth() == 0.0 && extent.getHeight() == 0.0 && store->GetFeatureCount(true) == 0)
        return;
    // The factory made the polygon, so the factory's own function has to release it, also when the
    // ring is not used.
    std::unique_ptr<Geometries::Polygon, void (*)(const Geometries::Geometry*)> rectangle(
        extent.toPolygon(), Geometries::GeometryFactory::destoryGeometry);
    if (rectangle != nullptr && rectangle->getExteriorRing() != nullptr)
        kernel()->addMatchEdgeGeometry(rectangle->getExteriorRing(), false);
}

// ---- Building ---------------------------------------------------------------

int TopoArcMatcher::matchEdgePosition() const
{
    // The kernel's id counts as a position only if an origin store exists there: with three
    // stores, id 2 answers 2, while id 3 answers -1, the same as having no edge layer.
    const int id = m_kernel != nullptr ? m_kernel->getMatchEdgeLayerID() : -1;
    return id >= 0 && static_cast<std::size_t>(id) < m_frame.getOriginDataStoreCount() ? id : -1;
}

// The origin stores in their order without the match-edge store, so later ones move up by one:
// from A, edge, C comes A, C. Without an edge layer, it is the whole list.
StoreCoreVectorT<DataStore*> TopoArcMatcher::partSources() const
{
    const int edge = matchEdgePosition();
    StoreCoreVectorT<DataStore*> sources;
    const StoreCoreVectorT<DataStore*> origins = m_frame.getOriginDataStores();
    for (std::size_t i = 0; i < origins.size(); ++i)
        if (static_cast<int>(i) != edge)
            sources.push_back(origins[i]);
    return sources;
}

bool TopoArcMatcher::importStoredTopology()
{
    return OverlayOps::TopologyOperatorFrame::importTopologyInto(*m_frame.getDataSpatialCheck(), m_topoConnection,
                                                                 true, m_diagnostics);
}

// Asks the part builder which features of each source lie around the match edge and gives the
// answer to the reader as filters. This has to come before the reader builds, because the filters
// decide what is read.
void TopoArcMatcher::restrictToMatchEdgeBuffer()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    TopologyPartBuilder& builder = *m_partBuilder;
    builder.reset();
    const StoreCoreVectorT<DataStore*> sources = partSources();
    builder.setSourceLayers(sources);
    builder.setResultLayers(m_results);
    const int edge = matchEdgePosition();
    // The builder reads the geometries from the layers' reading positions.
    if (edge >= 0) {
        DataStore* edgeStore = check->getOriginDataStore(static_cast<std::uint64_t>(edge));
        edgeStore->ResetReading();
        builder.addMatchEdgeDataStore(edgeStore);
    }
    builder.setMatchEdgeBufferWidth(kernel()->getMatchEdgeBuffer());
    for (DataStore* layer : m_bufferLayers) {
        layer->ResetReading();
        builder.addOverlayDataStore(layer);
    }
    builder.setOverlayMatchEdgeIntersect(true);
    // The query works under the reader's tolerances, so that both judge nearness alike.
    builder.setFuzzyTolerance(check->getFuzzyTolerance());
    builder.setIntersectionEpsilon(check->getIntersectionEpsilon());
    builder.setRedundancyVertexTolerance(check->getRedundancyVertexTolerance());
    // The query uses the sources, edge, width and overlay layers set above, so it comes after all
    // of them.
    builder.queryOverlays();
    // Keeps exportResultData from resetting the builder, which now has its sources.
    m_partSourcesGiven = true;
    // List k belongs to the k-th source after the match-edge store is taken
    // out; the kernel keeps the edge store's own position as its layer id.
    TopologyPartBuilder::IdLists& overlays = builder.getOverlays();
    // With the origins A, edge, C, list 0 goes to A and list 1 to C. The edge store has no list
    // and gets no filter here.
    for (std::size_t k = 0; k < overlays.size() && k < sources.size(); ++k)
        check->addOriginDataStoreFilter(sources[k], overlays[k]);
}

// Builds at most once between resets. Later steps such as lazyTopology go by the topology in the
// frame and not by the answer given here.
bool TopoArcMatcher::buildTopology()
{
    if (m_built)
        return true;
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("edge match", "the operator has no topology reader");
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("edge match", "no source layer was given");
    m_built = true;
    bool imported = false;
    // The part builder is set up even when the topology was imported, because dealProcessUnits2
    // takes the match area from it.
    if (m_forceEdgeMatch) {
        imported = !m_topoConnection.empty() && importStoredTopology();
        restrictToMatchEdgeBuffer();
    }
    bool read = true;
    if (!imported) {
        // The processing works on the arcs' links, so these two settings are put in place before
        // the reading starts.
        check->setMemeoryLinkFIDs(true);
        check->setLinkArcStyle(7);
        read = check->buildTopology(nullptr, false);
        if (m_forceEdgeMatch) {
            // Set on the reader and on the finished topology, since the latter already exists when
            // the reader's setting changes.
            check->setSplitArcCheckDuplicate(false);
            if (Topology* topology = check->getTopology())
                topology->setSplitArcCheckDuplicate(false);
        }
    }
    // Written before the outcome of the reading is tested, so the intermediate topology is there
    // to look at even after a partial read.
    if (m_forceEdgeMatch && !m_isResultTopology && m_outputTopoStyle != 0)
        writeIntermediate("aabb15.sqlite;aabb15", "aabb15.shp", "Source TopologyExport Over!\n");
    if (!read)
        return LastError::fail("topology build", LastError::has() ? LastError::text()
                                                                  : std::string("some source features could not be read"));
    return true;
}

// Style 1 takes the SQLite name, and other values the shapefile name. Callers leave this out for
// style 0.
void TopoArcMatcher::writeIntermediate(const char* sqliteName, const char* shapefileName, const char* line)
{
    // The answer is not looked at: the matching goes on either way.
    m_frame.writeDebugTopology(m_outputTopoStyle == 1 ? sqliteName : shapefileName, true);
    m_diagnostics += line;
}

// Gets the topology, building it if the frame has none, and hands it to the kernel. A non-null
// answer also means that kernel() has been called, which is why the callers then use m_kernel
// directly.
Topology* TopoArcMatcher::lazyTopology()
{
    Topology* topology = m_frame.getTopology();
    if (topology == nullptr) {
        // The answer is not used: a build with unreadable features may still have made a topology,
        // and the frame is asked for it next.
        buildTopology();
        topology = m_frame.getTopology();
        if (topology == nullptr)
            return nullptr;
    }
    kernel()->setTopology(topology);
    return topology;
}

// ---- Processing -------------------------------------------------------------

bool TopoArcMatcher::processDoubtablePos()
{
    if (lazyTopology() == nullptr)
        return false;
    m_kernel->processDoubtablePos();
    return true;
}

bool TopoArcMatcher::dealProcessUnits()
{
    // Unlike the other steps, this one does not build. It needs a topology that an earlier step
    // has already given to the kernel.
    if (m_kernel == nullptr || m_kernel->getTopology() == nullptr)
        return false;
    m_kernel->dealProcess();
    return true;
}

bool TopoArcMatcher::dealProcessUnits2()
{
    Topology* topology = lazyTopology();
    if (topology == nullptr || topology->getTopoArcsSize() == 0 || m_kernel->getMatchEdgeLayerID() == -1)
        return false;
    // The area cut with the overlay layers is preferred, and the one around the edge alone is the
    // fallback. Without either, there is nothing to limit the matching, and the step is refused.
    Geometries::Geometry* area = m_partBuilder->getOverlayMatchEdgeGeometry();
    if (area == nullptr)
        area = m_partBuilder->getMatchEdgeGeometry();
    if (area == nullptr)
        return false;
    m_kernel->addMatchEdgeBufferGeometry(area, false);
    m_kernel->dealProcess2();
    return true;
}

// ---- Export -------------------------------------------------------------------

bool TopoArcMatcher::exportResultData()
{
    LastError::clear();
    Topology* topology = getTopology();
    if (topology == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    if (topology->getTopoArcsSize() == 0)
        return LastError::fail("result layers", "the topology holds no arc");
    if (kernel()->getMatchEdgeLayerID() == -1)
        return LastError::fail("result layers", "no match-edge layer is set");
    if (m_isResultTopology && m_outputTopoStyle != 0)
        writeIntermediate("aabb11.sqlite;aabb11", "topo16.shp", "Result TopologyExport Over!\n");
    // There may be fewer result layers than origin stores but not more: four results for three
    // sources are refused.
    const std::size_t origins = m_frame.getOriginDataStoreCount();
    if (m_results.size() > origins)
        return LastError::fail("result layers", std::to_string(m_results.size()) + " result layers for "
                                                    + std::to_string(origins) + " source layers");
    TopologyPartBuilder& builder = *m_partBuilder;
    // A plain build gave the builder no source layers.
    if (!m_partSourcesGiven) {
        // The reset belongs only to this branch. After a forced build, the builder already has its
        // sources and its query results.
        builder.reset();
        builder.setSourceLayers(partSources());
        m_partSourcesGiven = true;
    }
    // The result layers as they are now: the path form adds its own after
    // the build.
    builder.getResultLayers().clear();
    builder.setResultLayers(m_results);
    builder.setTopology(topology);
    builder.setUnCertaintyUseDelagatePoint(false);
    builder.setUnCertaintyLayerIDRule(16);
    builder.setUnCertaintyAreaRatio(m_unCertaintyAreaRatio);
    builder.setUnCertaintyNetPolygons(topology->getNetPolygons());
    builder.setOutputFilterUnCertainty(m_outputFilterUnCertainty);
    builder.setOnlyArcBuilder(m_onlyArcBuilder);
    builder.setRestructEntity(true);
    bool written = false;
    {
        // The inner braces end the renumbering right after the write, so the arcs have their own
        // layer ids back before anything else looks at them, also if the write throws.
        MatcherEdgeLayerLast order(topology, matchEdgePosition(), static_cast<int>(origins));
        written = builder.ouputResult();
    }
    // The builder must not keep these pointers: in the path form the stores are released soon
    // after this returns.
    builder.getResultLayers().clear();
    if (!written)
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the features cannot be written"));
    return true;
}

bool TopoArcMatcher::exportResultData(StoreCoreVectorT<const char*>& resultPaths,
                                      StoreCoreVectorT<const char*>& errorPaths)
{
    // Path i's result follows the results already held: it pairs with the
    // source at that position.
    const StoreCoreVectorT<DataStore*> sources = partSources();
    StoreCoreVectorT<DataStore*> templates;
    // With three sources and one result already held, the templates are sources 1 and 2, so the
    // first path gets the layout of source 1.
    for (std::size_t i = m_results.size(); i < sources.size(); ++i)
        templates.push_back(sources[i]);
    return m_frame.exportToPaths(
        resultPaths, &errorPaths, templates, true,
        [this](StoreCoreVectorT<DataStore*>& results, StoreCoreVectorT<DataStore*>& errors) {
            // The earlier lengths are noted so that the resize below takes off just the stores
            // appended here and keeps those the caller added.
            const std::size_t heldResults = m_results.size();
            const std::size_t heldErrors = m_errors.size();
            for (DataStore* store : results)
                m_results.push_back(store);
            for (DataStore* store : errors)
                m_errors.push_back(store);
            // The form without arguments reads m_results, which is why the created stores are put
            // there for the length of this call.
            const bool ok = exportResultData();
            // The created stores are released when this returns.
            m_results.resize(heldResults);
            m_errors.resize(heldErrors);
            return ok;
        });
}

bool TopoArcMatcher::exportDoubtablePos(DataStore* store)
{
    return TopologyOperatorFrame::exportDoubtablePos(store, Geometries::GeoVectorT<Geometries::Point>());
}

bool TopoArcMatcher::exportDoubtablePos(const char* path)
{
    return m_frame.exportDoubtablePos(path, Geometries::GeoVectorT<Geometries::Point>(), true);
}

} // namespace RefineOps
} // namespace Vel
