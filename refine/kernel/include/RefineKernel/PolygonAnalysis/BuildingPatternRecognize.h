#ifndef VEL_REFINEKERNEL_BUILDINGPATTERNRECOGNIZE_H
#define VEL_REFINEKERNEL_BUILDINGPATTERNRECOGNIZE_H

// Rows (collinear lines) and grids of the buildings of one district.
//
// A polygon's index is its position of adding. Two buildings are
// neighbours when a gap triangle of one triangulation of all buildings
// touches both; links are then pruned by area ratio, by facing ratio (how
// far the sides of their minimum boxes cover each other) and by the visual
// distance, the gap width PolygonAdjoinRecognize measures between the
// two. Lines grow through the pruned graph while the local and global
// orientation and the gap widths stay regular; lines that continue each
// other are joined, lines sharing buildings are grouped, and a group whose
// in-group neighbour graph keeps a core where every building has two
// neighbours is a grid.
//
// Thresholds start at 0 and survive reset; with maxBufferWidth 0 every gap
// recognition fails and nothing is found. A run appends to its working
// lists: call reset between districts. The object owns its polygons, its
// recogniser and its triangulation builder, and is not copied.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
class Polygon;
} // namespace Geometries
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {

class PolygonAdjoinRecognize;

class BuildingPatternRecognize {
public:
    typedef std::vector<std::uint64_t> IndexPath;
    typedef std::vector<IndexPath> IndexPaths;
    // Key: (smaller index, larger index).
    typedef std::map<std::pair<std::uint64_t, std::uint64_t>, double> NeighborDistanceMap;

    BuildingPatternRecognize();
    ~BuildingPatternRecognize();
    BuildingPatternRecognize(const BuildingPatternRecognize&) = delete;
    BuildingPatternRecognize& operator=(const BuildingPatternRecognize&) = delete;

    static BuildingPatternRecognize* create();
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(BuildingPatternRecognize*& object);

    // Releases polygons, boxes, areas, infos, neighbour lists and results
    // and empties the recogniser and the triangulation; thresholds stay.
    void reset();

    // The new index (the count before the call); a clone is stored unless
    // adopt is true. A null polygon is ignored and gives 0.
    std::uint64_t addSrsPolygon(Geometries::Polygon* polygon, bool adopt);
    // An existing entry for the index stays as it was.
    void addPolygonInfo(std::uint64_t index, int first, int second);
    bool getPolygonInfo(std::uint64_t index, int& first, int& second) const;

    void setAreaRatio(double value) { m_areaRatio = value; }
    void setFacingRatio(double value) { m_facingRatio = value; }
    void setVisualDistance(double value) { m_visualDistance = value; }
    void setLOrientDiff(double value) { m_lOrientDiff = value; }
    void setGOrientDiff(double value) { m_gOrientDiff = value; }
    void setMaxBufferWidth(double value) { m_maxBufferWidth = value; }
    // <= 0: a quarter of maxBufferWidth.
    void setDensityThreshold(double value) { m_densityThreshold = value; }
    // Kept for the callers that set them; no step reads them.
    void setCollinearAngleEpsilon(double value) { m_collinearAngleEpsilon = value; }
    void setRedundancyVertexEpsilon(double value) { m_redundancyVertexEpsilon = value; }
    void setProcessMode(std::uint64_t value) { m_processMode = value; }

    // False only when no polygon was added.
    bool process();

    std::uint64_t getCollinearCount() const { return m_collinearLines.size(); }
    // Append the line's indices; false (output untouched) when out of range.
    bool getCollinearInfo(std::uint64_t line, Algorithm::AlgorithmVectorT<std::uint64_t>& out) const;
    std::uint64_t getGridCount() const { return m_grids.size(); }
    // Appends one vector per grid line.
    bool getGridInfo(std::uint64_t grid,
                     Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<std::uint64_t>>& out) const;
    std::uint64_t getSrsCollinearCount() const { return m_srsCollinearLines.size(); }
    bool getSrsCollinearInfo(std::uint64_t line, Algorithm::AlgorithmVectorT<std::uint64_t>& out) const;

    // What the last process left: the pruned neighbour lists (ascending) and
    // the visual distance of every kept link.
    const IndexPaths& getNeighborInfos() const { return m_neighborInfos; }
    const NeighborDistanceMap& getNeighborDistances() const { return m_neighborDistances; }

    // The measures between two polygons, after preparation (process):
    // min / max of the areas.
    double cacAreaRatio(std::uint64_t i, std::uint64_t j) const;
    // The largest, over the four pairings of the first two sides of the two
    // minimum boxes, of the smaller share each side covers of the other;
    // symmetric, 0 for boxes that do not face each other.
    double cacFacingRatio(std::uint64_t i, std::uint64_t j) const;
    // The gap width of the two polygons; -1 when the recognition fails.
    double cacVisualDistance(std::uint64_t i, std::uint64_t j);
    // The smallest angle, in [0, pi/2], between a main direction of each
    // box (a box near square has both of its side directions); -1 for a
    // missing box.
    double cacLOrientDiff(std::uint64_t i, std::uint64_t j) const;
    // The turning of the path: the sum of the angles between successive
    // centre-to-centre vectors over the number of vectors; -1 below three
    // centres.
    double cacGOrientDiff(const IndexPath& path) const;

private:
    struct GeneratorRelease {
        void operator()(CartoKernel::TriangleGenerate* generator) const;
    };
    struct RecogniserRelease {
        void operator()(PolygonAdjoinRecognize* recogniser) const;
    };

    // Preparation and the neighbour graph.
    bool preProcess();
    bool buildTriangleTopology();
    bool cacPolygonNeighborInfo();
    void pruneNeighborInfos(NeighborDistanceMap& distances);
    void removeLink(std::uint64_t i, std::uint64_t j);
    bool boxCenter(std::uint64_t index, Geometries::Point& center) const;
    // pi minus the angle at the centre of m between those of a and b is
    // below lOrientDiff.
    bool isStraight(std::uint64_t a, std::uint64_t m, std::uint64_t b) const;
    double angleDeviation(std::uint64_t a, std::uint64_t m, std::uint64_t b) const;

    // Lines and grids.
    void extractCollinearLines(NeighborDistanceMap& distances);
    bool isCollinearLine(const IndexPath& path, std::uint64_t w, std::uint64_t u, NeighborDistanceMap& distances);
    double calcAverageVisualDis(const IndexPath& path, NeighborDistanceMap& distances);
    double pairDistance(std::uint64_t a, std::uint64_t b, NeighborDistanceMap& distances);
    bool getNextStartIndex(const std::vector<std::uint64_t>& neighborCount, const std::vector<std::uint64_t>& usedCount,
                           std::uint64_t& index) const;
    void mergeCollinearLines(NeighborDistanceMap& distances);
    bool mergegroup();
    bool cutBranch();

    std::vector<Geometries::Polygon*> m_srsPolygons;
    std::map<std::uint64_t, std::pair<int, int>> m_polygonInfos;
    std::vector<Geometries::Polygon*> m_minBoxes;
    std::vector<double> m_areas;
    double m_areaRatio = 0;
    double m_facingRatio = 0;
    double m_visualDistance = 0;
    double m_lOrientDiff = 0;
    double m_gOrientDiff = 0;
    double m_maxBufferWidth = 0;
    double m_densityThreshold = 0;
    double m_collinearAngleEpsilon = 0;
    double m_redundancyVertexEpsilon = 0;
    std::uint64_t m_processMode = 0;
    std::unique_ptr<PolygonAdjoinRecognize, RecogniserRelease> m_adjoinRecognize;
    std::unique_ptr<CartoKernel::TriangleGenerate, GeneratorRelease> m_triangleGenerate;
    IndexPaths m_neighborInfos;
    IndexPaths m_srsCollinearLines;
    std::vector<std::vector<std::uint64_t>> m_lineGroups;
    std::vector<IndexPaths> m_grids;
    IndexPaths m_collinearLines;
    NeighborDistanceMap m_neighborDistances;
};

} // namespace RefineKernel
} // namespace Vel

#endif
