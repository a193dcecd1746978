#pragma once

// The segments of a set of lines in one R-tree, for the searches of the
// arc matcher and of the double-line shaping: segment j of a line runs from
// its vertex j to vertex j + 1.

#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace RefineKernel {

// One segment: the index of its first vertex and its line.
typedef std::pair<std::uint64_t, Geometries::LineString*> LineSegmentReference;

// For every line in order with at least two vertices (null lines are passed
// over) and every segment j of it in order, inserts the segment's box into
// the tree under the id the next reference will have (the list's current
// size), then appends (j, line). The tree and the list are added to, not
// emptied first; the lines are not owned.
void buildLinesSegmentRTree(const Geometries::GeoVectorT<Geometries::LineString*>& lines,
                            Algorithm::RTree<std::uint64_t>& tree, std::vector<LineSegmentReference>& segments);

} // namespace RefineKernel
} // namespace Vel
