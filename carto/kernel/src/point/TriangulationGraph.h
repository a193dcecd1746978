#pragma once

// The graph of a triangulation of points in flat arrays, for the clustering
// steps that walk it many times: arcs by their position in the arc list,
// nodes by their ID, and each node's spokes in its own spoke order. It is
// read straight off the triangulation record and numbers nodes, arcs and
// spokes exactly as the triangle topology built from the same points does,
// so that results carry over to that topology by position.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {
namespace PointClusterDetail {

typedef std::vector<std::uint32_t> NodeList;

class Graph {
public:
    // Triangulates the points (attributed with the values given) as the
    // triangle topology does; a point that coincides with an earlier one
    // is a node without arcs.
    Graph(const Geometries::GeoVectorT<Geometries::Point>& points, const std::vector<double>& attributes);

    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(points.size()); }
    std::uint32_t arcCount() const { return static_cast<std::uint32_t>(arcLength.size()); }
    std::uint32_t spokeBegin(std::uint32_t node) const { return spokeOffset[node]; }
    std::uint32_t spokeEnd(std::uint32_t node) const { return spokeOffset[node + 1]; }
    std::uint32_t otherEnd(std::uint32_t arc, std::uint32_t node) const
    {
        return arcStart[arc] == node ? arcEnd[arc] : arcStart[arc];
    }

    std::vector<Geometries::Point> points;
    std::vector<std::uint32_t> arcStart;
    std::vector<std::uint32_t> arcEnd;
    std::vector<double> arcLength;
    std::vector<std::uint32_t> spokeOffset;
    std::vector<std::uint32_t> spokeArc;
};

// The triangulation keeps one node for exactly coincident points. Gives
// every later copy a node of its own without arcs, so that node i is input
// point i again, and sets every node's ID to its position.
void restoreCoincidentNodes(Algorithm::DelaunayTopology& topology,
                            const Geometries::GeoVectorT<Geometries::Point>& points,
                            const std::vector<double>& attributes);

} // namespace PointClusterDetail
} // namespace CartoKernel
} // namespace Vel
