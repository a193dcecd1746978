#ifndef VEL_REFINEKERNEL_TESTS_ROADSHAPEREALDATA_H
#define VEL_REFINEKERNEL_TESTS_ROADSHAPEREALDATA_H

// The Liechtenstein roads as the road-shape data tests read them: one arc
// per line part, the main roads (primary to tertiary) on layer 0, the
// others on layer 1, each name its own name ID in order of first meeting
// (-1 unnamed), faces built. Built only with shapelib
// (VEL_TEST_HAVE_SHAPELIB).

#include "RoadShapeTestSupport.h"

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadShapeTest {

const int kMainRoadLayer = 0;
const int kOtherRoadLayer = 1;

// A sanitizer build reads every second road only.
#if defined(__SANITIZE_ADDRESS__)
const int kRealRoadStep = 2;
#else
const int kRealRoadStep = 1;
#endif

// Null when the data is absent.
inline TopologyPtr liechtensteinRoads()
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return nullptr;
    const std::set<std::string> main = {"primary", "secondary", "tertiary"};
    std::map<std::string, int> nameIds;
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    for (int i = 0; i < layer.count(); i += kRealRoadStep) {
        const std::string name = layer.text(i, "name");
        int nameId = -1;
        if (!name.empty())
            nameId = nameIds.emplace(name, static_cast<int>(nameIds.size())).first->second;
        const int layerId = main.count(layer.text(i, "highway")) != 0 ? kMainRoadLayer : kOtherRoadLayer;
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i))
            topology->addGeometry(g.get(), i, layerId, 0, nameId);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
    return topology;
}

// The arc's vertices as x, y, x, y, ...
inline std::vector<double> lineCoordinates(const Algorithm::TopoArc* arc)
{
    std::vector<double> line;
    for (const Geometries::Point& p : arc->getLineString()->getPoints()) {
        line.push_back(p.getX());
        line.push_back(p.getY());
    }
    return line;
}

// The topology's arcs as (feature ID, line coordinates), in list order: two
// runs on two builds compare by it.
inline std::vector<std::pair<int, std::vector<double> > > remainingArcs(Algorithm::Topology& topology)
{
    std::vector<std::pair<int, std::vector<double> > > out;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        out.emplace_back(arc->getID(), lineCoordinates(arc));
    return out;
}

} // namespace RoadShapeTest
} // namespace RefineKernel
} // namespace Vel

#endif
