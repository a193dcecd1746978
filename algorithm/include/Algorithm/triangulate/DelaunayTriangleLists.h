#pragma once

// Read access to the triangles of one triangulation run, in whichever form
// the run listed them (flat, three values a triangle, or one list a
// triangle), for the code that turns a run into arcs and triangles.

#include <Algorithm/triangulate/Delaunay.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

class DelaunayTriangleLists {
public:
    // The corners of one triangle, read out of whichever list holds them.
    struct Corners {
        unsigned long long at[3];
        unsigned long long operator[](std::size_t i) const { return at[i]; }
    };

    explicit DelaunayTriangleLists(const Delaunay::DelaunayTriangulation& record)
        : m_record(record), m_flat(record.triangles.empty() && !record.flatTriangles.empty())
    {
        const unsigned long long listed = m_flat ? record.flatTriangles.size() / 3 : record.triangles.size();
        const unsigned long long neighbourLists = m_flat ? record.flatNeighbors.size() / 3 : record.neighbors.size();
        m_count = record.triangleCount > 0 ? static_cast<unsigned long long>(record.triangleCount) : 0;
        m_count = std::min(m_count, listed);
        m_withNeighbours = std::min(m_count, neighbourLists);
        // Read through these for every triangle: the lists do not change
        // while this lives, and a copy of their starts here need not be
        // read again after each store into the entities made from them.
        if (m_flat) {
            m_flatCorners = record.flatTriangles.data();
            m_flatNeighbours = record.flatNeighbors.data();
        }
    }

    // The triangles of the run that are listed: 0 to count() - 1. The
    // first withNeighbours() of them have a neighbour list.
    unsigned long long count() const { return m_count; }
    unsigned long long withNeighbours() const { return m_withNeighbours; }

    // False when the triangle has not exactly three corners.
    bool corners(unsigned long long t, Corners& out) const
    {
        if (m_flat) {
            const std::uint32_t* c = m_flatCorners + 3 * t;
            out = Corners{{c[0], c[1], c[2]}};
            return true;
        }
        const Delaunay::IndexList& list = m_record.triangles[t];
        if (list.size() != 3)
            return false;
        out = Corners{{list[0], list[1], list[2]}};
        return true;
    }
    // Where the corners of a triangle lie, to be asked for ahead.
    const void* cornersAddress(unsigned long long t) const
    {
        if (m_flat)
            return m_flatCorners + 3 * t;
        return m_record.triangles[t].data();
    }
    // Neighbour i (opposite corner i) as listed; NO_NEIGHBOR where the list
    // has none.
    unsigned long long neighbour(unsigned long long t, unsigned long long i) const
    {
        if (m_flat)
            return Delaunay::widen(m_flatNeighbours[3 * t + i]);
        const Delaunay::IndexList& list = m_record.neighbors[t];
        return i < list.size() ? list[i] : Delaunay::NO_NEIGHBOR;
    }
    unsigned long long neighbourCount(unsigned long long t) const
    {
        return m_flat ? 3 : m_record.neighbors[t].size();
    }

    // The arc of edge e (corner e to corner e + 1) of triangle t, whose
    // corners are own, made by the triangle across it when that one came
    // first. Each edge belongs to the one or two triangles on its sides,
    // which the run lists as neighbours: built[n] is the place of triangle
    // n among those made so far (all ones when it was not made) and
    // edgeArcs[3 n + f] (a list or an array) the arc of its edge f, read
    // only for triangles made before t. Returns none when the edge
    // has no arc yet, or, with search set, when the lists cannot tell (no
    // neighbour list, or one that names no usable neighbour): then the arcs
    // made so far between the edge's corners are to be searched.
    template <class Places, class Arcs, class Arc>
    Arc arcAcross(unsigned long long t, const Corners& own, int e, const Places& built,
                  const Arcs& edgeArcs, Arc none, bool& search) const
    {
        search = t >= m_withNeighbours;
        if (search)
            return none;
        const unsigned long long n = neighbour(t, static_cast<unsigned long long>((e + 2) % 3));
        if (n < t && built[n] != static_cast<typename Places::value_type>(~0ULL)) {
            Corners across;
            corners(n, across);
            for (int f = 0; f < 3; ++f) {
                if (across[f] == own[(e + 1) % 3] && across[(f + 1) % 3] == own[e]) {
                    const Arc arc = edgeArcs[3 * n + static_cast<unsigned long long>(f)];
                    if (arc != none)
                        return arc;
                }
            }
            search = true;
        } else if (n != Delaunay::NO_NEIGHBOR && (n <= t || n >= m_count)) {
            search = true;
        }
        return none;
    }

private:
    const Delaunay::DelaunayTriangulation& m_record;
    bool m_flat;
    unsigned long long m_count = 0;
    unsigned long long m_withNeighbours = 0;
    const std::uint32_t* m_flatCorners = nullptr;
    const std::uint32_t* m_flatNeighbours = nullptr;
};

} // namespace Algorithm
} // namespace Vel
