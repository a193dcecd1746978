#pragma once

// Small networks for the tests of lines moved onto a network: a topology
// filled arc by arc, and coordinate lists of arcs and lines.

#include "LineShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace LineNetworkTest {

using LineShapeTest::XYList;

struct NetTopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};

class NetOfArcs {
public:
    NetOfArcs() : m_topology(Algorithm::Topology::createTopology()) {}

    Algorithm::TopoArc* add(const XYList& xy, int id, int layer = 0, int name = -1)
    {
        return m_topology->addLineString(LineShapeTest::lineOf(xy).release(), true, id, layer, 0, name);
    }
    Algorithm::Topology* topology() const { return m_topology.get(); }

    // The arcs' coordinate lists, sorted, for comparing networks as sets.
    std::vector<XYList> arcCoordinates() const
    {
        std::vector<XYList> out;
        for (const Algorithm::TopoArc* arc : m_topology->getTopoArcs())
            if (arc != nullptr)
                out.push_back(LineShapeTest::coordinatesOf(arc->getLineString()));
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::unique_ptr<Algorithm::Topology, NetTopologyRelease> m_topology;
};

inline double lengthOfLine(const Geometries::LineString* line)
{
    double sum = 0;
    for (std::size_t i = 1; i < line->getPointsCount(); ++i)
        sum += std::hypot(line->getPoint(i).getX() - line->getPoint(i - 1).getX(),
                          line->getPoint(i).getY() - line->getPoint(i - 1).getY());
    return sum;
}

} // namespace LineNetworkTest
} // namespace RefineKernel
} // namespace Vel
