#pragma once

// Counts of the dangles of a topology that lie near other arcs, for the
// extension processor's data tests and bench (no test framework needed).

#include <RefineKernel/ArcSnap/TopoArcExtendProcessor.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {

// The dangles for which near(dangle point, arc) holds for some other arc
// whose box meets the closed square of half side d round the dangle.
template <class Near>
std::size_t countDanglesNear(Algorithm::Topology& topology, double d, Near near)
{
    std::size_t count = 0;
    std::vector<Algorithm::TopoArc*> found;
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (!TopoArcExtendProcessor::isDangleNode(node))
            continue;
        const Geometries::Point& p = node->getPoint();
        found.clear();
        topology.searchTopoArcs(Geometries::Envelope(p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d), found);
        bool any = false;
        for (const Algorithm::TopoArc* arc : found)
            any = any || (arc != node->getSpoke(0) && near(p, arc));
        count += any ? 1 : 0;
    }
    return count;
}

inline double squaredDistanceToSegment(const Geometries::Point& p, const Geometries::Point& a,
                                       const Geometries::Point& b)
{
    const double dx = b.getX() - a.getX(), dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    const double fx = a.getX() + t * dx - p.getX(), fy = a.getY() + t * dy - p.getY();
    return fx * fx + fy * fy;
}

// The dangles lying less than d from another arc, but not on it.
inline std::size_t danglesNearOtherArcs(Algorithm::Topology& topology, double d)
{
    return countDanglesNear(topology, d, [d](const Geometries::Point& p, const Algorithm::TopoArc* arc) {
        double least = d * d;
        for (std::size_t s = 0; s + 1 < arc->getPointsCount(); ++s)
            least = std::min(least, squaredDistanceToSegment(p, arc->getPoint(s), arc->getPoint(s + 1)));
        return least > 0.0 && least < d * d;
    });
}

// The dangles with a vertex of another arc in the closed square of half
// side d round them, other than one exactly on them.
inline std::size_t danglesNearOtherVertices(Algorithm::Topology& topology, double d)
{
    return countDanglesNear(topology, d, [d](const Geometries::Point& p, const Algorithm::TopoArc* arc) {
        const Geometries::Envelope box(p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d);
        for (std::size_t v = 0; v < arc->getPointsCount(); ++v)
            if (box.contain(arc->getPoint(v)) && !(arc->getPoint(v) == p))
                return true;
        return false;
    });
}

} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
