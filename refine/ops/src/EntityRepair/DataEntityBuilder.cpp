/*
 * Builds entities from the lines of a shared layer and an entity layer and writes them as new
 * features. process() loads both layers into one topology and runs the kernel on it; outPut() then
 * reads the kernel's results and stores them in batches. outPut() has to follow process() without
 * a reset() in between, because the results are held by the kernel alone.
 */
#include <RefineOps/EntityRepair/DataEntityBuilder.h>

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <Geometries/Geometry.h>
#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/EntityBuild/EntityBuilder.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

// Every build step, from self-intersections to net and island polygons.
constexpr std::uint64_t kEntityProcessType = 511;

} // namespace

DataEntityBuilder::DataEntityBuilder() : m_kernel(RefineKernel::EntityBuilder::create()) {}

DataEntityBuilder::~DataEntityBuilder() { reset(); }

// The tolerances are stored in the frame's topology reader, not here, and have to be set before
// process() builds the topology.
void DataEntityBuilder::setFuzzyTolerance(double value) { m_frame.getDataSpatialCheck()->setFuzzyTolerance(value); }

void DataEntityBuilder::setIntersectionEpsilon(double value)
{
    m_frame.getDataSpatialCheck()->setIntersectionEpsilon(value);
}

void DataEntityBuilder::setRedundancyVertexTolerance(double value)
{
    m_frame.getDataSpatialCheck()->setRedundancyVertexTolerance(value);
}

void DataEntityBuilder::reset()
{
    m_frame.emptyReader();
    if (m_kernel != nullptr)
        m_kernel->reset();
}

bool DataEntityBuilder::process()
{
    LastError::clear();
    if (m_shared == nullptr || m_entity == nullptr)
        return LastError::fail("entity build", "the shared or the entity layer is missing");
    if (m_kernel == nullptr || m_frame.getDataSpatialCheck() == nullptr)
        return LastError::fail("entity build", "the kernel or the topology reader could not be made");
    OverlayOps::DataSpatialCheck* check = m_frame.getDataSpatialCheck();
    // The reader is emptied first so that a second run does not add the same layers on top of
    // those from the run before.
    m_frame.emptyReader();
    m_frame.addSourceLayer(m_shared);
    m_frame.addSourceLayer(m_entity);
    check->setTopoProcessType(kEntityProcessType);
    // Unreadable lines do not stop the run. The message is set only if no other error is recorded
    // yet, and the build goes on with the topology that exists; only a missing topology fails.
    if (!check->buildTopology(nullptr, false))
        LastError::setIfNone("entity build", "some lines could not be read");
    if (m_frame.getTopology() == nullptr)
        return LastError::fail("entity build", "no topology was built");
    m_kernel->setTopology(m_frame.getTopology());
    m_kernel->process();
    return true;
}

// Writes one feature per result entity and stops at the first batch that fails. With no results
// the loop does not run and the method returns true.
bool DataEntityBuilder::outPut()
{
    if (m_output == nullptr)
        return LastError::fail("entity build", "no output layer was given");
    if (m_entity == nullptr || m_kernel == nullptr)
        return LastError::fail("entity build", "no entity layer was given");
    DataOperatorFrame writes;
    writes.beginWrite(m_output);
    const std::size_t count = m_kernel->getResultEntityCount();
    StoreCoreVectorT<Feature*> batch;
    for (std::size_t j = 0; j < count; ++j) {
        const Geometries::Geometry* entity = m_kernel->getResultEntity(j);
        // The feature fetched here is owned by this loop and is destroyed below, also when the
        // entity is null and no copy is made.
        Feature* source = m_entity->GetFeature(m_kernel->getResultFeatureID(j));
        if (source != nullptr && entity != nullptr) {
            // The copy is made from the source feature, and its geometry is then replaced with a
            // clone of the built entity, as the kernel keeps the original.
            Feature* copy = outputCopyOf(*source, m_output);
            copy->SetGeometry(entity->clone(), true);
            batch.push_back(copy);
        }
        if (source != nullptr)
            Feature::DestroyFeature(source);
        // This test stands outside the null check so that the last, partly filled batch is written
        // even if the last entity was skipped. If the batch size were 100, 250 valid entities
        // would be written after 100, 200 and 250.
        if ((batch.size() == kEntityBatch || j + 1 == count) && !insertAndRelease(m_output, batch)) {
            LastError::addContext("entity build");
            return false;
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
