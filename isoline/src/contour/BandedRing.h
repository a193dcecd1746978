#pragma once

// Point-in-ring tests over a closed ring whose edges are filed by horizontal
// bands: a test reads only the edges of the band its point lies in, instead
// of every vertex (Polygon::containPoint) or a ray query over a segment tree
// (PreparedGeometryContain). Each test gives exactly the answer of the one it
// stands for: the same envelope and vertex checks, and the same edges counted
// with the same arithmetic, since every edge an answer depends on straddles
// the point's y and so lies in its band.

#include <Algorithm/locate/CGAlgorithms.h>
#include <Algorithm/locate/PreparedGeometryContain.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

// True when p lies exactly on the edge a-b: inside the edge's box and on its
// line by the exact orientation test.
inline bool onEdge(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& p)
{
    const double x = p.getX(), y = p.getY();
    if (x < std::min(a.getX(), b.getX()) || x > std::max(a.getX(), b.getX()) || y < std::min(a.getY(), b.getY())
        || y > std::max(a.getY(), b.getY()))
        return false;
    return Algorithm::CGAlgorithms::orientationIndex(a, b, p) == 0;
}

// True when p lies exactly on an edge of the line, over every edge.
inline bool onLine(const Geometries::LineString& line, const Geometries::Point& p)
{
    const std::uint64_t n = line.getPointsCount();
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        if (onEdge(line.getPoint(i), line.getPoint(i + 1), p))
            return true;
    }
    return false;
}

// The vertex of a closed contour that tells on which side of another
// contour it lies: the first vertex that is not on the other contour
// (touches(p) is true on it), or the first vertex when every one is.
// Contours do not cross, so any vertex off the other contour answers for
// the whole ring, while one on it gets the inside or outside that the
// crossing rule happens to give a boundary point: contours of one level
// may touch, and a ring drawn from the point where it touches its
// neighbour would land on the wrong side of it.
template <typename Touches>
const Geometries::Point& sideProbe(const Geometries::LineString& ring, Touches touches)
{
    const std::uint64_t n = ring.getPointsCount();
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        if (!touches(ring.getPoint(i)))
            return ring.getPoint(i);
    }
    return ring.getStart();
}

class BandedRing {
public:
    // A ring the bands can stand for: closed, at least four vertices.
    static bool suits(const Geometries::LineString& ring)
    {
        return ring.getPointsCount() >= 4 && ring.isClosed();
    }

    // The ring must suit and outlive the bands.
    explicit BandedRing(const Geometries::LineString& ring) : m_points(&ring.getPoints()[0])
    {
        const std::size_t n = ring.getPointsCount();
        m_edges = n - 1;
        m_minX = m_maxX = m_points[0].getX();
        m_minY = m_maxY = m_points[0].getY();
        for (std::size_t i = 1; i < n; ++i) {
            m_minX = std::min(m_minX, m_points[i].getX());
            m_maxX = std::max(m_maxX, m_points[i].getX());
            m_minY = std::min(m_minY, m_points[i].getY());
            m_maxY = std::max(m_maxY, m_points[i].getY());
        }
        // About four edges a band; a flat ring has one band. Edges that
        // span many bands are filed in each: when the filing would outgrow
        // sixteen entries an edge (a comb of long teeth), the bands widen
        // fourfold until it fits, so memory stays linear in the ring.
        m_bands = std::max<std::size_t>(1, m_edges / 4);
        for (;;) {
            m_bandHeight = (m_maxY - m_minY) / static_cast<double>(m_bands);
            if (!(m_bandHeight > 0.0)) {
                m_bands = 1;
                break;
            }
            if (m_bands == 1)
                break;
            std::size_t filed = 0;
            for (std::size_t k = 0; k < m_edges; ++k) {
                const auto [lo, hi] = bandsOf(k);
                filed += hi - lo + 1;
            }
            if (filed <= 16 * m_edges)
                break;
            m_bands = std::max<std::size_t>(1, m_bands / 4);
        }
        // Two passes: the count of each band, then its edges in edge order.
        m_first.assign(m_bands + 1, 0);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans(m_edges);
        for (std::size_t k = 0; k < m_edges; ++k) {
            const auto [lo, hi] = bandsOf(k);
            spans[k] = {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)};
            for (std::size_t b = lo; b <= hi; ++b)
                ++m_first[b + 1];
        }
        for (std::size_t b = 0; b < m_bands; ++b)
            m_first[b + 1] += m_first[b];
        m_filed.resize(m_first[m_bands]);
        std::vector<std::uint32_t> next(m_first.begin(), m_first.end() - 1);
        for (std::size_t k = 0; k < m_edges; ++k)
            for (std::size_t b = spans[k].first; b <= spans[k].second; ++b)
                m_filed[next[b]++] = static_cast<std::uint32_t>(k);
    }

    // As LinearRing::containPoint: inside its envelope, then on a vertex or
    // inside by the crossing rule (an edge counts when one end lies below
    // the point and the other at or above, and its crossing is left of it).
    bool containsLikeRing(const Geometries::Point& p) const
    {
        if (!inEnvelope(p))
            return false;
        const double x = p.getX(), y = p.getY();
        bool inside = false;
        bool vertex = false;
        forBand(y, [&](const Geometries::Point& a, const Geometries::Point& b) {
            vertex = vertex || (a.getX() == x && a.getY() == y) || (b.getX() == x && b.getY() == y);
            // The later vertex of the edge is the one the crossing is
            // measured from.
            if (straddles(a, b, y)) {
                const double xc = (y - b.getY()) / (a.getY() - b.getY()) * (a.getX() - b.getX()) + b.getX();
                if (x > xc)
                    inside = !inside;
            }
        });
        return vertex || inside;
    }

    // As PreparedGeometryContain's ring test with the crossing test and
    // vertex hits: a vertex hit, or an odd count of the straddling edges
    // whose box reaches the point's x from the left and whose crossing lies
    // left of it.
    bool containsLikePrepared(const Geometries::Point& p) const
    {
        if (!inEnvelope(p))
            return false;
        const double x = p.getX(), y = p.getY();
        int crossings = 0;
        bool vertex = false;
        forBand(y, [&](const Geometries::Point& a, const Geometries::Point& b) {
            vertex = vertex || (a.getX() == x && a.getY() == y) || (b.getX() == x && b.getY() == y);
            if (straddles(a, b, y) && std::min(a.getX(), b.getX()) <= x
                && a.getX() + (y - a.getY()) * (b.getX() - a.getX()) / (b.getY() - a.getY()) < x)
                ++crossings;
        });
        return vertex || crossings % 2 != 0;
    }

    // True when p lies exactly on an edge of the ring; reads p's band only,
    // which holds every edge whose height range holds p's.
    bool touches(const Geometries::Point& p) const
    {
        if (!inEnvelope(p))
            return false;
        bool hit = false;
        forBand(p.getY(),
                [&](const Geometries::Point& a, const Geometries::Point& b) { hit = hit || onEdge(a, b, p); });
        return hit;
    }

private:
    static bool straddles(const Geometries::Point& a, const Geometries::Point& b, double y)
    {
        return (a.getY() < y && y <= b.getY()) || (b.getY() < y && y <= a.getY());
    }

    bool inEnvelope(const Geometries::Point& p) const
    {
        return m_minX <= p.getX() && p.getX() <= m_maxX && m_minY <= p.getY() && p.getY() <= m_maxY;
    }

    // Monotone in y, so an edge filed under the bands of its two end heights
    // is found from every height between them.
    std::size_t band(double y) const
    {
        if (m_bands == 1)
            return 0;
        const double at = (y - m_minY) / m_bandHeight;
        if (!(at > 0.0))
            return 0;
        const double top = static_cast<double>(m_bands - 1);
        return at >= top ? m_bands - 1 : static_cast<std::size_t>(at);
    }

    std::pair<std::size_t, std::size_t> bandsOf(std::size_t k) const
    {
        const double y0 = m_points[k].getY(), y1 = m_points[k + 1].getY();
        return {band(std::min(y0, y1)), band(std::max(y0, y1))};
    }

    template <typename Visit>
    void forBand(double y, Visit visit) const
    {
        const std::size_t b = band(y);
        for (std::uint32_t i = m_first[b]; i < m_first[b + 1]; ++i) {
            const std::uint32_t k = m_filed[i];
            visit(m_points[k], m_points[k + 1]);
        }
    }

    const Geometries::Point* m_points;
    std::size_t m_edges = 0;
    double m_minX = 0.0, m_minY = 0.0, m_maxX = 0.0, m_maxY = 0.0;
    std::size_t m_bands = 1;
    double m_bandHeight = 0.0;
    std::vector<std::uint32_t> m_first;
    std::vector<std::uint32_t> m_filed;
};

// Banded exterior rings of polygons without holes, made on first use and
// kept for the polygons' lifetime.
class BandedRings {
public:
    // As PreparedGeometryContain with the crossing test and vertex hits: over
    // the bands where they can stand for the polygon, else over a prepared
    // polygon.
    bool containsLikePrepared(const Geometries::Polygon& polygon, const Geometries::Point& point)
    {
        if (const BandedRing* bands = of(polygon))
            return bands->containsLikePrepared(point);
        if (!m_prepared) {
            m_prepared = std::make_unique<Algorithm::PreparedGeometryContain>();
            m_prepared->setPointInGeometryStyle(Algorithm::PreparedGeometryContain::StyleCrossingTest
                                                | Algorithm::PreparedGeometryContain::StyleVertexHit);
        }
        m_prepared->addGeometry(&polygon);
        return m_prepared->contain(&polygon, point);
    }

    // The bands of the polygon's ring, or null when they cannot stand for it.
    const BandedRing* of(const Geometries::Polygon& polygon)
    {
        auto found = m_rings.find(&polygon);
        if (found != m_rings.end())
            return found->second.get();
        std::unique_ptr<BandedRing>& slot = m_rings[&polygon];
        const Geometries::LinearRing* ring = polygon.getExteriorRing();
        if (ring != nullptr && polygon.getInteriorRingsCount() == 0 && BandedRing::suits(*ring))
            slot = std::make_unique<BandedRing>(*ring);
        return slot.get();
    }

private:
    std::unordered_map<const Geometries::Polygon*, std::unique_ptr<BandedRing>> m_rings;
    std::unique_ptr<Algorithm::PreparedGeometryContain> m_prepared;
};

} // namespace IsolineKernel
} // namespace Vel
