// The neck step of the triangle filter: of the groups of result triangles,
// keep the strips whose sides run parallel and whose outline turns away at
// both ends.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <CartoKernel/triangle/TriangleBoundaryArcs.h>

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;

namespace {

// The chain position of each triangle, when the chain holds every triangle
// of the group exactly once; empty otherwise. A group with interior
// triangles gives a shorter chain, a closed strip lists triangles twice,
// and a group without boundary arcs gives none: the run over chain
// positions would not cover the group.
std::unordered_map<const TriTopoPolygon*, std::size_t> chainPositions(const TriangleList& group,
                                                                      const TriangleList& chain)
{
    std::unordered_map<const TriTopoPolygon*, std::size_t> positions;
    if (chain.size() != group.size())
        return positions;
    positions.reserve(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i] == nullptr || !positions.emplace(chain[i], i).second)
            return {};
    }
    for (const TriTopoPolygon* t : group) {
        if (positions.count(t) == 0)
            return {};
    }
    return positions;
}

} // namespace

void TriangleFilter::filterNeckTriangleGroups()
{
    if (m_delaunayTopology == nullptr || m_resultTriangles.empty())
        return;
    TriangleGroups groups;
    classifyResults(groups);
    TriangleSet corners = makeSet();
    for (TriTopoPolygon* t : m_connerTriangles) {
        if (t != nullptr)
            corners.insert(t);
    }
    TriangleList kept;
    kept.reserve(m_resultTriangles.size());
    for (const TriangleList& group : groups)
        filterNeckGroup(group, corners, kept);
    m_resultTriangles = std::move(kept);
}

void TriangleFilter::filterNeckGroup(const TriangleList& group, const TriangleSet& corners, TriangleList& kept)
{
    const auto eraseAll = [&](const TriangleList& triangles) {
        for (TriTopoPolygon* t : triangles) {
            if (t != nullptr)
                erase(t);
        }
    };
    const auto retainAll = [&](const TriangleList& triangles) {
        for (TriTopoPolygon* t : triangles) {
            if (t != nullptr)
                kept.push_back(t);
        }
    };
    const std::size_t n = group.size();
    if (n == 1 || hasTriangleInSet(group, corners)) {
        eraseAll(group);
        return;
    }
    const double limit = m_boundaryArcAngleEpsilon;
    if (n == 2) {
        TriTopoArc* b0 = nullptr;
        TriTopoArc* b1 = nullptr;
        // Without a boundary arc the pair cannot be measured (its angle of
        // -1 would pass any limit): erased.
        if (!getBoundaryTriArc(group[0], b0) || !getBoundaryTriArc(group[1], b1) ||
            cacTriArcAcuteAngle(b0, b1) > limit || group[1]->getNodeNotOnArc(b1) == group[0]->getNodeNotOnArc(b0) ||
            hasStraightGroupEnd(group, b0, limit))
            eraseAll(group);
        else
            retainAll(group);
        return;
    }

    // Angles of the boundary arcs against the first one of the group.
    std::vector<double> angles(n, 0);
    TriTopoArc* reference = nullptr;
    for (std::size_t k = 0; k < n; ++k) {
        TriTopoArc* arc = nullptr;
        if (!getBoundaryTriArc(group[k], arc))
            continue;
        if (reference == nullptr)
            reference = arc;
        else
            angles[k] = cacTriArcAcuteAngle(reference, arc);
    }
    const double largest = *std::max_element(angles.begin(), angles.end());
    TriangleList chain;
    orderTrianglesAlongGroup(group, chain);
    const std::unordered_map<const TriTopoPolygon*, std::size_t> positions = chainPositions(group, chain);
    if (positions.empty()) {
        eraseAll(group);
        return;
    }
    if (largest < limit) {
        if (hasStraightChainEnd(chain, reference, limit))
            eraseAll(group);
        else
            retainAll(group);
        return;
    }

    // The run of equal marks through the middle of the chain stays when it
    // holds more than half of the group.
    std::vector<char> marks(n, 1);
    for (std::size_t k = 0; k < n; ++k) {
        if (angles[k] > limit)
            marks[positions.at(group[k])] = 0;
    }
    const std::size_t middle = n / 2;
    std::size_t lo = middle;
    std::size_t hi = middle + 1;
    while (lo > 0 && marks[lo - 1] == marks[middle])
        --lo;
    while (hi < n && marks[hi] == marks[middle])
        ++hi;
    const std::size_t run = hi - lo;
    if (run < 2 || !(static_cast<double>(run) / static_cast<double>(n) > 0.5)) {
        eraseAll(chain);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i >= lo && i < hi)
            kept.push_back(chain[i]);
        else
            erase(chain[i]);
    }
}

} // namespace CartoKernel
} // namespace Vel
