#include <CartoOps/layer/DeleteShpFile.h>

#include "../field/FieldRunOutcome.h"

#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

const char* const kDeleteEmptySubject = "empty layer deletion";

} // namespace

DeleteShpFile* DeleteShpFile::create()
{
    return new DeleteShpFile();
}

void DeleteShpFile::destroy(DeleteShpFile*& op)
{
    delete op;
    op = nullptr;
}

void DeleteShpFile::addSourceDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_stores.push_back(store);
}

bool DeleteShpFile::deleteFile()
{
    if (m_stores.empty())
        return StoreCore::LastError::fail(kDeleteEmptySubject, "no layer to check");
    FieldRunOutcome outcome;
    for (size_t i = 0; i < m_stores.size(); ++i) {
        StoreCore::DataStore* store = m_stores[i];
        // A failed count (-1) says nothing about the layer: only a layer
        // known to be empty goes.
        if (store == nullptr || store->GetFeatureCount(true) != 0)
            continue;
        StoreCore::Connection* connection = store->GetConnection();
        const char* name = store->GetLayerName();
        const std::string layer = name != nullptr ? name : "";
        if (connection == nullptr) {
            outcome.note(StoreCore::LastError::fail(kDeleteEmptySubject, "the layer " + layer + " has no connection"));
            continue;
        }
        if (!connection->DeleteDataStore(layer.c_str())) {
            StoreCore::LastError::setIfNone(kDeleteEmptySubject, "the layer " + layer + " was not deleted");
            outcome.note(false);
        }
    }
    return outcome.finish();
}

} // namespace CartoKernel
} // namespace Vel
