/*
 * Turns river polygons into skeleton lines: a topology is built from the source layers, the kernel
 * processes its boundaries and islands, and the kernel's own topology is rebuilt as arcs into the
 * result layers. The order is layers and name fields, buildTopology, processPolygonToSkeletonLine,
 * exportResultData. The topology builder is made at construction, so its tolerances can be set
 * before the first source.
 */
#include <HydroOps/Wrappers/PolygonSkeletonLiner.h>

#include "RiverWrapperWriting.h"

#include <HydroKernel/RiverArea/PolygonSkeletonLine.h>

#include <new>

namespace Vel {
namespace HydroOps {

namespace {

StoredTopologySettings polygonSkeletonSettings()
{
    StoredTopologySettings settings;
    settings.linkArcStyle = 7;
    settings.topoProcessType = 511;
    return settings;
}

} // namespace

PolygonSkeletonLiner::PolygonSkeletonLiner()
    : m_core(RiverTopologyBuilder::Made::atConstruction, polygonSkeletonSettings())
{
    // Tolerances of river areas drawn in metres; the builder keeps them
    // across resets.
    m_core.builder().setFuzzyTolerance(0.001);
    m_core.builder().setIntersectionEpsilon(1e-6);
    m_core.builder().setRedundancyVertexTolerance(0.001);
}

PolygonSkeletonLiner::~PolygonSkeletonLiner() = default;

PolygonSkeletonLiner* PolygonSkeletonLiner::create() { return new (std::nothrow) PolygonSkeletonLiner(); }

void PolygonSkeletonLiner::destroy(PolygonSkeletonLiner*& object)
{
    delete object;
    object = nullptr;
}

void PolygonSkeletonLiner::addSourceLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_core.addSource(store);
}

void PolygonSkeletonLiner::addDstLayer(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_dst.push_back(store);
}

void PolygonSkeletonLiner::addNameField(const char* name)
{
    // The null test has to come first, as the second test reads the first character. An empty name
    // is dropped and does not take a place among the name fields.
    if (name != nullptr && *name != '\0')
        m_core.settings().nameFields.push_back(name);
}

void PolygonSkeletonLiner::setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids) { m_core.kernel()->setVoidNameIDs(ids); }

void PolygonSkeletonLiner::reset()
{
    // Both halves are reset, because the kernel keeps a topology of its own that getResultTopology
    // and the export would still read. The result layers in m_dst stay registered.
    m_core.reset();
    m_core.kernel()->reset();
}

Algorithm::Topology* PolygonSkeletonLiner::getResultTopology() const { return m_core.kernel()->getTopology(); }

void PolygonSkeletonLiner::buildTopology()
{
    // The flag is kept in this object and reaches the builder only here, so it must be handed over
    // before the build; a change made afterwards has no effect until the next build.
    if (m_core.builder().get() != nullptr)
        m_core.builder().get()->setDistinguishLayerIDOfNameID(m_distinguishLayerIDOfNameID);
    m_core.build<true>();
}

void PolygonSkeletonLiner::processPolygonToSkeletonLine()
{
    m_core.runKernel([](HydroKernel::PolygonSkeletonLine& kernel) { kernel.findBoundaryIslandsAndProcess(); });
}

bool PolygonSkeletonLiner::exportResultData()
{
    RiverArcRebuild job;
    job.subject = "polygon skeleton lines";
    job.topology = m_core.kernel()->getTopology();
    if (m_core.builder().get() != nullptr)
        job.sources = m_core.builder().get()->getOriginDataStores();
    job.results = m_dst;
    job.identityWithNameID = false;
    job.restructEntity = false;
    return riverArcRebuild(job);
}

} // namespace HydroOps
} // namespace Vel
