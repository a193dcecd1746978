#pragma once

// Roads cut where they run between buildings, on plain geometries.
//
// Around each road the buildings within its buffer distance make a zone:
// the road's buffer intersected with the union of their buffers. A stretch
// of road inside the zone is removed when the buildings that come nearer
// to it than the distance stand on both of its sides, and kept when they
// stand on one side only. The kept stretches are joined again to what lies
// outside the zone where they meet end to end, and result lines shorter
// than the filter distance are dropped.
//
// A building's distance and side are taken from the nearest points of the
// stretch and the building's outer ring: the side of the ring's nearest
// point against the stretch's segment nearest to it. Vertices alone would
// miss a building whose wall, not its corners, comes near: a stretch
// starts and ends where the road crosses the zone's edge, at the full
// distance from the walls.
//
// The object owns copies of the roads and buildings it is given, its
// results and its buffer builder; it is not copied. Results read through
// the getters stay the object's until reset.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Polygon;
} // namespace Geometries
namespace CartoKernel {
class GeometryUtilBufferNormalize;
} // namespace CartoKernel

namespace RefineKernel {

class RoadBuildingAdjust {
public:
    typedef std::set<std::uint64_t> BuildingIndexSet;

    RoadBuildingAdjust();
    ~RoadBuildingAdjust();
    RoadBuildingAdjust(const RoadBuildingAdjust&) = delete;
    RoadBuildingAdjust& operator=(const RoadBuildingAdjust&) = delete;

    static RoadBuildingAdjust* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(RoadBuildingAdjust*& object);

    // Appends a copy of the road; a road's index is the position at which
    // it was added. Null is ignored (and adds no distance).
    void addRoad(const Geometries::LineString* road);
    // Also appends the road's own buffer distance. The own distances are
    // used only when every road has one.
    void addRoad(const Geometries::LineString* road, double distance);
    // Appends a copy of the building; null is ignored.
    void addBuilding(const Geometries::Polygon* building);

    void setBufferDis(double value) { m_bufferDis = value; }
    double getBufferDis() const { return m_bufferDis; }
    void setFilterDistance(double value) { m_filterDistance = value; }
    double getFilterDistance() const { return m_filterDistance; }

    // Adjusts every road, in index order, and appends each road that keeps
    // a geometry to the results with its index; earlier results stay.
    void process();

    // Line strings and multi-line strings.
    const Geometries::GeoVectorT<Geometries::Geometry*>& getResultRoads() const { return m_resultRoads; }
    // For each result, the index of the road it came from.
    const Algorithm::AlgorithmVectorT<std::uint64_t>& getResultRoadIndices() const { return m_resultRoadIndices; }

    // Destroys every road, building and result; both distances stay.
    void reset();

private:
    struct BufferBuilderRelease {
        void operator()(CartoKernel::GeometryUtilBufferNormalize* builder) const;
    };

    // Where a building's outer ring comes nearest to a piece of road.
    struct RingNearest {
        double distance = 0;
        // The piece's segment that the nearest ring point is nearest to.
        std::size_t segment = 0;
        Geometries::Point ringPoint;
        // The ring meets the piece: its nearest point lies on the piece.
        bool meets = false;
    };

    void indexBuildings();
    void appendResult(Geometries::Geometry* adjusted, std::uint64_t index);
    // The adjusted road (the caller's) or null.
    Geometries::Geometry* processOneRoad(const Geometries::LineString* road, double distance);
    // Adds every building, not yet in the set, that intersects the
    // geometry.
    void getIntersectBuildingIndices(const Geometries::Geometry* geometry, BuildingIndexSet& indices) const;
    // True when the buildings of the set that come nearer to the piece than
    // the distance all stand on one side of it.
    bool filterCheckSameSide(const Geometries::LineString* piece, const BuildingIndexSet& indices,
                             double distance) const;
    // The same test over every building of the set.
    bool checkSameSide(const Geometries::LineString* piece, const BuildingIndexSet& indices) const;
    bool sameSide(const Geometries::LineString* piece, const BuildingIndexSet& indices, bool nearOnly,
                  double distance) const;

    // The first nearest pair found, the piece's segments taken in the
    // outer loop; a piece or ring without a segment is infinitely far.
    static RingNearest cacNearestRingPoints(const Geometries::LineString* piece, const Geometries::Polygon* building);
    // The side of the nearest ring point against the piece's segment
    // (GeometryAlgorithm::cacLeftRightOn: 1 left, 2 right, 3 on the segment,
    // 0 on its line beyond it); 3 when the ring meets the piece.
    static int cacBuildingSide(const Geometries::LineString* piece, const RingNearest& nearest);

    Geometries::GeoVectorT<Geometries::LineString*> m_roads;
    Algorithm::AlgorithmVectorT<double> m_roadBufferDistances;
    Geometries::GeoVectorT<Geometries::Polygon*> m_buildings;
    Geometries::GeoVectorT<Geometries::Geometry*> m_resultRoads;
    Algorithm::AlgorithmVectorT<std::uint64_t> m_resultRoadIndices;
    double m_bufferDis = 0;
    double m_filterDistance = 0;
    std::unique_ptr<CartoKernel::GeometryUtilBufferNormalize, BufferBuilderRelease> m_bufferBuilder;
    // The buildings' envelopes, filled by process.
    Algorithm::RTree<std::uint64_t> m_buildingIndex;
};

} // namespace RefineKernel
} // namespace Vel
