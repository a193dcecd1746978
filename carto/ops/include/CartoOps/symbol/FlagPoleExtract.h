#pragma once

// A point layer of flag poles thinned cluster by cluster: points reachable
// from each other through steps no longer than the distance form a
// cluster, and the ornament kernel's flag-pole extraction keeps a share of
// each cluster of five or more points; the kept features are copied into a
// result layer.
//
// The source is read once; the clusters grow through an R-tree of its
// points, seeded in reading order and grown depth first. The layers are the
// caller's; failures leave their reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class FlagPoleExtract {
public:
    FlagPoleExtract() = default;

    static FlagPoleExtract* create() { return new FlagPoleExtract(); }
    // Null is fine.
    static void destroy(FlagPoleExtract* op) { delete op; }

    // The share kept of each cluster: 1 all, 0 none.
    void setSelectPercentage(double value) { m_selectPercentage = value; }
    void setSourceDataStore(StoreCore::DataStore* store) { m_source = store; }
    // Ground units: points at most this far apart belong to one cluster.
    void setDisBetweenFlagPole(double value) { m_distance = value; }

    // Clusters the source and chooses; false (reason left) without a source.
    bool select();
    // The FIDs chosen by the last select, cluster by cluster.
    const StoreCore::StoreCoreVectorT<int>& getSelectedFIDs() const { return m_selected; }

    // Copies the chosen features into the layer; false when it is missing,
    // cannot be updated or the copy failed.
    bool exportResult(StoreCore::DataStore* result);
    // The same into a new shapefile at the path (layer named after its
    // stem), moved into place only once written.
    bool exportResult(const char* path);

private:
    double m_selectPercentage = 0.0;
    StoreCore::DataStore* m_source = nullptr;
    double m_distance = 0.0;
    StoreCore::StoreCoreVectorT<int> m_selected;
};

} // namespace CartoKernel
} // namespace Vel
