/*
 * Copies features from one store to another, either all of them or all but a list of FIDs,
 * inserting them one by one while an IndexPause holds on the target. A null source or target turns
 * the call into a no-op, so the overlays can pass an optional rest store unchecked.
 */
#include <OverlayOps/DataStoreExtract.h>

#include "OverlayWriting.h"

#include <algorithm>
#include <vector>

namespace Vel {
namespace OverlayOps {

using namespace OverlayWriting;
using StoreCore::DataStore;
using StoreCore::Feature;

void DataStoreExtract::copyAllFeatures(DataStore* source, DataStore* target)
{
    if (source == nullptr || target == nullptr)
        return;
    IndexPause pause(target);
    forEachNextFeature(source, [&](Feature& feature) { target->InsertFeature(&feature); });
}

void DataStoreExtract::copyFeaturesExcept(DataStore* source, DataStore* target,
                                          const StoreCore::StoreCoreVectorT<int>& fids)
{
    if (source == nullptr || target == nullptr)
        return;
    // The caller's list may be unordered; the sorted copy is what makes the binary search per
    // feature valid.
    std::vector<int> excluded(fids.begin(), fids.end());
    std::sort(excluded.begin(), excluded.end());
    IndexPause pause(target);
    forEachNextFeature(source, [&](Feature& feature) {
        if (!std::binary_search(excluded.begin(), excluded.end(), feature.FID()))
            target->InsertFeature(&feature);
    });
}

} // namespace OverlayOps
} // namespace Vel
