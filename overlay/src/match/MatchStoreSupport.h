#pragma once

// What the two set-matching operators share: the label of a store in a
// reason, the attribute columns switched off while a layer is only indexed,
// and id lists made ascending and unique before they are copied.

#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {
namespace MatchStoreSupport {

inline std::string layerLabel(const char* role, const StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return std::string(role) + (name != nullptr && *name != '\0' ? std::string(" ") + name : std::string());
}

// While alive, the store's schema reads no attribute column; the columns'
// flags are put back as they were.
class AttributesOff {
public:
    explicit AttributesOff(StoreCore::DataStore* store)
        : m_schema(store != nullptr ? store->GetFeatureSchema() : nullptr)
        , m_kept(m_schema != nullptr ? m_schema->Clone() : nullptr)
    {
        if (m_schema != nullptr)
            m_schema->SetAttributeIgnored(true);
    }
    ~AttributesOff()
    {
        if (m_kept == nullptr)
            return;
        m_schema->RestoreFieldIgnoreFlagWithClone(m_kept);
        StoreCore::FeatureSchema::DestroyFeatureSchema(m_kept);
    }
    AttributesOff(const AttributesOff&) = delete;
    AttributesOff& operator=(const AttributesOff&) = delete;

private:
    StoreCore::FeatureSchema* m_schema;
    StoreCore::FeatureSchema* m_kept;
};

// The ids once each, ascending: a feature listed once per match is copied
// once.
template <class Ids>
StoreCore::StoreCoreVectorT<int> ascendingUnique(const Ids& ids)
{
    std::vector<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    StoreCore::StoreCoreVectorT<int> out;
    for (int id : sorted)
        out.push_back(id);
    return out;
}

// Copies go in blocks of this many features.
constexpr std::uint64_t kCopyBlock = 2048;

struct GeometryRelease {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, GeometryRelease> OwnedGeometry;

// The listed features of source copied into target, each once; nothing for
// an empty list. False, with what was being written before the reason.
template <class Ids>
bool copyListed(StoreCore::DataStore* source, const Ids& ids, StoreCore::DataStore* target, const std::string& what)
{
    const StoreCore::StoreCoreVectorT<int> unique = ascendingUnique(ids);
    if (unique.empty() || StoreTools::DataStoreFilter::moveData(source, unique, target, kCopyBlock))
        return true;
    StoreCore::LastError::addContext("writing " + what);
    return false;
}

inline bool copyAll(StoreCore::DataStore* source, StoreCore::DataStore* target, const std::string& what)
{
    if (StoreTools::DataStoreFilter::moveData(source, target, kCopyBlock))
        return true;
    StoreCore::LastError::addContext("writing " + what);
    return false;
}

} // namespace MatchStoreSupport
} // namespace OverlayOps
} // namespace Vel
