#pragma once

// Point-in-ring tests for one large ring asked many times: the edges are
// sorted once into horizontal bands of the ring's envelope, and a query
// looks only at the edges of its band that can cross the ray leaving the
// point towards decreasing x. The answers are exactly those of
// LinearRing::containPoint and TopologyUtil::containPointBase, whose edge
// formulas are applied unchanged to the candidate edges.

#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class PreparedRing {
public:
    // Copies what the tests need: the ring may change or go afterwards.
    // envelope: the ring's own, when the caller has it at hand.
    explicit PreparedRing(const Geometries::LinearRing* ring, const Geometries::Envelope* envelope = nullptr);
    PreparedRing(const PreparedRing&) = delete;
    PreparedRing& operator=(const PreparedRing&) = delete;

    // Prepares another ring in the room of this one: the tests then answer
    // for that ring alone. A run of rings tested in turn takes no memory
    // for each.
    void assign(const Geometries::LinearRing* ring, const Geometries::Envelope* envelope = nullptr);

    // As LinearRing::containPoint.
    bool containPoint(const Geometries::Point& p);
    // As TopologyUtil::containPointBase.
    bool containPointBase(const Geometries::Point& p);

private:
    // Edge i joins vertex i and the vertex before it: its box and the two
    // vertices, kept here so that a query reads no point of the ring.
    struct Edge {
        double minX, minY, maxX, maxY;
        double xi, yi;  // vertex i
        double xj, yj;  // the vertex before it
    };

    // The band of a y value: non-decreasing in y, so an edge whose y range
    // holds y is listed in y's band.
    std::size_t band(double y) const
    {
        if (m_bandScale == 0.0)
            return 0;
        const double at = (y - m_envelope.getMinY()) * m_bandScale;
        const std::size_t last = m_bandStart.size() - 2;
        if (!(at > 0.0))
            return 0;
        if (at >= static_cast<double>(last))
            return last;
        return static_cast<std::size_t>(at);
    }
    // The parity of the crossings left of p among the edges of band b.
    template <class Crosses>
    bool crossingParity(const Geometries::Point& p, std::size_t b, Crosses crosses) const;

    std::uint64_t m_pointCount;
    Geometries::Envelope m_envelope;
    double m_bandScale = 0.0;
    // Edge i of the ring is m_edges[i]. The edges of band b are those named
    // by m_bandEdges[m_bandStart[b] .. m_bandStart[b + 1]): every edge whose
    // y range meets the band, in ring order. In 32 bits: the entries are
    // about four an edge (see kEntriesPerEdge), and a ring of a billion
    // vertices would not fit in memory.
    std::vector<std::uint32_t> m_bandStart;
    std::vector<std::uint32_t> m_bandEdges;
    std::vector<Edge> m_edges;
    // The band range of each edge, kept for the next ring's preparation.
    std::vector<std::uint32_t> m_range;
};

} // namespace Algorithm
} // namespace Vel
