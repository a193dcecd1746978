#pragma once

// The closest points of two rings that lie within a search distance of each
// other, and the vertex indexes where they come closest. Each vertex of one
// ring is compared only with the vertices of the other ring within the
// buffer distance (an index of the vertices sorted by x, searched by the box
// around each vertex); with density on, both rings are first densified at the
// buffer distance so that the vertex search also finds near approaches along
// long edges. The vertex pair found is refined by the nearest points of each
// ring on the other.
//
// Typical use: set the buffer distance once, then for every pair of rings
// call reset, setLinearRingA, setLinearRingB and process. A ring process
// read last time on the same side, unchanged since (its change stamp) and
// with the same settings, is not read again: a ring paired with each of its
// neighbours in turn is read once.
//
// The rings given by the setters stay the caller's. With density on,
// process puts densified copies in their place (a ring that would gain no
// vertex is used as it is); the copies belong to the object. reset, a later
// process or ring setter releases them from the ring fields; the object
// keeps their storage for the next densification and frees it when it is
// destroyed.
//
// The search itself runs on plain coordinate arrays; a densified copy is
// built as a ring only when it is asked for (getLinearRingA/B, a copy of the
// object, isExtend or a second process without reset), with the same
// vertices it would have had if built at once.

#include <Algorithm/geom/OwnedGeometry.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class LinearRing;
class Point;
} // namespace Geometries

namespace CartoKernel {

class LinearRingDistance {
public:
    // Densifying never makes more than this many times a ring's own
    // vertices (and at least kDensityVertexFloor); a finer step is coarsened
    // to stay within it.
    static constexpr double kDensityVertexCapFactor = 50;
    static constexpr double kDensityVertexFloor = 1000;

    LinearRingDistance();
    ~LinearRingDistance();
    // A copy takes the caller's ring pointers (without owning them), copies
    // of the densified rings, the buffer distance and the density flag; its
    // vertex index starts empty.
    LinearRingDistance(const LinearRingDistance& other);
    LinearRingDistance& operator=(const LinearRingDistance& other);

    static LinearRingDistance* create();
    // Resets and releases the object and nulls the pointer; null is allowed.
    static void destroy(LinearRingDistance*& object);

    // Empties the vertex index and releases the densified copies (whose ring
    // fields become null); rings the caller gave are never released.
    void reset();

    void setLinearRingA(const Geometries::LinearRing* ring);
    void setLinearRingB(const Geometries::LinearRing* ring);
    const Geometries::LinearRing* getLinearRingA() const;
    const Geometries::LinearRing* getLinearRingB() const;
    void setBufferDis(double distance) { m_bufferDistance = distance; }
    double getBufferDis() const { return m_bufferDistance; }
    void setDensity(bool density) { m_density = density; }
    bool getDensity() const { return m_density; }

    // The closest points (a on ring A, b on ring B) and the vertex indexes of
    // the closest vertex pair. False, with the outputs untouched, when a ring
    // is missing or no vertex pair lies within the buffer distance.
    bool process(Geometries::Point& a, Geometries::Point& b, std::uint64_t& indexA, std::uint64_t& indexB);

    // Whether the two rings lie end to end along their main skeleton lines.
    // The density setting is left as it was found.
    bool isExtend();

    // How much of line s the end points of line t cover when projected onto
    // the chord of s: its length when both fall within, the part between
    // the one within and the end the other lies beyond, its length when they
    // lie beyond opposite ends, else 0. Unchanged for a null line.
    static void pointHitDis(const Geometries::LineString* s, const Geometries::LineString* t, double& distance);
    // pointHitDis(s, t) over the length of s, and pointHitDis(t, s) over the
    // length of t.
    static void pointHitDisRatio(const Geometries::LineString* s, const Geometries::LineString* t, double& ratioS,
                                 double& ratioT);

private:
    struct XY {
        double x;
        double y;
    };
    // The vertices of a ring but its last, by x (then by index): a box
    // search scans the x range of the box and checks y (a few vertices stay
    // in ring order and are all checked). Only vertices that can lie within
    // the buffer distance of the other ring are entered.
    struct Vertex {
        double x;
        double y;
        std::uint64_t index;
    };
    typedef std::vector<Vertex> VertexIndex;

    // One ring field: the ring handed out, its densified copy (owned, or
    // still pending as coordinates only) and the coordinates the search
    // reads, with their bounds.
    struct Side {
        mutable const Geometries::LinearRing* ring = nullptr;
        mutable Algorithm::OwnedGeometry<Geometries::LinearRing> owned;
        // A released copy, kept only for its storage: never handed out.
        mutable Algorithm::OwnedGeometry<Geometries::LinearRing> spare;
        // The ring field stands for the densified coordinates, not yet
        // built as a ring.
        mutable bool pending = false;
        std::vector<XY> coords;
        // With densifying: each segment of the ring read, as the vertices
        // [first, last) of coords that stand on it, and a box (widened by a
        // hair against rounding) holding all of them and the end vertex.
        struct Span {
            std::size_t first;
            std::size_t last;
            double minX, minY, maxX, maxY;
        };
        std::vector<Span> spans;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        // What coords, spans and bounds were last read from: the ring, its
        // change stamp and the settings that shaped them, and whether they
        // stand for a pending copy. A ring read again unchanged (ring A
        // against each of its neighbours) is not read a second time. from
        // is null when nothing may be reused.
        struct Loaded {
            const Geometries::LinearRing* from = nullptr;
            std::uint64_t stamp = 0;
            double distance = 0;
            bool density = false;
            bool pending = false;
        };
        Loaded loaded;
    };

    // Builds the pending densified copy of the side as its ring.
    static void materialize(const Side& side);
    // Releases the densified copy from the ring field (keeping its storage).
    static void release(Side& side);
    void setRing(Side& side, const Geometries::LinearRing* ring);
    // Fills the side's coordinates from its ring, densified when density is
    // on (the copy then becomes pending).
    void load(Side& side) const;

    // The nearest vertex pairs within the buffer distance, searched from
    // ring A and from ring B. Both searches see the same vertex pairs, so one
    // pass (ring A walked, B's index searched) gives both:
    // the smallest squared distance, and the pair each search keeps among
    // the pairs at that distance (from A: its first vertex of A in ring
    // order, then the first vertex of B; from B the other way round). False
    // when no pair lies within the buffer distance.
    bool cacNearestPoint(std::uint64_t& iA, std::uint64_t& iB, std::uint64_t& jA, std::uint64_t& jB,
                         double& best);

    Side m_a;
    Side m_b;
    double m_bufferDistance = 0;
    bool m_density = true;
    // The vertex index of ring B, and the vertices of ring A walked.
    VertexIndex m_indexB;
    VertexIndex m_walkA;
};

} // namespace CartoKernel
} // namespace Vel
