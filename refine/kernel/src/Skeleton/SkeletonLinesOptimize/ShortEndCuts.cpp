// Short-end cut-backs of the end-node repair: an end whose last segment is
// short against crossLength and against the segment before it is replaced
// by the extension of the line to an outline edge, or by a midpoint.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../SkeletonNodeSpokes.h"
#include "CrossNodeRoutines.h"
#include "EndLineWriter.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using namespace SkeletonNodeSpokes;
using CrossNodeRoutines::findFlagedTriangleContainingPoint;

// Rule 1: the next segment more than five times the last.
constexpr double kCutFourVertexRatio = 5.0;
// Rule 3: the last segment under a third of crossLength (next more than
// three times it), or between a third and two thirds (next more than nine).
constexpr double kCutShortRate = 1.0 / 3.0;
constexpr double kCutMiddleRate = 1.0 / 1.5;
constexpr double kCutShortRatio = 3.0;
constexpr double kCutMiddleRatio = 9.0;
// Rule 3 takes the outline edges of the end triangle's corners at a bend of
// about a right angle (within 1.5 angle tolerances).
constexpr double kCutRightAngleTolerances = 1.5;

bool onCornerLine(const Point& a, const Point& b, const Point& p)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, p, true, false, GeometryAlgorithm::GeoALG_ZERO) == 0.0;
}

// The first segment whose line meets the line X-Y beyond Y.
bool cutAtSegment(const Point& x, const Point& y, const SkeletonLinesOptimize::EdgeSegmentList& segments, Point& out)
{
    for (const auto& segment : segments) {
        Point g;
        if (!GeometryAlgorithm::cacPointOnTwoLine(x, y, segment.first, segment.second, g,
                                                  GeometryAlgorithm::GeoALG_ZERO))
            continue;
        const double rate = GeometryAlgorithm::cacPointOnLineRate(x, g, y, GeometryAlgorithm::GeoALG_ZERO);
        if (rate > 0.0 && rate < 1.0) {
            out = g;
            return true;
        }
    }
    return false;
}

} // namespace

void SkeletonLinesOptimize::getOnlyOneEdgeSegment(const Point& p, const Point& q,
                                                  const Algorithm::DelaunayTopology* triangulation,
                                                  EdgeSegmentList& segments) const
{
    if (p == q || !triangulation)
        return;
    for (const TriTopoPolygon* t : triangulation->getTriTopoPolygons(p.getEnvelope())) {
        if (!t || !t->getFlag() || t->getFlagedNeighborPolygonSize(true) != 1 || t->getNodesSize() != 3)
            continue;
        const Point& c0 = t->getNode(0)->getPoint();
        const Point& c1 = t->getNode(1)->getPoint();
        const Point& c2 = t->getNode(2)->getPoint();
        const bool corner = p == c0 || p == c1 || p == c2;
        if (!corner && !onCornerLine(c0, c1, p) && !onCornerLine(c0, c2, p) && !onCornerLine(c1, c2, p))
            return;
        if (onCornerLine(c0, c1, q)) {
            segments.emplace_back(c0, c1);
            return;
        }
        if (onCornerLine(c0, c2, p)) {
            segments.emplace_back(c0, c2);
            return;
        }
        if (onCornerLine(c1, c2, p)) {
            segments.emplace_back(c1, c2);
            return;
        }
    }
}

void SkeletonLinesOptimize::collectEndTriangleEdges(const Point& p, EdgeSegmentList& segments) const
{
    getEdgeSegment(p, m_delaunayTopology, segments);
    if (!m_delaunayTopology)
        return;
    const TriTopoPolygon* t = getPointTriangle(p, m_delaunayTopology, true);
    if (!t || !t->getFlag())
        return;
    for (unsigned long long i = 0; i < t->getNodesSize(); ++i)
        getEdgeSegment(t->getNode(i)->getPoint(), m_delaunayTopology, segments);
}

bool SkeletonLinesOptimize::cutBackShortEnd(EndLineWriter& writer, bool atEnd, const Point& p, TopoNode* node,
                                            double tolerance, const Point& u, const Point& t, const Point& h)
{
    TopoArc* arc = writer.arc;
    const std::size_t n = arc->getPointsCount();
    if (n < 4)
        return false;
    // Indices counted inward from the end.
    auto inward = [&](std::size_t k) { return atEnd ? n - 1 - k : k; };
    const std::size_t endIndex = inward(0);
    const Point v1 = arc->getPoint(inward(1));
    const Point v2 = arc->getPoint(inward(2));
    const Point v3 = arc->getPoint(inward(3));
    const double c = m_crossLength;
    const double s1 = pointDistance(v1, v2);
    const double s2 = pointDistance(v2, v3);
    const double beta = angleAt(v2, v1, v3);
    const bool isolated = spokeCount(arc->getStartNode()) == 1 && spokeCount(arc->getEndNode()) == 1;

    auto finish = [&](const Point& g, std::vector<std::size_t> removed) {
        writer.setVertex(endIndex, g);
        std::vector<std::size_t> indices;
        for (std::size_t k : removed)
            indices.push_back(inward(k));
        writer.removeVertices(indices);
        writer.setNodePoint(node, g);
        return true;
    };

    // Rule 1: a four-vertex isolated line with a short last segment.
    if (n == 4 && isolated && s1 < c && s2 > kCutFourVertexRatio * s1) {
        if (angleAt(v1, p, v3) < piValue() / 2 && m_delaunayTopology) {
            const TriTopoPolygon* tm = findFlagedTriangleContainingPoint(cacMidPoint(v1, v2), m_delaunayTopology);
            if (tm && tm->getFlag()) {
                EdgeSegmentList segments;
                for (unsigned long long i = 0; i < tm->getNodesSize(); ++i)
                    getEdgeSegment(tm->getNode(i)->getPoint(), m_delaunayTopology, segments);
                Point g;
                if (cutAtSegment(v3, v2, segments, g))
                    return finish(g, {1});
            }
        }
        const double au = angleAt(v2, v3, u);
        const double at = angleAt(v2, v3, t);
        const double ap = angleAt(v2, v3, p);
        Point g = (au >= at && au >= ap) ? u : (at > au && at >= ap) ? t : p;
        if (g == p) {
            const double m = std::max(au, at);
            if (tolerance > ap - m)
                g = at == m ? t : u;
        }
        return finish(g, {1});
    }

    // Rule 2: a five- or six-vertex isolated line, nearly straight at V2.
    if ((n == 5 || n == 6) && isolated && s1 < c && s2 < c && pointDistance(p, v1) > kCutFourVertexRatio * s1 &&
        beta > piValue() - m_angleEpsilon) {
        return finish(angleAt(v1, p, u) < angleAt(v1, p, t) ? u : t, {});
    }

    // Rule 3: the extension of the segment before the tail to an outline edge.
    if ((s1 < c * kCutShortRate && s2 > kCutShortRatio * s1) ||
        (c * kCutShortRate < s1 && s1 < c * kCutMiddleRate && s2 > kCutMiddleRatio * s1)) {
        EdgeSegmentList segments;
        if (kCutRightAngleTolerances * m_angleEpsilon > std::fabs(beta - piValue() / 2))
            collectEndTriangleEdges(p, segments);
        else
            getOnlyOneEdgeSegment(p, h, m_delaunayTopology, segments);
        Point g;
        if (cutAtSegment(v3, v2, segments, g))
            return finish(g, {1});
    }

    // Rule 4: a long line ending in two short segments.
    if (s1 < c * kCutMiddleRate && s2 < c * kCutMiddleRate && n > 6) {
        const Point v4 = arc->getPoint(inward(4));
        const double s3 = pointDistance(v4, v3);
        if (s3 > kCutFourVertexRatio * s2 && s3 > kCutFourVertexRatio * s1) {
            if (s1 > c * kCutShortRate && s1 > kCutShortRatio * s2)
                return finish(h, {});
            EdgeSegmentList segments;
            collectEndTriangleEdges(p, segments);
            Point g;
            if (cutAtSegment(v4, v3, segments, g))
                return finish(g, {1, 2});
        }
    }
    return false;
}

} // namespace RefineKernel
} // namespace Vel
