#pragma once

// Mission 121: the layers of a list that hold no feature removed from their
// storage (a shapefile with its sidecar files; a database layer without
// its database), so that empty result layers do not stay behind. A layer
// whose count fails is kept. deleteFile answers false, with the reason in
// StoreCore::LastError, for an empty list or when a deletion failed; the
// other layers are still treated. The caller still holds each deleted
// layer's DataStore and must release it without using it.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DeleteShpFile {
public:
    static DeleteShpFile* create();
    // Null is fine; clears the pointer.
    static void destroy(DeleteShpFile*& op);

    // Null ignored.
    void addSourceDataStore(StoreCore::DataStore* store);

    bool deleteFile();

private:
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_stores;
};

} // namespace CartoKernel
} // namespace Vel
