#include "TriangulationGraph.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>

namespace Vel {
namespace CartoKernel {
namespace PointClusterDetail {

using Algorithm::DelaunayTopology;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Geometries::Point;

namespace {

struct CoordinateHash {
    std::size_t operator()(const std::pair<double, double>& key) const
    {
        return std::hash<double>()(key.first) * 0x9E3779B97F4A7C15ULL ^ std::hash<double>()(key.second);
    }
};

} // namespace

Graph::Graph(DelaunayTopology& topology)
{
    const DelaunayTopology::TriTopoNodeList& nodes = topology.getTriTopoNodes();
    const DelaunayTopology::TriTopoArcList& arcs = topology.getTriTopoArcs();
    points.reserve(nodes.size());
    for (const TriTopoNode* node : nodes)
        points.push_back(node->getPoint());
    arcStart.reserve(arcs.size());
    arcEnd.reserve(arcs.size());
    arcLength.reserve(arcs.size());
    for (std::size_t a = 0; a < arcs.size(); ++a) {
        TriTopoArc* arc = arcs[a];
        arc->setID(static_cast<int>(a));
        arcStart.push_back(static_cast<std::uint32_t>(arc->getStartNode()->getID()));
        arcEnd.push_back(static_cast<std::uint32_t>(arc->getEndNode()->getID()));
        arcLength.push_back(arc->getArcLength());
    }
    spokeOffset.assign(nodes.size() + 1, 0);
    for (std::size_t n = 0; n < nodes.size(); ++n)
        spokeOffset[n + 1] = spokeOffset[n] + static_cast<std::uint32_t>(nodes[n]->getArcSpokeSize());
    spokeArc.reserve(spokeOffset.back());
    for (const TriTopoNode* node : nodes)
        for (const TriTopoArc* arc : node->getArcSpokes())
            spokeArc.push_back(static_cast<std::uint32_t>(arc->getID()));
}

void restoreCoincidentNodes(DelaunayTopology& topology, const Geometries::GeoVectorT<Point>& points,
                            const std::vector<double>& attributes)
{
    DelaunayTopology::TriTopoNodeList& nodes = topology.getTriTopoNodes();
    if (nodes.size() < points.size()) {
        // The survivors of the merge are the first points at each place, in
        // input order.
        std::unordered_map<std::pair<double, double>, std::size_t, CoordinateHash> first;
        DelaunayTopology::TriTopoNodeList full;
        full.reserve(points.size());
        std::size_t survivor = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Adding 0.0 makes -0.0 and 0.0 one place, as the merge does.
            const std::pair<double, double> key(points[i].getX() + 0.0, points[i].getY() + 0.0);
            if (first.emplace(key, i).second && survivor < nodes.size()) {
                full.push_back(nodes[survivor++]);
                continue;
            }
            TriTopoNode* copy = new TriTopoNode(points[i]);
            copy->setAttribute(attributes[i]);
            full.push_back(copy);
        }
        // Nodes beyond the survivors (none for a plain triangulation) stay
        // at the end so that the topology still releases them.
        for (; survivor < nodes.size(); ++survivor)
            full.push_back(nodes[survivor]);
        nodes = full;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->setID(static_cast<int>(i));
}

} // namespace PointClusterDetail
} // namespace CartoKernel
} // namespace Vel
