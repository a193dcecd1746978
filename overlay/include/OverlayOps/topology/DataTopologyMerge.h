#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Polygon;
}
namespace Algorithm {
class IslandPolygon;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataSpatialCheck;

// Builds the topology of its layers and writes the islands that form the
// outer boundary of the whole topology as features, with the attributes of
// the feature of each island's first arc. The merge owns its topology check;
// it is not copied.
class DataTopologyMerge {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandList;

    DataTopologyMerge();
    ~DataTopologyMerge();
    DataTopologyMerge(const DataTopologyMerge&) = delete;
    DataTopologyMerge& operator=(const DataTopologyMerge&) = delete;

    static DataTopologyMerge* create();
    static void destroy(DataTopologyMerge*& merge);

    // Empties the islands and the check's stores and topology.
    void reset();

    void addOriginDataStore(StoreCore::DataStore* store);
    StoreCore::DataStore* getOriginDataStore(std::uint64_t index) const;
    std::uint64_t getOriginDataStoreCount() const;
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTesselationMode(bool value);
    void setPrecision(int value);
    DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }

    // Builds from the origin stores unless the check holds a topology.
    void buildTopology();
    void cacBoundaryIslands();
    IslandList& getBoundaryIslands() { return m_boundaryIslands; }

    // False for a null store, no islands, no origin store or a failed write
    // (the reason in StoreCore::LastError); what could be written is.
    bool exportBoundaryData(StoreCore::DataStore* store, bool withIslands);
    bool exportBoundaryData(const char* path, bool withIslands);

private:
    // The island's ring, or with withIslands its ring with the islands of
    // the faces that fill it as holes.
    const Geometries::Polygon* boundaryPolygon(size_t index, bool withIslands) const;
    std::unique_ptr<DataSpatialCheck> m_check;
    IslandList m_boundaryIslands;
    // In step with the islands: each ring with the islands of the faces
    // filling it as holes.
    struct PolygonDeleter {
        void operator()(Geometries::Polygon* polygon) const;
    };
    std::vector<std::unique_ptr<Geometries::Polygon, PolygonDeleter> > m_boundaryPolygons;
};

} // namespace OverlayOps
} // namespace Vel
