// Three-way junction rebuild: the routines of the cut-back, the widths, the
// straight runs and the feet that the junction stages read.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "CrossNodeRoutines.h"

#include "../SkeletonNodeSpokes.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Vel {
namespace RefineKernel {
namespace CrossNodeRoutines {

namespace {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

// Two spokes within this of one direction and of the opposite one: pi / 18.
inline double crossNodeStraightTolerance()
{
    return SkeletonNodeSpokes::piValue() / 18.0;
}

// The squared distance within which a skeleton segment's end lies on a
// triangle edge.
constexpr double kWidthEdgeDistance = 0.1;

// Both limits apply to the second shortest next-vertex distance divided by the shortest. Above the
// first the cut is 3 times the shortest distance, above the second 1.5 times.
constexpr double kCutFarRatio = 100.0;
constexpr double kCutNearRatio = 3.8;

// The vertex next to the junction. The flag end means that the junction is the line's last vertex,
// here and in the other routines. The line needs two points or more, or the subtraction wraps
// round.
std::size_t neighbourIndex(const LineString* line, bool end)
{
    return end ? line->getPointsCount() - 2 : 1;
}

std::size_t farEndIndex(const LineString* line, bool end)
{
    return end ? 0 : line->getPointsCount() - 1;
}

// The angle between two of the three spokes, with the index of the spoke that is not in the pair.
// The label lets the angles be sorted without losing which spoke stands apart.
struct CrossNodeAngle {
    double angle;
    std::size_t label;
};

} // namespace

// Returns the first flagged triangle that reports the point as interior, among those found by the
// point's envelope. The result is null when there is no triangulation or no such triangle.
Algorithm::TriTopoPolygon* findFlagedTriangleContainingPoint(const Point& point,
                                                             const Algorithm::DelaunayTopology* triangulation)
{
    if (!triangulation)
        return nullptr;
    for (Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons(point.getEnvelope())) {
        if (t && t->getFlag() && t->isInteriorPoint(point))
            return t;
    }
    return nullptr;
}

// Derives from the distances to the next vertices how long a segment must be to count as a cut
// segment. A return of 0 means that the junction cannot be cut. specialCut and specialSpoke are
// written just in the nearly straight case, so the caller must set them beforehand.
double cacCrossNodeCutLength(const Point& nodePoint, const LineString* const spokes[3], const bool ends[3],
                             double& specialCut, std::size_t& specialSpoke)
{
    Point next[3];
    double d[3];
    for (std::size_t i = 0; i < 3; ++i) {
        if (!spokes[i] || spokes[i]->getPointsCount() < 2)
            return 0.0;
        next[i] = spokes[i]->getPoint(neighbourIndex(spokes[i], ends[i]));
        d[i] = GeometryAlgorithm::cacPtDist(nodePoint, next[i], false);
    }
    // Pairs (0,1), (0,2), (1,2), labelled by the spoke outside the pair;
    // largest first, ties in pair order.
    CrossNodeAngle angles[3] = {{SkeletonNodeSpokes::angleAt(nodePoint, next[0], next[1]), 2},
                                {SkeletonNodeSpokes::angleAt(nodePoint, next[0], next[2]), 1},
                                {SkeletonNodeSpokes::angleAt(nodePoint, next[1], next[2]), 0}};
    std::stable_sort(angles, angles + 3,
                     [](const CrossNodeAngle& a, const CrossNodeAngle& b) { return a.angle > b.angle; });
    const double pi = SkeletonNodeSpokes::piValue();
    const double tolerance = crossNodeStraightTolerance();
    const double smallest = std::min({d[0], d[1], d[2]});
    const double largest = std::max({d[0], d[1], d[2]});
    // True when two spokes run almost together and the third runs opposite, within 10 degrees.
    // Directions of 0, 5 and 180 degrees give the pairs 180, 175 and 5, and the smallest pair
    // carries label 2, the lone opposite spoke.
    if (pi - angles[0].angle < tolerance && std::fabs(pi - angles[1].angle) < tolerance &&
        angles[2].angle < tolerance) {
        specialCut = smallest;
        specialSpoke = angles[2].label;
        // The special cut starts with the lone spoke. It passes to the first of the two companions
        // for which the node's projection falls outside the stretch from its next vertex to its
        // far end.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i == angles[2].label)
                continue;
            const Point& far = spokes[i]->getPoint(farEndIndex(spokes[i], ends[i]));
            Point foot;
            GeometryAlgorithm::cacPrjPoint2Line(next[i], far, nodePoint, foot, GeometryAlgorithm::GeoALG_ZERO);
            if (!GeometryAlgorithm::checkPointOnLine(next[i], far, foot, GeometryAlgorithm::GeoALG_ZERO)) {
                specialSpoke = i;
                break;
            }
        }
        // The general cut is the mean of the extremes, while the special spoke gets the shortest
        // distance. Distances of 2, 4 and 10 give a cut of 6 and a special cut of 2.
        return (smallest + largest) / 2.0;
    }
    double sorted[3] = {d[0], d[1], d[2]};
    std::sort(sorted, sorted + 3);
    // A next vertex that coincides with the node would make the ratio below divide by zero.
    if (sorted[0] <= 0.0)
        return 0.0;
    // Distances 1, 200, 300 have ratio 200 and give a cut of 3; distances 2, 10, 12 have ratio 5
    // and also give 3; distances 2, 4, 9 have ratio 2 and give the mean of the two shortest, again
    // 3.
    const double ratio = sorted[1] / sorted[0];
    if (ratio > kCutFarRatio)
        return 3.0 * sorted[0];
    if (ratio > kCutNearRatio)
        return 1.5 * sorted[0];
    return (sorted[0] + sorted[1]) / 2.0;
}

// Takes the triangle around the segment's midpoint and finds the corner shared by the two edges on
// which p and q lie. The width is the distance from that corner to the opposite edge. A return of
// 0 means that no width could be found, and callers must not divide by it.
double cacSkeletonSegmentWidth(const Point& p, const Point& q, const Algorithm::DelaunayTopology* triangulation)
{
    const Algorithm::TriTopoPolygon* t = findFlagedTriangleContainingPoint(cacMidPoint(p, q), triangulation);
    if (!t || t->getNodesSize() < 3)
        return 0.0;
    Point corner[3];
    for (std::size_t k = 0; k < 3; ++k) {
        if (!t->getNode(k))
            return 0.0;
        corner[k] = t->getNode(k)->getPoint();
    }
    static const std::size_t kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // The sets hold the corners of the edges that each end touches. One edge gives two corners; an
    // end close to a corner touches two edges and gives three, which is rejected below as
    // ambiguous.
    std::set<std::size_t> atP;
    std::set<std::size_t> atQ;
    for (const auto& edge : kEdges) {
        const Point& a = corner[edge[0]];
        const Point& b = corner[edge[1]];
        if (GeometryAlgorithm::cacPtDistToLine(a, b, p, true, false, GeometryAlgorithm::GeoALG_ZERO) <=
            kWidthEdgeDistance) {
            atP.insert(edge[0]);
            atP.insert(edge[1]);
        }
        if (GeometryAlgorithm::cacPtDistToLine(a, b, q, true, false, GeometryAlgorithm::GeoALG_ZERO) <=
            kWidthEdgeDistance) {
            atQ.insert(edge[0]);
            atQ.insert(edge[1]);
        }
    }
    if (atP.size() != 2 || atQ.size() != 2)
        return 0.0;
    std::vector<std::size_t> shared;
    std::set_intersection(atP.begin(), atP.end(), atQ.begin(), atQ.end(), std::back_inserter(shared));
    // Two different edges of a triangle share exactly one corner. Two shared corners mean that p
    // and q lie on the same edge, so the segment does not cross the triangle.
    if (shared.size() != 1)
        return 0.0;
    // The other two corners span the opposite edge: for v = 1 they are 2 and 0. The distance is
    // taken with the same flags as in the edge tests, so it is in the same measure.
    const std::size_t v = shared.front();
    const Point& a = corner[(v + 1) % 3];
    const Point& b = corner[(v + 2) % 3];
    return GeometryAlgorithm::cacPtDistToLine(a, b, corner[v], true, false, GeometryAlgorithm::GeoALG_ZERO);
}

// Walks from start away from the node and appends vertices for as long as the line goes on nearly
// straight. Indices fall when the node is at the line's end and rise otherwise. The two lists grow
// in step and are not cleared here. Returns whether anything was appended.
bool collectStraightPoints(const LineString* line, const Algorithm::TopoNode* node, bool end, std::size_t start,
                           std::vector<Point>& points, std::vector<std::size_t>& indices, double tolerance)
{
    if (!node || !line || line->getPointsCount() < 3)
        return false;
    const std::size_t n = line->getPointsCount();
    if (start >= n)
        return false;
    const double pi = SkeletonNodeSpokes::piValue();
    bool appended = false;
    // The vertex before s is at, the one before that is behind.
    std::size_t at = start;
    while (true) {
        std::size_t behind;
        std::size_t s;
        if (end) {
            // The angle at a vertex needs a neighbour on both sides, so a start on either end of
            // the line yields nothing. The far end itself can still be appended as the last vertex
            // of the run.
            if (at + 1 >= n || at == 0)
                break;
            behind = at + 1;
            s = at - 1;
        } else {
            if (at == 0 || at + 1 >= n)
                break;
            behind = at - 1;
            s = at + 1;
        }
        const double angle = SkeletonNodeSpokes::angleAt(line->getPoint(at), line->getPoint(s), line->getPoint(behind));
        // The turn is measured against the previous step and not against the first direction, so a
        // gentle curve can be followed to its end.
        if (std::fabs(pi - angle) > tolerance)
            break;
        points.push_back(line->getPoint(s));
        indices.push_back(s);
        appended = true;
        at = s;
    }
    return appended;
}

// Tries the segments in order from the node outwards and takes the first on which the projection
// of p falls, even if a later one is nearer to p. foot is written just on success. passed lists
// the vertices between the node and that segment, without the node vertex, and on failure may hold
// vertices too.
bool findFootOnLine(const Point& p, const LineString* line, bool end, Point& foot, std::vector<std::size_t>& passed)
{
    passed.clear();
    if (!line || line->getPointsCount() < 2)
        return false;
    const std::size_t n = line->getPointsCount();
    for (std::size_t k = 0; k + 1 < n; ++k) {
        // With five points and the node at the end, a foot on the third segment is found at first
        // = 2 and second = 1, and passed is then 3, 2.
        const std::size_t first = end ? n - 1 - k : k;
        const std::size_t second = end ? first - 1 : first + 1;
        if (k > 0)
            passed.push_back(first);
        const Point& a = line->getPoint(first);
        const Point& b = line->getPoint(second);
        Point f;
        GeometryAlgorithm::cacPrjPoint2Line(a, b, p, f, GeometryAlgorithm::GeoALG_ZERO);
        if (GeometryAlgorithm::checkPointOnLine(a, b, f, GeometryAlgorithm::GeoALG_ZERO)) {
            foot = f;
            return true;
        }
    }
    return false;
}

// Shortens the spokes so that the vertex at the given index becomes the neighbour of the junction.
// The vertices between are erased and the node vertex is set to the junction. An index that is the
// node vertex itself erases nothing, and an index out of range leaves that spoke alone.
void trimSpokesToJunction(LineString* const spokes[3], const std::size_t indices[3], const bool ends[3],
                          const Point& junction)
{
    for (std::size_t i = 0; i < 3; ++i) {
        LineString* line = spokes[i];
        if (!line || indices[i] >= line->getPointsCount())
            continue;
        const std::size_t n = line->getPointsCount();
        const std::size_t j = indices[i];
        // With n = 7 and j = 3 at the end side, vertices 4 and 5 go and the last vertex becomes
        // the junction, which leaves five points.
        if (ends[i]) {
            // Keep 0..j and the last vertex.
            if (j + 1 < n - 1)
                line->erase(line->begin() + static_cast<std::ptrdiff_t>(j + 1),
                            line->begin() + static_cast<std::ptrdiff_t>(n - 1));
            line->getEnd() = junction;
        } else {
            // Keep vertex 0 and j..n-1.
            if (j > 1)
                line->erase(line->begin() + 1, line->begin() + static_cast<std::ptrdiff_t>(j));
            line->getStart() = junction;
        }
    }
}

// Finds each line's side by comparing its last point with the node's point, so the node must still
// be at its old place when this is called. The sides are settled for the three arcs before any
// line is changed.
void trimArcsToJunction(const Algorithm::TopoNode* node, Algorithm::TopoArc* const arcs[3],
                        const std::size_t indices[3], const Point& junction)
{
    LineString* lines[3];
    bool ends[3];
    for (std::size_t i = 0; i < 3; ++i) {
        lines[i] = arcs[i] ? arcs[i]->getLineString() : nullptr;
        ends[i] = lines[i] && lines[i]->getPointsCount() > 0 && node->getPoint() == lines[i]->getEnd();
    }
    trimSpokesToJunction(lines, indices, ends, junction);
}

// Fills four parallel lists with one entry per usable spoke among the first three. A spoke without
// two points is skipped and shifts the later entries, so positions equal spoke numbers just when
// three entries come back.
void getSpokeDirectionPoints(const Algorithm::TopoNode* node, std::vector<LineString*>& lines,
                             std::vector<Point>& dir, std::vector<std::size_t>& indices, std::vector<bool>& ends,
                             const SkeletonLinesOptimize::NodeArcSetMap& preProcessed, double tShapeLength)
{
    // The cast serves the lookup alone, since the map is keyed by non-const pointers.
    const auto stripped = preProcessed.find(const_cast<Algorithm::TopoNode*>(node));
    for (std::size_t i = 0; i < 3 && i < node->getArcSpokeSize(); ++i) {
        Algorithm::TopoArc* arc = node->getSpoke(i);
        LineString* line = arc ? arc->getLineString() : nullptr;
        if (!line || line->getPointsCount() < 2)
            continue;
        const bool end = node->getPoint() == line->getEnd();
        Point point;
        std::size_t index = 0;
        // An arc recorded for this node starts with its next vertex as direction point, which
        // stays in place when tShapeLength is not positive. Otherwise cacArcDirectionPoint is
        // asked with the squared length, while unrecorded arcs use 0.
        if (stripped != preProcessed.end() && stripped->second.count(arc)) {
            index = neighbourIndex(line, end);
            point = line->getPoint(index);
            if (tShapeLength > 0.0)
                cacArcDirectionPoint(arc, node, point, index, tShapeLength * tShapeLength);
        } else {
            cacArcDirectionPoint(arc, node, point, index, 0.0);
        }
        lines.push_back(line);
        dir.push_back(point);
        indices.push_back(index);
        ends.push_back(end);
    }
}

// Chooses the spoke on which p should land. The preferred one wins if p projects between its
// direction point and the node, then the alternative. If neither holds, p is projected on the line
// through the two direction points and the nearer one decides, with a tie going to the
// alternative.
std::size_t selectFootSpoke(const Algorithm::TopoNode* node, const std::vector<Point>& dir, const Point& p,
                            std::size_t preferred, std::size_t alternative)
{
    const Point& centre = node->getPoint();
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(dir[preferred], centre, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    if (GeometryAlgorithm::checkPointOnLine(dir[preferred], centre, foot, GeometryAlgorithm::GeoALG_ZERO))
        return preferred;
    GeometryAlgorithm::cacPrjPoint2Line(dir[alternative], centre, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    if (GeometryAlgorithm::checkPointOnLine(dir[alternative], centre, foot, GeometryAlgorithm::GeoALG_ZERO))
        return alternative;
    GeometryAlgorithm::cacPrjPoint2Line(dir[alternative], dir[preferred], p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return GeometryAlgorithm::cacPtDist(foot, dir[preferred], false) <
                   GeometryAlgorithm::cacPtDist(foot, dir[alternative], false)
               ? preferred
               : alternative;
}

// Here p is the direction point of the given spoke and line belongs to another one. The foot
// counts when it is found on the line and the segments to it from the direction points stay in
// flagged triangles. distance is set just on success, so it must not be read after a false return.
bool isReachableFoot(const Point& p, std::size_t spoke, const LineString* line, bool end,
                     const std::vector<Point>& dir, const Algorithm::DelaunayTopology* triangulation,
                     double& distance)
{
    Point foot;
    std::vector<std::size_t> passed;
    if (!findFootOnLine(p, line, end, foot, passed))
        return false;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        const Point& from = i == spoke ? p : dir[i];
        if (!isSegmentInFlagTriangles(triangulation, from, foot))
            return false;
    }
    distance = GeometryAlgorithm::cacPtDist(foot, p, false);
    return true;
}

} // namespace CrossNodeRoutines

namespace {
using Algorithm::GeometryAlgorithm;

// Straight runs of the stem in the direction-point stage: about 9.7 degrees.
constexpr double kCrossNodeStraightRun = 0.17;
// Stage 1 takes spokes within this many angle tolerances of straight.
constexpr double kCrossNodeStraightTolerances = 2.5;
// Width ratios of the fork's branch choice.
constexpr double kCrossNodeWidthRatio = 1.1;
constexpr double kCrossNodeWideRatio = 2.0;

struct CrossNodeLabelledAngle {
    double angle;
    std::size_t label;
};

// Pairs (0,1), (0,2), (1,2) labelled by the spoke outside the pair, largest
// angle first, ties in pair order.
template <class AngleOf>
void sortCrossNodeAngles(CrossNodeLabelledAngle out[3], AngleOf angleOf)
{
    // The callback receives spoke numbers with the smaller first. Because the sort is stable,
    // equal angles give the same labels on each run.
    out[0] = {angleOf(0, 1), 2};
    out[1] = {angleOf(0, 2), 1};
    out[2] = {angleOf(1, 2), 0};
    std::stable_sort(out, out + 3, [](const CrossNodeLabelledAngle& a, const CrossNodeLabelledAngle& b) {
        return a.angle > b.angle;
    });
}

// The index of the junction's own vertex, as opposed to its neighbour. It depends on the current
// point count, so it has to be asked again after an erase.
std::size_t crossNodeNodeVertex(const Geometries::LineString* line, bool end)
{
    return end ? line->getPointsCount() - 1 : 0;
}

} // namespace

// Tries three ways to place the junction, and the first that succeeds edits the lines and ends the
// call. Failing stages fall through to the next. The node goes to retry when the last attempt of
// stage 3 fails; the earlier returns leave both the lines and the retry list untouched.
void SkeletonLinesOptimize::processCrossNode(Algorithm::TopoNode* node, NodeList& retry)
{
    using namespace CrossNodeRoutines;
    if (!node || node->getArcSpokeSize() != 3)
        return;
    Algorithm::TopoArc* arcs[3];
    Geometries::LineString* lines[3];
    bool ends[3];
    for (std::size_t i = 0; i < 3; ++i) {
        arcs[i] = node->getSpoke(i);
        lines[i] = arcs[i] ? arcs[i]->getLineString() : nullptr;
        // A loop arc has both ends at the node, so a single end flag could not describe it, and
        // the junction is left alone.
        if (!lines[i] || lines[i]->getPointsCount() < 2 || arcs[i]->getStartNode() == arcs[i]->getEndNode())
            return;
        ends[i] = arcs[i]->getEndNode() == node;
    }
    const Geometries::Point centre = node->getPoint();
    const double pi = SkeletonNodeSpokes::piValue();
    const Algorithm::DelaunayTopology* triangulation = m_delaunayTopology;
    double specialCut = 0.0;
    std::size_t specialSpoke = 0;
    const Geometries::LineString* readLines[3] = {lines[0], lines[1], lines[2]};
    const double cut = cacCrossNodeCutLength(centre, readLines, ends, specialCut, specialSpoke);
    if (cut == 0.0)
        return;

    // Cut segments, in spoke order.
    std::vector<Geometries::Point> cutPoints;
    // Entry i of the index lists and of withSegment belongs to one spoke, whose near and far
    // points are cutPoints[2 * i] and cutPoints[2 * i + 1]. Near means towards the node. Once
    // three spokes have a segment, the position equals the spoke number.
    std::vector<std::size_t> nearIndices;
    std::vector<std::size_t> farIndices;
    std::vector<std::size_t> withSegment;
    std::vector<std::size_t> withoutSegment;
    for (std::size_t i = 0; i < 3; ++i) {
        const Geometries::LineString* line = lines[i];
        const std::size_t n = line->getPointsCount();
        // A spoke with fewer than four points enters neither list, so its junction meets the
        // conditions of neither stage 1 nor stage 2 and goes on to stage 3.
        if (n < 4)
            continue;
        const double limit = specialCut != 0.0 && i == specialSpoke ? specialCut : cut;
        bool found = false;
        // The two segments nearest the node are skipped, and the first longer one beyond them is
        // taken. With six points and the node at the end, k = 2 looks at the segment from vertex 3
        // to vertex 2.
        for (std::size_t k = 2; k + 1 < n; ++k) {
            const std::size_t nearIndex = ends[i] ? n - 1 - k : k;
            const std::size_t farIndex = ends[i] ? nearIndex - 1 : nearIndex + 1;
            if (GeometryAlgorithm::cacPtDist(line->getPoint(nearIndex), line->getPoint(farIndex), false) > limit) {
                cutPoints.push_back(line->getPoint(nearIndex));
                cutPoints.push_back(line->getPoint(farIndex));
                nearIndices.push_back(nearIndex);
                farIndices.push_back(farIndex);
                withSegment.push_back(i);
                found = true;
                break;
            }
        }
        if (!found)
            withoutSegment.push_back(i);
    }

    // The lines are in spoke order, so this may be used just when the index lists are too, which
    // holds in stage 1.
    auto applyTrim = [&](const std::vector<std::size_t>& indices, const Geometries::Point& junction) {
        const std::size_t ordered[3] = {indices[0], indices[1], indices[2]};
        trimSpokesToJunction(lines, ordered, ends, junction);
    };

    // Stage 1: three cut segments.
    if (withSegment.size() == 3) {
        // Both segments are passed with the far point first, so two arms that run into the
        // junction from opposite sides give an angle near pi.
        auto segmentAngle = [&](std::size_t i, std::size_t j) {
            return GeometryAlgorithm::cacAngle(cutPoints[2 * i + 1], cutPoints[2 * i], cutPoints[2 * j + 1],
                                               cutPoints[2 * j], GeometryAlgorithm::GeoALG_ZERO);
        };
        CrossNodeLabelledAngle angles[3];
        sortCrossNodeAngles(angles, segmentAngle);
        const double tolerance = kCrossNodeStraightTolerances * m_angleEpsilon;
        if (pi - angles[0].angle < tolerance) {
            // The spoke outside the straightest pair is the branch and the pair forms the arms.
            // Headings of 0, 178 and 90 degrees give 178 with label 2, 90 with label 1 and 88 with
            // label 0: the branch is 2 and the arms are 0 and 1.
            const std::size_t armA = angles[2].label;
            std::size_t branch = angles[0].label;
            std::size_t armB = angles[1].label;
            // A second nearly straight pair means a fork: armA belongs to both pairs, and x and y
            // both continue it. One of them has to be chosen as the branch, the other becomes the
            // second arm.
            if (pi - angles[1].angle < tolerance) {
                const std::size_t x = angles[0].label;
                const std::size_t y = angles[1].label;
                auto width = [&](std::size_t i) {
                    return cacSkeletonSegmentWidth(cutPoints[2 * i], cutPoints[2 * i + 1], triangulation);
                };
                // Picks the spoke whose near point lies farther from armA's segment. On equal
                // distances it is y.
                auto byDistance = [&]() {
                    const double dx = GeometryAlgorithm::cacPtDistToLine(
                        cutPoints[2 * armA], cutPoints[2 * armA + 1], cutPoints[2 * x], true, false,
                        GeometryAlgorithm::GeoALG_ZERO);
                    const double dy = GeometryAlgorithm::cacPtDistToLine(
                        cutPoints[2 * armA], cutPoints[2 * armA + 1], cutPoints[2 * y], true, false,
                        GeometryAlgorithm::GeoALG_ZERO);
                    return dx > dy ? x : y;
                };
                const double wA = width(armA);
                const double wX = width(x);
                const double wY = width(y);
                // A width of 0 stands for not found. Leaving here also keeps the ratio below from
                // dividing by zero.
                if (wA == 0.0 || wX == 0.0 || wY == 0.0) {
                    branch = byDistance();
                } else {
                    const double ratio = std::max(wX, wY) / std::min(wX, wY);
                    const std::size_t wider = wX >= wY ? x : y;
                    const std::size_t narrower = wX >= wY ? y : x;
                    // When x and y are both wider or both narrower than armA, the one closer in
                    // width to armA stays an arm. Widths A 10, X 12, Y 15 have ratio 1.25 and make
                    // Y the branch; A 10, X 8, Y 5 have ratio 1.6 and also make Y the branch. Up
                    // to 1.1 the widths do not decide and x is taken.
                    if (wX > wA && wY > wA) {
                        branch = ratio > kCrossNodeWidthRatio ? wider : x;
                    } else if (wA > wX && wA > wY) {
                        branch = ratio > kCrossNodeWidthRatio ? narrower : x;
                    } else {
                        // Here armA lies between the two widths or equals one of them. Width or
                        // distance has a say just when the two straight angles are nearly equal;
                        // otherwise the straighter pair is kept and x is the branch.
                        const bool near = std::fabs(angles[0].angle - angles[1].angle) < m_angleEpsilon;
                        if (ratio > kCrossNodeWideRatio)
                            branch = near ? (std::fabs(wA - wX) > std::fabs(wA - wY) ? x : y) : x;
                        else
                            branch = near ? byDistance() : x;
                    }
                }
                armB = branch == x ? y : x;
                // The branch is cut at its segment from the second to the
                // third vertex from the node.
                const std::size_t n = lines[branch]->getPointsCount();
                // There are at least four points here, so n - 3 is in range. Indices and points
                // are replaced together, because the trim cuts at the index of the very point that
                // was tested.
                nearIndices[branch] = ends[branch] ? n - 2 : 1;
                farIndices[branch] = ends[branch] ? n - 3 : 2;
                cutPoints[2 * branch] = lines[branch]->getPoint(nearIndices[branch]);
                cutPoints[2 * branch + 1] = lines[branch]->getPoint(farIndices[branch]);
            }
            const std::size_t c = branch;
            Geometries::Point result;
            // The order matters, as the first hit wins: projection of the branch on the chord
            // between the arms' near points, then on the one between their far points, then the
            // crossing of the branch's line with the same two chords. Each trim uses the index
            // list of its chord.
            if (isCorrectResPoint1(cutPoints, 2 * c, 2 * armA, 2 * armB, result, true))
                return applyTrim(nearIndices, result);
            // The far trim keeps the branch from its far point on, so the way to the junction is
            // tested from there, although the near point is the one projected.
            if (isCorrectResPoint1(cutPoints, 2 * c, 2 * armA + 1, 2 * armB + 1, result, false))
                return applyTrim(farIndices, result);
            if (isCorrectResPoint2(cutPoints, 2 * c, 2 * armA, 2 * armB, result))
                return applyTrim(nearIndices, result);
            if (isCorrectResPoint2(cutPoints, 2 * c, 2 * armA + 1, 2 * armB + 1, result))
                return applyTrim(farIndices, result);
            // The branch cut at its node.
            const std::size_t n = lines[c]->getPointsCount();
            // Now the near point is the node vertex, so a near trim erases nothing from the
            // branch, and a far trim keeps its next vertex.
            nearIndices[c] = crossNodeNodeVertex(lines[c], ends[c]);
            farIndices[c] = ends[c] ? n - 2 : 1;
            cutPoints[2 * c] = lines[c]->getPoint(nearIndices[c]);
            cutPoints[2 * c + 1] = lines[c]->getPoint(farIndices[c]);
            // The point at 2 * c + 1 is projected, the branch's vertex next to the node. useA
            // stays true in both calls, since the entry after it belongs to another spoke or lies
            // past the end.
            if (isCorrectResPoint1(cutPoints, 2 * c + 1, 2 * armA, 2 * armB, result, true))
                return applyTrim(nearIndices, result);
            if (isCorrectResPoint1(cutPoints, 2 * c + 1, 2 * armA + 1, 2 * armB + 1, result, true))
                return applyTrim(farIndices, result);
            if (isCorrectResPoint2(cutPoints, 2 * c, 2 * armA, 2 * armB, result))
                return applyTrim(nearIndices, result);
            if (isCorrectResPoint2(cutPoints, 2 * c, 2 * armA + 1, 2 * armB + 1, result))
                return applyTrim(farIndices, result);
        }
    }

    // Stage 2: two collinear cut segments and one long spoke without.
    if (withSegment.size() == 2 && withoutSegment.size() == 1 &&
        pi - GeometryAlgorithm::cacAngle(cutPoints[1], cutPoints[0], cutPoints[3], cutPoints[2],
                                         GeometryAlgorithm::GeoALG_ZERO) <
            m_angleEpsilon) {
        const std::size_t s = withoutSegment.front();
        const std::size_t qIndex = (ends[s] ? lines[s]->getPointsCount() - 2 : 1);
        const Geometries::Point q = lines[s]->getPoint(qIndex);
        // The third spoke has no cut segment, so its next vertex serves as both near and far
        // index. This puts it at position 2 in both lists, in step with withSegment, which gets
        // the spoke further down.
        nearIndices.push_back(qIndex);
        farIndices.push_back(qIndex);
        Geometries::Point result;
        const std::vector<std::size_t>* chosen = nullptr;
        bool passes = false;
        GeometryAlgorithm::cacPrjPoint2Line(cutPoints[0], cutPoints[2], q, result, GeometryAlgorithm::GeoALG_ZERO);
        // The far chord is tried just when the projection misses the near one. If the near chord
        // is hit but a segment leaves the flagged triangles, the stage gives up and stage 3 takes
        // over.
        if (GeometryAlgorithm::checkPointOnLine(cutPoints[0], cutPoints[2], result, GeometryAlgorithm::GeoALG_ZERO)) {
            chosen = &nearIndices;
            passes = isSegmentInFlagTriangles(triangulation, cutPoints[0], result) &&
                     isSegmentInFlagTriangles(triangulation, cutPoints[2], result) &&
                     isSegmentInFlagTriangles(triangulation, q, result);
        } else {
            GeometryAlgorithm::cacPrjPoint2Line(cutPoints[1], cutPoints[3], q, result, GeometryAlgorithm::GeoALG_ZERO);
            if (GeometryAlgorithm::checkPointOnLine(cutPoints[1], cutPoints[3], result,
                                                    GeometryAlgorithm::GeoALG_ZERO)) {
                chosen = &farIndices;
                passes = isSegmentInFlagTriangles(triangulation, cutPoints[1], result) &&
                         isSegmentInFlagTriangles(triangulation, cutPoints[3], result) &&
                         isSegmentInFlagTriangles(triangulation, q, result);
            }
        }
        if (chosen && passes) {
            withSegment.push_back(s);
            // The arcs are put in the order of withSegment, which may differ from spoke order,
            // because the chosen index list follows that order.
            Algorithm::TopoArc* trimmed[3] = {arcs[withSegment[0]], arcs[withSegment[1]], arcs[withSegment[2]]};
            const std::size_t indices[3] = {(*chosen)[0], (*chosen)[1], (*chosen)[2]};
            trimArcsToJunction(node, trimmed, indices, result);
            return;
        }
    }

    // Stage 3: direction points.
    std::vector<Geometries::LineString*> dirLines;
    std::vector<Geometries::Point> dir;
    std::vector<std::size_t> dirIndex;
    std::vector<bool> dirEnds;
    getSpokeDirectionPoints(node, dirLines, dir, dirIndex, dirEnds, m_crossNodePreProcessArcs, m_tShapeLength);
    // Three entries also guarantee that positions in these lists are spoke numbers, on which the
    // labels and lambdas below rely.
    if (dir.size() < 3)
        return;
    CrossNodeLabelledAngle angles[3];
    sortCrossNodeAngles(angles, [&](std::size_t i, std::size_t j) {
        return SkeletonNodeSpokes::angleAt(centre, dir[i], dir[j]);
    });
    // The stem is the spoke outside the widest pair. Its foot is sought on the other two, with
    // target preferred over third.
    std::size_t stem = angles[0].label;
    std::size_t target = angles[1].label;
    const std::size_t third = angles[2].label;
    // With the two widest angles nearly equal, either spoke could be the stem. Both ways are tried
    // and the shorter reachable foot wins, with a tie keeping the order by angle. If neither foot
    // can be reached, the node is left as it is and is not retried.
    if (angles[0].angle - angles[1].angle < m_angleEpsilon) {
        double d0 = 0.0;
        double d1 = 0.0;
        const bool ok0 = isReachableFoot(dir[stem], stem, dirLines[target], dirEnds[target], dir, triangulation, d0);
        const bool ok1 = isReachableFoot(dir[target], target, dirLines[stem], dirEnds[stem], dir, triangulation, d1);
        if (!ok0 && !ok1)
            return;
        if (!(ok0 && (!ok1 || d0 <= d1)))
            std::swap(stem, target);
    }

    // Tells whether the new piece from the stem to its foot would cut through the remaining spoke.
    auto crossesOther = [&](const Geometries::Point& from, const Geometries::Point& foot, std::size_t other) {
        SegmentRTree tree;
        SegmentEntryList entries;
        buildSegmentRTree(dirLines[other], tree, entries);
        return searchSegmentIntersections(Geometries::LineSegment(from, foot), tree, entries, m_fuzzyTolerance,
                                          m_intersectionEpsilon);
    };
    auto otherOf = [&](std::size_t k) {
        for (std::size_t i = 0; i < 3; ++i)
            if (i != stem && i != k)
                return i;
        return k;
    };
    // Rewrites the junction in place. The foot spoke loses the vertices between the node and the
    // foot, the stem loses those between the node and stemCut, and the remaining spoke just has
    // its end moved. The node's point and the three line ends all become the foot.
    auto applyJunction = [&](const Geometries::Point& foot, std::size_t k, const std::vector<std::size_t>& passed,
                             std::size_t stemCut) {
        node->setPoint(foot);
        for (std::size_t i = 0; i < 3; ++i) {
            Geometries::LineString* line = dirLines[i];
            if (i == k) {
                std::vector<std::size_t> erased = passed;
                std::sort(erased.begin(), erased.end());
                // Erasing from the highest index down keeps the lower ones valid. For indices 2
                // and 3, vertex 3 goes first.
                for (auto it = erased.rbegin(); it != erased.rend(); ++it)
                    if (*it < line->getPointsCount())
                        line->erase(line->begin() + static_cast<std::ptrdiff_t>(*it));
            }
            if (i == stem) {
                const std::size_t n = line->getPointsCount();
                if (dirEnds[i]) {
                    if (stemCut + 1 < n - 1)
                        line->erase(line->begin() + static_cast<std::ptrdiff_t>(stemCut + 1),
                                    line->begin() + static_cast<std::ptrdiff_t>(n - 1));
                } else if (stemCut > 1) {
                    line->erase(line->begin() + 1, line->begin() + static_cast<std::ptrdiff_t>(stemCut));
                }
            }
            // The index is worked out after the erasures, since the line may be shorter now.
            line->getPoint(crossNodeNodeVertex(line, dirEnds[i])) = foot;
        }
    };
    auto reachesFoot = [&](const Geometries::Point& from, const Geometries::Point& foot) {
        for (std::size_t i = 0; i < 3; ++i)
            if (!isSegmentInFlagTriangles(triangulation, i == stem ? from : dir[i], foot))
                return false;
        return true;
    };

    std::vector<Geometries::Point> run;
    std::vector<std::size_t> runIndices;
    collectStraightPoints(dirLines[stem], node, dirEnds[stem], dirIndex[stem], run, runIndices,
                          kCrossNodeStraightRun);
    // Goes from the farthest vertex of the straight run back towards the node, so the longest cut
    // of the stem that passes the tests is used. The test before the decrement lets the unsigned
    // counter stop at 0.
    for (std::size_t r = run.size(); r-- > 0;) {
        const Geometries::Point& p = run[r];
        const std::size_t k = selectFootSpoke(node, dir, p, target, third);
        Geometries::Point foot;
        std::vector<std::size_t> passed;
        if (!findFootOnLine(p, dirLines[k], dirEnds[k], foot, passed))
            continue;
        // A failed candidate has changed nothing yet, so the next nearer vertex starts from the
        // same lines.
        if (!reachesFoot(p, foot) || crossesOther(p, foot, otherOf(k)))
            continue;
        applyJunction(foot, k, passed, runIndices[r]);
        return;
    }
    // No vertex of the run worked, or the run was empty, so the stem's direction point itself is
    // the last candidate.
    const Geometries::Point d = dir[stem];
    const std::size_t k = selectFootSpoke(node, dir, d, target, third);
    Geometries::Point foot;
    std::vector<std::size_t> passed;
    if (!findFootOnLine(d, dirLines[k], dirEnds[k], foot, passed) || !reachesFoot(d, foot) ||
        crossesOther(d, foot, otherOf(k))) {
        retry.push_back(node);
        return;
    }
    applyJunction(foot, k, passed, dirIndex[stem]);
}

// Projects points[a] on the segment from b to c and accepts the foot if it falls within it and can
// be reached from b, c and a inside flagged triangles. With useA false the last check starts from
// points[a + 1]. result may be overwritten even when false is returned.
bool SkeletonLinesOptimize::isCorrectResPoint1(std::vector<Geometries::Point>& points, std::size_t a, std::size_t b,
                                               std::size_t c, Geometries::Point& result, bool useA)
{
    const std::size_t from = useA ? a : a + 1;
    if (a >= points.size() || b >= points.size() || c >= points.size() || from >= points.size())
        return false;
    GeometryAlgorithm::cacPrjPoint2Line(points[b], points[c], points[a], result, GeometryAlgorithm::GeoALG_ZERO);
    if (!GeometryAlgorithm::checkPointOnLine(points[b], points[c], result, GeometryAlgorithm::GeoALG_ZERO))
        return false;
    return isSegmentInFlagTriangles(m_delaunayTopology, points[b], result) &&
           isSegmentInFlagTriangles(m_delaunayTopology, points[c], result) &&
           isSegmentInFlagTriangles(m_delaunayTopology, points[from], result);
}

// Looks for the junction where the line of points[a + 1] and points[a] meets that of b and c,
// instead of projecting. The way to it is checked from points[a], so a has to be the first entry
// of a pair. As above, result counts just after a true return.
bool SkeletonLinesOptimize::isCorrectResPoint2(std::vector<Geometries::Point>& points, std::size_t a, std::size_t b,
                                               std::size_t c, Geometries::Point& result)
{
    if (a + 1 >= points.size() || b >= points.size() || c >= points.size())
        return false;
    if (!GeometryAlgorithm::cacPointOnTwoLine(points[a + 1], points[a], points[b], points[c], result,
                                              GeometryAlgorithm::GeoALG_ZERO))
        return false;
    return isSegmentInFlagTriangles(m_delaunayTopology, points[a], result) &&
           isSegmentInFlagTriangles(m_delaunayTopology, points[b], result) &&
           isSegmentInFlagTriangles(m_delaunayTopology, points[c], result);
}

} // namespace RefineKernel
} // namespace Vel
