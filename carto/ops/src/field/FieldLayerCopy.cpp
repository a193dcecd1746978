#include "FieldLayerCopy.h"

#include "../support/FeatureBlocks.h"

#include <StoreCore/DataStore.h>
#include <StoreTools/DataStoreRead.h>

namespace Vel {
namespace CartoKernel {

bool copyFieldFeatures(StoreCore::DataStore* source, StoreCore::DataStore* result,
    const std::function<FieldFeaturePtr(const StoreCore::Feature&)>& make)
{
    StoreCore::FeatureSchema* resultSchema = result->GetFeatureSchema();
    BulkInsert insert(result);
    StoreTools::DataStoreRead reader;
    reader.setDataStore(source);
    reader.resetReading(false);
    StoreCore::StoreCoreVectorT<int> fids;
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> features;
    while (reader.getNextBlock(fids, features)) {
        for (size_t f = 0; f < features.size(); ++f) {
            FieldFeaturePtr written = make(*features[f]);
            if (written == nullptr)
                continue;
            written->SetFeatureSchema(resultSchema);
            written->SetFID(-1);
            if (!insert.insert(*written))
                return false;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
