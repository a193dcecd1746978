#pragma once

// Contour lines broken (cracked) into pieces are joined again. The pieces of
// one elevation that lie along an intact contour one interval away are
// ordered along it and joined into one line; each gap is filled with points
// that follow the neighbour at a distance interpolated between the gap's two
// sides, and a fill that would meet any other indexed line refuses the join.
// Mode bit 2 closes an open contour along a neighbouring ring, bit 4 joins
// the two contours of one elevation that end inside a buffered partition
// polygon.
//
// The result is the caller's index: the pieces of a join leave it and the
// joined line enters it with the record of the first piece that has a level.
// Neighbours gain vertices at the projections of the pieces' ends.
//
// Ownership: the index and the geometries the caller put into it stay the
// caller's while they are indexed. Geometries the kernel takes out of the
// index (the pieces of a join) and joins the index refuses are kept by the
// kernel and freed by reset and the destructor. Lines the kernel puts into
// the index are the caller's, with everything else it finds there.
//
// Determinism: elevations, levels and the work list follow the order in
// which the elevations were added (a joined line comes after every line
// added), never addresses.

#include <Geometries/GeoVectorT.h>

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries

namespace CartoKernel {
class GeometryRTree;
} // namespace CartoKernel

namespace RefineKernel {

class CrackContourLink {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef std::vector<Geometries::LineString*> LineList;

    // Process mode bits.
    static constexpr unsigned char kLinkPieces = 0x1;
    static constexpr unsigned char kCloseRings = 0x2;
    static constexpr unsigned char kPartitionJoins = 0x4;

    static CrackContourLink* create();
    static void destroy(CrackContourLink*& link);

    CrackContourLink();
    // Copies share the index, the geometries and the parameters; they start
    // with no kept geometries.
    CrackContourLink(const CrackContourLink& other);
    CrackContourLink& operator=(const CrackContourLink& other);
    ~CrackContourLink();

    void setGeometryRTree(CartoKernel::GeometryRTree* index) { m_index = index; }
    CartoKernel::GeometryRTree* getGeometryRTree() const { return m_index; }
    void setProcessMode(unsigned char mode) { m_processMode = mode; }
    unsigned char getProcessMode() const { return m_processMode; }
    void setContourInterval(double value) { m_contourInterval = value; }
    double getContourInterval() const { return m_contourInterval; }
    void setBufferDistance(double value) { m_bufferDistance = value; }
    double getBufferDistance() const { return m_bufferDistance; }
    void setPartitionBuffer(double value) { m_partitionBuffer = value; }
    double getPartitionBuffer() const { return m_partitionBuffer; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }

    // A null geometry is ignored; a geometry given again keeps its first
    // elevation.
    void addGeometryElevation(Geometries::Geometry* geometry, double elevation);
    // Not owned; null is ignored.
    void addPartitionPolygon(Geometries::Geometry* polygon);

    // Empties the elevations, levels, work list, failed pieces and partition
    // polygons and frees the kept geometries; the index and the parameters
    // stay.
    void reset();
    // False, with nothing changed, for a buffer distance or interval of 0
    // or without elevations.
    bool process();

    // The elevation of a line, false when it has no level.
    bool getElevation(const Geometries::Geometry* geometry, double& elevation) const;

private:
    typedef std::pair<Geometries::Geometry*, double> ContourEntry;

    bool preProcess();
    bool buildGeometryElevInfo();
    bool sortContour();

    bool searchInterpolateContour(Geometries::LineString* line, LineList& out, unsigned char mode, bool needTwo);
    bool searchContourInterval(Geometries::LineString* line, const GeometryList& candidates, double distance,
                               bool needTwo, LineList& out, std::size_t& count);
    bool searchContourInterval2(Geometries::LineString* line, const GeometryList& candidates, double target,
                                bool needTwo, LineList& out, std::size_t& count);

    bool interpolate(unsigned char mode);
    Geometries::LineString* interpolate(Geometries::LineString* reference, const LineList& pieces);
    bool updateInfo(Geometries::LineString* joined, const LineList& pieces);

    bool interpolateRing();
    Geometries::LineString* interpolate2Ring(Geometries::LineString* ring, Geometries::LineString* open);
    bool partitionRelateInterpolate(Geometries::Geometry* polygon);

    // The line as it is, or with its self-crossings cut out.
    Geometries::LineString* removeSelfCrossings(Geometries::LineString* line) const;
    // The buffer of the line or polygon with this object's tolerances (16
    // segments a quadrant, square ends, round joins); the caller's.
    Geometries::Geometry* bufferOf(const Geometries::Geometry* geometry, double distance) const;
    bool hasLevel(const Geometries::Geometry* geometry, std::size_t& level) const;
    std::size_t serialOf(const Geometries::Geometry* geometry) const;
    // Takes the geometry over (freed by reset and the destructor).
    void keep(Geometries::Geometry* geometry);
    void releaseKept();

    // The lines of one level, by serial.
    typedef std::vector<std::pair<std::size_t, Geometries::Geometry*>> LevelLines;

    CartoKernel::GeometryRTree* m_index = nullptr;
    // Elevations in the order added; the serial of a geometry is its
    // position here (joined lines get serials after them).
    std::vector<std::pair<Geometries::Geometry*, double>> m_geometryElevations;
    std::unordered_map<const Geometries::Geometry*, std::size_t> m_serials;
    std::size_t m_nextSerial = 0;
    std::vector<double> m_elevationLevels;
    std::vector<LevelLines> m_levelGeometries;
    std::unordered_map<const Geometries::Geometry*, std::size_t> m_geometryLevels;
    std::vector<ContourEntry> m_contours;
    unsigned char m_processMode = kLinkPieces;
    double m_contourInterval = 0;
    double m_bufferDistance = 0;
    double m_partitionBuffer = 0;
    std::vector<Geometries::Geometry*> m_partitionPolygons;
    std::unordered_set<const Geometries::Geometry*> m_failedPieces;
    double m_fuzzyTolerance = 0.001;
    double m_intersectionEpsilon = 0.000001;
    double m_redundancyVertexTolerance = 0.001;
    // Geometries taken out of the index, or refused by it, in the order
    // taken; each once.
    std::vector<Geometries::Geometry*> m_kept;
    std::unordered_set<const Geometries::Geometry*> m_keptSet;
};

} // namespace RefineKernel
} // namespace Vel
