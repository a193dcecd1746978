#pragma once

// Polygons cut into segments where their centre lines branch: the
// centre-line stores are built into one topology (once, kept for later
// runs), the split lines at each polygon's branching nodes come from the
// spatial calculation helpers' splitter, and the pieces are written with the
// feature's attributes under new ids. A polygon that cannot be split is
// written unchanged. The stores are borrowed. The first insert the
// destination refuses stops the run, its reason left in StoreCore::LastError.

#include <memory>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore
namespace OverlayOps {
class DataSpatialCheck;
} // namespace OverlayOps
namespace SpatialCalc {
class PolygonSplitClass;
} // namespace SpatialCalc

namespace CartoKernel {

class PolygonSegment {
public:
    PolygonSegment();
    ~PolygonSegment();
    // A copy has its own topology builder and splitter; only the two store
    // pointers are copied over.
    PolygonSegment(const PolygonSegment& other);
    PolygonSegment& operator=(const PolygonSegment& other);

    static PolygonSegment* create();
    static void destroy(PolygonSegment*& segment);

    // Null leaves the setting as it is.
    void setSrcDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    // Null is ignored.
    void addCentreLineDataStore(StoreCore::DataStore* store);

    void setScale(double value);
    void setAngleTor(double value);
    void setThreeBranchTor(double value);
    void setFourBranchTor(double value);
    void setClipLineOnNode(bool value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    void segmentPolygon();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };
    struct SplitterRelease {
        void operator()(SpatialCalc::PolygonSplitClass* splitter) const;
    };

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    std::unique_ptr<SpatialCalc::PolygonSplitClass, SplitterRelease> m_splitter;
};

} // namespace CartoKernel
} // namespace Vel
