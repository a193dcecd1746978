// The packed edge index of the polygon tests and the point-in-polygon
// answer through it.

#include "RingEdgeIndex.h"

#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vel {
namespace SpatialCalc {

namespace {

typedef GeoSpatialCaculation G;

// The crossing rule of a ring for one edge, with vi the edge's later vertex
// and vj its earlier one, computed exactly as the ring's own test does.
bool crosses(const Geometries::Point& vi, const Geometries::Point& vj, const Geometries::Point& p)
{
    if ((vi.getY() < p.getY() && p.getY() <= vj.getY()) || (vj.getY() < p.getY() && p.getY() <= vi.getY())) {
        const double xc = (p.getY() - vi.getY()) / (vj.getY() - vi.getY()) * (vj.getX() - vi.getX()) + vi.getX();
        return p.getX() > xc;
    }
    return false;
}

const Geometries::LinearRing* ringOf(const Geometries::Polygon* polygon, int ring)
{
    return ring == -1 ? polygon->getExteriorRing() : polygon->getInteriorRing(static_cast<std::uint64_t>(ring));
}

} // namespace

bool RingEdgeIndex::worthIndexing(const Geometries::Polygon* polygon)
{
    std::size_t vertices = polygon->getExteriorRing() ? polygon->getExteriorRing()->getPointsCount() : 0;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount() && vertices <= kIndexedVertices; ++i)
        if (const Geometries::LinearRing* hole = polygon->getInteriorRing(i))
            vertices += hole->getPointsCount();
    return vertices > kIndexedVertices;
}

RingEdgeIndex::RingEdgeIndex(const Geometries::Polygon* polygon) : m_polygon(polygon)
{
    const auto addRing = [this](const Geometries::LinearRing* ring, int index) {
        m_ringBoxes.push_back(ring == nullptr ? Geometries::Envelope() : ring->getEnvelope());
        if (ring == nullptr)
            return;
        const G::PointVector& v = ring->getPoints();
        for (std::size_t i = 1; i < v.size(); ++i)
            m_edges.push_back(Edge{&v[i - 1], &v[i], index});
    };
    addRing(polygon->getExteriorRing(), -1);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        addRing(polygon->getInteriorRing(i), static_cast<int>(i));
    if (m_edges.empty())
        return;

    // Sort-tile packing: vertical slices by centre x, each sorted by centre
    // y, so that neighbouring leaves hold neighbouring edges.
    const auto cx = [](const Edge& e) { return e.start->getX() + e.end->getX(); };
    const auto cy = [](const Edge& e) { return e.start->getY() + e.end->getY(); };
    std::sort(m_edges.begin(), m_edges.end(), [&](const Edge& l, const Edge& r) { return cx(l) < cx(r); });
    const std::size_t leaves = (m_edges.size() + kFanout - 1) / kFanout;
    const std::size_t slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(leaves))));
    const std::size_t perSlice = slices * kFanout;
    for (std::size_t first = 0; first < m_edges.size(); first += perSlice) {
        const auto end = m_edges.begin() + static_cast<std::ptrdiff_t>(std::min(first + perSlice, m_edges.size()));
        std::sort(m_edges.begin() + static_cast<std::ptrdiff_t>(first), end,
                  [&](const Edge& l, const Edge& r) { return cy(l) < cy(r); });
    }

    std::vector<Box> level;
    level.reserve(m_edges.size());
    for (const Edge& e : m_edges)
        level.push_back(Box{std::min(e.start->getX(), e.end->getX()), std::min(e.start->getY(), e.end->getY()),
                            std::max(e.start->getX(), e.end->getX()), std::max(e.start->getY(), e.end->getY())});
    m_levels.push_back(std::move(level));
    while (m_levels.back().size() > kFanout) {
        const std::vector<Box>& below = m_levels.back();
        std::vector<Box> above;
        above.reserve((below.size() + kFanout - 1) / kFanout);
        for (std::size_t first = 0; first < below.size(); first += kFanout) {
            Box box = below[first];
            for (std::size_t k = first + 1; k < std::min(first + kFanout, below.size()); ++k) {
                box.minX = std::min(box.minX, below[k].minX);
                box.minY = std::min(box.minY, below[k].minY);
                box.maxX = std::max(box.maxX, below[k].maxX);
                box.maxY = std::max(box.maxY, below[k].maxY);
            }
            above.push_back(box);
        }
        m_levels.push_back(std::move(above));
    }
}

int RingEdgeIndex::pointInRing(const Point& p, int ring) const
{
    const Geometries::LinearRing* r = ringOf(m_polygon, ring);
    if (r == nullptr || !m_ringBoxes[static_cast<std::size_t>(ring + 1)].contain(p))
        return -1;
    const G::PointVector& v = r->getPoints();
    if (v.size() == 1)
        return v[0] == p ? 0 : -1;
    // On a vertex or an edge of this ring.
    const double x = p.getX();
    const double y = p.getY();
    const bool onRing = search(x, y, x, y, [&](const Edge& e) {
        return e.ring == ring && (*e.start == p || *e.end == p || G::IsPointOnLine(p, *e.start, *e.end));
    });
    if (onRing)
        return 0;
    if (v.size() < 3)
        return -1;
    // The crossing rule over the edges left of P at its height, plus the
    // pair from the last vertex to the first. The box reaches a little past
    // P so that rounding of the crossing abscissa cannot drop an edge.
    bool inside = crosses(v[0], v[v.size() - 1], p);
    const double reach = x + 1e-9 * (1 + std::fabs(x));
    search(-std::numeric_limits<double>::infinity(), y, reach, y, [&](const Edge& e) {
        if (e.ring == ring && crosses(*e.end, *e.start, p))
            inside = !inside;
        return false;
    });
    return inside ? 1 : -1;
}

int RingEdgeIndex::pointInPolygon(const Point& p) const
{
    const int exterior = pointInRing(p, -1);
    if (exterior != 1)
        return exterior;
    int count = 0;
    for (std::uint64_t i = 0; i < m_polygon->getInteriorRingsCount(); ++i) {
        const int code = pointInRing(p, static_cast<int>(i));
        if (code == 0)
            return 0;
        if (code == 1)
            ++count;
    }
    return count % 2 == 1 ? -1 : 1;
}

} // namespace SpatialCalc
} // namespace Vel
