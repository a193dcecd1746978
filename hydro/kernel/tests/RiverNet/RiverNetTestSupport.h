#pragma once

// Small river networks for the river network tests, built arc by arc (arcs
// that share end points share nodes, nothing is split or merged), and a
// probe that opens the hierarchy's open nodes to the tests.

#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace RiverNetTest {

typedef std::pair<double, double> XY;
typedef std::vector<XY> Path;

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct Net {
    TopologyPtr topology;
    std::vector<Algorithm::TopoArc*> arcs;        // in the order of the paths
    std::vector<std::uint64_t> serials;           // of those arcs

    Algorithm::TopoNode* nodeAt(double x, double y) const
    {
        for (Algorithm::TopoNode* node : topology->getTopoNodes())
            if (node != nullptr && node->getPoint().getX() == x && node->getPoint().getY() == y)
                return node;
        return nullptr;
    }
    // The indices of the paths whose arcs are still in the topology.
    std::set<int> remaining() const
    {
        std::set<std::uint64_t> present;
        for (const Algorithm::TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr)
                present.insert(arc->getSerial());
        std::set<int> out;
        for (std::size_t i = 0; i < serials.size(); ++i)
            if (present.count(serials[i]) != 0)
                out.insert(static_cast<int>(i));
        return out;
    }
    int indexOf(const Algorithm::TopoArc* arc) const
    {
        for (std::size_t i = 0; i < arcs.size(); ++i)
            if (arcs[i] == arc)
                return static_cast<int>(i);
        return -1;
    }
    std::set<int> indicesOf(const RiverHierarchy::TopoArcVector& list) const
    {
        std::set<int> out;
        for (const Algorithm::TopoArc* arc : list)
            out.insert(indexOf(arc));
        return out;
    }
};

inline Net netOf(const std::vector<Path>& paths)
{
    Net net;
    net.topology.reset(Algorithm::Topology::createTopology());
    int id = 0;
    for (const Path& path : paths) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const XY& p : path)
            points.push_back(Geometries::Point(p.first, p.second));
        Algorithm::TopoArc* arc =
            net.topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id, 0, 0, 0);
        ++id;
        net.arcs.push_back(arc);
        net.serials.push_back(arc->getSerial());
    }
    return net;
}

// The hierarchy's open nodes, for the level-3 tests.
class RiverHierarchyProbe : public RiverHierarchy {
public:
    void openNode(const Algorithm::TopoNode* node) { m_openNodes.insert(node->getSerial()); }
};

} // namespace RiverNetTest
} // namespace HydroKernel
} // namespace Vel
