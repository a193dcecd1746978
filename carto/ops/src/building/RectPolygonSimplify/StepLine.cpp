#include "StepLine.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace Vel {
namespace CartoKernel {
namespace RectLine {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;

StepLine::StepLine(const Points& ring, bool closed, double closeLimit) : m_closed(closed), m_closeLimit(closeLimit)
{
    const int n = static_cast<int>(ring.size()) - (closed ? 1 : 0);
    m_points.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        m_points.push_back(ring[static_cast<std::size_t>(k)]);
    m_next.resize(static_cast<std::size_t>(n));
    m_prev.resize(static_cast<std::size_t>(n));
    m_live.assign(static_cast<std::size_t>(n), 1);
    m_tree.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int k = 0; k < n; ++k) {
        m_next[static_cast<std::size_t>(k)] = (k + 1) % n;
        m_prev[static_cast<std::size_t>(k)] = (k + n - 1) % n;
        // Each node of the count tree holds the live slots of its range.
        const int node = k + 1;
        m_tree[static_cast<std::size_t>(node)] += 1;
        const int parent = node + (node & -node);
        if (parent <= n)
            m_tree[static_cast<std::size_t>(parent)] += m_tree[static_cast<std::size_t>(node)];
        m_byHeight.insert({m_points[static_cast<std::size_t>(k)].getY(), m_points[static_cast<std::size_t>(k)].getX(), k});
    }
    m_alive = n;
    if (!closed) {
        m_next[static_cast<std::size_t>(n - 1)] = -1;
        m_prev[0] = -1;
    }
    while ((m_log << 1) <= n)
        m_log <<= 1;
    for (int k = 0; k < n; ++k)
        noteClose(k);
}

void StepLine::fenwickAdd(int slot, int delta)
{
    const int n = slots();
    for (int node = slot + 1; node <= n; node += node & -node)
        m_tree[static_cast<std::size_t>(node)] += delta;
}

int StepLine::prefix(int slot) const
{
    int sum = 0;
    for (int node = slot; node > 0; node -= node & -node)
        sum += m_tree[static_cast<std::size_t>(node)];
    return sum;
}

int StepLine::kth(int k) const
{
    const int n = slots();
    int at = 0;
    for (int step = m_log; step > 0; step >>= 1) {
        if (at + step <= n && m_tree[static_cast<std::size_t>(at + step)] <= k) {
            at += step;
            k -= m_tree[static_cast<std::size_t>(at)];
        }
    }
    return at;
}

int StepLine::slotAt(int position) const
{
    if (!m_closed)
        return position < 0 || position >= m_alive ? -1 : kth(position);
    if (position == count() - 1)
        position = 0;
    return kth((prefix(m_start) + position) % m_alive);
}

bool StepLine::endsMeet() const
{
    if (m_closed || m_alive < 2)
        return false;
    const Point& first = point(m_start);
    const Point& last = point(kth(m_alive - 1));
    return first.getX() == last.getX() && first.getY() == last.getY();
}

int StepLine::positionOf(int slot) const { return (prefix(slot) - prefix(m_start) + m_alive) % m_alive; }

bool StepLine::counterclockwise(bool turned) const
{
    bool unique = m_byHeight.size() >= 3;
    if (unique) {
        const auto top = std::prev(m_byHeight.end());
        const auto below = std::prev(top);
        unique = !(std::get<0>(*top) == std::get<0>(*below) && std::get<1>(*top) == std::get<1>(*below));
    }
    if (!unique) {
        // Coinciding highest vertices: the first of them in ring order
        // decides, as the contiguous test finds it.
        Points ring;
        take(ring);
        if (turned)
            std::reverse(ring.begin(), ring.end());
        return Geometries::LinearRing::isCounterclockwise(ring);
    }
    const int t = std::get<2>(*m_byHeight.rbegin());
    const Point& before = point(prev(t));
    const Point& after = point(next(t));
    return turned ? Geometries::LinearRing::isCounterclockwise(after, point(t), before)
                  : Geometries::LinearRing::isCounterclockwise(before, point(t), after);
}

void StepLine::take(Points& out) const
{
    out.clear();
    out.reserve(static_cast<std::size_t>(m_alive) + 1);
    int s = m_start;
    for (int k = 0; k < m_alive; ++k) {
        out.push_back(point(s));
        s = next(s);
    }
    if (m_closed)
        out.push_back(point(m_start));
}

void StepLine::touch(int slot) { m_touched.push_back(slot); }

void StepLine::noteClose(int slot)
{
    if (m_closeLimit < 0.0)
        return;
    if (slot >= 0 && alive(slot) && prev(slot) >= 0
        && Point::Distance(point(prev(slot)), point(slot), false) <= m_closeLimit)
        m_close.insert(slot);
    else
        m_close.erase(slot);
}

void StepLine::setPoint(int slot, const Point& p)
{
    Point& at = m_points[static_cast<std::size_t>(slot)];
    m_byHeight.erase({at.getY(), at.getX(), slot});
    at = p;
    m_byHeight.insert({at.getY(), at.getX(), slot});
    touch(slot);
}

void StepLine::unlink(int slot)
{
    const int p = prev(slot), q = next(slot);
    if (p >= 0) {
        m_next[static_cast<std::size_t>(p)] = q;
        touch(p);
    }
    if (q >= 0) {
        m_prev[static_cast<std::size_t>(q)] = p;
        touch(q);
    }
    m_live[static_cast<std::size_t>(slot)] = 0;
    const Point& at = point(slot);
    m_byHeight.erase({at.getY(), at.getX(), slot});
    m_close.erase(slot);
    m_removed.push_back(slot);
}

void StepLine::commitRemoved(const std::vector<int>& removed, bool backward)
{
    for (int slot : removed) {
        fenwickAdd(slot, -1);
        --m_alive;
    }
    // A removed first vertex hands the ring's start to the first vertex
    // left in the direction the edit counted.
    while (!alive(m_start))
        m_start = backward ? prev(m_start) : next(m_start);
    for (int slot : m_touched) {
        if (!alive(slot))
            continue;
        noteClose(slot);
        if (next(slot) >= 0)
            noteClose(next(slot));
    }
}

void StepLine::removeCloseVertices()
{
    if (m_closeLimit < 0.0 || m_close.empty())
        return;
    // Every vertex is judged against its neighbour as the ring stood; the
    // closing pair takes the vertex before the first.
    std::vector<int> marked;
    for (int slot : m_close) {
        const bool lastPair = m_closed ? slot == m_start : next(slot) < 0;
        marked.push_back(lastPair ? prev(slot) : slot);
    }
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    for (int slot : marked)
        unlink(slot);
    commitRemoved(marked, false);
}

bool StepLine::removeSameLinePoints(double tolerance, bool everyVertex)
{
    auto inner = [this](int slot) { return slot >= 0 && (m_closed || (prev(slot) >= 0 && next(slot) >= 0)); };
    std::vector<int> seeds;
    if (everyVertex) {
        int s = m_start;
        for (int k = 0; k < m_alive; ++k, s = next(s))
            seeds.push_back(s);
    } else {
        for (int slot : m_touched) {
            if (!alive(slot))
                continue;
            seeds.push_back(prev(slot));
            seeds.push_back(slot);
            seeds.push_back(next(slot));
        }
        std::sort(seeds.begin(), seeds.end());
        seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    }
    // Smallest deflection first, the earlier vertex of the ring as it
    // stood on a tie; positions are those before any removal.
    std::set<std::tuple<double, int, int>> order;
    std::unordered_map<int, std::pair<double, int>> entered;
    auto enter = [&](int slot) {
        const auto at = entered.find(slot);
        if (at != entered.end())
            order.erase({at->second.first, at->second.second, slot});
        const double d = GeometryAlgorithm::GeoALG_PI - vertexAngle(point(slot), point(prev(slot)), point(next(slot)));
        const int position = at != entered.end() ? at->second.second : positionOf(slot);
        entered[slot] = {d, position};
        order.insert({d, position, slot});
    };
    for (int slot : seeds)
        if (inner(slot))
            enter(slot);
    std::vector<int> removed;
    int remaining = m_alive;
    const int floor = m_closed ? 1 : 2;
    while (remaining > floor && !order.empty()) {
        const auto best = *order.begin();
        if (std::get<0>(best) > tolerance)
            break;
        const int k = std::get<2>(best);
        order.erase(order.begin());
        entered.erase(k);
        const int p = prev(k), q = next(k);
        unlink(k);
        removed.push_back(k);
        --remaining;
        if (p != q) {
            if (inner(p))
                enter(p);
            if (inner(q))
                enter(q);
        }
    }
    commitRemoved(removed, false);
    return count() >= (m_closed ? 4 : 2);
}

bool StepLine::applyEdit(const RectPolygonSimplify::SimplifyPointInfo& info)
{
    const int n = count();
    const bool turned = info.forward == 0;
    auto slotOf = [&](int position) { return slotAt(turned ? turnedPosition(position) : position); };
    auto valid = [n](int i) { return i >= 0 && i < n; };
    unsigned char bit = 0;
    for (unsigned char b = 0x01; b != 0; b = static_cast<unsigned char>(b << 1))
        if ((info.editKind & b) != 0) {
            bit = b;
            break;
        }
    int first = -1, last = -1;
    bool withPoint = false;
    switch (bit) {
    case 0x01:
    case 0x04:
    case 0x10:
    case 0x20:
    case 0x80:
        first = info.index0;
        last = info.index3;
        withPoint = !isNoPoint(info.newPoint);
        break;
    case 0x08:
        if (!valid(info.index3))
            return false;
        first = info.index1;
        last = nextVertexIndex(n, m_closed, info.index3);
        break;
    case 0x40:
        if (!valid(info.index0))
            return false;
        first = prevVertexIndex(n, m_closed, info.index0);
        last = info.index2;
        break;
    case 0x02:
        break;
    default:
        return false;
    }
    int gone[2];
    int moved = -1;
    if (bit == 0x02) {
        if (!valid(info.index1) || !valid(info.index2) || !valid(info.index3) || info.index1 > n - 2
            || info.index2 > n - 2)
            return false;
        moved = slotOf(info.index3);
        gone[0] = slotOf(info.index1);
        gone[1] = slotOf(info.index2);
        if (gone[0] == gone[1] || moved == gone[0] || moved == gone[1])
            return false;
    } else {
        // The range strictly between first and last, across the ring's
        // start when last does not follow first: two vertices for every
        // record of the rules.
        // On an open line the range may start before its first point
        // (the first vertices go) but not run across its end.
        if (m_closed ? (first < 0 || last < 0 || first > n - 2 || last > n - 2)
                     : (first < -1 || last < 0 || last > n - 1 || first >= last))
            return false;
        const int between = first < last ? last - first - 1 : (n - 2 - first) + last;
        if (between != 2)
            return false;
        const int a = m_closed && first + 1 > n - 2 ? 0 : first + 1;
        const int b = m_closed && a + 1 > n - 2 ? 0 : a + 1;
        gone[0] = slotOf(a);
        gone[1] = slotOf(b);
    }
    // An open line's first point stays its first point whichever way the
    // edit counted.
    const bool backward = m_closed && turned;
    int start = m_start;
    while (start == gone[0] || start == gone[1])
        start = backward ? prev(start) : next(start);
    std::vector<int> removed;
    if (moved >= 0)
        setPoint(moved, info.newPoint);
    if (withPoint) {
        // The new vertex takes the place of the two it replaces.
        setPoint(gone[0], info.newPoint);
        unlink(gone[1]);
        removed.push_back(gone[1]);
    } else {
        unlink(gone[0]);
        unlink(gone[1]);
        removed.push_back(gone[0]);
        removed.push_back(gone[1]);
    }
    m_start = start;
    commitRemoved(removed, backward);
    return true;
}

std::vector<int> StepLine::takeTouched()
{
    std::vector<int> out;
    std::sort(m_touched.begin(), m_touched.end());
    m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
    for (int slot : m_touched)
        if (alive(slot))
            out.push_back(slot);
    m_touched.clear();
    return out;
}

std::vector<int> StepLine::takeRemoved()
{
    std::vector<int> out;
    out.swap(m_removed);
    return out;
}

} // namespace RectLine
} // namespace CartoKernel
} // namespace Vel
