#pragma once

// Input and result of one Delaunay or constrained Delaunay triangulation.
//
// Points go to one of two lists: the plain list, or the attributed list
// whose z value is each point's attribute (an attribute of exactly -1 means
// "none" and sends points to the plain list). A run uses one list; a run
// with both filled is refused. Constraint lines are polylines of point
// indices.
//
// A run merges exactly coincident points into the first of them (renaming
// the constraint indices), triangulates, appends the points the run added
// after the input points, and replaces the constraint lines by one list
// holding the start and end index of every mesh segment. Corners run
// counter-clockwise; neighbour i of a triangle lies opposite its corner i,
// the all-ones value standing for none.
//
// Conforming and split runs also merge points that lie a hair apart (within
// the rounding of their coordinates), and take a point that lies on a
// segment or a hair off it as a point of that segment: overlapping segments
// (the two copies of a wall that touching outlines share, each densified
// on its own) so become one chain of mesh segments, listed once.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>
#include <Geometries/PointZ.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class MultiLineString;
class MultiPoint;
class MultiPolygon;
class Polygon;
} // namespace Geometries

namespace Algorithm {

class Delaunay {
public:
    typedef AlgorithmVectorT<unsigned long long> IndexList;
    typedef AlgorithmVectorT<IndexList> IndexLists;
    // The flat lists hold 32-bit numbers: a run numbers its points and
    // triangles in 32 bits (four billion would not fit in memory), and the
    // lists of a large run, read whole by every build, take half the room.
    typedef std::vector<std::uint32_t> FlatIndexList;

    // The triangulations a run can build, named by the mesh generator
    // switches callers know them by. Fixed to int: callers pass other
    // numbers too, which build nothing.
    enum DelaunayType : int {
        DelaunayType_Points = 0,             // "nzQ": the points; segments ignored
        DelaunayType_ConstrainedHull = 1,    // "pcnzQ": constrained, convex hull meshed
        DelaunayType_Constrained = 2,        // "pnzQ": constrained, outside and holes removed
        DelaunayType_Conforming = 3,         // "pDnzQ": conforming, outside and holes removed
        DelaunayType_ConformingPoints = 4,   // "DnzQ": the points
        DelaunayType_ConformingHull = 5,     // "pDcnzQ": conforming, convex hull meshed
        DelaunayType_SplitSegmentsHull = 6,  // "spcnzQ": segments split, convex hull meshed
        DelaunayType_Switches = 7            // the caller's switch string ("nzQ" when null)
    };

    // The result record; callers read the members directly.
    struct DelaunayTriangulation {
        DelaunayTriangulation();
        DelaunayTriangulation(const DelaunayTriangulation& other);
        DelaunayTriangulation(DelaunayTriangulation&& other);
        DelaunayTriangulation& operator=(const DelaunayTriangulation& other);
        ~DelaunayTriangulation();

        // Triangles of the last run.
        long long triangleCount;
        // Three corner indices a triangle.
        IndexLists triangles;
        // Three triangle indices a triangle, i opposite corner i; all ones
        // for none.
        IndexLists neighbors;
        // With flat lists asked for (setFlatLists) the run fills these
        // instead of triangles and neighbors: the same values, three a
        // triangle one after the other, FLAT_NO_NEIGHBOR for none.
        FlatIndexList flatTriangles;
        FlatIndexList flatNeighbors;
        // Beside flatNeighbors, when the run lists them (flat lists only):
        // for entry 3 t + i, bits 0 and 1 hold the place of triangle t
        // among the neighbours of the triangle listed there (3 when none
        // is), and bit 2 is set when the edge across from corner i is a
        // mesh segment. A triangle topology reads its edges from them
        // without looking at the neighbour's corners or the segment list.
        std::vector<unsigned char> flatEdgeMarks;
        // Before a run the caller's polylines; after it one list of index
        // pairs, one pair a mesh segment (empty when there is none).
        IndexLists constrainLines;
        Geometries::GeoVectorT<Geometries::Point> points;
        Geometries::GeoVectorT<Geometries::PointZ> pointZs;
    };

    static constexpr unsigned long long NO_NEIGHBOR = ~0ULL;
    // NO_NEIGHBOR in the flat lists.
    static constexpr std::uint32_t FLAT_NO_NEIGHBOR = ~std::uint32_t(0);
    // A flat list entry as the nested lists hold it.
    static unsigned long long widen(std::uint32_t entry)
    {
        return entry == FLAT_NO_NEIGHBOR ? NO_NEIGHBOR : entry;
    }

    Delaunay();
    explicit Delaunay(const Geometries::GeoVectorT<Geometries::Point>& points);
    Delaunay(const Geometries::GeoVectorT<Geometries::Point>& points, const IndexLists& lines);
    explicit Delaunay(const Geometries::GeoVectorT<Geometries::PointZ>& points);
    Delaunay(const Geometries::GeoVectorT<Geometries::PointZ>& points, const IndexLists& lines);
    // The rings (exterior first) as constraint lines, without hole points.
    explicit Delaunay(const Geometries::Polygon* polygon);
    explicit Delaunay(const Geometries::LinearRing* ring);
    explicit Delaunay(const Geometries::LineString* line);
    ~Delaunay();

    // The object owns its record: it is never copied.
    Delaunay(const Delaunay&) = delete;
    Delaunay& operator=(const Delaunay&) = delete;

    static Delaunay* create();
    static void destroy(Delaunay*& delaunay);

    // ---- Input; every operation appends, null geometries are ignored -----

    void addPoints(const Geometries::GeoVectorT<Geometries::Point>& points);
    void addPoints(const Geometries::GeoVectorT<Geometries::PointZ>& points);
    void addConstrainLine(const IndexLists& lines);
    void addPoint(const Geometries::Point& point, double value);
    void addMultiPoint(const Geometries::MultiPoint* points, double value);
    void addLineString(const Geometries::LineString* line, double value, bool constrained);
    // The closing vertex is not added again: the constraint line closes on
    // the ring's first index.
    void addLinearRing(const Geometries::LinearRing* ring, double value, bool constrained);
    void addMultiLineString(const Geometries::MultiLineString* lines, double value, bool constrained);
    // With holes true every hole gets a hole point, so that runs of types 2
    // and 3 leave it empty.
    void addPolygon(const Geometries::Polygon* polygon, double value, bool constrained, bool holes);
    void addMultiPolygon(const Geometries::MultiPolygon* polygons, double value, bool constrained, bool holes);
    void addGeometry(const Geometries::Geometry* geometry, double value, bool constrained, bool holes);
    // The number of points addGeometry adds for the geometry (a closed
    // ring's closing vertex not counted).
    static unsigned long long countGeometryPoints(const Geometries::Geometry* geometry);
    // Room for count more points in the list points of the value go to
    // (the attributed one unless the value is -1). Changes no point.
    void reservePoints(unsigned long long count, double value);

    // ---- Run and result ---------------------------------------------------

    // The switch string is read for type 7 only. Every run starts by
    // emptying the triangles and neighbours of an earlier one. Nothing is
    // triangulated (count 0) for fewer than three distinct points, for a
    // type outside 0 to 7 or a switch string asking for what this build
    // cannot do, for both point lists filled, for a coordinate that is not
    // finite, and for a split run that would add more points than its limit
    // (a few dozen for every input point and segment); the last three leave
    // the input as it was, and getLastMessage says why.
    void buildDelaunayTriangulation(DelaunayType type, const char* switches = nullptr);
    // Why the last run failed (both point lists filled, a coordinate not
    // finite, the split limit reached); empty after any other run.
    const std::string& getLastMessage() const;

    // Whether later runs list their triangles and neighbours flat
    // (flatTriangles, flatNeighbors of the record) and leave the
    // per-triangle lists empty: two allocations a run instead of four a
    // triangle, for callers that read large triangulations. Off by default.
    void setFlatLists(bool flat);

    // Valid as long as the object lives.
    const DelaunayTriangulation* getDelaunayTriangulation() const;

    // Empties the input, the hole points and the result.
    void clearData();
    // Lets go of the triangles, neighbours and edge marks of the last run
    // (count 0); the points and segments stay. For an owner that has read
    // the triangles and keeps the object only for its input.
    void releaseTriangles();
    // Lets go of the segment pairs of the last run (the lines); the points
    // stay. For an owner that has read the run and builds no more from its
    // input: a later run holds only the lines added since.
    void releaseSegments();
    // Lets go of the points (both lists); the segments and triangles stay,
    // naming points no longer listed. For an owner that has read what it
    // needs of them and builds no more from its input.
    void releasePoints();

private:
    struct DelaunayData;

    template <class Iterator>
    void collectPoints(Iterator first, Iterator last, double value, IndexList& indices);

    std::unique_ptr<DelaunayData> m_data;
};

// Area of triangle t of the last run, over the point list the run used; 0
// for a triangle that does not exist.
double cacDelaunayTriangleArea(unsigned long long t, const Delaunay& delaunay);

// A new point at the centroid of triangle t of the last run, owned by the
// caller; null for a triangle that does not exist.
Geometries::Point* cacDelaunayTriangleCenter(unsigned long long t, const Delaunay& delaunay);

// The hole point of a ring: the centroid of a triangle ring, otherwise the
// centroid of the largest triangle of the ring's own constrained
// triangulation with the outside removed. False when the ring has fewer
// than four stored points or no triangle.
bool cacLinearRingHolePoint(const Geometries::LinearRing* ring, Geometries::Point& point);

} // namespace Algorithm
} // namespace Vel
