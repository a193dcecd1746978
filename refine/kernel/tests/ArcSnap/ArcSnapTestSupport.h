#pragma once

// Small topologies with near misses for the doubtful-position tests: every
// line is one feature (id = its position in the list, unless it names one)
// of its layer, added in the order given, and the planar clean-up steps run
// with no tolerance, so the near misses stay. Arcs are found again by their
// end points.

#include <RefineKernel/ArcSnap/TopoArcProcessor.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {

typedef std::pair<double, double> XY;

struct Line {
    std::vector<XY> points;
    int layer = 0;
    // The feature id; -1 for the line's position in the list.
    int id = -1;
};

struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Algorithm::Topology, TopologyRelease> TopologyPtr;

struct ProcessorRelease {
    void operator()(TopoArcProcessor* p) const { TopoArcProcessor::destroy(p); }
};
typedef std::unique_ptr<TopoArcProcessor, ProcessorRelease> ProcessorPtr;

inline Geometries::Point pt(const XY& xy)
{
    return Geometries::Point(xy.first, xy.second);
}

// Without `noded`, the planar steps do not run: ends that coincide share a
// node, and nothing else is noded (an end may lie on another arc's vertex).
inline TopologyPtr buildTopology(const std::vector<Line>& lines, bool noded = true)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const XY& p : lines[i].points)
            points.push_back(pt(p));
        const int id = lines[i].id >= 0 ? lines[i].id : static_cast<int>(i);
        topology->addLineString(Geometries::GeometryFactory::createLineString(points), true, id, lines[i].layer, 0,
                                -1);
    }
    if (noded)
        topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

// The arc running from `from` to `to` (in either direction); null when none.
inline Algorithm::TopoArc* arcBetween(Algorithm::Topology& topology, const XY& from, const XY& to)
{
    for (Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        const Geometries::Point& s = arc->getStartPoint();
        const Geometries::Point& e = arc->getEndPoint();
        if ((s == pt(from) && e == pt(to)) || (s == pt(to) && e == pt(from)))
            return arc;
    }
    return nullptr;
}

// The arc of the line (its first and last point).
inline Algorithm::TopoArc* arcOf(Algorithm::Topology& topology, const Line& line)
{
    return arcBetween(topology, line.points.front(), line.points.back());
}

inline std::vector<XY> verticesOf(const Algorithm::TopoArc* arc)
{
    std::vector<XY> out;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        out.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

// Whether some arc of the topology has a vertex exactly there.
inline bool hasVertexAt(Algorithm::Topology& topology, const XY& at)
{
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            if (arc->getPoint(i) == pt(at))
                return true;
    return false;
}

// The spokes of the node exactly there; 0 when there is no node.
inline std::size_t spokesAt(Algorithm::Topology& topology, const XY& at)
{
    for (const Algorithm::TopoNode* node : topology.getTopoNodes())
        if (node->getPoint() == pt(at))
            return node->getArcSpokeSize();
    return 0;
}

inline ProcessorPtr makeProcessor(Algorithm::Topology& topology, double epsilon, bool speed)
{
    ProcessorPtr processor(TopoArcProcessor::create());
    processor->setTopology(&topology);
    processor->setDistanceEpsilon(epsilon);
    processor->setSpeedMode(speed);
    return processor;
}

// The positions a fresh detection finds (plain mode: every arc tested).
inline std::size_t freshPositions(Algorithm::Topology& topology, double epsilon)
{
    ProcessorPtr fresh = makeProcessor(topology, epsilon, false);
    fresh->processDoubtablePos();
    return fresh->getIntersectionInfos().size();
}

// TopologyCheck's verdict, with its diagnostics when it fails.
inline testing::AssertionResult consistentTopology(Algorithm::Topology& topology)
{
    TopologyCheck check;
    check.setTopology(&topology);
    check.setOutPutInfoFlag(true);
    if (!check.getTopoCheckResult())
        return testing::AssertionFailure() << "inconsistent topology: " << check.getDiagnostics();
    return testing::AssertionSuccess();
}

// Detection and the loop, then the checks every run must pass: the loop
// ended by itself, a fresh detection finds nothing and the topology is
// consistent.
inline testing::AssertionResult snapsClean(Algorithm::Topology& topology, double epsilon, bool speed,
                                          bool weighted = false)
{
    ProcessorPtr processor = makeProcessor(topology, epsilon, speed);
    processor->setWeightProcess(weighted);
    processor->processDoubtablePos();
    if (!processor->dealProcessUnits())
        return testing::AssertionFailure() << "the loop stopped: " << processor->getErrorMessage();
    const std::size_t left = freshPositions(topology, epsilon);
    if (left != 0)
        return testing::AssertionFailure() << left << " doubtful positions left";
    return consistentTopology(topology);
}

} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
