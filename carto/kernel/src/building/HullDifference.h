#pragma once

// A convex hull minus a polygonal set (the union of a building group's
// cuts) without a general overlay, giving exactly what GEOS's overlay gives
// for the same two inputs: the same points, the same rings in the same
// order, each from the same first point.
//
// It follows the overlay's steps on these small inputs. Both outlines are
// split wherever they meet: at a corner of one on the other (exact tests),
// and where two edges cross between their ends, at the point GEOS takes for
// that crossing. The pieces are taken in input order (hull first, then the
// set's rings as listed), a piece the two share kept once; each piece lies
// inside or outside the input whose outline it is not on. The pieces with
// the result on one side only are linked at their meeting points as GEOS's
// polygon builder links them (maximal rings, then minimal rings within
// them), and every ring starts one point along its first piece. Shells run
// clockwise and holes counter-clockwise; a hole without a shell of its own
// ring goes to the smallest shell around it.
//
// Where GEOS would take another way (its check of the split outlines
// fails, as when a rounded crossing lands on another edge), where a test
// cannot be decided exactly, or where nothing is left, the answer is null
// and the caller takes the overlay. Buffers are kept from call to call.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries

namespace CartoKernel {

class HullDifference {
public:
    // hull: a closed ring, strictly convex and counter-clockwise (null
    // otherwise); cuts: a valid Polygon or MultiPolygon. The result (a
    // Polygon, or a MultiPolygon of several parts) belongs to the caller.
    Geometries::Geometry* subtract(const Geometries::LinearRing& hull, const Geometries::Geometry& cuts);

private:
    struct Xy {
        double x;
        double y;
    };
    struct Ring {
        std::size_t first;
        std::size_t count;
        bool fromCuts;
        // The interior of its polygon lies left of the ring's direction.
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
    };
    // A piece of outline between two meeting points, as point ids at
    // points[first, first + count). Side: +1 when that input's interior is
    // left of the piece as stored, -1 right, 0 when the piece is not on its
    // outline; location (for side 0): whether the piece lies inside it.
    struct Edge {
        std::size_t first;
        std::size_t count;
        int hullSide;
        int cutSide;
        bool inHull;
        bool inCuts;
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
    NodedPoint nodedPoint(const Ring& ring) const;

    bool addRing(const std::vector<Xy>& closed, bool fromCuts, bool hole);
    bool findMeetings();
    bool meet(std::size_t r, std::size_t i, std::size_t s, std::size_t j);
    void markOn(std::size_t ring, std::size_t segment, const Xy& p);
    std::uint32_t idOf(const Xy& p);
    void nodeRings();
    bool nodedOutlinesMeetAtSplits() const;
    bool buildEdges();
    bool locate();
    int cutsSideAt(std::uint32_t point, std::uint32_t toward) const;
    int hullLocation(const Xy& p) const;
    int cutsLocation(const Xy& p) const;
    bool traceResult();
    bool traceMinimalRing(std::uint32_t start);
    bool placeHoles();
    Geometries::Geometry* build() const;

    std::vector<Xy> m_ringPoints;
    std::vector<bool> m_splitsAtVertex;
    std::vector<Ring> m_rings;
    std::vector<SplitPoint> m_splits;
    // Some segments cross between their ends.
    bool m_crossed = false;
    std::vector<std::uint32_t> m_noded;
    std::vector<bool> m_nodedSplits;
    std::vector<Xy> m_points;
    std::vector<bool> m_onHull;
    std::vector<bool> m_onCuts;
    std::vector<std::uint32_t> m_edgePoints;
    std::vector<Edge> m_edges;
    std::vector<HalfEdge> m_halfEdges;
    std::vector<std::size_t> m_nodeStart;
    std::vector<std::size_t> m_fill;
    std::vector<Position> m_positions;
    std::vector<std::uint32_t> m_leavingAt;
    std::vector<bool> m_linked;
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
    std::vector<Xy> m_scratch;
};

} // namespace CartoKernel
} // namespace Vel
