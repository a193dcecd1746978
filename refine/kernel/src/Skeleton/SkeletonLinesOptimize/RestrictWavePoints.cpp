// Single vertices and end points of the skeleton network: zig-zags between
// junctions straightened, the network led to the restrict point, and an
// end node moved with the ends of its spokes.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include "../SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

typedef Geometries::GeoVectorT<Point> RestrictPointVector;

// Sums the distances between consecutive points; fewer than two points give 0.
double restrictPolylineLength(const RestrictPointVector& points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += pointDistance(points[i - 1], points[i]);
    return length;
}

// Vertices from..to of the line (inclusive), appended.
void appendRestrictVertices(const LineString* line, std::size_t from, std::size_t to, RestrictPointVector& out)
{
    // The second bound cuts the range at the end of the line, and a start beyond `to` appends
    // nothing.
    for (std::size_t i = from; i <= to && i < line->getPointsCount(); ++i)
        out.push_back(line->getPoint(i));
}

} // namespace

// Looks for three-point arcs joining two three-spoke nodes and drops the middle vertex. Only
// geometry changes: both end points stay, so nodes and spoke counts are unaffected.
void SkeletonLinesOptimize::dealWavePoint()
{
    if (!m_topology)
        return;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!node || spokeCount(node) != 3)
            continue;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke || spokeCount(spokeFarNode(spoke, node)) != 3)
                continue;
            LineString* line = spoke->getLineString();
            if (!line || line->getPointsCount() != 3)
                continue;
            // The straight chord replaces the bend only if it passes the flag triangle test. An
            // arc is met from both of its nodes, but once shortened it has two points and fails
            // the count check above.
            if (isSegmentInFlagTriangles(m_delaunayTopology, line->getPoint(0), line->getPoint(2)))
                line->erase(line->begin() + 1);
        }
    }
}

// Finds the network point p nearest to the restrict point r, then either rebuilds the arc through
// p so that it ends at r, or leaves the arc and adds a separate connector from r to p.
void SkeletonLinesOptimize::dealRestrictPoint()
{
    if (!m_restrictPoint || !m_topology)
        return;
    const Point r = *m_restrictPoint;
    // Both lists grow together, so an index in lines names the owning arc in owners. The search
    // returns just a line, and this is the way back to its arc.
    Geometries::GeoVectorT<LineString*> lines;
    std::vector<TopoArc*> owners;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (arc && arc->getLineString()) {
            lines.push_back(arc->getLineString());
            owners.push_back(arc);
        }
    }
    if (lines.empty())
        return;
    Point p;
    LineString* nearestLine = nullptr;
    if (!CartoKernel::LineStringDistance::cacNearestPoint(r, lines, p, nearestLine, false) || !nearestLine)
        return;
    // The network already reaches the restrict point within tolerance, so a connector would be a
    // degenerate arc.
    if (pointDistance(p, r) <= m_fuzzyTolerance)
        return;
    TopoArc* a = nullptr;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == nearestLine) {
            a = owners[i];
            break;
        }
    }
    if (!a)
        return;

    // An empty result after the cases below means a connector. Wherever replace is set, built is
    // filled as well, so an arc is removed only when new geometry stands in for it.
    RestrictPointVector built;
    bool replace = false;
    const TopoNode* startNode = a->getStartNode();
    const TopoNode* endNode = a->getEndNode();
    const bool freeStart = spokeCount(startNode) == 1;
    const bool freeEnd = spokeCount(endNode) == 1;
    const LineString* line = a->getLineString();
    Point h;
    int segment = -1;
    // A computed nearest point may miss every segment by rounding: it is
    // then joined by a connector and the arc stays as it is.
    const bool located = startNode != endNode && (freeStart || freeEnd) &&
                         GeometryAlgorithm::hitOutline(line, p, m_fuzzyTolerance, &h, &segment, nullptr, false, false,
                                                       false, GeometryAlgorithm::GeoALG_ZERO) &&
                         segment >= 0 && static_cast<std::size_t>(segment) + 1 < line->getPointsCount();
    if (located) {
        // The arc is cut at p. With 5 vertices and s = 2, head is 0, 1, 2, p and tail is p, 3, 4;
        // p belongs to both.
        const std::size_t s = static_cast<std::size_t>(segment);
        const std::size_t last = line->getPointsCount() - 1;
        RestrictPointVector head;
        appendRestrictVertices(line, 0, s, head);
        head.push_back(p);
        RestrictPointVector tail;
        tail.push_back(p);
        appendRestrictVertices(line, s + 1, last, tail);
        const double hl = restrictPolylineLength(head);
        const double tl = restrictPolylineLength(tail);
        const bool bothLong = hl > m_tShapeLength && tl > m_tShapeLength;
        // Drops vertices 0 to s, so the arc now starts at r; toRestrict is the mirror case and
        // drops s + 1 to last.
        auto fromRestrict = [&]() {
            built.push_back(r);
            built.push_back(p);
            appendRestrictVertices(line, s + 1, last, built);
        };
        auto toRestrict = [&]() {
            appendRestrictVertices(line, 0, s, built);
            built.push_back(p);
            built.push_back(r);
        };
        // With one free end, only the free side may be given up, since the other end holds the
        // junction. For a limit of 10, a free head of 4 and a tail of 30, the head is replaced by
        // r; a head of 12 makes both long, and a connector is added instead.
        if (freeStart != freeEnd) {
            if (!bothLong) {
                replace = true;
                if (freeStart)
                    fromRestrict();
                else
                    toRestrict();
            }
        } else {
            bool beforeTail = true;
            bool connector = false;
            // Both ends are free from here on. A hit on the first segment skips the length and
            // angle tests and always replaces the start with r.
            if (s != 0) {
                beforeTail = false;
                if (bothLong || hl + tl <= 0.0) {
                    connector = true;
                } else {
                    // The ratio is turned so that it is at least 1: lengths 2 and 8 give 0.25,
                    // then 4. A zero tail gets 3.0 to pass the threshold without a division by
                    // zero; a zero head becomes infinite and passes too.
                    double q = tl > 0.0 ? hl / tl : 3.0;
                    if (q < 1.0)
                        q = tl / hl;
                    // One piece is more than twice the other, so the longer is kept and extended
                    // to r, whatever the angle.
                    if (q > 2.0) {
                        replace = true;
                        if (hl > tl) {
                            built = head;
                            built.push_back(r);
                        } else {
                            built.push_back(r);
                            built.insert(built.end(), tail.begin(), tail.end());
                        }
                    } else {
                        // When h sits on vertex s, that vertex gives no direction, so the
                        // neighbours s + 1 and s - 1 are used. The latter exists because s is not
                        // 0 here.
                        const bool atVertex = Point::Equal(h, line->getPoint(s), m_fuzzyTolerance);
                        const Point& f = line->getPoint(atVertex ? s + 1 : s);
                        const double right = angleAt(h, r, f);
                        // Angles from 30 to 150 degrees count as a side approach and get a
                        // connector. At 20 or 165 degrees r lies roughly along the arc, so one
                        // side is replaced.
                        if (std::fabs(right - piValue() / 2) > piValue() / 3) {
                            const Point& behind = line->getPoint(atVertex ? s - 1 : s);
                            // The side that r leans towards is the one dropped. With 20 degrees to
                            // the vertex behind and 160 to the one ahead, the head goes and the
                            // path r, p, tail runs on nearly straight.
                            beforeTail = angleAt(h, r, behind) < angleAt(h, r, line->getPoint(s + 1));
                        } else {
                            connector = true;
                        }
                    }
                }
            }
            // A filled result here comes from the length ratio branch and must not be extended a
            // second time.
            if (!connector && built.empty()) {
                replace = true;
                if (beforeTail)
                    fromRestrict();
                else
                    toRestrict();
            }
        }
    }
    // Reached by arcs that were not located, by two long pieces and by side approaches; replace is
    // still false for all of them.
    if (built.empty()) {
        built.push_back(r);
        built.push_back(p);
    }

    TopoArc* copy = a->clone();
    copy->setLineString(Geometries::GeometryFactory::createLineString(built), true);
    // The old arc goes before its substitute is inserted, so the two never overlap in the network.
    if (replace) {
        Algorithm::TopoUpdateInfo removal = m_topology->updateRemoveArc(a, false);
        m_topology->updateArcPostProcess(removal);
    }
    Algorithm::TopoUpdateInfo insertion = m_topology->updateInsertArc(copy, true);
    m_topology->updateArcPostProcess(insertion);
}

// Acts on end points only: of 5 points, index 0 moves the start node and 4 the end node, while 1
// to 3 change nothing. The move goes through the node, not the single arc, so that other arcs
// meeting there stay attached.
void SkeletonLinesOptimize::movePoint(TopoArc* arc, std::uint64_t index, Point point)
{
    if (!arc || !arc->getLineString() || arc->getPointsCount() == 0)
        return;
    TopoNode* node = nullptr;
    if (index == 0)
        node = arc->getStartNode();
    else if (index == arc->getPointsCount() - 1)
        node = arc->getEndNode();
    if (node)
        moveNodePoint(node, point);
}

} // namespace RefineKernel
} // namespace Vel
