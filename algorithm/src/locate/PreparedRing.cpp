#include "locate/PreparedRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace Vel {
namespace Algorithm {

using Geometries::Point;

namespace {

// Bands are kept to about this many edge entries each on average, counting
// an edge once for every band its y range meets.
constexpr double kEntriesPerEdge = 4.0;

} // namespace

PreparedRing::PreparedRing(const Geometries::LinearRing* ring, const Geometries::Envelope* envelope)
{
    assign(ring, envelope);
}

void PreparedRing::assign(const Geometries::LinearRing* ring, const Geometries::Envelope* envelope)
{
    m_pointCount = ring->getPointsCount();
    m_envelope = envelope ? *envelope : ring->getEnvelope();
    m_bandScale = 0.0;
    const std::uint64_t n = m_pointCount;
    const Geometries::LinearRing::const_iterator points = ring->begin();
    // Sized, not cleared: every edge is written below, field by field (an
    // edge put together on the stack and copied whole is read back before
    // its parts are stored, which stalls), and a reused list is zeroed only
    // where it grows.
    m_edges.resize(n);
    Edge* const edges = m_edges.data();
    double climb = 0.0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const Point& v = points[static_cast<std::ptrdiff_t>(i)];
        const Point& w = points[static_cast<std::ptrdiff_t>(i == 0 ? n - 1 : i - 1)];
        const double vx = v.getX();
        const double vy = v.getY();
        const double wx = w.getX();
        const double wy = w.getY();
        Edge& edge = edges[i];
        edge.minX = std::min(vx, wx);
        edge.minY = std::min(vy, wy);
        edge.maxX = std::max(vx, wx);
        edge.maxY = std::max(vy, wy);
        edge.xi = vx;
        edge.yi = vy;
        edge.xj = wx;
        edge.yj = wy;
        climb += std::max(vy, wy) - std::min(vy, wy);
    }
    // As many bands as edges, fewer when the edges climb so far that they
    // would be listed in too many bands each.
    const double height = m_envelope.getHeight();
    double bands = static_cast<double>(n);
    if (climb > 0.0 && height > 0.0)
        bands = std::min(bands, (kEntriesPerEdge - 1.0) * static_cast<double>(n) * height / climb);
    if (!(bands >= 1.0) || !(height > 0.0) || !std::isfinite(height))
        bands = 1.0;
    const std::size_t bandCount = static_cast<std::size_t>(bands);
    m_bandScale = bandCount > 1 ? static_cast<double>(bandCount) / height : 0.0;
    // The bands of each edge's lowest and highest y, worked out once for
    // the count and the fill. An edge joins vertex i and the one before:
    // the band is monotone in y, so the band of the lower end is that of
    // the lower vertex, and each vertex's band serves both its edges. An
    // edge with a NaN end takes the bands of its box's bounds directly, as
    // the min and max of a NaN do not follow the order.
    std::vector<std::uint32_t>& range = m_range;
    range.resize(2 * m_edges.size());
    m_bandStart.assign(bandCount + 1, 0);
    std::size_t entries = 0;
    std::size_t before = n > 0 ? band(m_edges.front().yj) : 0;
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const Edge& edge = m_edges[i];
        const std::size_t at = band(edge.yi);
        std::size_t low = std::min(at, before);
        std::size_t high = std::max(at, before);
        if (std::isnan(edge.yi) || std::isnan(edge.yj)) {
            low = band(edge.minY);
            high = band(edge.maxY);
        }
        before = at;
        // Fewer bands than edges: a band fits in 32 bits.
        range[2 * i] = static_cast<std::uint32_t>(low);
        range[2 * i + 1] = static_cast<std::uint32_t>(high);
        entries += high - low + 1;
        for (std::size_t b = low; b <= high; ++b)
            ++m_bandStart[b + 1];
    }
    // Only edges with a NaN end, each listed in every band, could list
    // more than the positions hold.
    if (entries > UINT32_MAX)
        throw std::length_error("PreparedRing: too many band entries");
    for (std::size_t b = 1; b <= bandCount; ++b)
        m_bandStart[b] += m_bandStart[b - 1];
    // Every place is written below: the room is not cleared first.
    m_bandEdges.resize(m_bandStart.back());
    // Each band's start moves up to the next band's as its edges go in,
    // and the starts move back by one band after.
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        for (std::size_t b = range[2 * i], last = range[2 * i + 1]; b <= last; ++b)
            m_bandEdges[m_bandStart[b]++] = static_cast<std::uint32_t>(i);
    }
    for (std::size_t b = bandCount; b > 0; --b)
        m_bandStart[b] = m_bandStart[b - 1];
    m_bandStart[0] = 0;
}

template <class Crosses>
bool PreparedRing::crossingParity(const Point& p, std::size_t b, Crosses crosses) const
{
    // An edge toggles only when its y range holds p.y and its crossing lies
    // left of p; edges starting right of p (with a margin far above any
    // rounding of the crossing formula) cannot.
    const double margin = 1e-9 * (std::fabs(p.getX()) + m_envelope.getWidth() + 1.0);
    const double minX = std::min(m_envelope.getMinX(), p.getX());
    const double maxX = p.getX() + margin;
    const double y = p.getY();
    bool inside = false;
    for (std::size_t k = m_bandStart[b]; k < m_bandStart[b + 1]; ++k) {
        const Edge& edge = m_edges[m_bandEdges[k]];
        if (edge.minX > maxX || minX > edge.maxX || edge.minY > y || y > edge.maxY)
            continue;
        if (crosses(edge))
            inside = !inside;
    }
    return inside;
}

bool PreparedRing::containPoint(const Point& p)
{
    if (!m_envelope.contain(p.getX(), p.getY()))
        return false;
    const double px = p.getX();
    const double py = p.getY();
    if (m_bandStart.size() < 2)
        return false;
    // A vertex of the ring is inside. Vertex i ends edge i, whose y range
    // holds the vertex's y: a vertex at p is among the edges of p's band,
    // and its box holds p, so one pass over the band finds it beside the
    // crossings.
    const std::size_t b = band(py);
    const double margin = 1e-9 * (std::fabs(px) + m_envelope.getWidth() + 1.0);
    const double minX = std::min(m_envelope.getMinX(), px);
    const double maxX = px + margin;
    const bool crossings = m_pointCount >= 3;
    bool inside = false;
    for (std::size_t k = m_bandStart[b]; k < m_bandStart[b + 1]; ++k) {
        const Edge& e = m_edges[m_bandEdges[k]];
        if (e.minX > maxX || minX > e.maxX || e.minY > py || py > e.maxY)
            continue;
        if (e.xi == px && e.yi == py)
            return true;
        // The formulas of LinearRing::containPoint with vi = vertex i and
        // vj the vertex before it.
        if (!crossings || !((e.yi < py && py <= e.yj) || (e.yj < py && py <= e.yi)))
            continue;
        const double xc = (py - e.yi) / (e.yj - e.yi) * (e.xj - e.xi) + e.xi;
        if (px > xc)
            inside = !inside;
    }
    return inside;
}

bool PreparedRing::containPointBase(const Point& p)
{
    if (m_pointCount < 3 || m_bandStart.size() < 2)
        return false;
    const double px = p.getX();
    const double py = p.getY();
    return crossingParity(p, band(py), [px, py](const Edge& e) {
        if (!((py > e.yi && py <= e.yj) || (py > e.yj && py <= e.yi)))
            return false;
        const double cross = e.xi + (py - e.yi) * (e.xj - e.xi) / (e.yj - e.yi);
        return px > cross;
    });
}

} // namespace Algorithm
} // namespace Vel
