// End-node repair: where the end of a skeleton arc lies when it sits on a
// corner of an end triangle. The candidates are the midpoints of the
// triangle's two edges at the corner and the corner itself; the one that
// carries the line on most straightly wins, unless the outline, an angle
// tolerance or the shape of the triangles around says otherwise.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../SkeletonNodeSpokes.h"
#include "EndLineWriter.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <algorithm>
#include <cmath>
#include <set>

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

// Shape classes of the triangles beside an end (flags of the choice).
constexpr unsigned char kShapeBothLong = 1;
// The classes are separate bits because the choosers test them with &, but endShapeClass returns
// at most one of them, and 0 when no class applies.
constexpr unsigned char kShapeLongSide = 2;
constexpr unsigned char kShapeShortSide = 4;
// The triangle type bit of the special neighbour triangles.
constexpr unsigned char kSpecialNeighbourBit = 0x08;

// Stricter than isRegionBorder: an edge with a triangle on one side only does not count here,
// because both flags must exist to differ.
bool isFlagChangeTriArc(const TriTopoArc* edge)
{
    return edge && edge->getLeftPolygon() && edge->getRightPolygon() &&
           edge->getLeftPolygon()->getFlag() != edge->getRightPolygon()->getFlag();
}

// A border of the flagged region: a side missing or the sides' flags differ.
bool isRegionBorder(const TriTopoArc* edge)
{
    return edge && (!edge->getLeftPolygon() || !edge->getRightPolygon() ||
                    edge->getLeftPolygon()->getFlag() != edge->getRightPolygon()->getFlag());
}

// The first match in list order wins. The list must hold no null entry, which
// fillEndSpecialTriangles sees to.
const TriTopoPolygon* findTriangleWithNode(const TriTopoNode* node,
                                           const std::vector<const TriTopoPolygon*>& triangles)
{
    for (const TriTopoPolygon* t : triangles) {
        if (t->containNode(node))
            return t;
    }
    return nullptr;
}

Point edgeMidpoint(const TriTopoArc* edge)
{
    return cacMidPoint(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint());
}

// The line's length with the vertex at the index taken at the point.
double lengthWithVertex(const Geometries::LineString& line, std::size_t index, const Point& point)
{
    // The line itself stays untouched, so several candidate positions can be measured before one
    // is written. Passing the vertex's own point gives the present length.
    double length = 0.0;
    for (std::size_t i = 1; i < line.getPointsCount(); ++i) {
        const Point& a = i - 1 == index ? point : line.getPoint(i - 1);
        const Point& b = i == index ? point : line.getPoint(i);
        length += pointDistance(a, b);
    }
    return length;
}

} // namespace

// The special neighbour triangles and their edges, when the extraction had
// special first triangles.
struct SkeletonLinesOptimize::EndSpecialTriangles {
    // The pointers belong to the triangulation and are only borrowed. Edges are looked up by
    // address, so the set has to come from the same triangulation as the triangle under repair.
    std::vector<const TriTopoPolygon*> triangles;
    std::set<const TriTopoArc*> edges;
};

void SkeletonLinesOptimize::fillEndSpecialTriangles(EndSpecialTriangles& special) const
{
    // Left empty, the lists make endShapeClass return 0 and the extended case of repairEndNode
    // leave the end alone.
    if (!m_hasSpecialFirstTriangles || !m_delaunayTopology)
        return;
    for (const TriTopoPolygon* k : m_delaunayTopology->getTriTopoPolygons()) {
        if (!k || !(k->getType() & kSpecialNeighbourBit))
            continue;
        special.triangles.push_back(k);
        for (unsigned long long i = 0; i < k->getArcsSize(); ++i)
            special.edges.insert(k->getArc(i));
    }
}

void SkeletonLinesOptimize::beginEndTrianglePass()
{
    // Dropping an earlier list first keeps a begin without a matching end from leaking it or
    // carrying it into the new pass. The new list is not built here but by the first repairEndNode
    // that needs it.
    endEndTrianglePass();
    m_inEndTrianglePass = true;
}

void SkeletonLinesOptimize::endEndTrianglePass()
{
    delete m_endSpecial;
    m_endSpecial = nullptr;
    m_inEndTrianglePass = false;
}

// Steps over the edge to the next triangle, takes its corner n opposite that edge and looks for a
// special triangle k with n as a corner. The class then compares two edges of k: o, opposite n,
// and e, the first other edge whose two sides differ in flag. Any link missing in this chain gives
// 0.
unsigned char SkeletonLinesOptimize::endShapeClass(const TriTopoArc* across, const TriTopoPolygon* tri,
                                                   const EndSpecialTriangles& special, double scale) const
{
    if (!across)
        return 0;
    const TriTopoPolygon* other =
        across->getLeftPolygon() == tri ? across->getRightPolygon() : across->getLeftPolygon();
    if (!other)
        return 0;
    const TriTopoNode* n = other->getNodeNotOnArc(across);
    const TriTopoPolygon* k = n ? findTriangleWithNode(n, special.triangles) : nullptr;
    if (!k)
        return 0;
    const TriTopoArc* o = k->getArcNotOnNode(n);
    const TriTopoArc* e = nullptr;
    for (unsigned long long i = 0; i < k->getArcsSize() && !e; ++i) {
        const TriTopoArc* edge = k->getArc(i);
        if (edge != o && isFlagChangeTriArc(edge))
            e = edge;
    }
    if (!o || !e)
        return 0;
    const double s = e->getArcLength();
    const double u = o->getArcLength();
    // Both edges longer than the limit settle the class before their ratio is looked at; a limit
    // of 0 or less switches this test off.
    if (m_lShapeToIShapeLength > 0 && std::min(s, u) > m_lShapeToIShapeLength)
        return kShapeBothLong;
    // With scale 2 and u = 4, s = 10 is a long side (10 >= 8), s = 2 a short side (2 <= 2) and s =
    // 5 neither. With scale 1 and equal lengths the long side wins, being tested first.
    if (s >= u * scale)
        return kShapeLongSide;
    if (s <= u / scale)
        return kShapeShortSide;
    return 0;
}

bool SkeletonLinesOptimize::outlineMeets(const Point& point) const
{
    // Without a prepared outline the answer is false for every point, so callers cannot tell
    // "outside" from "no outline".
    return m_preparedOutlineBuffer &&
           GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer, point.getEnvelope());
}

// Only picks a point and writes nothing. The rules apply in order: the outline, then angles that
// are nearly alike, then the shape class, then the widest angle at the vertex next to the end,
// where pi means straight on.
Point SkeletonLinesOptimize::maxAnglePointOptimize(TopoArc* arc, bool atEnd, Point a, Point b, double tolerance,
                                                   bool aOnBorder, bool bOnBorder, unsigned char flags,
                                                   bool checkOutline)
{
    const std::size_t n = arc->getPointsCount();
    const Point e = arc->getPoint(atEnd ? n - 1 : 0);
    if (n < 3)
        return e;
    const Point f = arc->getPoint(atEnd ? n - 2 : 1);
    const Point g = arc->getPoint(atEnd ? n - 3 : 2);
    // The outline decides only when it meets exactly one midpoint. If it meets both or neither,
    // the angles have to tell them apart.
    if (checkOutline && m_preparedOutlineBuffer) {
        const bool ina = outlineMeets(a);
        const bool inb = outlineMeets(b);
        if (ina && !inb)
            return a;
        if (inb && !ina)
            return b;
    }
    const double aa = angleAt(f, g, a);
    const double ab = angleAt(f, g, b);
    const double ae = angleAt(f, g, e);
    // Angles of 3.00, 3.05 and 2.98 spread over 0.07, so a tolerance of 0.1 treats them as equal
    // and distance decides instead.
    if (tolerance > std::max({aa, ab, ae}) - std::min({aa, ab, ae})) {
        // Angles alike: the longest end segment.
        const Point* best = &a;
        double far = GeometryAlgorithm::cacPtDist(f, a, false);
        const Point* others[2] = {&b, &e};
        for (const Point* c : others) {
            const double d = GeometryAlgorithm::cacPtDist(f, *c, false);
            // The strict comparison keeps the earlier candidate on equal distances, in the order
            // a, b, e.
            if (d > far) {
                far = d;
                best = c;
            }
        }
        return *best;
    }
    // Ties go to a before b and to b before e, so the present end wins only when its angle is
    // strictly the largest.
    const Point best = (aa >= ab && aa >= ae) ? a : (ab > aa && ab >= ae) ? b : e;
    // The shape class counts only when exactly one of the two edges is a border. It then overrides
    // the angles and takes the midpoint of the edge that is not the border. The short-side class
    // is not tested here, so it leaves the choice to the angles.
    if (aOnBorder != bOnBorder && flags != 0) {
        if (flags & kShapeBothLong)
            return aOnBorder ? b : a;
        if (flags & kShapeLongSide)
            return aOnBorder ? b : a;
    }
    // The present end must beat the better midpoint by at least the tolerance. With ae = 3.10, aa
    // = 3.02, ab = 2.90 and tolerance 0.1 the lead is 0.08, so a is returned.
    if (best == e) {
        const double m = std::max(aa, ab);
        if (tolerance > ae - m)
            return ab == m ? b : a;
        return e;
    }
    return best;
}

// Chooses between one midpoint c and the present end. The outline comes first, then the shape
// class, and the angle counts only when neither has decided.
Point SkeletonLinesOptimize::maxAnglePointOptimize3(TopoArc* arc, bool atEnd, Point c, unsigned char flags)
{
    const std::size_t n = arc->getPointsCount();
    const Point e = arc->getPoint(atEnd ? n - 1 : 0);
    if (n < 3)
        return e;
    const Point f = arc->getPoint(atEnd ? n - 2 : 1);
    const Point g = arc->getPoint(atEnd ? n - 3 : 2);
    if (m_preparedOutlineBuffer) {
        const bool inc = outlineMeets(c);
        const bool ine = outlineMeets(e);
        if (inc && !ine)
            return c;
        if (ine && !inc)
            return e;
    }
    // On equal angles the midpoint is taken, so an end moves off its corner unless the corner is
    // strictly straighter.
    const Point best = angleAt(f, g, c) >= angleAt(f, g, e) ? c : e;
    if (flags == 0)
        return best;
    if (flags & kShapeBothLong)
        return e;
    if (flags & kShapeLongSide)
        return c;
    if (flags & kShapeShortSide)
        return e;
    return best;
}

// With no copy set in the writer, the repair changes the arc's own line and moves the node along
// with it.
void SkeletonLinesOptimize::dealEndNode(TopoNode* node, TopoArc* arc, Point p, TriTopoPolygon* tri,
                                        TriTopoPolygon* partner, double tolerance, bool setFarEnd, bool extended,
                                        bool checkOutline)
{
    EndLineWriter writer;
    writer.arc = arc;
    repairEndNode(writer, node, p, tri, partner, tolerance, setFarEnd, extended, checkOutline);
}

// The writer holds the address of the caller's pointer, so a clone made at the first write reaches
// the caller, who then owns it. If the pointer is still null afterwards, the repair wrote nothing.
// The node keeps its point.
void SkeletonLinesOptimize::dealEndNode2(TopoNode* node, TopoArc* arc, Point p, TriTopoPolygon* tri,
                                         TriTopoPolygon* partner, double tolerance, bool setFarEnd, bool extended,
                                         bool checkOutline, Geometries::LineString*& line)
{
    EndLineWriter writer;
    writer.arc = arc;
    writer.copy = &line;
    repairEndNode(writer, node, p, tri, partner, tolerance, setFarEnd, extended, checkOutline);
}

// Tries the cases from the most special to the most general, and the first that applies ends the
// repair. Only the two-triangle case can fall through, when it has no far node or the outline is
// near. The point p must be a corner of tri, otherwise nothing changes; partner may be null.
void SkeletonLinesOptimize::repairEndNode(EndLineWriter& writer, TopoNode* node, const Point& p,
                                          const TriTopoPolygon* tri, const TriTopoPolygon* partner,
                                          double tolerance, bool setFarEnd, bool extended, bool checkOutline)
{
    TopoArc* arc = writer.arc;
    if (!arc || !node || !tri || arc->getPointsCount() < 2)
        return;
    const bool inCopy = writer.copy != nullptr;
    const std::size_t n = arc->getPointsCount();
    const bool atEnd = arc->getEndNode() == node;
    const std::size_t endIndex = atEnd ? n - 1 : 0;
    const TriTopoNode* corner = tri->searchTopoNode(p);
    const TriTopoArc* opp = corner ? tri->getArcNotOnNode(corner) : nullptr;
    if (!opp)
        return;
    // The names cross over on purpose: the edge that misses the end node of opp is the one from p
    // to its start node. So eS, bS and u belong together, as do eE, bE and t, and swapping one
    // alone would pair a midpoint with the wrong edge.
    const TriTopoArc* eS = tri->getArcNotOnNode(opp->getEndNode());
    const TriTopoArc* eE = tri->getArcNotOnNode(opp->getStartNode());
    const bool bS = isRegionBorder(eS);
    const bool bE = isRegionBorder(eE);
    const Point u = cacMidPoint(p, opp->getStartNode()->getPoint());
    const Point t = cacMidPoint(p, opp->getEndNode()->getPoint());

    EndSpecialTriangles local;
    // Within a pass the special triangles are gathered once and shared by the later repairs.
    // Outside a pass each call fills its own local list, since nothing would tell a kept list that
    // the triangulation has changed.
    if (m_inEndTrianglePass && !m_endSpecial) {
        m_endSpecial = new EndSpecialTriangles();
        fillEndSpecialTriangles(*m_endSpecial);
    }
    if (!m_endSpecial)
        fillEndSpecialTriangles(local);
    const EndSpecialTriangles& special = m_endSpecial ? *m_endSpecial : local;

    // The vertex at P (the last tried first) takes the point, and the node
    // with it; an end not at P is left alone rather than split from its node.
    auto moveEndAtP = [&](const Point& q) {
        std::size_t at = n;
        if (arc->getPoint(n - 1) == p)
            at = n - 1;
        else if (arc->getPoint(0) == p)
            at = 0;
        // Returning n, which is no valid index, tells the caller that neither end lies at p and
        // nothing was written.
        if (at == n)
            return n;
        writer.setVertex(at, q);
        writer.setNodePoint(node, q);
        return at;
    };

    // Extended apex: both edges at P bound the region.
    if (extended && bS && bE) {
        const bool sIn = special.edges.count(eS) != 0;
        const bool eIn = special.edges.count(eE) != 0;
        // The case needs exactly one of the two edges to belong to a special triangle. With both
        // or neither there is no telling which edge to cross and which to end on.
        if (sIn == eIn)
            return;
        // The class is measured across the special edge x, while the candidate point is the
        // midpoint of the other edge y.
        const TriTopoArc* x = sIn ? eS : eE;
        const TriTopoArc* y = sIn ? eE : eS;
        const unsigned char shape = endShapeClass(x, tri, special, m_lShapeToIShapeScale);
        if (n > 2)
            moveEndAtP(maxAnglePointOptimize3(arc, atEnd, edgeMidpoint(y), shape));
        return;
    }

    // Junction neighbour (the copy only): the midpoint that changes the
    // line's length least, unless both lengthen it.
    if (inCopy && partner && partner->getFlagedNeighborPolygonSize(true) == 3 &&
        !(m_hasSpecialFirstTriangles && bS != bE)) {
        const Geometries::LineString& line = *arc->getLineString();
        const double h = lengthWithVertex(line, endIndex, line.getPoint(endIndex));
        const double hu = lengthWithVertex(line, endIndex, u);
        const double ht = lengthWithVertex(line, endIndex, t);
        // One longer and one shorter result still allows a move. With h = 10, hu = 10.5 and ht =
        // 9.8 the changes are 0.5 and 0.2, so t is written; equal changes also give t.
        if (hu > h && ht > h)
            return;
        writer.setVertex(endIndex, std::fabs(hu - h) < std::fabs(ht - h) ? u : t);
        return;
    }

    // Two-triangle region crossed by a three-vertex arc: the longer diagonal
    // between the midpoints of the outer edges.
    if (partner && partner->getFlagedNeighborPolygonSize(true) == 1 && n == 3) {
        TopoNode* far = nullptr;
        if (inCopy) {
            far = atEnd ? arc->getStartNode() : arc->getEndNode();
        } else if (!node->getArcSpokes().empty() && node->getArcSpokes()[0]) {
            // In place, the far node is read through the node's first spoke; for the copy it comes
            // straight from the arc.
            const TopoArc* spoke = node->getArcSpokes()[0];
            far = spoke->getEndNode() == node ? spoke->getStartNode() : spoke->getEndNode();
        }
        if (far) {
            const Point q = far->getPoint();
            bool general = false;
            if (m_preparedOutlineBuffer) {
                Geometries::Envelope atP = p.getEnvelope();
                Geometries::Envelope atQ = q.getEnvelope();
                if (m_restrictLineBuffer > 0) {
                    atP.expandBy(m_restrictLineBuffer);
                    atQ.expandBy(m_restrictLineBuffer);
                }
                // The shortcut ignores the outline, so an outline near either end, within the
                // restrict buffer, sends the repair on to the angle choice.
                general = GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer, atP) ||
                          GeosBridge::GeometryPreparedAlgo::preparedintersects(m_preparedOutlineBuffer, atQ);
            }
            if (!general) {
                // Each diagonal joins midpoints on opposite sides: u with l, t with m. For p
                // (0,0), q (10,0), start (2,3) and end (8,-3), u-l runs from (1,1.5) to (9,-1.5)
                // and t-m from (4,-1.5) to (6,1.5), so u-l is the longer and the end goes to u.
                const Point m = cacMidPoint(q, opp->getStartNode()->getPoint());
                const Point l = cacMidPoint(q, opp->getEndNode()->getPoint());
                const bool alongU =
                    GeometryAlgorithm::cacPtDist(u, l, false) >= GeometryAlgorithm::cacPtDist(t, m, false);
                const std::size_t at = moveEndAtP(alongU ? u : t);
                if (at != n && setFarEnd) {
                    const Point& farPoint = alongU ? l : m;
                    // The near end sits at index 0 or n - 1, so the far one is the other of the
                    // two; no vertex has been added or removed in between.
                    writer.setVertex(at == 0 ? n - 1 : 0, farPoint);
                    writer.setNodePoint(far, farPoint);
                }
                return;
            }
        }
    }

    if (n >= 3) {
        // Below 1 both ratio tests of endShapeClass could hold at once: at 0.5, s = 3 and u = 4
        // pass 3 >= 2 as well as 3 <= 8. Such values are replaced by 2.
        const double scale = m_lShapeToIShapeScale < 1 ? 2.0 : m_lShapeToIShapeScale;
        unsigned char shape = 0;
        // A class is sought only when one edge is a border and the other is not, and it is
        // measured across the one that is not.
        if (bS && !bE)
            shape = endShapeClass(eE, tri, special, scale);
        else if (bE && !bS)
            shape = endShapeClass(eS, tri, special, scale);
        const Point h = maxAnglePointOptimize(arc, atEnd, u, t, tolerance, bS, bE, shape, checkOutline);
        // When cutBackShortEnd returns true the end counts as dealt with, and moving it to h as
        // well is skipped.
        if (n >= 4 && cutBackShortEnd(writer, atEnd, p, node, tolerance, u, t, h))
            return;
        moveEndAtP(h);
        return;
    }

    // Two vertices: the midpoint that keeps the length closest.
    const double length = pointDistance(arc->getPoint(0), arc->getPoint(1));
    // With two vertices there is no angle to measure, so the distance from the other vertex
    // decides. If the length is 10 and the midpoints lie 9 and 10.5 away, the second is taken, as
    // it changes the length by 0.5 rather than 1.
    const Point& from = atEnd ? arc->getPoint(0) : arc->getPoint(1);
    const double du = pointDistance(from, u);
    const double dt = pointDistance(from, t);
    const Point end = std::fabs(du - length) < std::fabs(dt - length) ? u : t;
    writer.setVertex(endIndex, end);
    writer.setNodePoint(node, end);
}

} // namespace RefineKernel
} // namespace Vel
