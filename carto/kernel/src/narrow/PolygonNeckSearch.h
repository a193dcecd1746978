#pragma once

// The neck search of PolygonNeckProcessor over the groups of narrow
// triangles of one triangulation: tiny triangles are pruned (their flag
// cleared), then each group is peeled from its cut arcs when it holds a
// corner triangle, or else reduced to the run of aligned boundary triangles
// through its middle, and what passes the end tests is a neck.

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>
#include <CartoKernel/triangle/TriangleFilter.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace neck {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;


// A group of the search shrinks by at least one triangle each time it is
// split, so the work stack always empties.
constexpr double kMiddleRunShare = 0.3;
constexpr std::size_t kMinimumRunSize = 4;

// A set of addresses (null among them) for one walk at a time: open
// addressing in a table kept from walk to walk, emptied by clearing only the
// slots the last walk filled, so that the many small walks of a search
// allocate nothing once the table has grown to the largest of them.
class AddressSet {
public:
    // Empties the set.
    void clear()
    {
        for (std::size_t slot : m_filled)
            m_slots[slot] = kEmpty;
        m_filled.clear();
    }

    // True when the address was not yet in the set.
    bool insert(const void* address)
    {
        if (2 * (m_filled.size() + 1) > m_slots.size())
            grow();
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(address);
        std::size_t slot = home(key);
        while (m_slots[slot] != kEmpty) {
            if (m_slots[slot] == key)
                return false;
            slot = (slot + 1) & (m_slots.size() - 1);
        }
        m_slots[slot] = key;
        m_filled.push_back(slot);
        return true;
    }

    std::size_t count(const void* address) const
    {
        if (m_filled.empty())
            return 0;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(address);
        for (std::size_t slot = home(key); m_slots[slot] != kEmpty; slot = (slot + 1) & (m_slots.size() - 1)) {
            if (m_slots[slot] == key)
                return 1;
        }
        return 0;
    }

private:
    // No object lives at the last address.
    static constexpr std::uintptr_t kEmpty = ~static_cast<std::uintptr_t>(0);

    std::size_t home(std::uintptr_t key) const
    {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(key >> 4) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void grow()
    {
        std::vector<std::uintptr_t> keys;
        keys.reserve(m_filled.size());
        for (std::size_t slot : m_filled)
            keys.push_back(m_slots[slot]);
        const std::size_t size = m_slots.empty() ? 64 : 2 * m_slots.size();
        m_slots.assign(size, kEmpty);
        m_shift = 64;
        for (std::size_t n = size; n > 1; n >>= 1)
            --m_shift;
        m_filled.clear();
        for (std::uintptr_t key : keys) {
            std::size_t slot = home(key);
            while (m_slots[slot] != kEmpty)
                slot = (slot + 1) & (size - 1);
            m_slots[slot] = key;
            m_filled.push_back(slot);
        }
    }

    std::vector<std::uintptr_t> m_slots;
    std::vector<std::size_t> m_filled;
    unsigned m_shift = 64;
};

typedef AddressSet Membership;

inline bool isBoundaryArc(const TriTopoArc* arc)
{
    return arc != nullptr && TriangleFilter::isArcLRDiff(arc);
}

// Triangles on both sides carrying the same flag, exactly one in the group.
inline bool isCutArc(const TriTopoArc* arc, const Membership& group)
{
    if (arc == nullptr || arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr ||
        TriangleFilter::isArcLRDiff(arc))
        return false;
    const bool left = group.count(arc->getLeftPolygon()) != 0;
    const bool right = group.count(arc->getRightPolygon()) != 0;
    return left != right;
}

inline bool isOutlineArc(const TriTopoArc* arc, const Membership& group)
{
    if (isCutArc(arc, group))
        return true;
    if (!isBoundaryArc(arc))
        return false;
    return (arc->getLeftPolygon() != nullptr && group.count(arc->getLeftPolygon()) != 0) ||
           (arc->getRightPolygon() != nullptr && group.count(arc->getRightPolygon()) != 0);
}

inline bool isFan(const TriangleList& triangles)
{
    return TriangleFilter::hasCommonNodeOneAttri(triangles) != nullptr;
}

inline const TriTopoNode* otherEnd(const TriTopoArc* arc, const TriTopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The cut arcs met walking the group's outline from the first boundary arc;
// members and visited are scratch space.
inline TriangleArcList collectCutArcs(const TriangleList& group, Membership& members, AddressSet& visited)
{
    TriangleArcList cuts;
    members.clear();
    for (const TriTopoPolygon* t : group)
        members.insert(t);
    TriTopoArc* start = nullptr;
    for (const TriTopoPolygon* t : group) {
        if (getBoundaryTriArc(t, start))
            break;
        start = nullptr;
    }
    if (start == nullptr)
        return cuts;
    const TriTopoNode* startNode = start->getStartNode();
    const TriTopoNode* node = startNode;
    TriTopoArc* current = start;
    visited.clear();
    while (node != nullptr) {
        if (!visited.insert(current))
            break;
        TriTopoArc* next = nullptr;
        for (TriTopoArc* spoke : node->getArcSpokes()) {
            if (spoke != current && isOutlineArc(spoke, members)) {
                next = spoke;
                break;
            }
        }
        if (next == nullptr)
            break;
        if (isCutArc(next, members))
            cuts.push_back(next);
        node = otherEnd(next, node);
        current = next;
        if (node == startNode)
            break;
    }
    return cuts;
}

inline TriangleArcList collectCutArcs(const TriangleList& group)
{
    Membership members;
    AddressSet visited;
    return collectCutArcs(group, members, visited);
}

// The acute angle between the inner and the outer boundary arc at the node
// over the list; false when either is missing.
inline bool nodeTurn(const TriTopoNode* node, const TriangleList& list, double& angle)
{
    TriTopoArc* outer = nullptr;
    TriTopoArc* inner = getNodeBoundaryTriArc(node, list, outer);
    if (inner == nullptr || outer == nullptr)
        return false;
    angle = cacTriArcAcuteAngle(inner, outer);
    return true;
}

// Positions first to last - 1 of the list.
inline TriangleList slice(const TriangleList& list, std::size_t first, std::size_t last)
{
    TriangleList out;
    for (std::size_t i = first; i < last && i < list.size(); ++i)
        out.push_back(list[i]);
    return out;
}

inline void removeTriangle(TriangleList& list, const TriTopoPolygon* triangle)
{
    list.erase(std::remove(list.begin(), list.end(), triangle), list.end());
}


// The group search over one triangulation: the pruning of tiny triangles
// and the decomposition of a group into neck runs, appended to a list of
// neck triangles.
class PolygonNeckSearch {
public:
    PolygonNeckSearch(Algorithm::DelaunayTopology& topology, const TriangleList& corners, double angle, double tinyScale)
    {
        reset(topology, corners, angle, tinyScale);
    }

    // Starts over on another triangulation; the scratch space of the
    // outline walks is kept.
    void reset(Algorithm::DelaunayTopology& topology, const TriangleList& corners, double angle, double tinyScale)
    {
        m_topology = &topology;
        m_ordered = false;
        m_angle = angle;
        m_tinyScale = tinyScale;
        m_corners.clear();
        for (const TriTopoPolygon* t : corners)
            m_corners.insert(t);
    }

    void pruneTinyTriangles(TriangleList& group) const
    {
        if (group.empty())
            return;
        double sum = 0;
        for (const TriTopoPolygon* t : group)
            sum += t->getArea();
        const double mean = sum / static_cast<double>(group.size());
        for (std::size_t k = group.size(); k-- > 0;) {
            TriTopoPolygon* t = group[k];
            if (!(t->getArea() / mean < m_tinyScale))
                continue;
            int inGroup = 0;
            for (unsigned long long i = 0; i < t->getFlagedNeighborPolygonSize(true); ++i) {
                const TriTopoPolygon* neighbour = t->getFlagedNeighborPolygon(i, true);
                if (std::find(group.begin(), group.end(), neighbour) != group.end())
                    ++inGroup;
            }
            if (inGroup < 2) {
                t->setFlag(false);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }

    void searchGroup(const TriangleList& start, TriangleList& necks)
    {
        std::vector<TriangleList> stack;
        stack.push_back(start);
        while (!stack.empty()) {
            TriangleList group = std::move(stack.back());
            stack.pop_back();
            if (group.size() <= 2 || isFan(group))
                continue;
            const TriangleArcList cuts = collectCutArcs(group, m_members, m_visited);
            if (cuts.size() < 2)
                continue;
            bool corner = false;
            for (const TriTopoPolygon* t : group)
                corner = corner || m_corners.count(t) != 0;
            if (corner)
                peelGroup(group, cuts, necks, stack);
            else
                chainGroup(group, necks);
        }
    }

private:
    enum class Peel { kReject, kStop, kSplit };

    void peelGroup(const TriangleList& group, const TriangleArcList& cuts, TriangleList& necks,
                   std::vector<TriangleList>& stack) const
    {
        TriangleList work = group;
        TriangleGroups subgroups;
        for (TriTopoArc* cut : cuts) {
            if (peel(cut, work, subgroups) == Peel::kReject)
                return;
            if (!subgroups.empty())
                break;
        }
        if (subgroups.empty()) {
            necks.insert(necks.end(), work.begin(), work.end());
            return;
        }
        for (TriangleList& sub : subgroups)
            stack.push_back(std::move(sub));
    }

    Peel peel(TriTopoArc* cut, TriangleList& work, TriangleGroups& subgroups) const
    {
        while (cut != nullptr) {
            double startAngle = 0;
            double endAngle = 0;
            if (!nodeTurn(cut->getStartNode(), work, startAngle) || !nodeTurn(cut->getEndNode(), work, endAngle))
                return Peel::kReject;
            if (std::max(startAngle, endAngle) >= m_angle)
                return Peel::kStop;
            TriTopoPolygon* removed = nullptr;
            if (std::find(work.begin(), work.end(), cut->getLeftPolygon()) != work.end())
                removed = cut->getLeftPolygon();
            else if (std::find(work.begin(), work.end(), cut->getRightPolygon()) != work.end())
                removed = cut->getRightPolygon();
            TriTopoArc* boundary = nullptr;
            if (removed != nullptr) {
                removeTriangle(work, removed);
                if (getBoundaryTriArc(removed, boundary)) {
                    TriTopoArc* next = nullptr;
                    for (unsigned long long i = 0; i < 3 && next == nullptr; ++i) {
                        TriTopoArc* arc = removed->getArc(i);
                        if (arc != nullptr && arc != cut && arc != boundary)
                            next = arc;
                    }
                    cut = next;
                    continue;
                }
            }
            split(work, subgroups);
            return Peel::kSplit;
        }
        return Peel::kStop;
    }

    void split(const TriangleList& work, TriangleGroups& subgroups) const
    {
        // The key order of the triangulation, made when a group first
        // splits: most triangulations have no group that does.
        if (!m_ordered) {
            m_order.assign(m_topology->getTriTopoPolygons());
            m_ordered = true;
        }
        TriangleSet set(TriangleSerialLess{&m_order});
        for (TriTopoPolygon* t : work)
            set.insert(t);
        TriangleFilter::classifyTriangles(set, subgroups);
    }

    void chainGroup(const TriangleList& group, TriangleList& necks) const
    {
        TriangleList chain;
        orderTrianglesAlongGroup(group, chain);
        if (chain.empty())
            return;
        std::size_t s = 0;
        std::size_t e = 0;
        middleRun(chain, s, e);
        if (!(s < e) ||
            static_cast<double>(e - s + 1) / static_cast<double>(group.size()) <= kMiddleRunShare)
            return;
        const TriangleList run = slice(chain, s, e + 1);
        if (runEndRejects(run))
            return;
        if (run.size() != group.size() && (run.size() <= 2 || isFan(run)))
            return;
        if (run.size() < kMinimumRunSize || isTwoFans(run))
            return;
        necks.insert(necks.end(), run.begin(), run.end());
    }

    // The run of positions around the middle that share the middle's
    // alignment with the reference boundary arc.
    void middleRun(const TriangleList& chain, std::size_t& s, std::size_t& e) const
    {
        s = e = 0;
        const std::size_t n = chain.size();
        TriTopoArc* reference = nullptr;
        for (const TriTopoPolygon* t : chain) {
            if (getBoundaryTriArc(t, reference))
                break;
            reference = nullptr;
        }
        if (reference == nullptr)
            return;
        std::vector<char> aligned(n, 1);
        for (std::size_t i = 0; i < n; ++i) {
            TriTopoArc* arc = nullptr;
            if (getBoundaryTriArc(chain[i], arc))
                aligned[i] = cacTriArcAcuteAngle(reference, arc) <= m_angle ? 1 : 0;
        }
        const std::size_t m = n / 2;
        s = e = m;
        while (s > 0 && aligned[s - 1] == aligned[m])
            --s;
        while (e + 1 < n && aligned[e + 1] == aligned[m])
            ++e;
    }

    // True unless the outline turns by the angle at both ends of the run.
    bool runEndRejects(const TriangleList& run) const
    {
        TriTopoPolygon* beyond = nullptr;
        TriTopoArc* first = getSameFlagNeighbourArc(run.front(), run, beyond);
        TriTopoArc* last = getSameFlagNeighbourArc(run.back(), run, beyond);
        if (first == nullptr || last == nullptr)
            return true;
        const TriTopoNode* nodes[4] = {first->getStartNode(), first->getEndNode(), last->getStartNode(),
                                       last->getEndNode()};
        TriangleArcList inner;
        TriangleArcList outer;
        for (const TriTopoNode* node : nodes) {
            TriTopoArc* out = nullptr;
            TriTopoArc* in = getNodeBoundaryTriArc(node, run, out);
            if (in != nullptr)
                inner.push_back(in);
            if (out != nullptr)
                outer.push_back(out);
        }
        if (inner.size() != 4 || outer.size() != 4)
            return true;
        double a[4];
        for (int k = 0; k < 4; ++k)
            a[k] = cacTriArcAcuteAngle(outer[k], inner[k]);
        return std::max(a[0], a[1]) < m_angle || std::max(a[2], a[3]) < m_angle;
    }

    static bool isTwoFans(const TriangleList& run)
    {
        const TriangleList head = slice(run, 0, 3);
        const TriTopoNode* node = TriangleFilter::hasCommonNodeOneAttri(head);
        std::size_t i = 3;
        while (i < run.size() && node != nullptr && run[i]->containNode(node))
            ++i;
        const TriangleList rest = slice(run, i - 1, run.size());
        return rest.size() <= 2 || isFan(rest);
    }

    Algorithm::DelaunayTopology* m_topology = nullptr;
    mutable TriangleOrder m_order;
    mutable bool m_ordered = false;
    AddressSet m_corners;
    Membership m_members;
    AddressSet m_visited;
    double m_angle = 0;
    double m_tinyScale = 0;
};

} // namespace neck

using neck::PolygonNeckSearch;

} // namespace CartoKernel
} // namespace Vel
