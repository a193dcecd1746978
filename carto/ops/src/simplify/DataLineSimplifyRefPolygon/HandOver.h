#pragma once

// The hand-over between the reference-polygon line simplification and its
// kernel, shared by its in-polygon and neighbour modes: the features whose
// lines went to the kernel, the results taken back as copies of them, the
// ids recorded per source layer and the untouched lines copied at the end.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace CartoKernel {

class LineSimplifyRefPolygon;

namespace RefPolygonRun {

using LayerList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
// Features handed to the kernel, by (source index, feature id); not owned.
using HandedFeatures = std::map<std::pair<int, int>, const StoreCore::Feature*>;
// Features to insert, per source index; owned until written.
using Collected = std::map<int, std::vector<StoreCore::Feature*>>;

// Spatial-index updating off on every result layer for the lifetime of the
// object; on again, and each layer's reading reset, at its end.
class ResultIndexPause {
public:
    explicit ResultIndexPause(const LayerList& results);
    ~ResultIndexPause();
    ResultIndexPause(const ResultIndexPause&) = delete;
    ResultIndexPause& operator=(const ResultIndexPause&) = delete;

private:
    const LayerList& m_results;
};

// A copy of the feature with FID -1 and the geometry (taken over).
StoreCore::Feature* copyWithGeometry(const StoreCore::Feature& feature, Geometries::Geometry* geometry);

// Copies of the handed features with the kernel's result lines as their
// geometries, collected under their source indexes; the taken results leave
// the kernel's list, the others stay for its reset.
void takeResults(LineSimplifyRefPolygon& kernel, const HandedFeatures& handed, Collected& collected);

// Inserts and destroys every collected feature; false, with the reason in
// LastError, when a result layer refuses one (the rest are destroyed too).
bool insertCollected(const LayerList& results, Collected& collected);

// Empties the kernel's lists (its inputs are the operator's clones, which
// the reset releases), forgets a borrowed in-polygon and resets it.
void resetKernel(LineSimplifyRefPolygon& kernel, bool inPolygonBorrowed);

// Copies every feature of source layer i that is not recorded into result
// layer i, unchanged; false when a copy fails.
bool copyUntouched(const LayerList& sources, const LayerList& results,
    const std::vector<std::set<int>>& recorded);

} // namespace RefPolygonRun
} // namespace CartoKernel
} // namespace Vel
