/*
 * Repairs road crossings cluster by cluster: the layer index groups geometries that overlap within
 * the fuzzy tolerance, the kernel repairs each group, and the results go out in one write at the
 * end. The layer index holds the line, building and attachment layers, while the result layers are
 * kept here. Repaired geometries are cloned out of the kernel between groups, because one kernel
 * serves all of them. Nothing is written until the last group has been fed.
 */
#include <RefineOps/RoadShape/DataCrossRoadRepair.h>

#include <OverlayOps/geometry/DataGeometryOutput.h>

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <new>

namespace Vel {
namespace RefineOps {

using Geometries::Geometry;
using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// Lets a unique_ptr hand a geometry back to GeometryFactory instead of calling delete on it, so
// clones are released on every path out of process().
struct CrossRepairGeometryRelease {
    void operator()(Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, CrossRepairGeometryRelease> CrossRepairGeometryPtr;

// A repaired geometry copied out of the kernel, with its source identity.
struct CrossRepairResult {
    CrossRepairGeometryPtr geometry;
    int featureId;
    int layerId;
};

} // namespace

DataCrossRoadRepair::DataCrossRoadRepair() = default;

DataCrossRoadRepair::~DataCrossRoadRepair() = default;

DataCrossRoadRepair* DataCrossRoadRepair::create()
{
    return new (std::nothrow) DataCrossRoadRepair();
}

// Takes the pointer by reference and sets it to null, so a second call with the same variable does
// nothing.
void DataCrossRoadRepair::destroy(DataCrossRoadRepair*& op)
{
    delete op;
    op = nullptr;
}

// Drops the layers and the result list but keeps the kernel object for the next run. The null
// check is needed because the kernel is first made inside process().
void DataCrossRoadRepair::reset()
{
    m_layers.reset();
    m_results.clear();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

void DataCrossRoadRepair::addResultLayer(DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

bool DataCrossRoadRepair::process()
{
    LastError::clear();
    // Nothing is read without a place to write it (a missing wall or
    // attachment layer is the index's reason).
    if (m_results.empty() && !m_layers.lineLayers().empty() && !m_layers.attachmentLayers().empty())
        return LastError::fail("result layers", "no result layer was given");
    // Must come before group(), and sets its own error, so process() adds none here.
    if (!m_layers.preProcess("cross-road repair", "wall"))
        return false;
    if (!m_layers.group(m_fuzzyTolerance))
        return LastError::fail("cross-road repair", "no geometries overlap within the fuzzy tolerance");

    if (m_kernel == nullptr)
        m_kernel.reset(RefineKernel::CrossRoadRepair::create());
    if (m_kernel == nullptr)
        return LastError::fail("cross-road repair", "no memory for the repair");
    // The settings are passed on at each run, so a tolerance changed between two calls of
    // process() takes effect even though the kernel is reused.
    m_kernel->setLinkAngleEpsilon(m_linkAngleEpsilon);
    m_kernel->setFuzzyTolerance(m_fuzzyTolerance);
    m_kernel->setIntersectionEpsilon(m_intersectionEpsilon);
    m_kernel->setRedundancyVertexTolerance(m_redundancyVertexTolerance);
    m_kernel->setLinkMode(m_linkMode);

    // Declared before the output object on purpose: output is given bare pointers into these
    // clones, and locals are destroyed in reverse order, so the clones outlive it.
    std::vector<CrossRepairResult> results;
    m_layers.feedGroups(*m_kernel, [&results](RefineKernel::CrossRoadRepair& kernel) {
        // The repair answers false only for a cluster it was given nothing
        // of; it then reports nothing either.
        for (std::size_t k = 0; k < kernel.getResGeometryCount(); ++k) {
            Geometry* geometry = nullptr;
            int featureId = -1;
            int layerId = -1;
            if (!kernel.getResGeometry(k, geometry, featureId, layerId) || geometry == nullptr)
                continue;
            // The kernel is cleared at the end of this callback, so its geometry cannot be kept by
            // pointer. A clone that comes back null is left out.
            CrossRepairGeometryPtr copy(geometry->clone());
            if (copy != nullptr)
                results.push_back({std::move(copy), featureId, layerId});
        }
        kernel.clear();
    });
    m_kernel->reset();

    OverlayOps::DataGeometryOutput output;
    for (const auto* kind : {&m_layers.lineLayers(), &m_layers.buildingLayers(), &m_layers.attachmentLayers()})
        for (DataStore* store : *kind)
            output.addSourceLayer(store);
    output.setResultLayers(m_results);
    for (const CrossRepairResult& result : results)
        output.addGeometry(result.geometry.get(), result.featureId, result.layerId);
    // The error was cleared at the start of process(), so a text found here belongs to this run;
    // the general message is used only when no step left one.
    if (!output.outPutGeometry())
        return LastError::fail("result layers", LastError::has() ? LastError::text()
                                                                  : std::string("the repaired features cannot be written"));
    return true;
}

} // namespace RefineOps
} // namespace Vel
