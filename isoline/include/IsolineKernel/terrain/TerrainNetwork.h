#pragma once

// The node structure of a set of lines: nodes at coinciding end points
// (exact coordinates), each with its spokes (line positions) in line order,
// a line's start spoke before its end spoke.

#include <Geometries/Point.h>

#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

class TerrainNetwork {
public:
    // ends[k] = the first and last point of line k.
    explicit TerrainNetwork(const std::vector<std::pair<Geometries::Point, Geometries::Point>>& ends);

    int startNode(std::size_t line) const { return m_start[line]; }
    int endNode(std::size_t line) const { return m_end[line]; }
    const std::vector<std::size_t>& spokes(int node) const { return m_spokes[static_cast<std::size_t>(node)]; }
    std::size_t degree(int node) const { return m_spokes[static_cast<std::size_t>(node)].size(); }

private:
    int nodeAt(const Geometries::Point& point);

    std::map<std::pair<double, double>, int> m_nodes;
    std::vector<std::vector<std::size_t>> m_spokes;
    std::vector<int> m_start;
    std::vector<int> m_end;
};

} // namespace IsolineKernel
} // namespace Vel
