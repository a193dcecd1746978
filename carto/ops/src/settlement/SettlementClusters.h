#pragma once

// The clusters of the point thinning operators: the connected components of
// "within the buffer distance in x and in y", found by one R-tree search per
// point and a union-find over the hits, and the farthest pair of a cluster
// from its convex hull.

#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace CartoKernel {

// isolated: the positions whose box holds no other point, ascending;
// clusters: the other components, each ascending, ordered by their first
// position.
void settlementClusters(const std::vector<const Geometries::Point*>& points, double buffer,
                        std::vector<std::size_t>& isolated, std::vector<std::vector<std::size_t>>& clusters);

// The pair (j < k, indices into members) a scan of every pair in member
// order keeps when only a strictly farther pair replaces the current one.
// At least two members.
void settlementFarthestPair(const std::vector<const Geometries::Point*>& points,
                            const std::vector<std::size_t>& members, std::size_t& j, std::size_t& k);

} // namespace CartoKernel
} // namespace Vel
