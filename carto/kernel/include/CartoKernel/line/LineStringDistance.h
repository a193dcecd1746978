#pragma once

// Distances between line strings answered through a segment index of the
// lines added to an object, and static nearest-point operations over any
// geometry together with the order of points along a line.
//
// Distances are Euclidean in data units; -1 means no result.

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class MultiLineString;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

class LineSegmentRTree;
namespace detail {
struct SegmentHit;
} // namespace detail

class LineStringDistance {
public:
    LineStringDistance();
    virtual ~LineStringDistance();
    // A copy shares a caller's index; an index the source owns is rebuilt
    // from the same lines, so each object releases only its own index.
    LineStringDistance(const LineStringDistance& other);
    LineStringDistance& operator=(const LineStringDistance& other);

    static LineStringDistance* create();
    static void destroy(LineStringDistance*& object);

    // Forgets a caller's index; empties an owned one and keeps it.
    void reset();
    // Indexes every segment of the line (the line stays the caller's and must
    // outlive the index). Without an index one is created and owned; with a
    // caller's index the line goes into that index, which stays the caller's.
    void addLine(Geometries::LineString* line);
    // Uses the caller's index from now on (an owned index is released).
    void setLineSegmentRTree(LineSegmentRTree* index);

    // Distance from the point to one indexed line. A limit of 0 or more is
    // the search radius (segments whose boxes grown by a positive limit miss
    // the point are skipped); a negative limit searches without bound.
    // segmentIndex is the first vertex of the nearest segment; onSegment
    // tells a perpendicular foot from a vertex.
    bool calcMinDisToLineString(const Geometries::Point& point, const Geometries::LineString* line,
                                std::uint64_t& segmentIndex, double& distance, bool& onSegment,
                                Geometries::Point* nearest, double limit);
    // Smallest (largest) over the vertices of a of their distances to b;
    // -1 when a vertex of a finds no segment of b. pa receives the chosen
    // vertex of a, pb its nearest point on b.
    double calcMinDis12(const Geometries::LineString* a, const Geometries::LineString* b, Geometries::Point* pa,
                        Geometries::Point* pb, double limit);
    double calcMaxMinDis12(const Geometries::LineString* a, const Geometries::LineString* b, Geometries::Point* pa,
                           Geometries::Point* pb, double limit);
    // Symmetric forms: the smaller of both directions that answer, and the
    // larger of both directions (-1 unless both answer).
    double calcMinDis(const Geometries::LineString* a, const Geometries::LineString* b, Geometries::Point* pa,
                      Geometries::Point* pb, double limit);
    double calcMaxMinDis(const Geometries::LineString* a, const Geometries::LineString* b, Geometries::Point* pa,
                         Geometries::Point* pb, double limit);

    // The point of the geometry nearest to the point. For a point lying on
    // the geometry the point itself, or false when strict.
    static bool cacGeoNearestPoint(const Geometries::Point& point, const Geometries::Geometry* geometry,
                                   Geometries::Point& nearest, bool strict);
    static bool cacNearestPoint(const Geometries::Point& point, const Geometries::LineString* line,
                                Geometries::Point& nearest, bool strict);
    static bool cacNearestPoint(const Geometries::Point& point, const Geometries::MultiLineString* lines,
                                Geometries::Point& nearest, bool strict);
    // Over a set of lines: the nearest point and the line it lies on (the
    // earlier line on ties).
    static bool cacNearestPoint(const Geometries::Point& point, Geometries::GeoVectorT<Geometries::LineString*>& lines,
                                Geometries::Point& nearest, Geometries::LineString*& nearestLine, bool strict);
    // Over every line and ring of the geometry.
    static bool cacNearestPoint(const Geometries::Point& point, Geometries::Geometry* geometry,
                                Geometries::Point& nearest, Geometries::LineString*& nearestLine, bool strict);
    // Over the rings of a polygon (the exterior first on ties).
    static bool cacNearestPoint(const Geometries::Point& point, Geometries::Polygon* polygon,
                                Geometries::Point& nearest, Geometries::LinearRing*& nearestRing, bool strict);
    static bool cacNearestPoint(const Geometries::Point& point, const Geometries::Polygon* polygon,
                                Geometries::Point& nearest, bool strict);

    // Sorts the points by their distance along the line (alongLine: every
    // point must lie within the tolerance of the line, else false and the
    // list stays) or by their distance from the line's start.
    static bool sortPointsOnLineString(const Geometries::LineString* line,
                                       Geometries::GeoVectorT<Geometries::Point>& points, double tolerance,
                                       bool alongLine);
    static bool sortPointsOnLineString(const Geometries::LineString* line,
                                       Geometries::GeoVectorT<Geometries::Point*>& points, double tolerance,
                                       bool alongLine);

private:
    struct LineIndexDeleter {
        void operator()(LineSegmentRTree* index) const;
    };
    // An index of one line's own segments and the line's envelope; short
    // lines have none and are scanned.
    struct LineEntry {
        std::unique_ptr<LineSegmentRTree, LineIndexDeleter> index;
        Geometries::Envelope box;
    };
    typedef detail::SegmentHit Nearest;
    LineEntry* lineIndex(const Geometries::LineString* line);
    bool nearestOnLine(const Geometries::Point& point, const Geometries::LineString* line, double limit, double hint,
                       Nearest& out);
    double directed(const Geometries::LineString* a, const Geometries::LineString* b, Geometries::Point* pa,
                    Geometries::Point* pb, double limit, bool largest);
    void releaseIndex();

    LineSegmentRTree* m_index;
    bool m_externalIndex;
    // The lines added to an owned index, so that a copy can rebuild it.
    std::vector<Geometries::LineString*> m_ownedLines;
    // The same lines for the membership test of a line's first query: a scan
    // of the list made the first queries of n lines cost n^2.
    std::unordered_set<const Geometries::LineString*> m_ownedLineSet;
    // Per indexed line, an index of its own segments for the queries.
    std::map<const Geometries::LineString*, LineEntry> m_lineIndexes;
};

} // namespace CartoKernel
} // namespace Vel
