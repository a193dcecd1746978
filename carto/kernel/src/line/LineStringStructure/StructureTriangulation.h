#pragma once

// The triangulation of a line as the bend structure reads it: corners and
// neighbours per triangle, in structure vertex indexes, with a visit stamp
// per triangle that bounds the walks.

#include <CartoKernel/line/LineStringStructure.h>

#include <algorithm>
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
// that start within the span instead of by a scan of the whole list. A tree
// over the start indexes keeps the smallest serial below each node, so the
// search descends toward small serials and skips every subtree that cannot
// hold a smaller serial than the best bend found so far or whose bends all
// end after the span.
template <class B>
class BendIndex {
public:
    void add(B* bend) { insert(bend, m_nextSerial++); }
    void remove(B* bend) { take(bend, bend->startIndex); }
    // Called after a bend's end changed.
    void endChanged(B* bend) { refresh(bend->startIndex); }
    // Re-files a bend whose start changed from oldStart.
    void moved(B* bend, std::uint64_t oldStart)
    {
        const std::uint64_t serial = take(bend, oldStart);
        insert(bend, serial);
    }
    B* firstWithin(std::uint64_t start, std::uint64_t end) const
    {
        if (start > end || m_leaves == 0 || start >= m_leaves)
            return nullptr;
        B* best = nullptr;
        std::uint64_t bestSerial = kNoSerial;
        std::vector<Node>& stack = m_stack;
        stack.clear();
        stack.push_back(Node{1, 0, m_leaves});
        while (!stack.empty()) {
            const Node node = stack.back();
            stack.pop_back();
            if (node.high <= start || node.low > end || m_smallest[node.index] >= bestSerial ||
                m_smallestEnd[node.index] > end)
                continue;
            if (node.high - node.low == 1) {
                const auto range = m_byStart.equal_range(node.low);
                for (auto it = range.first; it != range.second; ++it) {
                    if (it->second.second->endIndex <= end && it->second.first < bestSerial) {
                        best = it->second.second;
                        bestSerial = it->second.first;
                    }
                }
                continue;
            }
            const std::uint64_t middle = node.low + (node.high - node.low) / 2;
            const Node left{2 * node.index, node.low, middle};
            const Node right{2 * node.index + 1, middle, node.high};
            // The child with the smaller serial is searched first.
            if (m_smallest[left.index] <= m_smallest[right.index]) {
                stack.push_back(right);
                stack.push_back(left);
            } else {
                stack.push_back(left);
                stack.push_back(right);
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
    static constexpr std::uint64_t kNoSerial = ~std::uint64_t(0);

    struct Node {
        std::size_t index;
        std::uint64_t low;
        std::uint64_t high;
    };

    void insert(B* bend, std::uint64_t serial)
    {
        m_byStart.emplace(bend->startIndex, std::make_pair(serial, bend));
        if (bend->startIndex >= m_leaves)
            grow(bend->startIndex + 1);
        else
            refresh(bend->startIndex);
    }
    std::uint64_t take(B* bend, std::uint64_t start)
    {
        auto range = m_byStart.equal_range(start);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second.second == bend) {
                const std::uint64_t serial = it->second.first;
                m_byStart.erase(it);
                refresh(start);
                return serial;
            }
        }
        return m_nextSerial++;
    }

    // The smallest serial starting at one index, then up the tree.
    void refresh(std::uint64_t start)
    {
        if (start >= m_leaves)
            return;
        std::uint64_t smallest = kNoSerial;
        std::uint64_t smallestEnd = kNoSerial;
        const auto range = m_byStart.equal_range(start);
        for (auto it = range.first; it != range.second; ++it) {
            smallest = std::min(smallest, it->second.first);
            smallestEnd = std::min(smallestEnd, it->second.second->endIndex);
        }
        std::size_t node = m_leaves + start;
        m_smallest[node] = smallest;
        m_smallestEnd[node] = smallestEnd;
        for (node /= 2; node >= 1; node /= 2) {
            m_smallest[node] = std::min(m_smallest[2 * node], m_smallest[2 * node + 1]);
            m_smallestEnd[node] = std::min(m_smallestEnd[2 * node], m_smallestEnd[2 * node + 1]);
        }
    }

    // Rebuilds the tree over at least the given number of start indexes:
    // node i has children 2i and 2i + 1, start index k is leaf leaves + k.
    void grow(std::uint64_t needed)
    {
        std::uint64_t leaves = std::max<std::uint64_t>(64, m_leaves);
        while (leaves < needed)
            leaves *= 2;
        m_leaves = leaves;
        m_smallest.assign(2 * leaves, kNoSerial);
        m_smallestEnd.assign(2 * leaves, kNoSerial);
        for (const auto& entry : m_byStart) {
            std::uint64_t& slot = m_smallest[leaves + entry.first];
            slot = std::min(slot, entry.second.first);
            std::uint64_t& endSlot = m_smallestEnd[leaves + entry.first];
            endSlot = std::min(endSlot, entry.second.second->endIndex);
        }
        for (std::size_t node = leaves; node-- > 1;) {
            m_smallest[node] = std::min(m_smallest[2 * node], m_smallest[2 * node + 1]);
            m_smallestEnd[node] = std::min(m_smallestEnd[2 * node], m_smallestEnd[2 * node + 1]);
        }
    }

    std::multimap<std::uint64_t, std::pair<std::uint64_t, B*> > m_byStart;
    std::uint64_t m_nextSerial = 0;
    std::uint64_t m_leaves = 0;
    // Smallest serial and smallest end below each node.
    std::vector<std::uint64_t> m_smallest;
    std::vector<std::uint64_t> m_smallestEnd;
    mutable std::vector<Node> m_stack;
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
