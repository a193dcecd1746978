#pragma once

// The reshaping ("plastic") edits of line strings: splitting lines at their
// crossings with other lines (with a piece count per source line), breaking
// a line at points, at a length or a ratio of its length, joining lines end
// to end through a private planar topology, concatenating, shattering into
// segments, sorting points by the side of a line, clipping away the piece
// under a point, the parallel line, and the small in-place edits.
//
// Static operations. Every geometry appended to an output list or returned
// is new and belongs to the caller (GeometryFactory::destoryGeometry); what
// is added to a multi-line belongs to that multi-line. Read-only inputs are
// never changed.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class MultiLineString;
class MultiPoint;
} // namespace Geometries

namespace CartoKernel {

// One-geometry edits (polylinePlastic on one geometry) and two-geometry
// edits (on two), by number.
enum PolylinePlasticType {
    PLPT_SplitBoth = 0,     // two lines cut at their crossings: all pieces
    PLPT_LinkTopo = 2,      // two lines joined end to end within the tolerance
    PLPT_LinkSequence = 3,  // two lines concatenated in order
    PLPT_SplitSelf = 4,     // lines split at their own crossings
    PLPT_Smash = 5,         // a line into its segments, a multi-line into its lines
    PLPT_Swap = 6,          // direction reversed
    PLPT_SplitFirst = 7,    // the first line cut by the second: its pieces
    PLPT_Compress = 9,      // a line simplified by the tolerance
    PLPT_Smooth = 10,       // the same as PLPT_Compress
    PLPT_Parallel = 11      // the parallel line at the tolerance as signed distance
};

// What a line split keeps. One line by one line: 0 and 1 the pieces of the
// line; 2 a copy of the line, then the pieces of the splitting line; 3 the
// pieces of both. List by list: 0 and 3 the pieces of every member of both
// lists, 1 those of the first list, grouped by member.
// Any int is a value, so that a split can refuse the ones named here by none.
enum PolyLineSplitType : int {
    PLST_Pieces = 0,
    PLST_PiecesOfFirst = 1,
    PLST_LineAndSplitterPieces = 2,
    PLST_AllPieces = 3
};

class PolylinePlastic {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    typedef Algorithm::AlgorithmVectorT<int> IntList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int> > SourceLists;
    typedef Algorithm::AlgorithmVectorT<unsigned long long> IndexList;

    // 4, 5, 6, 9, 10 and 11 on a line string or multi-line (rings and other
    // types give nothing).
    static void polylinePlastic(const Geometries::Geometry* geometry, GeometryList& output, PolylinePlasticType type,
                                double tolerance);
    // 0, 2, 3 and 7; one count is appended to the count list.
    static void polylinePlastic(const Geometries::Geometry* a, const Geometries::Geometry* b, GeometryList& output,
                                IntList& counts, PolylinePlasticType type, double tolerance);

    // The parallel line at a signed distance (left for d >= 0); null for
    // fewer than two vertices.
    static Geometries::LineString* parallelLineString(const Geometries::LineString* line, double distance);

    // In-place edits. The line of prolong and shorten has at least one
    // vertex.
    static void compressLineString(Geometries::LineString& line, double tolerance);
    static void prolongLineString(Geometries::LineString& line, const Geometries::Point& point);
    static void shortenLineString(Geometries::LineString& line, const Geometries::Point& point);
    static void swapDirectionLineString(Geometries::LineString& line);

    // Clears the output; count is the number of pieces of the first line
    // (1 for type 2). Type 2 without a line gives nothing.
    static void splitLineString(const Geometries::LineString* line, const Geometries::LineString* splitter,
                                GeometryList& output, int& count, PolyLineSplitType type);
    // Members are line strings, rings or multi-lines (others are skipped).
    // Clears both lists; one piece count per member (0 for a member that
    // made no piece): |lines| + |splitters| counts for types 0 and 3,
    // |lines| for type 1.
    static void splitLineString(const GeometryList& lines, const GeometryList& splitters, GeometryList& output,
                                IntList& counts, PolyLineSplitType type);

    // The points right of, on or at the ends of the line through the line's
    // first two vertices as one multipoint, then those left of it; empty
    // groups are left out. Nothing for an empty point list or a line of
    // fewer than two vertices.
    static void lineStringSplitPoints(const Geometries::MultiPoint* points, const Geometries::LineString* line,
                                      GeometryList& output);
    static void lineStringSplitPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                                      const Geometries::LineString* line, GeometryList& output);

    // Joins the lines (line strings, rings, multi-lines) end to end where
    // their ends lie within the tolerance. Closed lines pass through first,
    // unchanged. Returns, per joined line, the input index of its first
    // source; sources gets the input indexes of every line's pieces and ids
    // the common feature ids of the pieces. A null multi-line is made.
    static IndexList linkLineStringTopo(const GeometryList& lines, double tolerance,
                                        Geometries::MultiLineString*& joined, SourceLists* sources = nullptr,
                                        IntList* ids = nullptr);
    // The same with one result: null, the single line, or the multi-line.
    static IndexList linkLineStringTopo(const GeometryList& lines, double tolerance, Geometries::Geometry*& joined,
                                        SourceLists* sources = nullptr, IntList* ids = nullptr);
    // The lines' vertices one after the other; null for an empty list.
    static Geometries::LineString* linkLineStringSequence(const GeometryList& lines);
    // a and b as one line: b after a's end, or before a's start when b's
    // nearer end touches a's start; a shared vertex is not repeated.
    static Geometries::LineString* linkLineString(const Geometries::LineString* a, const Geometries::LineString* b);

    // Two pieces meeting at the point of the line nearest to the point
    // (within the tolerance); false when it misses or hits an end.
    static bool breakLineString(const Geometries::LineString* line, const Geometries::Point& point,
                                GeometryList& output, double tolerance);
    // Pieces between the points that hit the line, in order along it; count
    // is incremented by the number of pieces.
    static bool breakLineString(const Geometries::LineString* line,
                                const Geometries::GeoVectorT<Geometries::Point>& points, GeometryList& output,
                                int& count, double tolerance);
    // The pieces of the line cut by the splitting line; false (one copy in
    // the output) when it is not cut.
    static bool breakLineString(const Geometries::LineString* line, const Geometries::LineString* splitter,
                                GeometryList& output, IntList& counts);
    // splitLineString of the lists with type 1; true when some line was cut.
    static bool breakLineString(const GeometryList& lines, const GeometryList& splitters, GeometryList& output,
                                IntList& counts);
    // Two pieces at the length along the line (0 <= length < line length).
    static bool breakLineStringByLength(const Geometries::LineString* line, double length,
                                        Geometries::MultiLineString*& pieces);
    // The same at ratio * length, 0 < ratio < 1.
    static bool breakLineStringByPercentage(const Geometries::LineString* line, double ratio,
                                            Geometries::MultiLineString*& pieces);

    // Cuts the line by the clipping line, drops the pieces under the point
    // and appends the others joined end to end.
    static bool clipLineString(const Geometries::LineString* line, const Geometries::LineString* clipper,
                               const Geometries::Point& point, double tolerance, GeometryList& output);

    // One two-vertex line per segment, in order.
    static bool smashLineString(const Geometries::LineString* line, GeometryList& output);
    // A copy of each member line.
    static bool smashLineString(const Geometries::MultiLineString* lines, GeometryList& output);
};

} // namespace CartoKernel
} // namespace Vel
