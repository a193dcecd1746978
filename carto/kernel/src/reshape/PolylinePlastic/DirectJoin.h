#pragma once

// The topological join without the topology. A segment grid finds the
// lines that touch themselves or others other than at shared vertices; only
// those are cut by the intersection steps (in small topologies of their
// own), and every line is split at the interior vertices it shares with
// another. The pieces are linked into arcs and nodes in the order the full
// build links them, the build's duplicate step is replayed on them, and the
// walk gives the same lines in the same order as the topology's join.

#include <CartoKernel/reshape/PolylinePlastic.h>

#include <vector>

namespace Vel {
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
    // Through the topology's steps.
    Topology,
    // Walked without the topology.
    Direct,
};

// Joins the members as the topology's join does, without the topology:
// appends the joined lines to joined, their first sources to firsts, their
// sources to sources and the common feature ids of their pieces to ids, and
// answers Direct. Answers Topology, appending nothing, when the lines need
// the topology (a zero-length segment, neighbouring segments folding back,
// or pieces the small topologies leave in a form the full build would
// still change).
Route join(const std::vector<Member>& members, Geometries::MultiLineString* joined,
           PolylinePlastic::IndexList& firsts, PolylinePlastic::SourceLists* sources, PolylinePlastic::IntList* ids);

// linkLineStringTopo with the direct join allowed or not; route tells which
// way was taken.
PolylinePlastic::IndexList linkLineStringTopo(const PolylinePlastic::GeometryList& lines, double tolerance,
                                              Geometries::MultiLineString*& joined,
                                              PolylinePlastic::SourceLists* sources, PolylinePlastic::IntList* ids,
                                              bool allowShortcuts, Route* route);

} // namespace DirectJoin
} // namespace CartoKernel
} // namespace Vel
