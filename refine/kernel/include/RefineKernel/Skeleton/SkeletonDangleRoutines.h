#pragma once

// Routines on the dangles of skeleton networks that the optimiser's branch
// pass, its small-angle T pass and its triangulation pre-optimisation use,
// open to the other refinement kernel classes.
//
// Terms: a dangle is an arc exactly one of whose end nodes has one spoke
// (its free end); the other end is its junction. A dangle chain continues a
// dangle through nodes of two spokes. A border edge is a triangle edge of
// type bit 0x01 (on a source line or the outline).

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class Point;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TopoArc;
class TopoNode;
class TriTopoArc;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

typedef std::set<Algorithm::TopoArc*, Algorithm::TopoSerialLess> DangleArcSet;
typedef std::set<Algorithm::TopoNode*, Algorithm::TopoSerialLess> DangleNodeSet;
typedef std::map<Algorithm::TopoNode*, DangleArcSet, Algorithm::TopoSerialLess> DangleNodeArcMap;
typedef std::map<Algorithm::TopoArc*, DangleArcSet, Algorithm::TopoSerialLess> DangleArcGroupMap;
typedef std::vector<DangleArcSet> DangleArcGroups;

// ---- Branch dangles ----------------------------------------------------------

// Exactly three spokes, none of them closed.
bool isPlainThreeSpokeNode(const Algorithm::TopoNode* node);
// The line's length less its first segment (atStart) or its last; the whole
// length of a two-point line; 0 for none.
double cacLineLengthLessEndSegment(const Geometries::LineString* line, bool atStart);
// The triangle edge nearest the point among those whose boxes meet the
// point's box widened by the tolerance: a single candidate as it is, else the
// nearest by squared distance to its line when that is under the squared
// tolerance (the first among equals); null otherwise.
Algorithm::TriTopoArc* findNearestTriArc(const Geometries::Point& point,
                                         const Algorithm::DelaunayTopology* triangulation, double tolerance);
// Which short dangle goes at the junction where the dangle's chain ends:
// true with the chosen (arc at the free end, chain length) written out.
bool selectDangleToRemove(SkeletonArcLength& chosen, Algorithm::TopoArc* dangle, double limit, bool minus);
void addNodeArc(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, DangleNodeArcMap& sets);
// The connected groups of the sets (joined through shared arcs), in the
// order their first member set comes in the map.
void mergeArcGroupMap(const DangleArcGroupMap& sets, DangleArcGroups& groups);
Geometries::Point cacNodesCentroid(const DangleNodeSet& nodes);
// False when two arcs leaving the cluster (at its nodes, outside its arcs)
// point, seen from the centre, less than the angle apart.
bool checkClusterSpokeAngles(const DangleNodeSet& nodes, const DangleArcSet& cluster, const Geometries::Point& centre,
                             double angle);

// ---- Small-angle T shapes ---------------------------------------------------

// The end nodes differ, one has one spoke and the other more than two.
bool isJunctionDangle(const Algorithm::TopoArc* arc);

// ---- Triangulation pre-optimisation of T-shape dangles ----------------------

// Restrict groups: the dangles carrying each non-zero attribute, and per arc
// the number of groups that hold it.
typedef std::map<std::uint64_t, DangleArcSet> RestrictDangleGroups;
typedef std::map<Algorithm::TopoArc*, std::size_t, Algorithm::TopoSerialLess> RestrictGroupCounts;
typedef std::map<Algorithm::TopoArc*, double, Algorithm::TopoSerialLess> DangleLengthMap;

struct TShapePreOptimizeSettings {
    double length = 0.0;         // Z: dangles no longer than this may go
    double scale = 2.0;          // Y: or no longer than Y times their junction width
    std::uint64_t mode = 12;     // the mode bits 1, 2, 4, 8
    double fuzzyTolerance = 0.0;
    double intersectionEpsilon = 1e-10;
    double redundancyVertexTolerance = 0.0;
    double minLineLengthEpsilon = 0.0;
    unsigned char modeStyle = 1; // bit 0: collect the restored first triangles
};

// Marks the triangulation as the extraction does, extracts a temporary
// skeleton and unflags the triangles of its short T-shape dangles one by
// one. Nothing is touched with a scale of 0 or less. True when the removal
// ran to its end.
bool optimizeDelaunayTShape(Algorithm::DelaunayTopology* triangulation, const TShapePreOptimizeSettings& settings,
                            const std::vector<Geometries::Point*>& restrictPoints,
                            const Geometries::GeoVectorT<Geometries::Geometry*>& restrictGeometries);
bool removeTShapeDangles(Algorithm::DelaunayTopology* triangulation, Algorithm::Topology* topology, double length,
                         double scale, std::uint64_t mode);
SkeletonArcLength selectTShapeDangle(const SkeletonArcLengthList& candidates, const RestrictGroupCounts& counts,
                                     const Algorithm::DelaunayTopology* triangulation, const DangleLengthMap& lengths,
                                     double length, double scale, std::uint64_t mode);
bool isJunctionStubDangle(Algorithm::TopoNode* junction, SkeletonArcLengthList& shortBranches,
                          SkeletonArcLengthList& longBranches,
                          const std::map<Algorithm::TopoArc*, Algorithm::TopoArc*, Algorithm::TopoSerialLess>& tips,
                          SkeletonArcLength& choice, const Algorithm::TopoArc* candidate);
// The half-width of the polygon at the dangle's junction: the largest height
// of a two-neighbour triangle met by a spoke's second segment over its open
// edge, else the largest height of the junction's own triangle; 0 when
// there is none.
double cacDangleJunctionWidth(const Algorithm::DelaunayTopology* triangulation, const Algorithm::TopoArc* dangle);
// Unflags the triangles the arcs (ends shrunk by a tenth of their end
// segments) run through, when together they reach exactly one triangle of
// three flagged neighbours: true when triangles were unflagged.
bool unflagDangleTriangles(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs,
                           Algorithm::DelaunayTopology* triangulation);
// More than one node, and some node of exactly three spokes.
bool hasJunctionNode(Algorithm::Topology* topology);
// A copy whose end vertices move a tenth of the way along their end
// segments; a closed line is copied as it is; null below two vertices.
Geometries::LineString* shrinkLineEnds(const Geometries::LineString* line);
// The first flagged triangle, among those whose boxes meet the geometry's,
// that the geometry meets; null when none does.
Algorithm::TriTopoPolygon* findFlagedTriangle(const Geometries::Geometry* geometry,
                                              const Algorithm::DelaunayTopology* triangulation);

} // namespace RefineKernel
} // namespace Vel
