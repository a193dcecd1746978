/*
 * Maps exact integer points to Z with an open-addressing hash table and, under the horizontal
 * rule, also searches a list of horizontal input edges. Input goes in through addPath or
 * addGroups; resolve then answers for each vertex of a result contour, trying the edges first and
 * the table second. The edge list is sorted on the first search after an addition, so a const
 * query can write the mutable members.
 */
#include "polygonset/PolygonZLookup.h"

#include <algorithm>
#include <tuple>

namespace Vel {
namespace Algorithm {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;

std::size_t PolygonZLookup::hash(cInt x, cInt y)
{
    // splitmix64 finaliser over both coordinates.
    uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<std::size_t>(h);
}

void PolygonZLookup::reserve(std::size_t vertexCount)
{
    // Capacity stays a power of two, since insert and find mask the hash with size - 1, and is at
    // least twice vertexCount: 20 vertices give 64 slots.
    std::size_t capacity = 16;
    while (capacity < vertexCount * 2)
        capacity <<= 1;
    if (capacity <= m_slots.size())
        return;
    std::vector<Slot> old;
    std::vector<uint8_t> oldUsed;
    old.swap(m_slots);
    oldUsed.swap(m_used);
    m_slots.resize(capacity);
    m_used.assign(capacity, 0);
    // insert counts each re-entered point again, so the count restarts at 0. The new table has
    // room for all of them and does not grow during the loop.
    m_count = 0;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (oldUsed[i])
            insert(IntPoint(old[i].x, old[i].y), old[i].z);
    }
}

void PolygonZLookup::grow()
{
    // Passing the present slot count as a vertex count doubles the table: 16 slots ask for room
    // for 16 points, which takes 32.
    reserve(m_slots.empty() ? 8 : m_slots.size());
}

void PolygonZLookup::insert(const IntPoint& p, int64_t z)
{
    // At least half the slots stay unused, so the probing here and in find reaches a free slot and
    // ends.
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash(p.X, p.Y) & mask;; i = (i + 1) & mask) {
        if (!m_used[i]) {
            m_used[i] = 1;
            m_slots[i] = Slot { p.X, p.Y, z };
            ++m_count;
            return;
        }
        if (m_slots[i].x == p.X && m_slots[i].y == p.Y)
            return;  // the first vertex given at a place keeps it
    }
}

int64_t PolygonZLookup::find(const IntPoint& p) const
{
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash(p.X, p.Y) & mask; m_used[i]; i = (i + 1) & mask) {
        if (m_slots[i].x == p.X && m_slots[i].y == p.Y)
            return m_slots[i].z;
    }
    return -1;
}

void PolygonZLookup::addPath(const Path& path, const std::vector<int64_t>& zs, bool closed)
{
    const std::size_t n = path.size();
    for (std::size_t k = 0; k < n; ++k)
        insert(path[k], zs[k]);
    if (!m_horizontalRule || n < 2)
        return;
    const std::size_t edges = closed ? n : n - 1;
    for (std::size_t k = 0; k < edges; ++k) {
        const IntPoint& a = path[k];
        const IntPoint& b = path[(k + 1) % n];
        if (a.Y != b.Y || a.X == b.X)
            continue;
        m_horizontals.push_back(
            HorizontalEdge { a.Y, std::min(a.X, b.X), std::max(a.X, b.X), zs[k], m_horizontals.size() });
        m_horizontalsSorted = false;
    }
}

void PolygonZLookup::addGroups(const PolygonPathGroups& groups)
{
    std::size_t total = m_count;
    for (const PolygonPathGroup& group : groups) {
        for (const Path& path : group.paths)
            total += path.size();
    }
    reserve(total);
    for (const PolygonPathGroup& group : groups) {
        for (std::size_t i = 0; i < group.paths.size(); ++i)
            addPath(group.paths[i], group.zs[i], group.closed);
    }
}

void PolygonZLookup::sortHorizontals() const
{
    if (m_horizontalsSorted)
        return;
    // order is unique, so overlapping edges of one y keep the sequence in which they were added,
    // and horizontalZ takes the earliest.
    std::sort(m_horizontals.begin(), m_horizontals.end(), [](const HorizontalEdge& a, const HorizontalEdge& b) {
        return std::tie(a.y, a.order) < std::tie(b.y, b.order);
    });
    m_horizontalsSorted = true;
}

bool PolygonZLookup::horizontalZ(const IntPoint& p, int64_t& z) const
{
    sortHorizontals();
    auto first = std::lower_bound(m_horizontals.begin(), m_horizontals.end(), p.Y,
        [](const HorizontalEdge& e, cInt y) { return e.y < y; });
    for (auto it = first; it != m_horizontals.end() && it->y == p.Y; ++it) {
        // An edge from x 0 to 10 matches 4 but not 0 or 10; those are left to find.
        if (it->minX < p.X && p.X < it->maxX) {
            z = it->z;
            return true;
        }
    }
    return false;
}

void PolygonZLookup::resolve(const Path& contour, bool closed, std::vector<int64_t>& zs) const
{
    const std::size_t n = contour.size();
    zs.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const IntPoint& p = contour[k];
        // The two ends of an open contour lack a neighbour and go straight to find.
        if (m_horizontalRule && !m_horizontals.empty() && n >= 3 && (closed || (k > 0 && k + 1 < n))) {
            const IntPoint& prev = contour[k == 0 ? n - 1 : k - 1];
            const IntPoint& next = contour[k + 1 == n ? 0 : k + 1];
            if (prev.Y == p.Y && next.Y == p.Y && horizontalZ(p, zs[k]))
                continue;
        }
        zs[k] = find(p);
    }
}

}  // namespace Algorithm
}  // namespace Vel
