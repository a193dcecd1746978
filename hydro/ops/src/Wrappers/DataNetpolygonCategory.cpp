/*
 * Builds a topology over the source layers, runs the kernel's boundary island pass on it and
 * writes the kernel's network arcs and tree arcs to two separate lists of result layers. Call
 * buildTopology, then processNetpolygonCategory, then exportResultData, since each step reads what
 * the one before left in m_core. Both writings go through riverArcRebuild with arc lists instead
 * of the whole topology, and share one arc builder.
 */
#include <HydroOps/Wrappers/DataNetpolygonCategory.h>

#include "RiverWrapperWriting.h"

#include <HydroKernel/RiverArea/NetpolygonCategory.h>
#include <OverlayOps/TopologyArcBuilder.h>

#include <new>

namespace Vel {
namespace HydroOps {

namespace {

StoredTopologySettings netpolygonCategorySettings()
{
    StoredTopologySettings settings;
    settings.linkArcStyle = 7;
    return settings;
}

} // namespace

DataNetpolygonCategory::DataNetpolygonCategory()
    : m_core(RiverTopologyBuilder::Made::withFirstSource, netpolygonCategorySettings())
{
}

DataNetpolygonCategory::~DataNetpolygonCategory() = default;

DataNetpolygonCategory* DataNetpolygonCategory::create() { return new (std::nothrow) DataNetpolygonCategory(); }

void DataNetpolygonCategory::destroy(DataNetpolygonCategory*& object)
{
    delete object;
    object = nullptr;
}

// The clone is a fresh operator: layers and epsilons set on this one are not carried over, and it
// is null when the allocation fails.
DataNetpolygonCategory* DataNetpolygonCategory::clone() const { return create(); }
void DataNetpolygonCategory::dispose() { delete this; }

void DataNetpolygonCategory::addNetworkLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_networkLayers.push_back(store);
}

void DataNetpolygonCategory::addTreeLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_treeLayers.push_back(store);
}

void DataNetpolygonCategory::setAreaEpsilon(double value) { m_core.kernel()->setAreaEpsilon(value); }
void DataNetpolygonCategory::setArcsEpsilon(int value) { m_core.kernel()->setArcsEpsilon(value); }

void DataNetpolygonCategory::processNetpolygonCategory()
{
    m_core.runKernel([](HydroKernel::NetpolygonCategory& kernel) { kernel.findBoundaryIslandsAndProcess(); });
}

bool DataNetpolygonCategory::exportResultData()
{
    // The builder is made with the first source, so an operator that never got one has nothing to
    // write and answers true.
    if (m_core.builder().get() == nullptr)
        return true;
    // The job only points at the two arc lists, so these locals must live until both rebuilds have
    // returned.
    const TopoArcVector network = m_core.kernel()->getNetResult();
    const TopoArcVector tree = m_core.kernel()->getTreeResult();
    OverlayOps::TopologyArcBuilder builder;
    RiverArcRebuild job;
    job.subject = "net polygon categories";
    job.topology = m_core.builder().topology();
    job.sources = m_core.builder().get()->getOriginDataStores();
    job.restructEntity = true;
    job.results = m_networkLayers;
    job.processedArcs = &network;
    bool ok = riverArcRebuild(builder, job);
    // The builder still holds the network layers and arcs here; reset it before it is given those
    // of the tree.
    builder.reset();
    job.results = m_treeLayers;
    job.processedArcs = &tree;
    // The call stands left of the && so that the tree layers are written even when the network
    // failed; a false from either pass remains.
    ok = riverArcRebuild(builder, job) && ok;
    return ok;
}

void DataNetpolygonCategory::buildTopology()
{
    m_core.build<false>();
}

} // namespace HydroOps
} // namespace Vel
