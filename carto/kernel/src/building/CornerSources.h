#pragma once

// The source indices named by triangle corners: a triangulation of the
// footprints carries each footprint's position as the attribute of its
// nodes; nodes the triangulator added where outlines cross, and NaN or
// out-of-range attributes, name no source.

#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace CartoKernel {

// Appends the sources at the corners of the triangle, in corner order.
inline void appendCornerSources(const Algorithm::TriTopoPolygon* triangle, std::size_t sourceCount,
                                std::vector<std::uint64_t>& out)
{
    for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k) {
        const Algorithm::TriTopoNode* node = triangle->getNode(k);
        if (node == nullptr)
            continue;
        const double value = node->getAttribute();
        if (value >= 0.0 && value < static_cast<double>(sourceCount))
            out.push_back(static_cast<std::uint64_t>(value));
    }
}

// Sorts the indices ascending and drops repeats.
inline void keepDistinct(std::vector<std::uint64_t>& indices)
{
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}

} // namespace CartoKernel
} // namespace Vel
