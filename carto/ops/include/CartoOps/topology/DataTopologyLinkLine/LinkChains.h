#pragma once

// The chain routines of the line linking: runs of arcs found by walking
// through pseudo nodes (nodes of exactly two arc spokes) and merged into
// one line. They read the topology and change nothing in it.

#include <Geometries/Point.h>

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace CartoKernel {

typedef std::vector<Algorithm::TopoArc*> LinkChain;
// Whether the walk may go on from the current arc into the candidate arc;
// an empty test accepts every candidate.
typedef std::function<bool(const Algorithm::TopoArc* current, const Algorithm::TopoArc* candidate)> LinkAcceptance;

// A new line (the caller's) running through the chain's arcs end to end,
// each arc turned to keep it continuous, the vertex at a joining node kept
// once; points are compared exactly. Null for an empty chain.
Geometries::LineString* mergeLinkChain(const LinkChain& chain);

// Joins the arc to the line at the node: in front when the line starts at
// the node's point (the arc turned to end there), else appended (turned to
// start there), the shared vertex kept once.
void joinLinkArc(std::vector<Geometries::Point>& line, const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node);

// The arcs met walking out of the start arc through the node while nodes
// have two spokes and the next arc is accepted, start arc first. An arc or
// far node met before ends the walk, so a ring is walked once; a closed
// start arc goes nowhere.
LinkChain walkPseudoNodes(Algorithm::TopoArc* start, Algorithm::TopoNode* node, const LinkAcceptance& accept);

// The run through the arc: the walk out of its start node (turned round)
// followed by the walk out of its end node, each taken only at a pseudo
// node. Empty when neither end is a pseudo node. Each arc appears once,
// a ring of pseudo nodes included.
LinkChain combineLinkWalks(Algorithm::TopoArc* arc, const LinkAcceptance& accept);

// Where each arc stands in the topology's arc list: equal lengths and
// equal angles go to the arc met first there.
typedef std::unordered_map<const Algorithm::TopoArc*, std::size_t> LinkArcPositions;
LinkArcPositions linkArcPositions(const Algorithm::Topology& topology);

// The arc that carries a merged run: the longest of its chain ends (arcs
// with an end at a node of one or of three or more spokes), the first arc
// of a closed run without ends. Null for an empty chain.
Algorithm::TopoArc* representativeLinkArc(const LinkChain& chain, const LinkArcPositions& positions);

// One straight run cut out of a stroke: the arc it grew from and its line.
struct LinkStrokeChain {
    Algorithm::TopoArc* seed = nullptr;
    std::vector<Geometries::Point> line;
};
// The stroke cut into runs: each grown from the longest arc left, at its
// start node and then at its end node, always into the arc that continues
// straightest (the largest angle at the node), until no arc of the stroke
// is left there.
std::vector<LinkStrokeChain> cutStrokeIntoChains(const LinkChain& stroke, const LinkArcPositions& positions);

} // namespace CartoKernel
} // namespace Vel
