#pragma once

// The triangle groups of the adjoining-area recognisers (two polygons and
// many): base edges and apexes of the triangles that span a gap, groups of
// triangles connected through shared edges, group widths and the steps
// that promote and regroup the true bridge triangles. Both recognisers
// run the same steps; the many-polygon form adds the rules for triangles
// whose corners come from three sources.

#include <CartoKernel/triangle/TriangleFilter.h>

#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel
namespace Algorithm {
class TriTopoArc;
class TriTopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {
namespace AdjoinTriangleGroups {

// The edge of a gap triangle that lies on one source (its two ends carry
// the same source attribute) and the corner facing it on the other.
struct BaseEdge {
    Algorithm::TriTopoArc* edge = nullptr;
    Algorithm::TriTopoNode* apex = nullptr;
};

typedef CartoKernel::TriangleSet TriangleSet;
typedef std::map<Algorithm::TriTopoPolygon*, BaseEdge, CartoKernel::TriangleSerialLess> BaseMap;
typedef std::vector<Algorithm::TriTopoPolygon*> TriangleGroup;
// Membership only: the order of the edges is never read.
typedef std::set<const Algorithm::TriTopoArc*> EdgeSet;

// Largest angles in radians: a first-pass true bridge, a promoted group's
// heights, a triangle added when a lone true bridge is widened.
extern const double kTrueBridgeMaxAngle;
extern const double kPromotionMaxAngle;
extern const double kWideningMaxAngle;

// The interior angle opposite the shortest edge, in radians; -1 for a null
// or incomplete triangle.
double cacTriangleMinAngle(const Algorithm::TriTopoPolygon* triangle);

// The first edge, in the triangle's edge order, whose ends carry equal
// attributes, and the node off it; false when there is none.
bool findBaseEdge(Algorithm::TriTopoPolygon* triangle, BaseEdge& base);
// The distance from the apex to the infinite line through the base edge.
double cacHeight(const BaseEdge& base);
// The squared form of cacHeight.
double cacSquaredHeight(const BaseEdge& base);
// The distance between the midpoints of apex-start and apex-end.
double cacMidLineLength(const BaseEdge& base);

// The triangles of the set split into groups joined through shared edges
// with flagged neighbours in the set; groups in the order of their first
// triangle in the set, triangles in set order.
std::vector<TriangleGroup> groupAdjacentTriangles(const TriangleSet& triangles);

// The mean height of the group's triangles that have a base entry and a
// largest angle not above maxAngle (no limit when maxAngle <= 0), their
// heights in heights; with addLength their mid-line lengths are added to
// lengthSum. 0 when no triangle counts.
double cacGroupWidth(const TriangleGroup& group, const BaseMap& bases, std::vector<double>& heights,
                     double& lengthSum, bool addLength, double maxAngle);

// Whether an edge of a triangle of the group is longer than limit; with
// skipThreeSource the triangles of three source attributes are not looked
// at.
bool hasLongArc(const TriangleGroup& group, double limit, bool skipThreeSource);

// The rest of the bridge set (bridge minus true) grouped; a group that
// shares at least two edges with the first-pass true bridges gets the base
// entries of its triangles and joins the true set when its width (largest
// angles up to 120 degrees) is at most 1.5 W and it has no edge longer
// than 2 W. threeSource switches on the many-source rules: a group of
// three-source triangles only has width 0 and skips the long-edge test,
// and three-source triangles are not tested for long edges.
void promoteTouchingGroups(const TriangleSet& bridges, const EdgeSet& trueEdges, double maxBufferWidth,
                           bool threeSource, TriangleSet& trueBridges, BaseMap& bases);

// The true set grouped again: only the groups whose mean height is at most
// 1.5 W stay. Their mid-line lengths are added to length; width is the
// mean height over all triangles of the kept groups (0 when none counts).
void regroupTrueBridges(double maxBufferWidth, const BaseMap& bases, TriangleSet& trueBridges, double& width,
                        double& length);

// Empties the generator and sets it up for a gap triangulation: every
// source densified to the threshold (W / 4 when it is <= 0), inside
// triangles found by seeding.
void prepareGenerator(CartoKernel::TriangleGenerate& generator, double densityThreshold, double maxBufferWidth);
// Builds it with every triangle flagged, the inside ones unflagged and flat
// slivers unflagged; false when no triangulation results. The order is
// assigned the triangulation's triangle list.
bool buildGenerator(CartoKernel::TriangleGenerate& generator, CartoKernel::TriangleOrder& order);

// The first-pass tests of a two-source gap triangle with its base edge:
// largest angle at most 100 degrees, base edge on a source boundary,
// height at most 1.5 W.
bool isTrueBridge(const Algorithm::TriTopoPolygon* triangle, const BaseEdge& base, double maxBufferWidth);
// Records a first-pass true bridge: its base entry, its place in the true
// set and its three edges in the true-edge set.
void addTrueBridge(Algorithm::TriTopoPolygon* triangle, const BaseEdge& base, TriangleSet& trueBridges,
                   EdgeSet& trueEdges, BaseMap& bases);

// With skipThreeSource the triangles of three source attributes add nothing.
double sumArea(const TriangleSet& triangles, bool skipThreeSource);

// The union of the triangles as a new geometry owned by the caller; null
// for an empty set or when the union fails.
Geometries::Geometry* unionOfTriangles(const TriangleSet& triangles);

} // namespace AdjoinTriangleGroups
} // namespace RefineKernel
} // namespace Vel
