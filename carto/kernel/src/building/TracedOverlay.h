#pragma once

// The union or difference of two small polygonal sets without a general
// overlay, giving exactly what GEOS's overlay gives for the same inputs: the
// same points, the same rings in the same order, each from the same first
// point. The building merge takes the hull minus the union of its cuts this
// way, the union formed as GEOS's unary union forms it.
//
// It follows the overlay's steps on these small inputs. All outlines are
// split wherever they meet: at a corner of one on another (exact tests),
// and where two edges cross between their ends, at the point GEOS takes for
// that crossing. The pieces are taken in input order (the first set's rings
// as listed, then the second's), a piece met twice kept once; each piece
// lies inside or outside the set whose outline it is not on. The pieces
// with the result on one side only are linked at their meeting points as
// GEOS's polygon builder links them (maximal rings, then minimal rings
// within them), and every ring starts one point along its first piece.
// Shells run clockwise and holes counter-clockwise; a hole without a shell
// of its own ring goes to the smallest shell around it.
//
// Where GEOS would take another way (its check of the split outlines
// fails, as when a rounded crossing lands on another edge), where a test
// cannot be decided exactly, or where nothing is left, the answer is false
// and the caller takes the overlay. Buffers are kept from call to call.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

class TracedOverlay {
public:
    struct Xy {
        double x;
        double y;
    };
    // Polygons as rings of points (closed: the first point repeated last),
    // each polygon's shell followed by its holes, in order.
    struct Shape {
        struct Ring {
            std::size_t first;
            std::size_t count;
            bool hole;
        };
        std::vector<Xy> points;
        std::vector<Ring> rings;

        void clear()
        {
            points.clear();
            rings.clear();
        }
        // The rings of a Polygon or MultiPolygon; false for anything else.
        bool assign(const Geometries::Geometry& geometry);
        // A closed ring of three corners.
        void assignTriangle(const Xy& a, const Xy& b, const Xy& c);
        // One polygon without holes, its ring given closed.
        void assignRing(const Geometries::GeoVectorT<Geometries::Point>& ring);
        // A Polygon, or a MultiPolygon of several; null when empty. Owned by
        // the caller.
        Geometries::Geometry* toGeometry() const;
    };
    enum Operation { Union, Difference };

    // out = a op b; false when undecided as above (out then unspecified).
    bool overlay(const Shape& a, const Shape& b, Operation operation, Shape& out);
    // The union of the parts as GEOS's unary union forms it: the parts
    // ordered by the centres of their boxes (y, then x, then as given) and
    // united two halves at a time down to pairs. At most ten parts.
    bool unite(const std::vector<Shape>& parts, Shape& out);

private:
    struct Ring {
        std::size_t first;
        std::size_t count;
        // 0 the first set, 1 the second.
        int source;
        // The interior of its set lies left of the ring's direction.
        bool interiorLeft;
        double minX, minY, maxX, maxY;
        // Its points with the split points added, closed, in m_noded.
        std::size_t nodedFirst;
        std::size_t nodedCount;
    };
    // A point of another ring on segment `segment` of ring `ring`, between
    // its ends.
    struct SplitPoint {
        std::size_t ring;
        std::size_t segment;
        Xy at;
        // A rounded crossing, off the segment by the rounding.
        bool crossing;
    };
    // A piece of outline between two split points, as point ids at
    // m_edgePoints[first, first + count). side[s]: +1 when set s's
    // interior is left of the piece as stored, -1 right, 0 when the piece
    // is not on its outline; inside[s] (for side 0): whether the piece lies
    // inside set s.
    struct Edge {
        std::size_t first;
        std::size_t count;
        int side[2];
        bool inside[2];
    };
    // A piece of the result's outline, the result on its right: the edge
    // and the way it is taken, its ends, the point after the first and
    // the point before the last.
    struct HalfEdge {
        std::size_t edge;
        bool forward;
        std::uint32_t from;
        std::uint32_t to;
        std::uint32_t leavingToward;
        std::uint32_t arrivingFrom;
    };
    // A result piece at one of its ends, with the next point along it.
    struct Position {
        std::uint32_t half;
        bool out;
        std::uint32_t toward;
    };
    struct OutRing {
        std::size_t first;
        std::size_t count;
        bool hole;
        double minX, minY, maxX, maxY;
        // For a hole, its shell.
        std::size_t shell;
    };
    struct NodedPoint {
        const std::uint32_t* ids;
        const Xy* points;
        const Xy& operator()(std::size_t k) const { return points[ids[k]]; }
    };

    bool addRings(const Shape& shape, int source);
    bool findMeetings();
    bool meet(std::size_t r, std::size_t i, std::size_t s, std::size_t j);
    void markOn(std::size_t ring, std::size_t segment, const Xy& p, bool crossing);
    std::uint32_t idOf(const Xy& p);
    void nodeRings();
    bool nodedOutlinesMeetAtSplits() const;
    bool buildEdges();
    NodedPoint nodedPoint(const Ring& ring) const;
    int location(int source, const Xy& p) const;
    int sideAt(int source, std::uint32_t point, std::uint32_t toward) const;
    bool locate();
    bool traceResult(Operation operation);
    bool traceMinimalRing(std::uint32_t start);
    bool placeHoles();
    void write(Shape& out) const;
    bool uniteRange(const std::vector<Shape>& parts, const std::vector<std::size_t>& order, std::size_t begin,
                    std::size_t end, Shape& out);

    std::vector<Xy> m_ringPoints;
    std::vector<char> m_splitsAtVertex;
    std::vector<Ring> m_rings;
    std::vector<SplitPoint> m_splits;
    // Some segments cross between their ends.
    bool m_crossed = false;
    std::vector<std::uint32_t> m_noded;
    std::vector<char> m_nodedSplits;
    std::vector<char> m_nodedCrossings;
    // A noded segment, with its box.
    struct Segment {
        std::size_t ring;
        std::size_t at;
        double minX, minY, maxX, maxY;
    };
    mutable std::vector<Segment> m_segments;
    std::vector<Xy> m_points;
    // Point ids by coordinates: open addressing over m_idSlots.
    std::vector<std::uint32_t> m_idSlots;
    // The box of each ring segment, at the place of its first point.
    struct Box {
        double minX, minY, maxX, maxY;
    };
    std::vector<Box> m_segmentBoxes;
    std::vector<char> m_on[2];
    std::vector<std::uint32_t> m_edgePoints;
    std::vector<Edge> m_edges;
    std::vector<HalfEdge> m_halfEdges;
    std::vector<std::size_t> m_nodeStart;
    std::vector<std::size_t> m_fill;
    std::vector<Position> m_positions;
    std::vector<std::uint32_t> m_leavingAt;
    std::vector<char> m_linked;
    std::vector<std::uint32_t> m_nextMax;
    std::vector<std::uint32_t> m_maxRing;
    std::vector<std::uint32_t> m_maxStarts;
    std::vector<std::uint32_t> m_nextMin;
    std::vector<std::uint32_t> m_minRing;
    std::vector<Xy> m_outPoints;
    std::vector<OutRing> m_outRings;
    std::vector<std::size_t> m_shellOrder;
    std::vector<std::size_t> m_freeHoles;
    std::vector<std::size_t> m_holeOrder;
};

} // namespace CartoKernel
} // namespace Vel
