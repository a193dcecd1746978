#pragma once

// Contour lines broken apart inside partition polygons linked again by
// elevation. Every single part of every line of the contour layers that
// hold the elevation field is copied, indexed with its feature and layer,
// and handed to the crack-contour linker with the elevation its field
// holds; the partition polygons of the restrict layers go with them. What
// the index holds after the linker has run (untouched parts, joined lines)
// is written with the source attributes into output i (the last output when
// there are fewer).
//
// Without an elevation field name the contours are copied through
// unchanged and the run answers false. Input layers are never changed.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/DataOperatorFrame.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace CartoKernel {
class GeometryRTree;
}
namespace RefineKernel {
class CrackContourLink;
}
namespace StoreCore {
class DataStore;
}

namespace RefineOps {

class DataCrackContourLink {
public:
    static DataCrackContourLink* create();
    static void destroy(DataCrackContourLink*& op);

    DataCrackContourLink();
    ~DataCrackContourLink();
    DataCrackContourLink(const DataCrackContourLink&) = delete;
    DataCrackContourLink& operator=(const DataCrackContourLink&) = delete;

    // Empties the three layer lists, resets the linker and clears the index.
    void reset();

    // A null store is ignored.
    void addSourceDataStore(StoreCore::DataStore* store);
    void addOutputDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    // UTF-8; null stores an empty name.
    void setElevationField(const char* name) { m_elevationField = name != nullptr ? name : ""; }

    // Handed straight to the linker.
    void setProcessMode(unsigned char mode);
    void setContourInterval(double value);
    void setBufferDistance(double value);
    void setPartitionBuffer(double value);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    bool process();

private:
    bool collectContours(StoreCore::DataStore* source, int layerIndex);
    void releaseGeometries();

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_partitionLayers;
    std::string m_elevationField;
    // The copies the run made; the linker takes the pieces it joins out of
    // the index and keeps them.
    std::vector<Geometries::Geometry*> m_contours;
    std::vector<Geometries::Geometry*> m_partitions;
    KernelPtr<CartoKernel::GeometryRTree> m_index;
    KernelPtr<RefineKernel::CrackContourLink> m_link;
};

} // namespace RefineOps
} // namespace Vel
