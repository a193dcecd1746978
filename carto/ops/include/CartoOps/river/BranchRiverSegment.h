#pragma once

// River surfaces of a wide and a narrow layer cut into segments: the two
// layers are overlaid in one planar topology, every face is measured by the
// length of river line inside the river polygon it lies in, and faces not
// longer than the length limit are dissolved into their neighbours by
// deleting the arcs between them. The faces left are written, with their
// island holes, so that no two segments overlap.
//
// A face's length belongs to its river feature: it is computed once per
// river feature and shared by all its faces. Layers are the caller's; the
// topology builder is owned and the class is not copied. Failures answer
// false with the reason in StoreCore::LastError.

#include <memory>

namespace Vel {
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class BranchRiverSegment {
public:
    BranchRiverSegment();
    ~BranchRiverSegment();
    BranchRiverSegment(const BranchRiverSegment&) = delete;
    BranchRiverSegment& operator=(const BranchRiverSegment&) = delete;

    static BranchRiverSegment* create();
    // Null is fine; clears the pointer.
    static void destroy(BranchRiverSegment*& op);

    // Each of the two surface layers becomes an origin layer of the
    // topology, with layer ids in the order they are set. Nulls are ignored.
    void setDataStoreWide(StoreCore::DataStore* store);
    void setDataStoreNarrow(StoreCore::DataStore* store);
    void setDataStoreLine(StoreCore::DataStore* store);
    // Prepared by the caller with the wide layer's fields.
    void setDstDataStore(StoreCore::DataStore* store);
    // Data units.
    void setLength(double value) { m_length = value; }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    bool buildTopology();
    bool segmentRiver();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    class Run;

    StoreCore::DataStore* m_wide = nullptr;
    StoreCore::DataStore* m_narrow = nullptr;
    StoreCore::DataStore* m_line = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    double m_length = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
