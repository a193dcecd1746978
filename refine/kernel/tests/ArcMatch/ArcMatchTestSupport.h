#pragma once

// Small topologies for the arc matcher's tests: lines (and rings) each one
// feature (layer id, feature id), added in the order given, noded with the
// planar steps (pseudo nodes kept). Arcs are found again by their end
// points, features by their pairs.

#include "ArcMatchFixtures.h"

#include <RefineKernel/ArcMatch/TopoArcMatch.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcMatchTest {

inline TopologyPtr buildTopology(const std::vector<Feature>& features)
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setMemeoryLinkFIDs(true);
    for (const Feature& f : features)
        topology->addLineString(lineOf(f.points), true, f.id, f.layer, 0, -1);
    topology->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    return topology;
}

// An edge-matching run: the match-edge layer, the buffer and the switches.
inline MatcherPtr makeMatcher(Algorithm::Topology& topology, int edgeLayer, double buffer, bool directExtend = true,
                              bool onlyExtendArcNode = true)
{
    MatcherPtr matcher(TopoArcMatch::create());
    matcher->setTopology(&topology);
    matcher->setMatchEdgeLayerID(edgeLayer);
    matcher->setMatchEdgeBuffer(buffer);
    matcher->setDirectExtend(directExtend);
    matcher->setOnlyExtendArcNode(onlyExtendArcNode);
    return matcher;
}

// Every pair an arc carries: its own and those of both lists.
inline std::set<Pair> pairsOf(const Algorithm::TopoArc* arc)
{
    return TopoArcMatch::allIdentities(arc);
}

inline std::vector<Pair> listPairs(const Algorithm::AlgorithmVectorT<int>& list)
{
    std::vector<Pair> out;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        out.emplace_back(list[i], list[i + 1]);
    return out;
}

inline bool carries(const Algorithm::TopoArc* arc, const Pair& pair)
{
    return pairsOf(arc).count(pair) != 0;
}

// The arc running from `from` to `to` (either way); null when none.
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

// The arcs carrying the pair.
inline std::vector<Algorithm::TopoArc*> arcsOf(Algorithm::Topology& topology, const Pair& pair)
{
    std::vector<Algorithm::TopoArc*> out;
    for (Algorithm::TopoArc* arc : topology.getTopoArcs())
        if (carries(arc, pair))
            out.push_back(arc);
    return out;
}

inline bool hasVertexAt(Algorithm::Topology& topology, const XY& at, double tolerance = 0.0)
{
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            if (std::fabs(arc->getPoint(i).getX() - at.first) <= tolerance
                && std::fabs(arc->getPoint(i).getY() - at.second) <= tolerance)
                return true;
    return false;
}

// Each pair is carried by an arc with a vertex exactly at the point: the
// features meet there (at a node, or inside an arc that pseudo nodes
// joined).
inline bool pairsMeetAt(Algorithm::Topology& topology, const XY& at, const std::vector<Pair>& pairs)
{
    for (const Pair& pair : pairs) {
        bool found = false;
        for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
            if (!carries(arc, pair))
                continue;
            for (std::size_t i = 0; i < arc->getPointsCount() && !found; ++i)
                found = arc->getPoint(i) == pt(at);
        }
        if (!found)
            return false;
    }
    return true;
}

// The vertices of the arcs carrying each pair, for many lookups.
inline std::map<Pair, std::set<XY> > verticesByPair(Algorithm::Topology& topology)
{
    std::map<Pair, std::set<XY> > out;
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs())
        for (const Pair& pair : pairsOf(arc))
            for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
                out[pair].emplace(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return out;
}

inline testing::AssertionResult consistent(Algorithm::Topology& topology)
{
    TopologyCheck check;
    check.setTopology(&topology);
    check.setOutPutInfoFlag(true);
    if (!check.getTopoCheckResult())
        return testing::AssertionFailure() << "inconsistent topology: " << check.getDiagnostics();
    return testing::AssertionSuccess();
}

} // namespace ArcMatchTest
} // namespace RefineKernel
} // namespace Vel
