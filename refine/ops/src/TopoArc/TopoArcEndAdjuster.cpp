/*
 * Adjusts the ends of line arcs with the help of polygons and writes the lines to result layers. A
 * bit of m_processMode selects the path: whole mode builds one topology from the line, polygon and
 * reference layers, runs the kernel once and exports once, while the other mode builds a small
 * topology for each polygon from the lines chosen for it, writes it, and finally copies the lines
 * no polygon took. Layer ids are plain positions, so the reader, the builder and the kernel must
 * be given the layers in the same order. m_written carries pairs of line layer and feature id from
 * polygon to polygon, which keeps a later polygon from choosing a line that is already taken.
 */
#include <RefineOps/TopoArc/TopoArcEndAdjuster.h>

#include <OverlayOps/DataOverlayStatics.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// The builder's single-geometry restructuring: line arcs gathered without
// joining (0x8) in both modes; per polygon the result layers are also not
// rewound after each polygon's write (0x10).
constexpr unsigned char kEndAdjustWholeSingleGeo = 8;
// 24 is 8 + 16, the whole-mode bit together with 0x10.
constexpr unsigned char kEndAdjustPolygonSingleGeo = 24;
// The share of a line's length inside a polygon above which the length
// rule gives the line to it.
constexpr double kEndAdjustLengthShare = 0.5;
// Features copied a block at a time.
constexpr std::uint64_t kEndAdjustCopyBlock = 2048;

// A null store takes no position in the list, so the ids of the layers added after it close up:
// adding A, null, B gives A position 0 and B position 1.
void endAdjustAppend(StoreCoreVectorT<DataStore*>& list, DataStore* store)
{
    if (store != nullptr)
        list.push_back(store);
}

} // namespace

// Hands the builder back through its own destroy, the counterpart of the create used by the
// constructor and initialExportData.
void TopoArcEndAdjuster::BuilderDeleter::operator()(OverlayOps::TopologyArcBuilder* builder) const
{
    OverlayOps::TopologyArcBuilder::destroy(builder);
}

TopoArcEndAdjuster::TopoArcEndAdjuster()
    : m_builder(OverlayOps::TopologyArcBuilder::create()), m_kernel(RefineKernel::TopoArcEndAdjust::create())
{
}

TopoArcEndAdjuster::~TopoArcEndAdjuster()
{
    reset();
}

TopoArcEndAdjuster* TopoArcEndAdjuster::create()
{
    return new (std::nothrow) TopoArcEndAdjuster();
}

void TopoArcEndAdjuster::destroy(TopoArcEndAdjuster*& op)
{
    delete op;
    op = nullptr;
}

// The kernel and the builder were given the frame's topology, so they are reset before the frame
// that holds it. The process mode and the restructuring flag are not touched here.
void TopoArcEndAdjuster::reset()
{
    if (m_kernel != nullptr)
        m_kernel->reset();
    if (m_builder != nullptr)
        m_builder->reset();
    m_frame.reset();
    m_lineLayers.clear();
    m_polygonLayers.clear();
    m_refLayers.clear();
    m_resultLayers.clear();
    m_layerIdsGiven = false;
    m_wholeOrigins = false;
    m_written.clear();
}

RefineKernel::TopoArcEndAdjust* TopoArcEndAdjuster::kernel()
{
    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::TopoArcEndAdjust::create());
    return m_kernel.get();
}

void TopoArcEndAdjuster::addLineLayer(DataStore* store)
{
    endAdjustAppend(m_lineLayers, store);
}

void TopoArcEndAdjuster::addPolygonLayer(DataStore* store)
{
    endAdjustAppend(m_polygonLayers, store);
}

void TopoArcEndAdjuster::addRefLayer(DataStore* store)
{
    endAdjustAppend(m_refLayers, store);
}

void TopoArcEndAdjuster::addResultLayer(DataStore* store)
{
    endAdjustAppend(m_resultLayers, store);
}

// Asks the kernel, not the frame, so a topology that was built but not yet handed to the kernel is
// not seen here.
Algorithm::Topology* TopoArcEndAdjuster::getTopology() const
{
    return m_kernel != nullptr ? m_kernel->getTopology() : nullptr;
}

void TopoArcEndAdjuster::cacFilterLayerID(bool wholeMode)
{
    const std::size_t counts[3] = {m_lineLayers.size(), m_polygonLayers.size(), m_refLayers.size()};
    // A further run with the same mode and counts keeps the ids it has. Comparing counts is
    // enough, because an id is a position: another store in the same place has the same id.
    if (m_layerIdsGiven && m_layerIdsWhole == wholeMode && counts[0] == m_layerIdCounts[0]
        && counts[1] == m_layerIdCounts[1] && counts[2] == m_layerIdCounts[2])
        return;
    RefineKernel::TopoArcEndAdjust* adjust = kernel();
    // Ids of another mode or of other layers would name the wrong layers:
    // the kernel's sets start again (its epsilons stay).
    if (m_layerIdsGiven)
        adjust->reset();
    int id = 0;
    for (std::size_t i = 0; i < counts[0]; ++i)
        adjust->addLineLayerID(id++);
    if (wholeMode) {
        for (std::size_t i = 0; i < counts[1]; ++i)
            adjust->addPolygonLayerID(id++);
        for (std::size_t i = 0; i < counts[2]; ++i)
            adjust->addRefLayerID(id++);
    }
    m_layerIdsGiven = true;
    m_layerIdsWhole = wholeMode;
    for (int i = 0; i < 3; ++i)
        m_layerIdCounts[i] = counts[i];
}

// Sets the builder up once per run; the exports afterwards only clear it and give it a topology.
// Whole mode passes the result layers as they were given, while the per-polygon mode needs one per
// line layer and passes no more than that: with two line layers and three result layers, the third
// is left out.
bool TopoArcEndAdjuster::initialExportData(bool wholeMode)
{
    if (m_builder == nullptr)
        m_builder.reset(OverlayOps::TopologyArcBuilder::create());
    m_builder->reset();
    StoreCoreVectorT<DataStore*> sources = m_lineLayers;
    StoreCoreVectorT<DataStore*> results;
    if (wholeMode) {
        for (DataStore* store : m_polygonLayers)
            sources.push_back(store);
        for (DataStore* store : m_refLayers)
            sources.push_back(store);
        results = m_resultLayers;
    } else {
        // processPerPolygon and writeUntakenLines index the result layers by line layer, so a
        // shorter list has to be refused before they run.
        if (m_resultLayers.size() < m_lineLayers.size())
            return LastError::fail("arc end adjustment", std::to_string(m_resultLayers.size())
                                                             + " result layers for "
                                                             + std::to_string(m_lineLayers.size())
                                                             + " line layers: one per line layer is needed");
        for (std::size_t i = 0; i < m_lineLayers.size(); ++i)
            results.push_back(m_resultLayers[i]);
    }
    m_builder->setSourceLayers(sources);
    m_builder->setResultLayers(results);
    m_builder->setRestuctEntity(m_restructEntity);
    m_builder->setRestuctSingleGeo(wholeMode ? kEndAdjustWholeSingleGeo : kEndAdjustPolygonSingleGeo);
    return true;
}

bool TopoArcEndAdjuster::process()
{
    LastError::clear();
    if (m_frame.getDataSpatialCheck() == nullptr)
        return LastError::fail("arc end adjustment", "the operator has no topology reader");
    const bool wholeMode = (m_processMode & kWholeMode) != 0;
    kernel()->setExtendMode((m_processMode & kKernelExtendMode) != 0 ? 1 : 0);
    // The ids and the builder's layers must both be in place before the run below, which uses them
    // without setting them again.
    cacFilterLayerID(wholeMode);
    if (!initialExportData(wholeMode))
        return false;
    return wholeMode ? processWhole() : processPerPolygon();
}

// The export follows even when the kernel refused, so the result layers are still written, but the
// answer is then false with the kernel's reason. A failed export is reported ahead of a refusal.
bool TopoArcEndAdjuster::processWhole()
{
    if (!buildTopology())
        return false;
    RefineKernel::TopoArcEndAdjust* adjust = kernel();
    adjust->setTopology(m_frame.getTopology());
    const bool adjusted = adjust->process();
    // The kernel's message is copied now, so that nothing done during the export can change it.
    const std::string reason = adjusted ? std::string() : adjust->getErrorMessage();
    const bool exported = exportResultData();
    if (!exported)
        return false;
    if (!adjusted)
        return LastError::fail("arc end adjustment", reason.empty() ? std::string("the kernel refused") : reason);
    return true;
}

// A failure inside the loops clears ok instead of returning, so the untaken lines are still
// written and the index updates switched on again. With no polygon layer at all, every line counts
// as untaken and is copied, and the answer is false because the kernel never ran.
bool TopoArcEndAdjuster::processPerPolygon()
{
    const std::size_t lineCount = m_lineLayers.size();
    // Index updates are off during the many small writes, one round for each polygon, and come
    // back on after the last one.
    for (std::size_t i = 0; i < lineCount; ++i)
        m_resultLayers[i]->SetUpdateSpatialIndex(false);
    m_written.clear();
    bool ran = false;
    bool ok = true;
    for (DataStore* polygons : m_polygonLayers) {
        // The block lists outlive the reader, which holds a block on a break.
        StoreCoreVectorT<int> fids;
        StoreCoreVectorT<StoreCore::Feature*> features;
        StoreTools::DataStoreRead reader;
        reader.setDataStore(polygons);
        reader.resetReading(true);
        while (ok && reader.getNextBlock(fids, features)) {
            for (StoreCore::Feature* feature : features) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                bool kernelRan = false;
                // The assignment inside the condition is intended. The break leaves only the inner
                // loop; the outer one then tests ok before it asks for another block, so nothing
                // more is read after a failure.
                if (!(ok = adjustPolygon(feature->GetGeometry(), kernelRan))) {
                    LastError::addContext("polygon " + std::to_string(feature->FID()));
                    break;
                }
                // One polygon on which the kernel succeeded is enough for the whole run to count
                // as done.
                ran = ran || kernelRan;
            }
        }
        if (!ok)
            break;
    }
    // The lines no polygon took are written even after a failure, so that a
    // result layer never lacks a line that was not written.
    const std::string reason = LastError::text();
    const bool copied = writeUntakenLines();
    // Copying the untaken lines may have set a reason of its own, and the polygon's failure is the
    // one to report. If the polygons went well, the copy's reason stays.
    if (!ok)
        LastError::set(reason);
    m_written.clear();
    for (std::size_t i = 0; i < lineCount; ++i) {
        m_resultLayers[i]->SetUpdateSpatialIndex(true);
        m_resultLayers[i]->ResetReading();
    }
    if (!ok || !copied)
        return false;
    // The lines have been written by now. The failure only tells the caller that the kernel
    // succeeded for no polygon.
    if (!ran)
        return LastError::fail("arc end adjustment", "no polygon's lines could be adjusted");
    return true;
}

// Answers false only when something could not be written. A polygon that no unwritten line belongs
// to, or whose topology could not be built, is passed over with true, and a kernel refusal shows
// only in ran. In the refused case the lines are still written and still count as taken.
bool TopoArcEndAdjuster::adjustPolygon(const Geometries::Geometry* polygon, bool& ran)
{
    LayerSelections pairs;
    if (!buildTopology(polygon, pairs))
        return true;
    bool any = false;
    // A topology is of use only if at least one line layer gave a line for this polygon.
    for (const LayerSelection& pair : pairs)
        any = any || !pair.fids.empty();
    Algorithm::Topology* topology = m_frame.getTopology();
    if (!any || topology == nullptr)
        return true;
    RefineKernel::TopoArcEndAdjust* adjust = kernel();
    adjust->setTopology(topology);
    // The kernel only reads the polygon's rings.
    adjust->setSrsPolygon(const_cast<Geometries::Geometry*>(polygon));
    ran = adjust->process();
    // This is clear and not reset because the layer ids are given once per run, and reset would
    // make the kernel's id sets start again before the next polygon.
    adjust->clear();
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    // A topology store is written only if a connection string was set. Failing here returns before
    // the lines are marked as written, so writeUntakenLines later copies them.
    if (*check->getExportTopoConnectionString() != '\0' && !check->exportTopology(true, false))
        return false;
    // The builder is cleared, not reset, between polygons: initialExportData gave it the source
    // and result layers once, and the next polygon needs them too.
    m_builder->clear();
    m_builder->setTopology(topology);
    const bool written = m_builder->restructGeometry();
    m_builder->clear();
    // Here pairs holds one selection per line layer, in layer order, so its index is the layer's
    // position. The lines are marked whatever the kernel answered.
    for (std::size_t layer = 0; layer < pairs.size(); ++layer)
        for (int fid : pairs[layer].fids)
            m_written.insert(std::make_pair(static_cast<int>(layer), fid));
    if (!written)
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the adjusted lines cannot be written"));
    return true;
}

// Copies into each result layer the lines that are not in m_written. If layer 0 has the features
// 1, 2 and 3 and the pair (0, 2) is in the set, 1 and 3 are copied.
bool TopoArcEndAdjuster::writeUntakenLines()
{
    for (std::size_t layer = 0; layer < m_lineLayers.size(); ++layer) {
        DataStore* lines = m_lineLayers[layer];
        StoreCoreVectorT<int> all =
            StoreTools::DataStoreFilter::filterQuery(lines, "", nullptr, StoreCore::SpatialOperations_Intersects);
        StoreCoreVectorT<int> untaken;
        // The layer is part of the key because feature ids are unique only within a layer: feature
        // 5 of layer 0 and feature 5 of layer 1 are two lines.
        for (int fid : all)
            if (m_written.count(std::make_pair(static_cast<int>(layer), fid)) == 0)
                untaken.push_back(fid);
        if (untaken.empty())
            continue;
        if (!StoreTools::DataStoreFilter::moveData(lines, untaken, m_resultLayers[layer], kEndAdjustCopyBlock)) {
            LastError::setIfNone("result layers", "the lines no polygon takes cannot be written");
            LastError::addContext("line layer " + std::to_string(layer));
            return false;
        }
    }
    return true;
}

// The whole build. A stored topology that can be imported is used as it is, and the layers are
// listed and read only when there is none.
bool TopoArcEndAdjuster::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("arc end adjustment", "the operator has no topology reader");
    if (!check->importTopology()) {
        // The layers are listed once: a second run must not list them twice,
        // and the origin stores a per-polygon build left (with their
        // selections), or a list that layers added since would shift, are
        // not the whole build's.
        StoreCoreVectorT<DataStore*> layers = m_lineLayers;
        // Polygons before references, after the lines: the same order in which cacFilterLayerID
        // numbers them.
        for (const StoreCoreVectorT<DataStore*>* list : {&m_polygonLayers, &m_refLayers})
            for (DataStore* store : *list)
                layers.push_back(store);
        // The counts are compared first, which keeps the index in the loop below within the
        // reader's list. m_wholeOrigins is needed as well, because a per-polygon build may have
        // left the same stores in the same order but narrowed to a selection.
        bool listed = m_wholeOrigins && check->getOriginDataStoreCount() == layers.size();
        for (std::size_t i = 0; listed && i < layers.size(); ++i)
            listed = check->getOriginDataStore(i) == layers[i];
        if (!listed) {
            // Both strings are copied before the stores are cleared and given back afterwards, so
            // relisting the layers does not cost the caller the import and export settings.
            const std::string importString = check->getImportTopoConnectionString();
            const std::string exportString = check->getExportTopoConnectionString();
            check->clearDataStores();
            check->setImportTopoConnectionString(importString.c_str());
            check->setExportTopoConnectionString(exportString.c_str());
            for (DataStore* store : layers)
                check->addOriginDataStore(store);
            m_wholeOrigins = true;
        }
        if (check->getOriginDataStoreCount() == 0)
            return LastError::fail("arc end adjustment", "no layer was given");
        // Features that could not be read do not stop the run. Only the lack of a topology, tested
        // below, does.
        if (!check->buildTopology(nullptr, false))
            LastError::setIfNone("topology build", "some source features could not be read");
    }
    if (check->getTopology() == nullptr)
        return LastError::fail("arc end adjustment", LastError::has() ? LastError::text()
                                                                      : std::string("no topology has been built"));
    return true;
}

// Builds the topology of a single polygon from the selections in pairs. The stores and the
// topology of the polygon before are dropped first, so nothing of them mixes with this one.
bool TopoArcEndAdjuster::buildTopology(LayerSelections& pairs)
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr || pairs.empty())
        return false;
    check->clearDataStores();
    check->clearTopology(false);
    // From here on the reader's stores carry selections, so a later whole build has to list its
    // layers afresh.
    m_wholeOrigins = false;
    check->setDistinguishLayerIDOfNameID(false);
    check->setVoidNameIDNegativeOne(true);
    // The order of pairs becomes the order of the origin stores, and with it the layer ids the
    // kernel knows the lines by.
    for (LayerSelection& pair : pairs) {
        check->addOriginDataStore(pair.store);
        check->addOriginDataStoreFilter(pair.store, pair.fids);
    }
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some line features could not be read");
    return check->getTopology() != nullptr;
}

StoreCoreVectorT<int> TopoArcEndAdjuster::linesOfPolygon(DataStore* store, int layerId,
                                                        const Geometries::Geometry* polygon) const
{
    StoreCoreVectorT<int> chosen;
    if ((m_processMode & kMiddlePointRule) != 0) {
        chosen = OverlayOps::DataOverlayStatics::spatialIntersectPointFilter(store, polygon);
        if (chosen.empty())
            chosen = OverlayOps::DataOverlayStatics::spatialIntersectLengthFilter(store, polygon,
                                                                                 kEndAdjustLengthShare, false);
    } else {
        chosen = StoreTools::DataStoreFilter::spatialFilterQuery(store, polygon,
                                                                 StoreCore::SpatialOperations_Intersects, false);
    }
    // Until the first polygon has taken a line there is nothing to take out.
    if (m_written.empty())
        return chosen;
    StoreCoreVectorT<int> unwritten;
    for (int fid : chosen)
        if (m_written.count(std::make_pair(layerId, fid)) == 0)
            unwritten.push_back(fid);
    return unwritten;
}

// Fills pairs with one selection per line layer, also when a selection is empty, so that an index
// in pairs stays the layer's position. If a polygon store and feature are given, that feature and
// the reference layers follow: with two line layers and one reference layer, the polygon is at 2
// and the reference at 3, as in the whole-mode numbering.
bool TopoArcEndAdjuster::buildTopology(const Geometries::Geometry* polygon, LayerSelections& pairs,
                                       DataStore* polygonStore, int featureId)
{
    if (m_lineLayers.empty() || polygon == nullptr)
        return false;
    pairs.clear();
    for (std::size_t layer = 0; layer < m_lineLayers.size(); ++layer) {
        LayerSelection pair;
        pair.store = m_lineLayers[layer];
        pair.fids = linesOfPolygon(pair.store, static_cast<int>(layer), polygon);
        pairs.push_back(pair);
    }
    if (polygonStore != nullptr && featureId >= 0) {
        LayerSelection own;
        own.store = polygonStore;
        own.fids.push_back(featureId);
        pairs.push_back(own);
        for (DataStore* reference : m_refLayers) {
            LayerSelection pair;
            pair.store = reference;
            pair.fids = StoreTools::DataStoreFilter::spatialFilterQuery(reference, polygon,
                                                                        StoreCore::SpatialOperations_Intersects, false);
            pairs.push_back(pair);
        }
    }
    return buildTopology(pairs);
}

// The topology store is written before the features, so if it fails the result layers are not
// written by this call.
bool TopoArcEndAdjuster::exportResultData()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    Algorithm::Topology* topology = m_frame.getTopology();
    if (check == nullptr || topology == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    if (*check->getExportTopoConnectionString() != '\0' && !check->exportTopology(true, false))
        return LastError::fail("topology store", LastError::has() ? LastError::text()
                                                                   : std::string("the topology cannot be written"));
    if (m_builder == nullptr)
        return LastError::fail("result layers", "the operator has no builder");
    // clear drops what an earlier run left but keeps the layers set by initialExportData, which
    // the restructuring still needs.
    m_builder->clear();
    m_builder->setTopology(topology);
    const bool written = m_builder->restructGeometry();
    m_builder->clear();
    if (!written)
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the features cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
