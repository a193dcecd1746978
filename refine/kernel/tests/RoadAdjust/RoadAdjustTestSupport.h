#ifndef VEL_REFINEKERNEL_TESTS_ROADADJUSTTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_ROADADJUSTTESTSUPPORT_H

// Small line networks for the stand-alone road classes: every line is one
// arc of the feature, layer and name given; lines meet only at their end
// points (which then share a node), and the faces are built.

#include "../RoadShape/RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadAdjustTest {

using RoadShapeTest::XY;

class LineFixture {
public:
    LineFixture() : m_topology(Algorithm::Topology::createTopology()) {}

    Algorithm::TopoArc* line(const std::vector<XY>& xys, int featureId, int layer = 1, int name = -1)
    {
        Algorithm::TopoArc* arc =
            m_topology->addLineString(Geometries::GeometryFactory::createLineString(RoadShapeTest::pointsOf(xys)),
                                      true, featureId, layer, 0, name);
        m_arcs.push_back(arc);
        return arc;
    }
    // One arc per leg through the points.
    std::vector<Algorithm::TopoArc*> chain(const std::vector<XY>& xys, int featureId, int layer = 1, int name = -1)
    {
        std::vector<Algorithm::TopoArc*> out;
        for (std::size_t i = 0; i + 1 < xys.size(); ++i)
            out.push_back(line({xys[i], xys[i + 1]}, featureId, layer, name));
        return out;
    }
    void build()
    {
        m_topology->dealNodeArcTopology(Algorithm::kStepRedundantVertices | Algorithm::kStepFaces);
        for (Algorithm::TopoArc* arc : m_arcs)
            EXPECT_TRUE(alive(arc)) << "the build replaced an arc of the fixture";
    }

    Algorithm::Topology* topology() const { return m_topology.get(); }
    bool alive(const Algorithm::TopoArc* arc) const
    {
        for (const Algorithm::TopoArc* a : m_topology->getTopoArcs())
            if (a == arc)
                return true;
        return false;
    }
    // Which of the arcs made here are still in the topology, in the order made.
    std::vector<bool> aliveArcs() const
    {
        std::vector<bool> out;
        for (const Algorithm::TopoArc* arc : m_arcs)
            out.push_back(alive(arc));
        return out;
    }
    Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> arcs() const
    {
        Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> out;
        for (Algorithm::TopoArc* arc : m_arcs)
            out.push_back(arc);
        return out;
    }

private:
    RoadShapeTest::TopologyPtr m_topology;
    std::vector<Algorithm::TopoArc*> m_arcs;
};

} // namespace RoadAdjustTest
} // namespace RefineKernel
} // namespace Vel

#endif
