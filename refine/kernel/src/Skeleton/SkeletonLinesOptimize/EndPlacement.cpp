// End placement at end triangles (the inside variant of the end-triangle
// pass): an arc's end at a corner of the flagged triangles moves to the
// midpoint of an edge along the outline, one triangle further on, or where
// the end-node repair puts it; an end the repair shortened too much comes
// back.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../SkeletonNodeSpokes.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

typedef std::vector<TriTopoPolygon*> PlacementTriangles;

// The triangle type bit of the special neighbour triangles.
constexpr unsigned char kPlacementSpecialBit = 0x08;
// A point within this squared distance of an edge's line lies on it.
constexpr double kPlacementOnEdge = 1e-6;

// The envelope query can also return triangles that merely lie near the point, so the flag and the
// corner are checked on each one.
void collectFlagedTrianglesAtCorner(const Point& point, const Algorithm::DelaunayTopology* triangulation,
                                    PlacementTriangles& list)
{
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(point.getEnvelope())) {
        if (t && t->getFlag() && t->containPoint(point))
            list.push_back(t);
    }
}

// Keeps the triangle that the arc's end segment runs through, together with those sharing more
// than a single corner with it. Triangles that only touch it at one corner belong to another part
// of the fan around the node.
void filterEndTriangles(const TopoNode* node, const TopoArc* arc, bool atEnd, PlacementTriangles& list)
{
    if (!arc || list.empty())
        return;
    const Point m = cacMidPoint(node->getPoint(), arc->getPoint(atEnd ? arc->getPointsCount() - 2 : 1));
    for (TriTopoPolygon* t : list) {
        if (!t || !t->getFlag() || !t->isInteriorPoint(m))
            continue;
        // Counting down keeps the remaining indices right after an erase. The return that follows
        // the loop is needed too, because erasing invalidates the outer loop's iterators.
        for (std::size_t i = list.size(); i-- > 0;) {
            TriTopoNode* shared = nullptr;
            if (list[i] && list[i] != t && list[i]->getFlag() && getSingleSharedNode(t, list[i], shared))
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
    // No triangle holds the segment's midpoint in its interior, and the empty list makes placeEnd
    // leave the end where it is.
    list.clear();
}

// Both corners and the middle must meet the outline, so an edge that only bridges two parts of it
// does not count. The growth applies to the middle alone; the corners are tested as they are.
bool isTriArcInOutline(const TriTopoArc* edge, const GeosBridge::PreparedGeometry* prepared, double grow)
{
    if (!edge || !prepared)
        return false;
    const Point& a = edge->getStartNode()->getPoint();
    const Point& b = edge->getEndNode()->getPoint();
    if (!GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, a.getEnvelope()) ||
        !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, b.getEnvelope()))
        return false;
    Geometries::Envelope middle = cacMidPoint(a, b).getEnvelope();
    if (grow > 0)
        middle.expandBy(grow);
    return GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, middle);
}

// An edge with a triangle on one side only is a border just when that triangle is flagged, whereas
// isRegionBorder in the end-node repair accepts it whatever the flag.
bool isBorderTriArc(const TriTopoArc* edge)
{
    if (!edge)
        return false;
    const TriTopoPolygon* l = edge->getLeftPolygon();
    const TriTopoPolygon* r = edge->getRightPolygon();
    if (!l)
        return r && r->getFlag();
    if (!r)
        return l->getFlag();
    return l->getFlag() != r->getFlag();
}

bool findTriArcThroughPoint(const TriTopoPolygon* triangle, const Point& point, const TriTopoArc*& edge)
{
    // A corner is refused because it lies on two edges at once and the first one found would be
    // arbitrary. On false the caller's edge is left unset.
    if (!triangle || !triangle->getFlag() || triangle->containPoint(point))
        return false;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i) {
        const TriTopoArc* e = triangle->getArc(i);
        if (e && GeometryAlgorithm::cacPtDistToLine(e->getStartNode()->getPoint(), e->getEndNode()->getPoint(),
                                                    point, true, false, GeometryAlgorithm::GeoALG_ZERO) <
                     kPlacementOnEdge) {
            edge = e;
            return true;
        }
    }
    return false;
}

// The edges of the triangle with an end at the point, in edge order.
std::vector<const TriTopoArc*> edgesAtPoint(const TriTopoPolygon* t, const Point& p)
{
    // For a corner of the triangle this gives its two edges there, and for a point that is no
    // corner an empty list, so callers check the size before indexing.
    std::vector<const TriTopoArc*> out;
    for (unsigned long long i = 0; i < t->getArcsSize(); ++i) {
        const TriTopoArc* e = t->getArc(i);
        if (e && (e->getStartNode()->getPoint() == p || e->getEndNode()->getPoint() == p))
            out.push_back(e);
    }
    return out;
}

Point edgeMiddle(const TriTopoArc* edge)
{
    return cacMidPoint(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint());
}

// The arc's line and node, edited in place; each vertex edit is made on the
// caller's existing copy of the line as well, so that a copy installed
// later keeps the end on its node.
struct PlacementEnd {
    TopoArc* arc;
    TopoNode* node;
    bool atEnd;
    // Null as long as the caller has no copy. It is not owned here, and the repair lambda of
    // placeEnd sets it again whenever a copy may have been made.
    Geometries::LineString* mirror;

    std::size_t endIndexOf(const Geometries::LineString* line) const
    {
        // Worked out for each line on its own, since the end index depends on that line's vertex
        // count.
        return atEnd ? line->getPointsCount() - 1 : 0;
    }
    void setEnd(const Point& x)
    {
        for (Geometries::LineString* line : lines()) {
            Point& at = line->getPoint(endIndexOf(line));
            at.setX(x.getX());
            at.setY(x.getY());
        }
        node->setPoint(x);
    }
    // The end segment becomes two through p to q.
    void extend(const Point& p, const Point& q)
    {
        // The old end point is dropped and the line grows by one vertex: A, B, E becomes A, B, p,
        // q. At the start the first vertex is overwritten before q goes in front of it, giving q,
        // p, B, A.
        for (Geometries::LineString* line : lines()) {
            Geometries::GeoVectorT<Point>& points = line->getPoints();
            if (atEnd) {
                points[points.size() - 1] = p;
                points.push_back(q);
            } else {
                points[0] = p;
                points.insert(points.begin(), q);
            }
        }
        node->setPoint(q);
    }
    // The end vertex becomes P2 followed by the apex.
    void appendThrough(const Point& p2, const Point& apex)
    {
        for (Geometries::LineString* line : lines()) {
            Geometries::GeoVectorT<Point>& points = line->getPoints();
            if (atEnd) {
                points.pop_back();
                points.push_back(p2);
                points.push_back(apex);
            } else {
                points.insert(points.begin(), p2);
                points[0] = apex;
            }
        }
        node->setPoint(apex);
    }
    // Back to P0 when the end segment is now much shorter than before.
    bool restore(double l0, double factor, const Point& p0)
    {
        // A factor of 0 or less turns the restoring off. The result is true only when the end was
        // really put back, which placeEnd uses to decide whether to go on.
        if (!node || factor <= 0)
            return false;
        const std::size_t n = arc->getPointsCount();
        const Point& next = arc->getPoint(arc->getEndNode() == node ? n - 2 : 1);
        const double l1 = GeometryAlgorithm::cacPtDist(node->getPoint(), next, false);
        // Both lengths come from the same distance call with the same flag, so they compare
        // directly. With l0 = 9, l1 = 2 and factor 4 the end goes back (9 > 8); with l1 = 3 it
        // stays.
        if (!(l0 > l1 * factor))
            return false;
        // A copy of the point, because the end vertex is found by comparing with it and the node
        // is moved only after the lines.
        const Point now = node->getPoint();
        for (Geometries::LineString* line : lines()) {
            const std::size_t last = line->getPointsCount() - 1;
            // The value last + 1 marks a line with no end at the node's present point, and such a
            // line is left alone.
            const std::size_t at = line->getPoint(0) == now ? 0 : line->getPoint(last) == now ? last : last + 1;
            if (at <= last) {
                line->getPoint(at).setX(p0.getX());
                line->getPoint(at).setY(p0.getY());
            }
        }
        node->setPoint(p0);
        return true;
    }

private:
    std::vector<Geometries::LineString*> lines()
    {
        // Collected afresh at each edit, because the mirror can appear between two edits.
        std::vector<Geometries::LineString*> out{arc->getLineString()};
        if (mirror)
            out.push_back(mirror);
        return out;
    }
};

} // namespace

void SkeletonLinesOptimize::modifyEnd(TopoNode* node, TopoArc* arc, double angle, double factor)
{
    placeEnd(node, arc, angle, factor, nullptr);
}

void SkeletonLinesOptimize::modifyEnd2(TopoNode* node, TopoArc* arc, double angle, double factor,
                                       Geometries::LineString*& line)
{
    placeEnd(node, arc, angle, factor, &line);
}

// Sorts the cases by how many flagged triangles around the end remain after filtering: one, three
// or two. The one-triangle case works for any extraction, the other two only with special first
// triangles. Any other count leaves the end unmoved.
void SkeletonLinesOptimize::placeEnd(TopoNode* node, TopoArc* arc, double angle, double factor,
                                     Geometries::LineString** copy)
{
    if (!node || !arc || arc->getPointsCount() < 2 || !m_delaunayTopology)
        return;
    const bool atEnd = arc->getEndNode() == node;
    // The point and the end segment's length are taken before anything moves, since restore needs
    // both as they were at the start.
    const Point p0 = node->getPoint();
    const std::size_t n0 = arc->getPointsCount();
    const double l0 = GeometryAlgorithm::cacPtDist(p0, arc->getPoint(atEnd ? n0 - 2 : 1), false);
    PlacementTriangles triangles;
    collectFlagedTrianglesAtCorner(p0, m_delaunayTopology, triangles);
    if (triangles.empty())
        return;
    filterEndTriangles(node, arc, atEnd, triangles);
    if (triangles.empty())
        return;
    PlacementEnd end{arc, node, atEnd, copy ? *copy : nullptr};
    auto repair = [&](const Point& p, TriTopoPolygon* tri, TriTopoPolygon* partner, bool setFarEnd, bool extended,
                      bool checkOutline) {
        if (copy) {
            dealEndNode2(node, arc, p, tri, partner, angle, setFarEnd, extended, checkOutline, *copy);
            // The repair may just have made the copy, so the mirror is refreshed; otherwise later
            // edits would reach the arc's line but not the copy.
            end.mirror = *copy;
        } else {
            dealEndNode(node, arc, p, tri, partner, angle, setFarEnd, extended, checkOutline);
        }
    };

    if (triangles.size() == 1) {
        TriTopoPolygon* d = triangles[0];
        // Only a triangle with a single flagged neighbour ends the region; that neighbour is the
        // partner the repair works with.
        if (d->getFlagedNeighborPolygonSize(true) != 1)
            return;
        TriTopoPolygon* partner = d->getFlagedNeighborPolygon(0, true);
        const std::vector<const TriTopoArc*> atP = edgesAtPoint(d, p0);
        if (atP.size() != 2)
            return;
        const bool inA = isTriArcInOutline(atP[0], m_preparedOutlineBuffer, m_restrictLineBuffer);
        const bool inB = isTriArcInOutline(atP[1], m_preparedOutlineBuffer, m_restrictLineBuffer);
        const TriTopoArc* chosen = nullptr;
        if (inA && !inB) {
            chosen = atP[0];
        } else if (inB && !inA) {
            chosen = atP[1];
        } else if (inA && inB) {
            // With both edges in the outline, length decides only if one is shorter than the
            // buffer and the other longer. For a buffer of 5, lengths 3 and 8 pick the second,
            // while 6 and 8 pick none and the repair takes over.
            const double lenA = atP[0]->getArcLength();
            const double lenB = atP[1]->getArcLength();
            if (lenA < m_outlineBuffer && lenB > m_outlineBuffer)
                chosen = atP[1];
            else if (lenB < m_outlineBuffer && lenA > m_outlineBuffer)
                chosen = atP[0];
        }
        if (chosen) {
            const Point middle = edgeMiddle(chosen);
            if (!copy) {
                end.setEnd(middle);
            } else {
                // Here only the copy changes, cloned now if the caller has none; the arc's line
                // and the node keep the old end.
                if (!*copy)
                    *copy = arc->getLineString()->clone();
                Point& at = (*copy)->getPoint(atEnd ? (*copy)->getPointsCount() - 1 : 0);
                at.setX(middle.getX());
                at.setY(middle.getY());
            }
            return;
        }
        // The repair may move the far end too and checks the outline. Restore must come after it,
        // as it measures the end segment the repair left behind.
        repair(p0, d, partner, true, false, true);
        end.restore(l0, factor, p0);
        return;
    }
    if (!m_hasSpecialFirstTriangles)
        return;

    if (triangles.size() == 3) {
        std::vector<TriTopoPolygon*> ends;
        for (TriTopoPolygon* t : triangles) {
            if (t->getFlagedNeighborPolygonSize(true) == 1)
                ends.push_back(t);
        }
        // Gives null when the triangle has no border edge at the corner or has two, since there is
        // then no single edge to place the end on.
        auto singleBorderEdge = [&](const TriTopoPolygon* t) -> const TriTopoArc* {
            const TriTopoArc* found = nullptr;
            int count = 0;
            for (const TriTopoArc* e : edgesAtPoint(t, p0)) {
                if (isBorderTriArc(e)) {
                    found = e;
                    ++count;
                }
            }
            return count == 1 ? found : nullptr;
        };
        if (ends.size() == 1) {
            const TriTopoArc* e = singleBorderEdge(ends[0]);
            if (!e)
                return;
            if (m_preparedOutlineBuffer &&
                !GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer,
                                                                      e->getStartNode()->getPoint().getEnvelope()) &&
                GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer,
                                                                     e->getEndNode()->getPoint().getEnvelope()))
                return;
            end.setEnd(edgeMiddle(e));
            return;
        }
        if (ends.size() != 2)
            return;
        const TriTopoArc* a1 = singleBorderEdge(ends[0]);
        const TriTopoArc* a2 = singleBorderEdge(ends[1]);
        if (!a1 || !a2)
            return;
        const bool in1 = isTriArcInOutline(a1, m_preparedOutlineBuffer, m_restrictLineBuffer);
        const bool in2 = isTriArcInOutline(a2, m_preparedOutlineBuffer, m_restrictLineBuffer);
        // Exactly one of the two border edges runs in the outline, so its midpoint is taken
        // without looking at angles.
        if (in2 && !in1) {
            end.setEnd(edgeMiddle(a2));
        } else if (in1 && !in2) {
            end.setEnd(edgeMiddle(a1));
        } else if (in1 && in2 && n0 >= 3) {
            // Here g is the vertex next to the end and f the one beyond it, and the angles are
            // taken at g. That needs three vertices.
            const Point g = arc->getPoint(atEnd ? n0 - 2 : 1);
            const Point f = arc->getPoint(atEnd ? n0 - 3 : 2);
            const Point m1 = edgeMiddle(a1);
            const Point m2 = edgeMiddle(a2);
            const double al0 = angleAt(g, f, p0);
            const double al1 = angleAt(g, f, m1);
            const double al2 = angleAt(g, f, m2);
            // A midpoint is used only if it continues the line more straightly than the present
            // end. With al0 = 2.8, al1 = 2.9 and al2 = 3.0 the end goes to m2; equal gains also
            // give m2, and no gain leaves the end in place.
            if (al1 > al0)
                end.setEnd(al2 > al0 && al2 >= al1 ? m2 : m1);
            else if (al2 > al0)
                end.setEnd(m2);
        }
        return;
    }
    if (triangles.size() != 2)
        return;

    // Two triangles: an end triangle D and the middle triangle M beside it.
    const unsigned long long k0 = triangles[0]->getFlagedNeighborPolygonSize(true);
    const unsigned long long k1 = triangles[1]->getFlagedNeighborPolygonSize(true);
    TriTopoPolygon* d = nullptr;
    TriTopoPolygon* m = nullptr;
    // One triangle must end the region and the other must have two flagged neighbours, in either
    // order. Other pairs are left alone.
    if (k0 == 1 && k1 == 2) {
        d = triangles[0];
        m = triangles[1];
    } else if (k0 == 2 && k1 == 1) {
        d = triangles[1];
        m = triangles[0];
    } else {
        return;
    }
    std::vector<const TriTopoArc*> sd;
    for (unsigned long long i = 0; i < d->getArcsSize(); ++i)
        sd.push_back(d->getArc(i));
    std::vector<const TriTopoArc*> sm = edgesAtPoint(m, p0);
    const TriTopoArc* s = nullptr;
    const TriTopoArc* o = nullptr;
    // Sorts the edges by address: s is the one the two triangles share, o the middle triangle's
    // other edge at the corner, and sd keeps the end triangle's two remaining edges. s and o are
    // set together or both stay null.
    if (sd.size() == 3 && sm.size() == 2) {
        std::vector<const TriTopoArc*> common;
        for (const TriTopoArc* e : sd) {
            if (std::find(sm.begin(), sm.end(), e) != sm.end())
                common.push_back(e);
        }
        if (common.size() == 1) {
            s = common[0];
            sd.erase(std::find(sd.begin(), sd.end(), s));
            sm.erase(std::find(sm.begin(), sm.end(), s));
            if (sm.size() == 1)
                o = sm[0];
        }
    }
    bool anyIn = false;
    bool otherIn = false;
    std::vector<const TriTopoArc*> q;
    if (sd.size() == 2 && o && s && m_preparedOutlineBuffer) {
        otherIn = isTriArcInOutline(o, m_preparedOutlineBuffer, m_restrictLineBuffer);
        for (const TriTopoArc* e : sd) {
            if (isTriArcInOutline(e, m_preparedOutlineBuffer, m_restrictLineBuffer))
                q.push_back(e);
        }
        anyIn = !q.empty();
    }
    // The middle of the shared edge is where the line crosses from the middle triangle into the
    // end triangle. Without a shared edge the old end stands in for it.
    const Point dmid = s ? edgeMiddle(s) : p0;
    // The outline runs along the end triangle only, so the line is led into it. A hit in the
    // outline implies that s was found, so s can be used here without a check.
    if (anyIn && !otherIn) {
        if (q.size() == 2) {
            // With both outer edges in the outline the line first goes to the corner opposite the
            // shared edge. This must precede the repair, which does nothing unless its point is a
            // corner of the triangle.
            end.extend(dmid, d->getNodeNotOnArc(s)->getPoint());
            repair(node->getPoint(), d, m, false, false, false);
        } else {
            end.extend(dmid, edgeMiddle(q[0]));
        }
        return;
    }
    // The outline follows the middle triangle's free edge alone, so the end goes to that edge's
    // midpoint, by way of the shared edge.
    if (otherIn && !anyIn) {
        end.extend(dmid, edgeMiddle(o));
        return;
    }
    bool extended = false;
    TriTopoPolygon* tri = m;
    // What follows handles the outline favouring both sides or neither. A middle triangle with
    // more than two neighbours is searched for a flagged special one other than the end triangle;
    // only its existence matters.
    if (m->getNeighborPolygonSize() > 2 && s) {
        TriTopoPolygon* x = nullptr;
        for (unsigned long long i = 0; i < m->getNeighborPolygonSize() && !x; ++i) {
            TriTopoPolygon* nb = m->getNeighborPolygon(i);
            if (nb && nb->getFlag() && nb != d && (nb->getType() & kPlacementSpecialBit))
                x = nb;
        }
        if (x && arc->getPointsCount() >= 3) {
            const std::size_t n = arc->getPointsCount();
            const Point g = arc->getPoint(atEnd ? n - 2 : 1);
            const Point f = arc->getPoint(atEnd ? n - 3 : 2);
            const double beta = angleAt(g, f, p0);
            const double gamma = angleAt(g, f, dmid);
            // An end that meets the outline and is already nearly straight stays as it is. With an
            // epsilon of 0.1, an angle of 3.0 is about 0.14 from pi, which is under 0.2, so
            // nothing moves.
            if (m_preparedOutlineBuffer && 2 * m_angleEpsilon > std::fabs(piValue() - beta) &&
                GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer, p0.getEnvelope()))
                return;
            // The line enters the end triangle if the shared edge's midpoint is straighter than
            // the old end or nearly straight by itself. The repair then works on the end triangle
            // instead of the middle one.
            if (gamma > beta || m_angleEpsilon > std::fabs(piValue() - gamma)) {
                end.extend(dmid, d->getNodeNotOnArc(s)->getPoint());
                extended = true;
                tri = d;
            }
        }
    }
    // Read after the possible extension: it is the end triangle's far corner if the line was
    // extended, else the old end. Either way it is the corner the repair starts from.
    const Point c = node->getPoint();
    TriTopoPolygon* partner = nullptr;
    if (extended) {
        partner = m;
    } else {
        // The middle triangle has exactly two flagged neighbours and one is the end triangle, so
        // the partner is whichever of them is not.
        TriTopoPolygon* first = m->getFlagedNeighborPolygon(0, true);
        partner = first != d ? first : m->getFlagedNeighborPolygon(1, true);
    }
    if (!partner)
        return;
    repair(c, tri, partner, false, extended, false);
    const Point p2 = node->getPoint();
    // The node did not move, which is also what happens when the repair writes to the copy, so
    // there is no new position to follow up.
    if (p2 == c) {
        end.restore(l0, factor, p0);
        return;
    }
    const TriTopoArc* through = nullptr;
    // Equal flags on both sides mean the new end lies on an edge inside the region rather than on
    // its border, so the line may have to go on. The edge pointer is set only when the search
    // succeeds, so the search must be tested first.
    if (findTriArcThroughPoint(tri, p2, through) && through->getLeftPolygon() && through->getRightPolygon() &&
        through->getLeftPolygon()->getFlag() == through->getRightPolygon()->getFlag()) {
        const TriTopoArc* e2 = nullptr;
        // The line can go on only if the new end lies on an edge of the end triangle too.
        // Otherwise the end stays, unless it became too short.
        if (!findTriArcThroughPoint(d, p2, e2)) {
            end.restore(l0, factor, p0);
            return;
        }
        // An end put back to its old point must not be lengthened from the rejected one.
        if (end.restore(l0, factor, p0))
            return;
        end.appendThrough(p2, d->getNodeNotOnArc(e2)->getPoint());
        // The node now stands on the corner opposite the crossed edge, so the end triangle is
        // repaired from there, with its single flagged neighbour as the partner and the outline
        // checked.
        repair(node->getPoint(), d, d->getFlagedNeighborPolygon(0, true), false, false, true);
        return;
    }
    // The new end does not lie on an inner edge, so it is final apart from the check on its
    // length.
    end.restore(l0, factor, p0);
}

} // namespace RefineKernel
} // namespace Vel
