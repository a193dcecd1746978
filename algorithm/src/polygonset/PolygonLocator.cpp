/*
 * Finds which of a set of polygons hold a point, by counting the edges that a ray to the right
 * crosses. addGeometry breaks polygons down into rings and edges, build sorts the edges into
 * horizontal strips, and locate scans the one strip at the height of the point. Edges added after
 * build stay unseen until it runs again. interiorPoint stands apart: it uses none of this state
 * and picks a point inside a single polygon.
 */
#include "polygonset/PolygonLocator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Polygon;

// Members of a collection share the id, so locate reports a multipolygon once, whichever part
// holds the point. Types without area are skipped.
void PolygonLocator::addGeometry(const Geometry* geometry, int id)
{
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        addPolygon(*static_cast<const Polygon*>(geometry), id);
        break;
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addGeometry(members->getGeometry(i), id);
        break;
    }
    default:
        break;
    }
}

void PolygonLocator::addPolygon(const Polygon& polygon, int id)
{
    // The index tells polygons with the same id apart. Two parts under id 7 get their own indexes,
    // so a hole in one does not exclude the other.
    const int index = static_cast<int>(m_polygonIds.size());
    m_polygonIds.push_back(id);
    addRing(polygon.getExteriorRing(), index, false);
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i)
        addRing(polygon.getInteriorRing(i), index, true);
}

void PolygonLocator::addRing(const Geometry* geometry, int polygon, bool hole)
{
    const LineString* ring = static_cast<const LineString*>(geometry);
    if (!ring || ring->getPointsCount() < 2)
        return;
    const int index = static_cast<int>(m_rings.size());
    m_rings.push_back(Ring { polygon, hole });
    const std::uint64_t n = ring->getPointsCount();
    for (std::uint64_t i = 0; i < n; ++i) {
        const Geometries::Point& a = ring->getPoint(i);
        // The last point is joined to the first, so open rings work too. In a closed ring this
        // extra edge has no height and is dropped below, like other horizontal edges, which the
        // crossing test could not count anyway.
        const Geometries::Point& b = ring->getPoint(i + 1 < n ? i + 1 : 0);
        if (a.getY() != b.getY())
            m_edges.push_back(Edge { a.getX(), a.getY(), b.getX(), b.getY(), index });
    }
}

// Clamps to the valid strips. With heights 0 to 10 in 4 strips of 2.5, y = 10 gives 4 and is moved
// to strip 3. The negated comparison also sends NaN to strip 0.
int PolygonLocator::stripOf(double y) const
{
    const double s = std::floor((y - m_minY) / m_stripHeight);
    if (!(s > 0.0))
        return 0;
    if (s >= static_cast<double>(m_stripCount - 1))
        return m_stripCount - 1;
    return static_cast<int>(s);
}

void PolygonLocator::build()
{
    m_parity.assign(m_rings.size(), 0);
    m_stripCount = 0;
    m_stripStart.clear();
    m_stripEdges.clear();
    if (m_edges.empty())
        return;
    m_minY = DBL_MAX;
    m_maxY = -DBL_MAX;
    for (const Edge& e : m_edges) {
        m_minY = std::min(m_minY, std::min(e.y1, e.y2));
        m_maxY = std::max(m_maxY, std::max(e.y1, e.y2));
    }
    // The square root balances the number of strips against their length: 100 edges make 10
    // strips.
    m_stripCount = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(m_edges.size()))));
    m_stripHeight = (m_maxY - m_minY) / m_stripCount;
    // Stored edges have differing ends, so this catches heights that underflow or come from NaN
    // coordinates, before stripOf divides by them.
    if (!(m_stripHeight > 0.0)) {
        m_stripCount = 1;
        m_stripHeight = 1.0;
    }
    // Edges by strip, in one array with start offsets.
    std::vector<std::size_t> counts(static_cast<std::size_t>(m_stripCount) + 1, 0);
    for (const Edge& e : m_edges) {
        const int first = stripOf(std::min(e.y1, e.y2));
        const int last = stripOf(std::max(e.y1, e.y2));
        for (int s = first; s <= last; ++s)
            ++counts[static_cast<std::size_t>(s) + 1];
    }
    // Turns counts into start offsets. Strips with 2, 0 and 3 entries give {0, 2, 0, 3} and then
    // {0, 2, 2, 5}. The copy in m_stripStart is taken first because the fill loop advances counts
    // as write positions.
    for (std::size_t s = 1; s < counts.size(); ++s)
        counts[s] += counts[s - 1];
    m_stripStart = counts;
    m_stripEdges.resize(counts.back());
    for (std::size_t i = 0; i < m_edges.size(); ++i) {
        const Edge& e = m_edges[i];
        const int first = stripOf(std::min(e.y1, e.y2));
        const int last = stripOf(std::max(e.y1, e.y2));
        for (int s = first; s <= last; ++s)
            m_stripEdges[counts[static_cast<std::size_t>(s)]++] = static_cast<int>(i);
    }
}

// Works on scratch members despite being const, so calls on one locator must not overlap.
void PolygonLocator::locate(double x, double y, std::vector<int>& ids) const
{
    ids.clear();
    if (m_stripCount == 0 || y < m_minY || y > m_maxY)
        return;
    const int strip = stripOf(y);
    m_touched.clear();
    for (std::size_t i = m_stripStart[static_cast<std::size_t>(strip)];
         i < m_stripStart[static_cast<std::size_t>(strip) + 1]; ++i) {
        const Edge& e = m_edges[static_cast<std::size_t>(m_stripEdges[i])];
        // Counts an edge only if exactly one end lies above y, so a vertex on the ray is not
        // counted twice. At y = 5, an edge from 0 to 5 is skipped and the next one from 5 to 10
        // counts. It also rules out a division by zero below.
        if ((e.y1 > y) == (e.y2 > y))
            continue;
        const double crossX = e.x1 + (y - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1);
        if (crossX > x) {
            // Bit 1: odd crossings so far; bit 2: listed in m_touched.
            uint8_t& state = m_parity[static_cast<std::size_t>(e.ring)];
            if (!(state & 2)) {
                state |= 2;
                m_touched.push_back(e.ring);
            }
            state ^= 1;
        }
    }
    // Inside a polygon: an odd number of crossings of its exterior and an
    // even number of each of its holes.
    std::vector<int> polygons;
    m_excluded.clear();
    for (int ring : m_touched) {
        uint8_t& state = m_parity[static_cast<std::size_t>(ring)];
        if (state & 1) {
            const Ring& r = m_rings[static_cast<std::size_t>(ring)];
            (r.hole ? m_excluded : polygons).push_back(r.polygon);
        }
        // Resetting just the touched rings leaves m_parity all zero for the next call without a
        // pass over every ring.
        state = 0;
    }
    std::sort(m_excluded.begin(), m_excluded.end());
    for (int polygon : polygons) {
        if (!std::binary_search(m_excluded.begin(), m_excluded.end(), polygon))
            ids.push_back(m_polygonIds[static_cast<std::size_t>(polygon)]);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Scans at half height of the widest gap between neighboring vertex heights, so no vertex lies on
// the line. Returns false and leaves x and y alone if no span has width.
bool PolygonLocator::interiorPoint(const Polygon& polygon, double& x, double& y)
{
    const Geometries::LinearRing* exterior = polygon.getExteriorRing();
    if (!exterior || exterior->getPointsCount() < 3)
        return false;
    std::vector<const LineString*> rings { exterior };
    for (std::uint64_t i = 0; i < polygon.getInteriorRingsCount(); ++i) {
        if (polygon.getInteriorRing(i))
            rings.push_back(polygon.getInteriorRing(i));
    }
    std::vector<double> ys;
    for (const LineString* ring : rings) {
        for (const Geometries::Point& p : ring->getPoints())
            ys.push_back(p.getY());
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    if (ys.size() < 2)
        return false;
    std::size_t widest = 0;
    for (std::size_t i = 1; i + 1 < ys.size(); ++i) {
        if (ys[i + 1] - ys[i] > ys[widest + 1] - ys[widest])
            widest = i;
    }
    const double scanY = ys[widest] + (ys[widest + 1] - ys[widest]) * 0.5;
    std::vector<double> crossings;
    for (const LineString* ring : rings) {
        const std::uint64_t n = ring->getPointsCount();
        for (std::uint64_t i = 0; i < n; ++i) {
            const Geometries::Point& a = ring->getPoint(i);
            const Geometries::Point& b = ring->getPoint(i + 1 < n ? i + 1 : 0);
            if ((a.getY() > scanY) != (b.getY() > scanY))
                crossings.push_back(a.getX() + (scanY - a.getY()) * (b.getX() - a.getX()) / (b.getY() - a.getY()));
        }
    }
    std::sort(crossings.begin(), crossings.end());
    double bestWidth = 0.0;
    // Sorted crossings alternate between entering and leaving, holes included. A square from 0 to
    // 10 with a hole from 4 to 6 gives 0, 4, 6, 10 and thus two spans of width 4; the first wins
    // the tie and x becomes 2.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const double width = crossings[i + 1] - crossings[i];
        if (width > bestWidth) {
            bestWidth = width;
            x = crossings[i] + width * 0.5;
            y = scanY;
        }
    }
    return bestWidth > 0.0;
}

}  // namespace Algorithm
}  // namespace Vel
