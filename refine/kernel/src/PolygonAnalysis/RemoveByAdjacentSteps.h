#pragma once

// The steps of PolygonRemoveByAdjacent that need no triangulation: the
// representative point of every adjacent geometry, the merge of facing
// sets that share ring points, the runs of consecutive ring vertices of a
// facing set and the remain stretches between the runs of a ring.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries

namespace RefineKernel {
namespace RemoveByAdjacentSteps {

// One point per adjacent geometry that has a vertex inside the reference
// shape (the polygon, grown by the buffer distance when it is positive),
// in the order of the geometries: the mean of those vertices, pushed into
// the part of its circle of radius bufferDistance outside the polygon when
// the reference shape holds it. False, points untouched, when the
// reference shape cannot be made.
bool representativePoints(const Geometries::Polygon* polygon,
                          const Geometries::GeoVectorT<Geometries::Geometry*>& adjacent, double bufferDistance,
                          Geometries::GeoVectorT<Geometries::Point>& points);

// From the last set down to the second: a set that shares an id with one
// before it (the nearest first) goes into that one and leaves the list.
void mergeFacingSets(std::vector<std::set<unsigned long long> >& sets);

// A run of consecutive vertices of one ring, as its remove line runs:
// vertices in line order, the boundaries it records (first and last
// index), and whether it is the whole ring (which records its boundaries
// only in a group that holds two or more already).
struct FacingRun {
    std::vector<std::size_t> vertices;
    std::size_t first = 0;
    std::size_t last = 0;
    bool wholeRing = false;
};

// The runs of a facing set given as ascending vertex indices of a ring of
// ringCount points (closing point included): one run per stretch of
// indices that follow each other; the stretch that ends at the closing
// point and the one that starts at vertex 0 are one run through the ring's
// start (tail first, the closing point not repeated). Runs of a single
// point are left out.
void facingRuns(const std::vector<std::size_t>& indices, std::size_t ringCount, std::vector<FacingRun>& runs);

// The remain stretches of a ring whose runs recorded the boundaries (in
// run order): the list turned left by one and taken in pairs (start, end),
// each the ring vertices start .. end, or start .. ringCount - 1 and then
// 1 .. end when start is not below end. Stretches of fewer than two
// points are left out.
void remainStretches(const std::vector<std::size_t>& boundaries, std::size_t ringCount,
                     std::vector<std::vector<std::size_t> >& stretches);

} // namespace RemoveByAdjacentSteps
} // namespace RefineKernel
} // namespace Vel
