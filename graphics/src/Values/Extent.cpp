/*
 * Models an axis-aligned box by its minimum and maximum corners, with growth, containment and
 * overlap tests. A default box is inverted, so that points can be accumulated into it without a
 * special first case. The corner constructors store what they are given, and normalize() puts
 * swapped corners in order.
 */
#include <GraphicsKit/Values/Extent.h>

#include <cfloat>
#include <utility>

namespace Vel {
namespace GraphicsKit {

// With the limits reversed, the first point replaces both corners: including (3, 4) gives min and
// max (3, 4).
Extent::Extent() : m_min(DBL_MAX, DBL_MAX), m_max(-DBL_MAX, -DBL_MAX) {}

Extent::Extent(const Location& min, const Location& max) : m_min(min), m_max(max) {}

Extent::Extent(double minX, double minY, double maxX, double maxY) : m_min(minX, minY), m_max(maxX, maxY) {}

Extent* Extent::createExtent() { return new Extent(); }

Extent* Extent::createExtent(const Location& min, const Location& max) { return new Extent(min, max); }

Extent* Extent::createExtent(double minX, double minY, double maxX, double maxY)
{
    return new Extent(minX, minY, maxX, maxY);
}

void Extent::destroy(Extent* extent) { delete extent; }

void Extent::expandToInclude(const Location& p)
{
    if (p.x < m_min.x)
        m_min.x = p.x;
    if (p.y < m_min.y)
        m_min.y = p.y;
    if (p.x > m_max.x)
        m_max.x = p.x;
    if (p.y > m_max.y)
        m_max.y = p.y;
}

void Extent::expandToInclude(const Extent& e)
{
    // Copies first: e may be this extent.
    const Location min = e.m_min;
    const Location max = e.m_max;
    expandToInclude(min);
    expandToInclude(max);
}

// Moves each side by the amount, so a width of 10 with dx 2 becomes 14; negative amounts shrink
// the box.
void Extent::expandBy(double dx, double dy)
{
    m_min.x -= dx;
    m_max.x += dx;
    m_min.y -= dy;
    m_max.y += dy;
}

bool Extent::contain(const Extent& e) const
{
    return e.m_min.x >= m_min.x && e.m_min.y >= m_min.y && m_max.x >= e.m_max.x && m_max.y >= e.m_max.y;
}

bool Extent::contain(double x, double y) const
{
    return m_min.x <= x && x <= m_max.x && m_min.y <= y && y <= m_max.y;
}

bool Extent::intersect(const Extent& e) const
{
    // Boxes are apart when one ends before the other begins on either axis; touching edges count
    // as intersecting.
    return !(e.m_min.x > m_max.x || m_min.y > e.m_max.y || m_min.x > e.m_max.x || e.m_min.y > m_max.y);
}

void Extent::normalize()
{
    if (m_min.x > m_max.x)
        std::swap(m_min.x, m_max.x);
    if (m_min.y > m_max.y)
        std::swap(m_min.y, m_max.y);
}

void Extent::reset() { *this = Extent(); }

bool Extent::equal(const Extent& a, const Extent& b)
{
    // The comparison is exact, without a tolerance.
    return a.m_min.x == b.m_min.x && a.m_min.y == b.m_min.y && a.m_max.x == b.m_max.x && a.m_max.y == b.m_max.y;
}

} // namespace GraphicsKit
} // namespace Vel
