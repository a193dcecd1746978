// The configuration and lifetime of DataBufferOverlay, the public entry and
// the single-layer loop.

#include <OverlayOps/buffer/DataBufferOverlay.h>

#include <OverlayOps/geometry/DataGeometryOutput.h>
#include <OverlayOps/match/DataGeometryMatch.h>

#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/index/GeometryRTree.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;

namespace {

// The constructor passes both defaults to the self-twine processor. setIntersectionEpsilon() and
// setHoleRate() replace them there, so the processor holds the current values, not this class.
constexpr double kDefaultIntersectionEpsilon = 1e-10;
constexpr double kDefaultHoleRate = 0.05;

} // namespace

// Each helper is paired with the destroy function of its own class, so the smart pointers release
// it the way it was made. m_bufferIndex starts out null, because only a merge that has an obstacle
// needs it.
DataBufferOverlay::DataBufferOverlay()
    : m_aggregateGeos(CartoKernel::AggregateGeos::create(),
                      [](CartoKernel::AggregateGeos* p) { CartoKernel::AggregateGeos::destroy(p); }),
      m_geometryMatch(DataGeometryMatch::create(), [](DataGeometryMatch* p) { DataGeometryMatch::destroy(p); }),
      m_geometryOutput(DataGeometryOutput::create(), [](DataGeometryOutput* p) { DataGeometryOutput::destroy(p); }),
      m_selftwineProcessor(CartoKernel::PolygonSelftwineProcessor::create(),
                           [](CartoKernel::PolygonSelftwineProcessor* p) {
                               CartoKernel::PolygonSelftwineProcessor::destroy(p);
                           }),
      m_bufferIndex(nullptr, [](CartoKernel::GeometryRTree* p) { CartoKernel::GeometryRTree::destroy(p); })
{
    // A factory that yields null is turned into an exception here. The members built so far are
    // released by their deleters, and create() turns the exception into a null result.
    if (!m_aggregateGeos || !m_geometryMatch || !m_geometryOutput || !m_selftwineProcessor)
        throw std::bad_alloc();
    m_selftwineProcessor->setFuzzyTolerance(0.0);
    m_selftwineProcessor->setIntersectionEpsilon(kDefaultIntersectionEpsilon);
    m_selftwineProcessor->setRedundancyVertexTolerance(0.0);
    m_selftwineProcessor->setHoleRate(kDefaultHoleRate);
}

DataBufferOverlay::~DataBufferOverlay()
{
    // The obstacle geometry is held by plain pointers, so reset() has to free it. The helpers that
    // reset() calls are still alive while this body runs.
    reset();
}

// Callers must test for null, which stands for a failed allocation. Other exceptions pass through.
DataBufferOverlay* DataBufferOverlay::create()
{
    try {
        return new DataBufferOverlay();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The pointer is taken by reference and set to null, so a second call with the same variable does
// nothing.
void DataBufferOverlay::destroy(DataBufferOverlay*& overlay)
{
    delete overlay;
    overlay = nullptr;
}

// Forgets the stores and what was registered for them. The store objects are not destroyed, and
// scalar settings such as m_bufferDis keep their values.
void DataBufferOverlay::reset()
{
    m_toolDataStore = nullptr;
    m_districtIndexDataStore = nullptr;
    m_originDataStores.clear();
    m_resultDataStores.clear();
    m_obstacleDataStores.clear();
    m_toolFilter.clear();
    m_districtFilter.clear();
    m_filterSelections.clear();
    m_obstacleSelections.clear();
    m_classFields.clear();
    m_layerBufferDis.clear();
    m_layerPointSymbolSize.clear();
    m_layerLineWidth.clear();
    m_mergeInfoFields.clear();
    m_selftwineProcessor->reset();
    m_aggregateGeos->reset();
    m_geometryMatch->reset();
    m_geometryOutput->reset();
    releaseObstacle();
    // The index exists only after a merge with an obstacle, hence the test.
    if (m_bufferIndex)
        m_bufferIndex->clear();
}

// Drops the origin stores and their selections while the result, tool, district and obstacle
// stores stay set.
void DataBufferOverlay::clearDataStores()
{
    m_originDataStores.clear();
    m_filterSelections.clear();
}

void DataBufferOverlay::releaseObstacle()
{
    // The prepared form is destroyed before the geometry, so it does not outlive it. The null left
    // in m_obstacleGeometry tells the merge that the group has no obstacle.
    if (m_preparedObstacle != nullptr)
        GeosBridge::GeometryPreparedAlgo::destroy(m_preparedObstacle);
    Geometries::GeometryFactory::destoryGeometry(m_obstacleGeometry);
    m_obstacleGeometry = nullptr;
}

// The order of the calls matters: the position of a store here is its position in the FID lists
// handed to the merges.
void DataBufferOverlay::addOriginDataStore(DataStore* store, const char* classField)
{
    if (store == nullptr)
        return;
    m_originDataStores.push_back(store);
    // A store without a class field gets no entry and so joins no class group. emplace keeps the
    // first field if the same store is added twice.
    if (classField != nullptr && *classField != '\0')
        m_classFields.emplace(store, classField);
}

DataStore* DataBufferOverlay::getOriginDataStore(std::uint64_t index) const
{
    return index < m_originDataStores.size() ? m_originDataStores[index] : nullptr;
}

// Null leaves an earlier tool store in place; reset() removes it. A tool store takes precedence
// over the other ways of grouping.
void DataBufferOverlay::setToolDataStore(DataStore* store)
{
    if (store != nullptr)
        m_toolDataStore = store;
}

void DataBufferOverlay::setDistrictIndexDataStore(DataStore* store)
{
    if (store != nullptr)
        m_districtIndexDataStore = store;
}

// With no tool store and no usable class field, one obstacle store is enough to make the run group
// by proximity.
void DataBufferOverlay::addObstacleDataStore(DataStore* store)
{
    if (store != nullptr)
        m_obstacleDataStores.push_back(store);
}

void DataBufferOverlay::addResultDataStore(DataStore* store)
{
    if (store != nullptr)
        m_resultDataStores.push_back(store);
}

// One entry makes a whole group that includes this store expand feature by feature. The first
// distance of a store stays, since emplace does not overwrite.
void DataBufferOverlay::addBufferDis(DataStore* store, double distance)
{
    if (store != nullptr && distance > 0.0)
        m_layerBufferDis.emplace(store, distance);
}

void DataBufferOverlay::addPointSymbolSize(DataStore* store, double width, double height)
{
    // Both sides must be positive: a size of 4 by 0 is dropped and the store falls back to the
    // general symbol settings.
    if (store != nullptr && width > 0.0 && height > 0.0)
        m_layerPointSymbolSize.emplace(store, std::make_pair(width, height));
}

void DataBufferOverlay::addLineWidth(DataStore* store, double width)
{
    if (store != nullptr && width > 0.0)
        m_layerLineWidth.emplace(store, width);
}

void DataBufferOverlay::addMergeInfoField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_mergeInfoFields.emplace_back(name);
}

void DataBufferOverlay::setFuzzyTolerance(double value)
{
    // The value is kept in the processor, and the group merge copies it from there to the
    // aggregate before each union.
    m_selftwineProcessor->setFuzzyTolerance(value);
}

void DataBufferOverlay::setIntersectionEpsilon(double value)
{
    m_selftwineProcessor->setIntersectionEpsilon(value);
}

void DataBufferOverlay::setRedundancyVertexTolerance(double value)
{
    m_selftwineProcessor->setRedundancyVertexTolerance(value);
}

void DataBufferOverlay::setHoleRate(double value)
{
    m_selftwineProcessor->setHoleRate(value);
}

// The first reason is kept, so a later failure that follows from it does not hide the cause.
void DataBufferOverlay::fail(const std::string& reason)
{
    if (m_failure.empty())
        m_failure = reason;
}

// Clears the reason of the previous run, runs the chosen mode and publishes what fail() recorded.
// A recorded reason makes the result false even if the mode returned true.
bool DataBufferOverlay::mergeBufferOverlay()
{
    m_failure.clear();
    bool ok = m_singleLayerMerge ? mergeBufferOverlay_singleLayer() : mergeBufferOverlay_multiLayer();
    if (!m_failure.empty()) {
        StoreCore::LastError::set("buffer overlay", m_failure);
        ok = false;
    }
    return ok;
}

// Runs the multi-layer merge once per origin store by narrowing the member lists to one origin and
// one result, then puts the full lists back.
bool DataBufferOverlay::mergeBufferOverlay_singleLayer()
{
    if (m_originDataStores.empty() || m_resultDataStores.empty()) {
        fail("no origin or no result store");
        return false;
    }
    // The members are overwritten in the loop, so the loop works from these copies.
    const StoreList origins = m_originDataStores;
    StoreList results = m_resultDataStores;
    bool ok = true;
    for (std::size_t i = 0; i < origins.size(); ++i) {
        if (origins[i] == nullptr)
            continue;
        // Stores are paired by position only when the counts match. With 3 origins and 3 results,
        // origin 2 writes to result 2; with 3 origins and 1 or 2 results, each origin writes to
        // result 0.
        const std::size_t paired = origins.size() == results.size() ? i : 0;
        m_originDataStores.clear();
        m_originDataStores.push_back(origins[i]);
        m_resultDataStores.clear();
        m_resultDataStores.push_back(results[paired]);
        // The call stands left of the &&, so the remaining layers are still merged after one has
        // failed.
        ok = mergeBufferOverlay_multiLayer() && ok;
        // The writer may have replaced the store object.
        if (!m_resultDataStores.empty())
            results[paired] = m_resultDataStores[0];
    }
    // The results are put back with any replaced store objects, so the caller sees the current
    // ones.
    m_originDataStores = origins;
    m_resultDataStores = results;
    return ok;
}

} // namespace OverlayOps
} // namespace Vel
