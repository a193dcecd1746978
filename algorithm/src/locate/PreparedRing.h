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
    // The ring must outlive the prepared form and stay unchanged.
    explicit PreparedRing(const Geometries::LinearRing* ring);
    PreparedRing(const PreparedRing&) = delete;
    PreparedRing& operator=(const PreparedRing&) = delete;

    // As LinearRing::containPoint.
    bool containPoint(const Geometries::Point& p);
    // As TopologyUtil::containPointBase.
    bool containPointBase(const Geometries::Point& p);

private:
    // Edge i joins vertex i and the vertex before it; its box.
    struct Edge {
        double minX, minY, maxX, maxY;
        std::uint64_t index;
    };

    std::size_t band(double y) const;
    template <class Crosses>
    bool crossingParity(const Geometries::Point& p, Crosses crosses) const;

    const Geometries::LinearRing* m_ring;
    Geometries::Envelope m_envelope;
    double m_bandScale = 0.0;
    // The edges of band b are m_edges[m_bandStart[b] .. m_bandStart[b + 1]):
    // every edge whose y range meets the band, in ring order.
    std::vector<std::size_t> m_bandStart;
    std::vector<Edge> m_edges;
};

} // namespace Algorithm
} // namespace Vel
