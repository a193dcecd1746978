/*
 * Checks layers before a rule runs, reads them feature by feature and turns the collected IDs into
 * lists. A rule checks its layers first, because readLayer and clearFilters use the store without
 * testing it for null. readLayer holds an IgnoredFields while it reads, clears the filters, and
 * lends each feature to the visitor before destroying it. Filters a caller had set are not put
 * back, whereas the ignore flags are.
 */
#include "RuleSupport.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Vel {
namespace OverlayOps {
namespace SpatialRules {

const char* const kTestedPrefix = "srsDataStore GeometryType is not ";
const char* const kReferencePrefix = "dstDataStore GeometryType is not ";

namespace {

char* ruleMallocText(const std::string& text)
{
    // The extra byte holds the closing zero. The text comes from malloc, so whoever receives it
    // through error has to release it with free.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

LayerCheck checkLayer(char*& error, StoreCore::DataStore* store, Geometries::GeometryType required,
                      const char* prefix)
{
    // This outcome leaves error as it was; a caller cannot tell it from success by the text.
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return LayerCheck::Unusable;
    if (store->GetFeatureSchema()->GetGeomType() == required)
        return LayerCheck::Usable;
    // The type list names the plain types; others give an empty name.
    char* name = getGeometryTypeName(required);
    error = ruleMallocText(std::string(prefix) + (name != nullptr ? name : ""));
    delete[] name;
    return LayerCheck::WrongType;
}

bool checkLayers(char*& error, StoreCore::DataStore* tested, Geometries::GeometryType testedType,
                 StoreCore::DataStore* reference, Geometries::GeometryType referenceType)
{
    if (tested == nullptr || reference == nullptr)
        return false;
    return checkLayer(error, tested, testedType, kTestedPrefix) == LayerCheck::Usable
        && checkLayer(error, reference, referenceType, kReferencePrefix) == LayerCheck::Usable;
}

void clearFilters(StoreCore::DataStore* store)
{
    store->SetAttributeFilter(nullptr);
    store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    store->ResetReading();
}

IgnoredFields::IgnoredFields(StoreCore::DataStore* store)
    : m_schema(store != nullptr ? store->GetFeatureSchema() : nullptr)
    , m_saved(nullptr)
{
    if (m_schema == nullptr)
        return;
    // The clone must be taken before the flags change, as it is the record the destructor restores
    // from. Nested scopes on one schema work because the inner one ends first.
    m_saved = m_schema->Clone();
    m_schema->SetAttributeIgnored(true);
}

IgnoredFields::~IgnoredFields()
{
    if (m_saved == nullptr)
        return;
    m_schema->RestoreFieldIgnoreFlagWithClone(m_saved);
    StoreCore::FeatureSchema::DestroyFeatureSchema(m_saved);
}

void readLayer(StoreCore::DataStore* store, bool attributes, bool withoutGeometry,
               const std::function<void(StoreCore::Feature&)>& visit)
{
    // With attributes true the pointer stays null and the flags are untouched; otherwise they come
    // back when the function ends.
    std::unique_ptr<IgnoredFields> ignored(attributes ? nullptr : new IgnoredFields(store));
    clearFilters(store);
    while (StoreCore::Feature* feature = store->GetNextFeature()) {
        if (withoutGeometry || feature->GetGeometry() != nullptr)
            visit(*feature);
        StoreCore::Feature::DestroyFeature(feature);
    }
    store->ResetReading();
}

FidList toFidList(const std::set<int>& fids)
{
    FidList list;
    list.reserve(fids.size());
    for (int fid : fids)
        list.push_back(fid);
    return list;
}

FidList toFidList(const std::vector<int>& fids)
{
    FidList list;
    list.reserve(fids.size());
    for (int fid : fids)
        list.push_back(fid);
    return list;
}

} // namespace SpatialRules
} // namespace OverlayOps
} // namespace Vel
