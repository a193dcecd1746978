/*
 * Opened inputs and created outputs share one list of stores, while output files are staged in two
 * groups, kept and dropped. A run calls open and create, then finish, which releases the stores
 * before it settles the groups. The destructor covers returns that never reach finish by
 * abandoning both groups.
 */
#include "PathFormRun.h"

#include "../support/StoreHelpers.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/FileStem.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

PathFormRun::~PathFormRun()
{
    releaseStores();
    m_kept.abandon();
    m_dropped.abandon();
}

StoreCore::DataStore* PathFormRun::open(const char* path, bool update)
{
    if (path == nullptr || path[0] == '\0') {
        StoreCore::LastError::fail(m_subject, "an input path is empty");
        return nullptr;
    }
    StoreCore::DataStore* store = OverlayOps::DataStoreImport::importDataStore(
        path, OverlayOps::getFileStem(path).c_str(), StoreCore::DatastoreType_SHP, StoreCore::Encoding_ASCII, update);
    if (store == nullptr) {
        // Keeps a more specific reason if the import has already left one.
        StoreCore::LastError::setIfNone(path, "the shapefile cannot be opened");
        return nullptr;
    }
    // The run owns the store from here, so the returned pointer is invalid after finish.
    m_opened.push_back(store);
    return store;
}

StoreCore::DataStore* PathFormRun::create(StoreCore::DataStore* templateStore, const char* path, bool keep)
{
    if (templateStore == nullptr || path == nullptr || path[0] == '\0') {
        StoreCore::LastError::fail(m_subject, "an output has no template or no path");
        return nullptr;
    }
    StoreTools::StagedOutput& group = keep ? m_kept : m_dropped;
    const std::string staged = group.stageShapefile(path);
    if (staged.empty()) {
        StoreCore::LastError::fail(path, "the output cannot be staged");
        return nullptr;
    }
    StoreCore::DataStore* store = nullptr;
    if (!createOutputFromTemplate(templateStore, staged.c_str(), store, 0))
        return nullptr;
    m_opened.push_back(store);
    return store;
}

bool PathFormRun::finish(bool succeeded)
{
    // Stores are released before the staged files they were opened on are moved or discarded.
    releaseStores();
    m_dropped.abandon();
    if (!succeeded) {
        m_kept.abandon();
        return false;
    }
    if (!m_kept.commit()) {
        // Copied before abandon, which may change the group's error text.
        const std::string why = m_kept.lastError();
        m_kept.abandon();
        return StoreCore::LastError::fail(m_subject, "the outputs cannot be put in place: " + why);
    }
    return true;
}

void PathFormRun::releaseStores()
{
    for (StoreCore::DataStore*& store : m_opened)
        if (store != nullptr)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    // Emptying the list stops the destructor from releasing the same stores again after finish.
    m_opened.clear();
}

} // namespace CartoKernel
} // namespace Vel
