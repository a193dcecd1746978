#include "locate/PreparedRing.h"

#include <algorithm>
#include <cmath>

namespace Vel {
namespace Algorithm {

using Geometries::Point;

std::size_t PreparedRing::VertexHash::operator()(const std::pair<double, double>& v) const
{
    // +0.0 and -0.0 are the same vertex and must hash alike.
    const double x = v.first == 0.0 ? 0.0 : v.first;
    const double y = v.second == 0.0 ? 0.0 : v.second;
    return std::hash<double>()(x) * 1000003u ^ std::hash<double>()(y);
}

PreparedRing::PreparedRing(const Geometries::LinearRing* ring) : m_ring(ring), m_envelope(ring->getEnvelope())
{
    const std::uint64_t n = ring->getPointsCount();
    m_vertices.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const Point& v = ring->getPoint(i);
        m_vertices.insert(std::make_pair(v.getX(), v.getY()));
        // Edge i joins vertex i and the vertex before it, as the crossing
        // loops walk them.
        const Point& w = ring->getPoint(i == 0 ? n - 1 : i - 1);
        const double min[2] = {std::min(v.getX(), w.getX()), std::min(v.getY(), w.getY())};
        const double max[2] = {std::max(v.getX(), w.getX()), std::max(v.getY(), w.getY())};
        m_edges.insertRect(min, max, i);
    }
}

template <class Crosses>
bool PreparedRing::crossingParity(const Point& p, Crosses crosses)
{
    // An edge toggles only when its y range holds p.y and its crossing lies
    // left of p; edges starting right of p (with a margin far above any
    // rounding of the crossing formula) cannot.
    const double margin = 1e-9 * (std::fabs(p.getX()) + m_envelope.getWidth() + 1.0);
    const double min[2] = {std::min(m_envelope.getMinX(), p.getX()), p.getY()};
    const double max[2] = {p.getX() + margin, p.getY()};
    const std::uint64_t n = m_ring->getPointsCount();
    bool inside = false;
    for (unsigned long long i : m_edges.searchRect(min, max)) {
        const Point& vi = m_ring->getPoint(i);
        const Point& vj = m_ring->getPoint(i == 0 ? n - 1 : i - 1);
        if (crosses(vi, vj))
            inside = !inside;
    }
    return inside;
}

bool PreparedRing::containPoint(const Point& p)
{
    if (!m_envelope.contain(p.getX(), p.getY()))
        return false;
    if (m_vertices.count(std::make_pair(p.getX(), p.getY())) != 0)
        return true;
    if (m_ring->getPointsCount() < 3)
        return false;
    const double px = p.getX();
    const double py = p.getY();
    return crossingParity(p, [px, py](const Point& vi, const Point& vj) {
        if (!((vi.getY() < py && py <= vj.getY()) || (vj.getY() < py && py <= vi.getY())))
            return false;
        const double xc = (py - vi.getY()) / (vj.getY() - vi.getY()) * (vj.getX() - vi.getX()) + vi.getX();
        return px > xc;
    });
}

bool PreparedRing::containPointBase(const Point& p)
{
    if (m_ring->getPointsCount() < 3)
        return false;
    const double px = p.getX();
    const double py = p.getY();
    return crossingParity(p, [px, py](const Point& vi, const Point& vj) {
        if (!((py > vi.getY() && py <= vj.getY()) || (py > vj.getY() && py <= vi.getY())))
            return false;
        const double cross = vi.getX() + (py - vi.getY()) * (vj.getX() - vi.getX()) / (vj.getY() - vi.getY());
        return px > cross;
    });
}

} // namespace Algorithm
} // namespace Vel
