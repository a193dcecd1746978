/*
 * Turns the boundary segments of a zone into boxes sorted by bands of y, then tells for a line
 * whether it lies inside or outside without a geometry engine. The constructor collects the boxes
 * through addRings and listByBands spreads them over the bands. After that sideOf reads just the
 * band lists, first to rule out contact with the boundary and then to count crossings. One
 * unusable ring makes the whole zone unusable, because a parity over part of the edges would be
 * wrong.
 */
#include "ZoneEdges.h"

#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

ZoneEdges::ZoneEdges(const Geometry* zone)
{
    if (zone == nullptr)
        return;
    bool usable = false;
    if (zone->getGeometryType() == Geometries::GeometryType_Polygon) {
        usable = addRings(zone);
    } else if (zone->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* polygons = static_cast<const Geometries::GeometryCollection*>(zone);
        usable = polygons->getCount() != 0;
        for (std::uint64_t i = 0; i < polygons->getCount() && usable; ++i) {
            const Geometry* member = polygons->getGeometry(i);
            usable = member != nullptr && member->getGeometryType() == Geometries::GeometryType_Polygon &&
                     addRings(member);
        }
    }
    m_usable = usable && !m_edges.empty();
    if (m_usable)
        listByBands();
    // The boxes now live in m_listed. Swapping with an empty vector gives the memory back, which
    // clear would not do, and also drops the edges gathered before a bad ring.
    std::vector<Box>().swap(m_edges);
}

std::size_t ZoneEdges::bandOf(double y) const
{
    // With a bottom of 0, a top of 100 and 10 bands the factor is 0.1: y = 37 gives 3.7 and band
    // 3, y = 100 gives 10 and is held to band 9, y = -5 goes to band 0. The negated test also
    // sends NaN to band 0.
    const double at = (y - m_bottom) * m_bandsPerUnit;
    if (!(at > 0.0))
        return 0;
    const std::size_t last = m_bandStart.size() - 2;
    // Compared as doubles before the cast, since converting a value too large for the integer type
    // is undefined.
    return at >= static_cast<double>(last) ? last : static_cast<std::size_t>(at);
}

void ZoneEdges::listByBands()
{
    // About eight edges a band.
    const std::size_t bands = std::max<std::size_t>(1, std::min<std::size_t>(m_edges.size() / 8, 4096));
    double bottom = m_edges.front().minY;
    double top = m_edges.front().maxY;
    for (const Box& edge : m_edges) {
        bottom = std::min(bottom, edge.minY);
        top = std::max(top, edge.maxY);
    }
    m_bottom = bottom;
    m_bandsPerUnit = top > bottom ? static_cast<double>(bands) / (top - bottom) : 0.0;
    // A height close to zero can push the quotient to infinity. With a factor of 0 everything
    // falls into band 0, which is slower but gives the same answers.
    if (!std::isfinite(m_bandsPerUnit))
        m_bandsPerUnit = 0.0;
    // Sized before the first bandOf call, which takes the last band from this vector's size.
    m_bandStart.assign(bands + 1, 0);
    for (const Box& edge : m_edges)
        for (std::size_t b = bandOf(edge.minY), end = bandOf(edge.maxY); b <= end; ++b)
            ++m_bandStart[b + 1];
    // Counts sit one slot late so that the running sum yields starts: counts 2, 0, 3 are stored as
    // 0, 2, 0, 3 and become 0, 2, 2, 5, leaving band 1 empty.
    for (std::size_t b = 0; b < bands; ++b)
        m_bandStart[b + 1] += m_bandStart[b];
    m_listed.resize(m_bandStart[bands]);
    std::vector<std::size_t> next(m_bandStart.begin(), m_bandStart.end() - 1);
    for (const Box& edge : m_edges)
        for (std::size_t b = bandOf(edge.minY), end = bandOf(edge.maxY); b <= end; ++b)
            m_listed[next[b]++] = edge;
}

// The caller must have checked that the geometry is a Polygon. Holes need no mark of their own, as
// the parity in sideOf treats every ring alike.
bool ZoneEdges::addRings(const Geometry* geometry)
{
    const Polygon* polygon = static_cast<const Polygon*>(geometry);
    const std::uint64_t holes = polygon->getInteriorRingsCount();
    for (std::uint64_t r = 0; r <= holes; ++r) {
        const LinearRing* ring = r == 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(r - 1);
        if (ring == nullptr || ring->getPointsCount() < 4)
            return false;
        const std::size_t n = ring->getPointsCount();
        const Point* points = ring->getPoints().data();
        if (points[0].getX() != points[n - 1].getX() || points[0].getY() != points[n - 1].getY())
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (!std::isfinite(points[i].getX()) || !std::isfinite(points[i].getY()))
                return false;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const Point& a = points[i];
            const Point& b = points[i + 1];
            m_edges.push_back(Box{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()),
                                  std::max(a.getX(), b.getX()), std::max(a.getY(), b.getY())});
        }
    }
    return true;
}

ZoneEdges::Side ZoneEdges::sideOf(const LineString& line) const
{
    const std::size_t n = line.getPointsCount();
    if (!m_usable || n < 2)
        return Side::Unknown;
    const Point* points = line.getPoints().data();
    double minX = points[0].getX();
    double minY = points[0].getY();
    double maxX = minX;
    double maxY = minY;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = points[i].getX();
        const double y = points[i].getY();
        if (!std::isfinite(x) || !std::isfinite(y))
            return Side::Unknown;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // A line of one repeated vertex is left to GEOS.
    if (minX == maxX && minY == maxY)
        return Side::Unknown;
    const double px = points[0].getX();
    const double py = points[0].getY();
    // An edge listed in several bands may be read repeatedly, which does not matter for this test.
    for (std::size_t b = bandOf(minY), end = bandOf(maxY); b <= end; ++b)
        for (std::size_t i = m_bandStart[b]; i < m_bandStart[b + 1]; ++i) {
            const Box& edge = m_listed[i];
            if (edge.minX <= maxX && edge.maxX >= minX && edge.minY <= maxY && edge.maxY >= minY)
                return Side::Unknown;
        }
    bool inside = false;
    // One band lists an edge once, so no crossing is counted twice. For a square from 0 to 10 and
    // a first vertex (4, 4), only the right side lies beyond x = 4 and spans y = 4: one crossing,
    // Inside. Horizontal edges never count.
    const std::size_t band = bandOf(py);
    for (std::size_t i = m_bandStart[band]; i < m_bandStart[band + 1]; ++i) {
        const Box& edge = m_listed[i];
        if (edge.minY <= py && edge.maxY > py && edge.minX > px)
            inside = !inside;
    }
    return inside ? Side::Inside : Side::Outside;
}

} // namespace CartoKernel
} // namespace Vel
