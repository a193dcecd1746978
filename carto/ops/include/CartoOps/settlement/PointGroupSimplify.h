#pragma once

// Point layers thinned for a smaller scale: a share of the points removed
// while the outline of the group survives, for the listed features or, by
// region, with the share to remove read from a field of each region polygon
// (regions removing 90 % or more are thinned at random instead). Kept
// features are copied as read; each at most once into a result.
//
// Stateless. Failures answer false (an empty list) with the reason in
// StoreCore::LastError; the path forms release every store they opened and
// put their result in place only after a successful run.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PointGroupSimplify {
public:
    // The FIDs of the kept features. An empty list is filled, in place, with
    // every FID of the layer.
    static StoreCore::StoreCoreVectorT<int> simplify(StoreCore::DataStore* points,
                                                     StoreCore::StoreCoreVectorT<int>& fids, double removeRatio,
                                                     double maxLength);
    // The kept features copied into result. A ratio of exactly 1 answers
    // true with nothing read or written; no candidate answers false.
    static bool simplify(StoreCore::DataStore* points, StoreCore::StoreCoreVectorT<int>& fids,
                         StoreCore::DataStore* result, double removeRatio, double maxLength);
    // The result created at resultPath after the point layer.
    static bool simplify(StoreCore::DataStore* points, StoreCore::StoreCoreVectorT<int>& fids,
                         const char* resultPath, double removeRatio, double maxLength);
    static bool simplify(const char* pointPath, StoreCore::StoreCoreVectorT<int>& fids, const char* resultPath,
                         double removeRatio, double maxLength);
    // Region by region: the field (UTF-8 name) gives the percentage 0 to
    // 100 to remove; an empty value or one that is no number takes
    // defaultPercent. True when some region wrote.
    static bool simplify(StoreCore::DataStore* points, StoreCore::DataStore* regions, const char* fieldName,
                         StoreCore::DataStore* result, StoreCore::SpatialOperations op, double defaultPercent);
    static bool simplify(const char* pointPath, const char* regionPath, const char* fieldName,
                         const char* resultPath, StoreCore::SpatialOperations op, double defaultPercent);

private:
    PointGroupSimplify() = delete;
};

} // namespace CartoKernel
} // namespace Vel
