#pragma once

// Removal of vertices one at a time in the order of a measure taken on each
// vertex and its two neighbours: the smallest measure goes first, the first
// vertex of the line on ties. A heap keyed by (measure, position) replaces
// the rescans; after a removal only the two neighbours are measured again.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <functional>
#include <queue>
#include <vector>

namespace Vel {
namespace CartoKernel {

class VertexQueue {
public:
    // measure(p, v, n); a vertex is queued only when admit(measure) holds.
    typedef std::function<double(const Geometries::Point&, const Geometries::Point&, const Geometries::Point&)>
        Measure;
    typedef std::function<bool(double)> Admit;

    // A closed list is a cycle: every vertex is measured with cyclic
    // neighbours. An open list measures its interior vertices only.
    VertexQueue(const Geometries::GeoVectorT<Geometries::Point>& points, bool closed, Measure measure, Admit admit)
        : m_points(points), m_closed(closed), m_measure(std::move(measure)), m_admit(std::move(admit)),
          m_previous(points.size()), m_next(points.size()), m_version(points.size(), 0),
          m_alive(points.size(), true), m_count(points.size())
    {
        const std::size_t count = points.size();
        for (std::size_t i = 0; i < count; ++i) {
            m_previous[i] = (i + count - 1) % count;
            m_next[i] = (i + 1) % count;
        }
        for (std::size_t i = 0; i < count; ++i)
            push(i);
    }

    std::size_t count() const { return m_count; }

    // The smallest queued measure and its vertex; false when none is queued.
    bool top(std::size_t& vertex, double& value)
    {
        while (!m_heap.empty()) {
            const Entry& entry = m_heap.top();
            if (m_alive[entry.vertex] && entry.version == m_version[entry.vertex]) {
                vertex = entry.vertex;
                value = entry.value;
                return true;
            }
            m_heap.pop();
        }
        return false;
    }

    void remove(std::size_t vertex)
    {
        const std::size_t p = m_previous[vertex];
        const std::size_t n = m_next[vertex];
        m_alive[vertex] = false;
        --m_count;
        m_next[p] = n;
        m_previous[n] = p;
        ++m_version[p];
        ++m_version[n];
        push(p);
        push(n);
    }

    // The remaining vertices in line order.
    Geometries::GeoVectorT<Geometries::Point> remaining() const
    {
        Geometries::GeoVectorT<Geometries::Point> out;
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            if (m_alive[i])
                out.push_back(m_points[i]);
        }
        return out;
    }

private:
    struct Entry {
        double value;
        std::size_t vertex;
        unsigned version;
        // The heap's top is the smallest value, then the smallest position.
        bool operator<(const Entry& other) const
        {
            return value > other.value || (value == other.value && vertex > other.vertex);
        }
    };

    bool measured(std::size_t i) const
    {
        if (m_closed)
            return m_count > 1;
        return i != 0 && i + 1 != m_points.size();
    }

    void push(std::size_t i)
    {
        if (!m_alive[i] || !measured(i))
            return;
        const double value = m_measure(m_points[m_previous[i]], m_points[i], m_points[m_next[i]]);
        if (value == value && m_admit(value))
            m_heap.push(Entry{value, i, m_version[i]});
    }

    const Geometries::GeoVectorT<Geometries::Point>& m_points;
    bool m_closed;
    Measure m_measure;
    Admit m_admit;
    std::vector<std::size_t> m_previous;
    std::vector<std::size_t> m_next;
    std::vector<unsigned> m_version;
    std::vector<bool> m_alive;
    std::size_t m_count;
    std::priority_queue<Entry> m_heap;
};

} // namespace CartoKernel
} // namespace Vel
