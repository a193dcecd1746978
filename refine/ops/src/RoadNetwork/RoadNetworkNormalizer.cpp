/*
 * Reads road lines and restrict lines into one topology and has the kernel normalise the roads in
 * it. The reader numbers layers in the order they are added, so the restrict layers are held back
 * until buildTopology and come after the road layers; process then tells the kernel which ids they
 * have. All road layers therefore have to be added before the first build. exportResultData writes
 * the processed topology to the result layers and needs one to exist.
 */
#include <RefineOps/RoadNetwork/RoadNetworkNormalizer.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/topology/TopologyEntityBuilder.h>

#include <StoreCore/LastError.h>

#include <new>
#include <string>

namespace Vel {
namespace RefineOps {

using OverlayOps::DataSpatialCheck;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// The link-arc style the normalisation builds with.
const unsigned char kNormalizerLinkArcStyle = 7;

} // namespace

RoadNetworkNormalizer::RoadNetworkNormalizer() : m_kernel(RefineKernel::RoadNetworkNormalize::create()) {}

RoadNetworkNormalizer::~RoadNetworkNormalizer() = default;

// An operator without a kernel is not handed out, which is why reset and process use m_kernel
// without testing it.
RoadNetworkNormalizer* RoadNetworkNormalizer::create()
{
    auto* op = new (std::nothrow) RoadNetworkNormalizer();
    if (op != nullptr && op->m_kernel == nullptr) {
        delete op;
        op = nullptr;
    }
    return op;
}

void RoadNetworkNormalizer::destroy(RoadNetworkNormalizer*& op)
{
    delete op;
    op = nullptr;
}

void RoadNetworkNormalizer::reset()
{
    if (DataSpatialCheck* check = m_frame.getDataSpatialCheck()) {
        check->clearDataStores();
        check->clearTopology(false);
    }
    m_kernel->reset();
    m_sources.clear();
    m_results.clear();
    m_restricts.clear();
    // Goes back to zero because the reader has just lost its stores. If it stayed at 2 and one new
    // restrict layer were added, the loop in buildTopology would end at once and that layer would
    // never be read.
    m_restrictsInReader = 0;
}

void RoadNetworkNormalizer::addLineSourceLayer(DataStore* store)
{
    if (store == nullptr)
        return;
    m_frame.addSourceLayer(store);
    m_sources.push_back(store);
}

void RoadNetworkNormalizer::addRistrictLineLayer(DataStore* store)
{
    if (store != nullptr)
        m_restricts.push_back(store);
}

void RoadNetworkNormalizer::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

// The ids continue after the road layers: with 2 road layers and 2 restrict layers the result is 2
// and 3. This holds only while the reader got the road layers first.
std::vector<int> RoadNetworkNormalizer::getRistrictLineLayerIDs() const
{
    std::vector<int> ids;
    for (std::size_t j = 0; j < m_restricts.size(); ++j)
        ids.push_back(static_cast<int>(j + m_sources.size()));
    return ids;
}

bool RoadNetworkNormalizer::buildTopology()
{
    DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    if (check == nullptr)
        return LastError::fail("topology build", "the operator has no topology reader");
    // Added once: a second copy would give the restrict lines layer ids the
    // kernel is never told about.
    for (; m_restrictsInReader < m_restricts.size(); ++m_restrictsInReader)
        m_frame.addSourceLayer(m_restricts[m_restrictsInReader]);
    if (check->getOriginDataStoreCount() == 0)
        return LastError::fail("topology build", "no road layer was given");
    // The tolerances are handed over at each build. process does not rebuild an existing topology,
    // so a value changed later takes effect only through another buildTopology call.
    check->setFuzzyTolerance(m_fuzzyTolerance);
    check->setIntersectionEpsilon(m_intersectionEpsilon);
    check->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    check->setLinkArcStyle(kNormalizerLinkArcStyle);
    // What could be read is built; a store read only in part leaves its
    // reason for the caller.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("topology build", "some road or restrict features could not be read");
    return check->getTopology() != nullptr;
}

bool RoadNetworkNormalizer::process()
{
    LastError::clear();
    if (m_frame.getTopology() == nullptr && m_frame.getDataSpatialCheck() != nullptr)
        buildTopology();
    Algorithm::Topology* topology = m_frame.getTopology();
    if (topology == nullptr)
        return LastError::fail("road normalisation", LastError::has() ? LastError::text()
                                                                       : std::string("no topology has been built"));
    // The cases of an earlier run point at nodes and arcs that run freed:
    // only this run's cases are applied.
    m_kernel->reset();
    // The ids are given again on each run, after the reset and before the kernel starts.
    for (int id : getRistrictLineLayerIDs())
        m_kernel->addRistrictLineLayerID(id);
    m_kernel->setLineTopology(topology);
    m_kernel->process();
    return true;
}

bool RoadNetworkNormalizer::exportResultData()
{
    LastError::clear();
    if (m_sources.empty())
        return LastError::fail("result layers", "no road layer was given");
    if (m_results.empty())
        return LastError::fail("result layers", "no result layer was given");
    if (m_frame.getTopology() == nullptr)
        return LastError::fail("result layers", "no topology has been built");
    OverlayOps::TopologyEntityBuilder builder;
    // Only the road layers are named as sources; their positions are the layer ids from 0 up,
    // below those of the restrict lines.
    builder.setSourceLayers(m_sources);
    builder.setExportEntityResults(m_results);
    builder.setTopology(m_frame.getTopology());
    builder.setMixedEntity(true);
    // A recorded store reason is preferred, then the builder's own text, then a general sentence.
    if (!builder.buildEntity())
        return LastError::fail("result layers", LastError::has()             ? LastError::text()
                                                : *builder.getLastError() != '\0' ? std::string(builder.getLastError())
                                                                                  : std::string("the roads cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
