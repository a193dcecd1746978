// The node structure of a set of lines.

#include <IsolineKernel/terrain/TerrainNetwork.h>

namespace Vel {
namespace IsolineKernel {

TerrainNetwork::TerrainNetwork(const std::vector<std::pair<Geometries::Point, Geometries::Point>>& ends)
{
    m_start.reserve(ends.size());
    m_end.reserve(ends.size());
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const int s = nodeAt(ends[k].first);
        // nodeAt may add an element to m_spokes, so the element is looked up after the call. A
        // closed line enters the spokes of its node twice, once for each end.
        m_spokes[static_cast<std::size_t>(s)].push_back(k);
        const int e = nodeAt(ends[k].second);
        m_spokes[static_cast<std::size_t>(e)].push_back(k);
        m_start.push_back(s);
        m_end.push_back(e);
    }
}

// Points share a node when their coordinates are exactly equal; there is no tolerance. Numbers run
// from 0 in order of first appearance.
int TerrainNetwork::nodeAt(const Geometries::Point& point)
{
    const auto key = std::make_pair(point.getX(), point.getY());
    auto found = m_nodes.find(key);
    if (found != m_nodes.end())
        return found->second;
    const int node = static_cast<int>(m_spokes.size());
    m_nodes.emplace(key, node);
    m_spokes.emplace_back();
    return node;
}

} // namespace IsolineKernel
} // namespace Vel
