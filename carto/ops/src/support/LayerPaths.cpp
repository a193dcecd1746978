/*
 * Opens and creates shapefile layers, records each in m_stores, and settles their fate together in
 * finish. New outputs pass through createStaged, which obtains a staged path from m_staging, lets
 * a callback make the store there and records it. The caller then works on the raw pointers, which
 * stay owned by this object, and calls finish once: it releases the stores first and commits the
 * staged files only if the run and the releases succeeded. Without finish, the destructor releases
 * the stores and abandons the staging.
 */
#include "LayerPaths.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/FileStem.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <memory>

namespace Vel {
namespace CartoKernel {

std::string layerNameOfPath(const char* path) { return path != nullptr ? OverlayOps::getFileStem(path) : std::string(); }

LayerPaths::~LayerPaths()
{
    // Stores are released before the staging is abandoned, so that no layer still has a staged
    // file open when it is removed.
    for (StoreCore::DataStore*& store : m_stores)
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    m_staging.abandon();
}

StoreCore::DataStore* LayerPaths::openInput(const char* path, bool update)
{
    if (!layerPathGiven(path)) {
        StoreCore::LastError::set("layer by path", "no path given");
        return nullptr;
    }
    const std::string name = layerNameOfPath(path);
    StoreCore::DataStore* store = OverlayOps::DataStoreImport::importDataStore(
        path, name.c_str(), StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, update);
    if (store == nullptr) {
        StoreCore::LastError::setIfNone(path, "the layer cannot be opened");
        return nullptr;
    }
    m_stores.push_back(store);
    return store;
}

StoreCore::DataStore* LayerPaths::createOutput(StoreCore::DataStore* templateStore, const char* path,
    StoreCore::FeatureSchema* schema)
{
    // A missing path is let through here even without a template, so that createStaged reports it
    // as the missing path it is.
    if (templateStore == nullptr && layerPathGiven(path)) {
        StoreCore::LastError::set(path, "no template layer for the output");
        return nullptr;
    }
    return createStaged(path, [&](const std::string& staged, const std::string& name) {
        return OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            templateStore, staged.c_str(), name.c_str(), StoreCore::DatastoreType_SHP, true, false, schema);
    });
}

StoreCore::DataStore* LayerPaths::createOutputOfKind(StoreCore::DataStore* templateStore, const char* path,
    int geometryType)
{
    if (geometryType == 0 || templateStore == nullptr || templateStore->GetFeatureSchema() == nullptr)
        return createOutput(templateStore, path);
    // The geometry type is set on a clone, which leaves the template's own schema untouched. The
    // clone lives until createOutput has returned and is destroyed here.
    std::unique_ptr<StoreCore::FeatureSchema, void (*)(StoreCore::FeatureSchema*)> schema(
        templateStore->GetFeatureSchema()->Clone(), &StoreCore::FeatureSchema::DestroyFeatureSchema);
    schema->SetGeomType(static_cast<Geometries::GeometryType>(geometryType));
    return createOutput(templateStore, path, schema.get());
}

StoreCore::DataStore* LayerPaths::createOutputOfSchema(const char* path, StoreCore::FeatureSchema* schema)
{
    if (schema == nullptr && layerPathGiven(path)) {
        StoreCore::LastError::set(path, "no schema for the output");
        return nullptr;
    }
    return createStaged(path, [&](const std::string& staged, const std::string& name) {
        return OverlayOps::DataStoreSetup::createConnectionAndDataStore(StoreCore::DatastoreType_SHP, staged.c_str(),
            name.c_str(), schema, "", StoreCore::SpatialReferenceType_ESRI, true, false);
    });
}

StoreCore::DataStore* LayerPaths::createStaged(const char* path,
    const std::function<StoreCore::DataStore*(const std::string&, const std::string&)>& create)
{
    if (!layerPathGiven(path)) {
        StoreCore::LastError::set("output layer by path", "no path given");
        return nullptr;
    }
    const std::string staged = m_staging.stageShapefile(path);
    if (staged.empty()) {
        StoreCore::LastError::set(path, m_staging.lastError().empty() ? "the output cannot be staged"
                                                                      : m_staging.lastError());
        return nullptr;
    }
    // Drops any older error, so that the setIfNone below cannot mistake it for the reason this
    // creation failed.
    StoreCore::LastError::clear();
    // The layer name comes from the staged file, not from the final path, because the store is
    // created under the staged name.
    StoreCore::DataStore* store = create(staged, OverlayOps::getFileStem(staged));
    if (store == nullptr) {
        StoreCore::LastError::setIfNone(path, "the output layer cannot be created");
        return nullptr;
    }
    m_stores.push_back(store);
    return store;
}

StoreCore::DataStore* LayerPaths::createOutputWith(const char* path,
    const std::function<StoreCore::DataStore*(const std::string& stagedPath)>& make)
{
    return createStaged(path, [&](const std::string& staged, const std::string&) { return make(staged); });
}

StoreCore::DataStore* LayerPaths::openOrCreateOutput(const char* path, StoreCore::FeatureSchema* schema)
{
    if (!layerPathGiven(path)) {
        StoreCore::LastError::set("output layer by path", "no path given");
        return nullptr;
    }
    const std::string name = layerNameOfPath(path);
    StoreCore::DataStore* store = OverlayOps::DataStoreImport::importDataStore(
        path, name.c_str(), StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, true);
    // An existing layer is opened at its real path and never enters m_staging, so a failed run
    // does not take back what was written to it.
    if (store != nullptr) {
        m_stores.push_back(store);
        return store;
    }
    // Failing to open is an expected case here, so its error is cleared before a new layer is
    // tried.
    StoreCore::LastError::clear();
    return createOutputOfSchema(path, schema);
}

void LayerPaths::adopt(StoreCore::DataStore* held, StoreCore::DataStore* replacement)
{
    // Only the recorded pointer changes; the old store is not released here. A store that is not
    // held leaves the list as it was.
    for (StoreCore::DataStore*& store : m_stores)
        if (store == held)
            store = replacement;
}

bool LayerPaths::release(StoreCore::DataStore*& store)
{
    auto held = std::find(m_stores.begin(), m_stores.end(), store);
    // The entry goes before the release is tried, so a store whose release fails is not released a
    // second time by finish or the destructor.
    if (held != m_stores.end())
        m_stores.erase(held);
    if (store != nullptr && !OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true)) {
        // The flag is never reset: one failed release, even an early one, makes a later finish
        // abandon the outputs.
        m_writesFailed = true;
        return false;
    }
    store = nullptr;
    return true;
}

bool LayerPaths::finish(bool succeeded)
{
    while (!m_stores.empty()) {
        // A copy of the pointer is needed, since release takes a reference and erases the vector
        // element it would otherwise refer to. The loop ends because each pass removes one entry,
        // also when the release fails.
        StoreCore::DataStore* store = m_stores.back();
        release(store);
    }
    if (!succeeded || m_writesFailed) {
        m_staging.abandon();
        return false;
    }
    // A run that staged nothing, such as one that only updates a layer in place, has nothing to
    // commit and succeeds here.
    if (!m_staging.empty() && !m_staging.commit()) {
        StoreCore::LastError::set("layer outputs", m_staging.lastError());
        m_staging.abandon();
        return false;
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
