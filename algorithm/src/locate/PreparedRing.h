#pragma once

// Point-in-ring tests for one large ring asked many times: the edges are
// indexed once, and a query looks only at the edges that can cross the ray
// leaving the point towards decreasing x. The answers are exactly those of
// LinearRing::containPoint and TopologyUtil::containPointBase, whose edge
// formulas are applied unchanged to the candidate edges.

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <functional>
#include <unordered_set>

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
    struct VertexHash {
        std::size_t operator()(const std::pair<double, double>& v) const;
    };
    typedef RTree<unsigned long long, double, 2, double, 8, 4> EdgeTree;

    template <class Crosses>
    bool crossingParity(const Geometries::Point& p, Crosses crosses);

    const Geometries::LinearRing* m_ring;
    Geometries::Envelope m_envelope;
    std::unordered_set<std::pair<double, double>, VertexHash> m_vertices;
    EdgeTree m_edges;
};

} // namespace Algorithm
} // namespace Vel
