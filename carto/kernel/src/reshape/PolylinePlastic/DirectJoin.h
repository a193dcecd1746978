#pragma once

// The topological join without the planar topology, for lines that are
// already noded: lines that meet only at vertices they share exactly (end to
// end, or a line end or interior vertex on an interior vertex of another).
// Such lines are split at their shared interior vertices and linked into
// arcs and nodes in the order the topology's build would link them, so the
// walk gives the same lines in the same order. Any other contact (a
// crossing, a touch inside a segment, an overlap, a line touching itself,
// a zero-length segment, a duplicate piece) is left to the topology.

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

// Joins the members when they are noded: appends the joined lines to
// joined, their first sources to firsts and their sources to sources, and
// answers true. Answers false, appending nothing, when the lines need the
// topology's intersection steps.
bool join(const std::vector<Member>& members, Geometries::MultiLineString* joined,
          PolylinePlastic::IndexList& firsts, PolylinePlastic::SourceLists* sources);

// linkLineStringTopo with the direct join allowed or not; direct tells
// which way was taken.
PolylinePlastic::IndexList linkLineStringTopo(const PolylinePlastic::GeometryList& lines, double tolerance,
                                              Geometries::MultiLineString*& joined,
                                              PolylinePlastic::SourceLists* sources, PolylinePlastic::IntList* ids,
                                              bool allowDirect, bool* direct);

} // namespace DirectJoin
} // namespace CartoKernel
} // namespace Vel
