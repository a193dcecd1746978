#pragma once

// The triangulation of a line as the bend structure reads it: corners and
// neighbours per triangle, in structure vertex indexes, with a visit stamp
// per triangle that bounds the walks.

#include <CartoKernel/line/LineStringStructure.h>

#include <array>
#include <map>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace CartoKernel {

struct EdgeKey {
    std::uint64_t start;
    std::uint64_t end;
    bool operator==(const EdgeKey& other) const { return start == other.start && end == other.end; }
};

struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& key) const
    {
        return std::hash<std::uint64_t>()(key.start * 0x9E3779B97F4A7C15ULL ^ key.end);
    }
};

struct LineStringStructure::Triangulation {
    typedef std::array<std::uint64_t, 3> Corners;

    // Triangulates the line; fills points with the line's vertices and the
    // added points. False when the triangulation added points (the line
    // crosses itself) or its point list cannot be matched to the line.
    bool build(const Geometries::LineString* line, Geometries::GeoVectorT<Geometries::Point>& points);

    static bool consecutive(std::uint64_t a, std::uint64_t b);
    bool isBifurcateTriangle(std::uint64_t t) const;
    // The first corner of t that is neither end of the edge; kNoIndex if none.
    std::uint64_t thirdVertex(const Edge& edge, std::uint64_t t) const;
    // The first neighbour of the edge's triangle sharing both its ends, else
    // the edge's own triangle.
    std::uint64_t adjacentTriangle(const Edge& edge) const;
    // The side of t from its third vertex to an end of the edge that is not
    // a line segment; all kNoIndex when there is none.
    Edge nextEdge(const Edge& edge, std::uint64_t t) const;

    // A walk crosses each triangle at most once: startWalk begins a walk,
    // enter marks a triangle and is false when it was marked already.
    void startWalk() const;
    bool enter(std::uint64_t t) const;

    std::vector<Corners> corners;
    std::vector<Corners> neighbours;
    mutable std::vector<std::uint32_t> visited;
    mutable std::uint32_t generation = 0;
};

// The bends of one list by start index, each with its list position as a
// serial (appends take the next serial, removals keep the order), so that
// "the first bend of the list lying within a span" is found among the bends
// that start within the span instead of by a scan of the whole list.
template <class B>
class BendIndex {
public:
    void add(B* bend) { insert(bend, m_nextSerial++); }
    void remove(B* bend) { take(bend, bend->startIndex); }
    // Re-files a bend whose start changed from oldStart.
    void moved(B* bend, std::uint64_t oldStart)
    {
        const std::uint64_t serial = take(bend, oldStart);
        insert(bend, serial);
    }
    B* firstWithin(std::uint64_t start, std::uint64_t end) const
    {
        B* best = nullptr;
        std::uint64_t bestSerial = 0;
        for (auto it = m_byStart.lower_bound(start); it != m_byStart.end() && it->first <= end; ++it) {
            if (it->second.second->endIndex <= end && (best == nullptr || it->second.first < bestSerial)) {
                best = it->second.second;
                bestSerial = it->second.first;
            }
        }
        return best;
    }
    std::size_t countWithin(std::uint64_t start, std::uint64_t end, std::size_t enough) const
    {
        std::size_t count = 0;
        for (auto it = m_byStart.lower_bound(start); it != m_byStart.end() && it->first <= end; ++it) {
            if (it->second.second->endIndex <= end && ++count >= enough)
                break;
        }
        return count;
    }

private:
    void insert(B* bend, std::uint64_t serial) { m_byStart.emplace(bend->startIndex, std::make_pair(serial, bend)); }
    std::uint64_t take(B* bend, std::uint64_t start)
    {
        auto range = m_byStart.equal_range(start);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.second == bend) {
                const std::uint64_t serial = it->second.first;
                m_byStart.erase(it);
                return serial;
            }
        }
        return m_nextSerial++;
    }

    std::multimap<std::uint64_t, std::pair<std::uint64_t, B*> > m_byStart;
    std::uint64_t m_nextSerial = 0;
};

// Exact lookups over the lists, built once the lists are final.
struct LineStringStructure::Lookups {
    std::unordered_map<EdgeKey, BasicBend*, EdgeKeyHash> basicByBase;
    std::unordered_map<EdgeKey, ComplexBend*, EdgeKeyHash> complexByBase;
    std::unordered_set<EdgeKey, EdgeKeyHash> sides;
    std::unordered_set<EdgeKey, EdgeKeyHash> borders;
    std::vector<bool> apex;
    // Ear apexes in ascending order.
    std::vector<std::uint64_t> apexes;
    // Kept in step with the bend lists while the bends are derived.
    BendIndex<BasicBend> basicIndex;
    BendIndex<ComplexBend> complexIndex;
};

} // namespace CartoKernel
} // namespace Vel
