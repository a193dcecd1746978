#pragma once

// City blocks from roads: the faces of the planar topology built from one or
// more road layers, filtered by their shape (long, thin, narrow or small
// faces) and by what covers them (too few buildings, too much grass), and
// written as polygons into a result layer.
//
// The layers are borrowed; the topology builder is the block builder's own.
// A write the result layer refuses leaves its reason in
// StoreCore::LastError.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <memory>
#include <set>

namespace Vel {
namespace Algorithm {
class NetPolygon;
class Topology;
} // namespace Algorithm
namespace Geometries {
class Polygon;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// The values of the first two shape tests of a block, on a densified copy
// of it: the length of its main centre line over its width (mask bit 0),
// and twice its area over its perimeter (mask bit 1). A null target is not
// computed.
void measureBlockShape(const Geometries::Polygon* polygon, double* longWidth, double* areaPerimeter, int mask);

class BlockBuilder {
public:
    BlockBuilder();
    ~BlockBuilder();
    // The topology builder is owned: no copies.
    BlockBuilder(const BlockBuilder&) = delete;
    BlockBuilder& operator=(const BlockBuilder&) = delete;

    static BlockBuilder* create();
    static void destroy(BlockBuilder*& builder);

    // Makes the topology builder on first use and adds the road layer.
    void addRoadLayer(StoreCore::DataStore* store);
    // Uses the caller's topology instead of building one.
    void setRoadTopology(Algorithm::Topology* topology) { m_roadTopology = topology; }
    void setBuildingLayer(StoreCore::DataStore* store) { m_buildingLayer = store; }
    void setGrassLayer(StoreCore::DataStore* store) { m_grassLayer = store; }
    void setResultLayer(StoreCore::DataStore* store) { m_resultLayer = store; }

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectTolerance(double value) { m_intersectTolerance = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Least building cover of a block; 0 or less: no building filter.
    void setBuildingFilterEpsilon(double value) { m_buildingFilterEpsilon = value; }
    // Greatest grass cover of a block; 0 or less: no grass filter.
    void setGrassFilterEpsilon(double value) { m_grassFilterEpsilon = value; }
    // Shape thresholds; 0 or less switches a test off.
    void setLongWidthRatio(double value) { m_longWidthRatio = value; }
    void setAreaPerimeterRatio(double value) { m_areaPerimeterRatio = value; }
    void setNarrowIndicator(double value) { m_narrowIndicator = value; }
    void setAverageWidth(double value) { m_averageWidth = value; }
    void setMinArea(double value) { m_minArea = value; }
    // Kept for the missions' parameters; nothing reads it.
    void setIsOutputFilteredPolygon(bool value) { m_isOutputFilteredPolygon = value; }
    // True: a block goes when any enabled shape test holds; false: when all do.
    void setUnionFilter(bool value) { m_unionFilter = value; }
    // True: a block keeps its islands as holes.
    void setTopoPolygonWithIsland(bool value) { m_topoPolygonWithIsland = value; }
    // True: the blocks are the faces within the network's outer boundary.
    void setTopologyStandardize(bool value) { m_topologyStandardize = value; }

    void buildTopology();
    // Builds the topology when there is none, then runs the three filters.
    void dealFilter();
    void filterLongPolygon();
    void filterBuildingPolygon() { filterDataStorePolygon(kCoverBuilding); }
    void filterGrassPolygon() { filterDataStorePolygon(kCoverGrass); }
    // Writes the blocks that were not filtered.
    void exportResultPolygon();
    // Empties the topology builder, the filtered blocks and the block list;
    // the road topology stays.
    void reset();

protected:
    static constexpr int kCoverGrass = 1;
    static constexpr int kCoverBuilding = 2;

    void filterDataStorePolygon(int kind);
    void getValidNetPolygons();

private:
    struct CheckDeleter {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    const Geometries::Polygon* blockGeometry(std::uint64_t index) const;

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckDeleter> m_topologyBuilder;
    Algorithm::Topology* m_roadTopology = nullptr;
    StoreCore::DataStore* m_buildingLayer = nullptr;
    StoreCore::DataStore* m_grassLayer = nullptr;
    StoreCore::DataStore* m_resultLayer = nullptr;
    double m_fuzzyTolerance = 0.0;
    double m_intersectTolerance = 1e-10;
    double m_redundancyVertexTolerance = 0.0;
    double m_buildingFilterEpsilon = 0.0;
    double m_grassFilterEpsilon = 0.0;
    bool m_isOutputFilteredPolygon = false;
    bool m_unionFilter = true;
    bool m_topoPolygonWithIsland = false;
    bool m_topologyStandardize = true;
    double m_longWidthRatio = 0.0;
    double m_areaPerimeterRatio = 0.0;
    double m_narrowIndicator = 8.0;
    double m_averageWidth = 0.0;
    double m_minArea = 0.0;
    int m_testMask = 4;
    std::set<std::uint64_t> m_filteredBlocks;
    Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> m_blocks;
};

} // namespace CartoKernel
} // namespace Vel
