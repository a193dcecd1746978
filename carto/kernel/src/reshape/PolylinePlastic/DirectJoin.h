#pragma once

// The topological join without the topology's intersection steps over all
// lines. A segment grid finds the lines that touch themselves or others
// other than at shared vertices; only those are cut by the intersection
// steps (in small topologies of their own), and every line is split at the
// interior vertices it shares with another. The pieces are linked into arcs
// and nodes in the order the full build links them, so the walk gives the
// same lines in the same order. When some pieces may be duplicates, the
// arcs and nodes are built in the topology for its remaining steps; lines
// with zero-length segments or segments folding back go through all of it.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm
namespace Geometries {
class LineString;
class MultiLineString;
} // namespace Geometries

namespace CartoKernel {
namespace DirectJoin {

// One open line of the join (two vertices or more) and its input index.
struct Member {
    const Geometries::LineString* line;
    int index;
};

// How the join went.
enum class Route {
    // Through all of the topology's steps.
    Topology,
    // The arcs and nodes as the intersection steps leave them were built in
    // the topology, which ran the steps after those.
    Built,
    // Walked without the topology.
    Direct,
};

// Joins the members without the topology's intersection steps where the
// splits they would make can be found directly: appends the joined lines to
// joined, their first sources to firsts and their sources to sources
// (Direct), or builds the split arcs and nodes in the empty topology
// (Built). Topology when the lines need the intersection steps; nothing is
// appended or built then.
Route join(const std::vector<Member>& members, Algorithm::Topology& topology, Geometries::MultiLineString* joined,
           PolylinePlastic::IndexList& firsts, PolylinePlastic::SourceLists* sources);

// linkLineStringTopo with the shortcuts allowed or not; route tells which
// way was taken.
PolylinePlastic::IndexList linkLineStringTopo(const PolylinePlastic::GeometryList& lines, double tolerance,
                                              Geometries::MultiLineString*& joined,
                                              PolylinePlastic::SourceLists* sources, PolylinePlastic::IntList* ids,
                                              bool allowShortcuts, Route* route);

} // namespace DirectJoin
} // namespace CartoKernel
} // namespace Vel
