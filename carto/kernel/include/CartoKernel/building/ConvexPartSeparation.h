#pragma once

// How far apart two buildings are, measured between their convex parts
// with rotating calipers: each building is split into convex parts,
// neighbouring parts of different buildings are found through a
// triangulation of the parts' interior points, the calipers give the mean
// separation of each such pair of parts, and the values are averaged for
// each pair of buildings. The clustering of buildings weighs the edges of
// its spanning tree with it.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
class LinearRing;
class Polygon;
} // namespace Geometries

namespace CartoKernel {

// One position of the calipers between polygons A and B.
struct CaliperRecord {
    // Kinds: which caliper lies on an edge at this position.
    static constexpr int kNoEdge = 1;    // neither
    static constexpr int kEdgeOnB = 2;   // the caliper on B lies on an edge of B
    static constexpr int kEdgeOnA = 3;   // the caliper on A lies on an edge of A
    static constexpr int kEdgeOnBoth = 4;

    Geometries::Point pointA;  // support vertex on A
    Geometries::Point pointB;  // support vertex on B
    std::uint64_t indexA = 0;  // its position in A's ring (closing point not counted)
    std::uint64_t indexB = 0;
    double gap = 0.0;          // the separation at this position
    int kind = kNoEdge;
};

// Sets the weight (TriTopoArc attribute) of every edge of the triangulation
// of the buildings, whose node IDs are building indices into the list: the
// mean caliper separation of the neighbouring convex parts of the two
// buildings. An edge whose buildings have no neighbouring parts gets the
// largest such weight plus 10.
void cacConvexPartWeights(Algorithm::DelaunayTopology& buildingTopology,
                          const Geometries::GeoVectorT<Geometries::Geometry*>& buildings);

// Appends the convex parts of the polygon's exterior ring (holes play no
// part), new polygons owned by the caller: a convex polygon yields a copy of
// itself, any other is cut along a diagonal from its first reflex corner,
// preferring diagonals inside the cone of that corner, and each side is cut
// again. A polygon without such a diagonal yields no part.
void splitConvexParts(const Geometries::Polygon* polygon, std::vector<Geometries::Polygon*>& parts);

// The mean separation of two convex polygons: the sum of the gaps of all
// caliper positions but the last, divided by the number of positions; 0
// when no position can be measured.
double cacCaliperSeparation(const Geometries::Polygon* a, const Geometries::Polygon* b);

// Clears the list and fills it with the caliper positions around the two
// convex polygons (rings taken clockwise), starting from A's lowest and B's
// highest vertex.
void cacCaliperRecords(const Geometries::Polygon* a, const Geometries::Polygon* b,
                       std::vector<CaliperRecord>& records);

// Clears the list and fills it with the turning sequence of the ring from
// the vertex at start: first the turn from a horizontal caliper onto the
// edge leaving start, then pi minus the interior angle at each following
// vertex up to and including start again. dropLast removes the last value.
void cacTurningAngles(const Geometries::LinearRing* ring, std::uint64_t start, std::vector<double>& turns,
                      bool dropLast);

} // namespace CartoKernel
} // namespace Vel
