/*
 * Collects cloned features for one result layer and inserts them together, owning the clones from
 * add until write or the destructor frees them.
 */
#include "RefPointSupport.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace CartoKernel {

RefPointPending::~RefPointPending()
{
    // Frees clones that were added but not written, as when a caller returns early.
    for (StoreCore::Feature* feature : m_features)
        StoreCore::Feature::DestroyFeature(feature);
}

void RefPointPending::add(const StoreCore::Feature& source, Geometries::Geometry* geometry)
{
    StoreCore::Feature* copy = source.Clone();
    // One source may yield several clones, so they must not share its FID.
    copy->SetFID(-1);
    copy->SetFeatureSchema(m_result->GetFeatureSchema());
    if (geometry != nullptr)
        copy->SetGeometry(geometry, true);
    m_features.push_back(copy);
}

bool RefPointPending::write(const char* operation)
{
    const bool inserted = m_features.size() == 0 || m_result->InsertFeature(m_features);
    m_result->ResetReading();
    const std::size_t count = m_features.size();
    // Clones are freed whether or not the insert succeeded, so a refused batch cannot be written
    // again.
    for (StoreCore::Feature* feature : m_features)
        StoreCore::Feature::DestroyFeature(feature);
    m_features.clear();
    if (inserted)
        return true;
    const char* name = m_result->GetLayerName();
    return StoreCore::LastError::fail(std::string(operation) + " result layer " + (name != nullptr ? name : ""),
        "refused " + std::to_string(count) + " features");
}

} // namespace CartoKernel
} // namespace Vel
