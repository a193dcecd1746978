#pragma once

// The chain routines of the line linking: runs of arcs found by walking
// through pseudo nodes (nodes of exactly two arc spokes) and merged into
// one line. They read the topology and change nothing in it.

#include <functional>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
}
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace CartoKernel {

typedef std::vector<Algorithm::TopoArc*> LinkChain;
// Whether the walk may go on into the candidate arc.
typedef std::function<bool(const Algorithm::TopoArc*)> LinkAcceptance;

// A new line (the caller's) running through the chain's arcs end to end,
// each arc turned to keep it continuous, the vertex at a joining node kept
// once; points are compared exactly. Null for an empty chain.
Geometries::LineString* mergeLinkChain(const LinkChain& chain);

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

} // namespace CartoKernel
} // namespace Vel
