#pragma once

// The stretches of one line that other lines along it have not covered yet.
//
// The block loop builds a topology per block, so the lines of one feature
// are cut into arcs at different places in different blocks: an arc a
// block returns may overlap, in part, an arc an earlier block returned
// (written or thinned away there), and a stretch between two blocks may be
// returned by neither. The lines compared here are pieces of one feature's
// line, so two of them overlap along one stretch at most; that stretch is
// found from their end points alone: the end points of each lying within
// the tolerance of the other.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace RefineOps {
namespace BlockLinePortions {

typedef Geometries::GeoVectorT<Geometries::Point> Line;

// The stretches of line not covered by any of the covering lines, in order
// along it; a stretch not longer than minLength is left out. A line that
// no covering line overlaps comes back as it is (the same points).
std::vector<Line> uncoveredStretches(const Line& line, const std::vector<const Line*>& covering, double tolerance,
                                     double minLength);

// The length of the line.
double lineLength(const Line& line);

} // namespace BlockLinePortions
} // namespace RefineOps
} // namespace Vel
