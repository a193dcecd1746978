// Three-way junction rebuild: the routines of the cut-back, the widths, the
// straight runs and the feet that the junction stages read.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "CrossNodeRoutines.h"

#include "../SkeletonNodeSpokes.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>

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

constexpr double kCutFarRatio = 100.0;
constexpr double kCutNearRatio = 3.8;

std::size_t neighbourIndex(const LineString* line, bool end)
{
    return end ? line->getPointsCount() - 2 : 1;
}

std::size_t farEndIndex(const LineString* line, bool end)
{
    return end ? 0 : line->getPointsCount() - 1;
}

struct CrossNodeAngle {
    double angle;
    std::size_t label;
};

} // namespace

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
    if (pi - angles[0].angle < tolerance && std::fabs(pi - angles[1].angle) < tolerance &&
        angles[2].angle < tolerance) {
        specialCut = smallest;
        specialSpoke = angles[2].label;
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
        return (smallest + largest) / 2.0;
    }
    double sorted[3] = {d[0], d[1], d[2]};
    std::sort(sorted, sorted + 3);
    if (sorted[0] <= 0.0)
        return 0.0;
    const double ratio = sorted[1] / sorted[0];
    if (ratio > kCutFarRatio)
        return 3.0 * sorted[0];
    if (ratio > kCutNearRatio)
        return 1.5 * sorted[0];
    return (sorted[0] + sorted[1]) / 2.0;
}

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
    if (shared.size() != 1)
        return 0.0;
    const std::size_t v = shared.front();
    const Point& a = corner[(v + 1) % 3];
    const Point& b = corner[(v + 2) % 3];
    return GeometryAlgorithm::cacPtDistToLine(a, b, corner[v], true, false, GeometryAlgorithm::GeoALG_ZERO);
}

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
        if (std::fabs(pi - angle) > tolerance)
            break;
        points.push_back(line->getPoint(s));
        indices.push_back(s);
        appended = true;
        at = s;
    }
    return appended;
}

bool findFootOnLine(const Point& p, const LineString* line, bool end, Point& foot, std::vector<std::size_t>& passed)
{
    passed.clear();
    if (!line || line->getPointsCount() < 2)
        return false;
    const std::size_t n = line->getPointsCount();
    for (std::size_t k = 0; k + 1 < n; ++k) {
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

void trimSpokesToJunction(LineString* const spokes[3], const std::size_t indices[3], const bool ends[3],
                          const Point& junction)
{
    for (std::size_t i = 0; i < 3; ++i) {
        LineString* line = spokes[i];
        if (!line || indices[i] >= line->getPointsCount())
            continue;
        const std::size_t n = line->getPointsCount();
        const std::size_t j = indices[i];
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
} // namespace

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
