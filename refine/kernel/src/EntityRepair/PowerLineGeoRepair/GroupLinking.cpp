// The links of one prepared group of dangling ends, chosen by its number of
// ends: facing ends on one line joined straight, ends at an angle through
// the crossing of their lines, the rest led to a linkMidpoint or centroid.
// Points are read from the points vector [P0, Q0, P1, Q1, ...].

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include "DangleEnds.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::Point;

namespace {

const double kLinkZero = GeometryAlgorithm::GeoALG_ZERO;
// The parameter tolerance of the crossing test between two links.
const double kLinkCrossingTolerance = 1e-10;

const Point& linkP(const EndPointVector& points, std::size_t i)
{
    // End i takes two places: end 2 has its P at index 4 and its Q at index 5.
    return points[2 * i];
}

const Point& linkQ(const EndPointVector& points, std::size_t i)
{
    return points[2 * i + 1];
}

Point linkMidpoint(const Point& a, const Point& b)
{
    return Point(a.getX() + (b.getX() - a.getX()) / 2, a.getY() + (b.getY() - a.getY()) / 2);
}

using DangleEnds::linkLower;
using DangleEnds::linkOwn;

// The crossing of the lines of two ends; false for parallel lines, whose
// sentinel point must never become a vertex.
bool crossingOfEndLines(const EndPointVector& points, std::size_t i, std::size_t j, Point& x)
{
    // The result must be checked before x is used.
    return GeometryAlgorithm::cacPointOn2Line(linkP(points, i), linkQ(points, i), linkP(points, j), linkQ(points, j), x, kLinkZero);
}

// Greedy matching: the relation of the smallest distance first (the first
// on a tie), each end used once; the matched relations in matching order.
TopoArcRelationList matchFacingGreedily(TopoArcRelationList relations, const DanglePairVector& pairs,
                                  const EndPointVector& points, EntityGeoRepair::TopoArcVector& arcs)
{
    // The relations come in by value because the loop consumes them, one per round, while the
    // caller's list stays whole. With distances 2 for ends 0-1, 3 for 1-2 and 4 for 2-3, the first
    // is linked, the second is dropped because end 1 is used, and the third is linked.
    TopoArcRelationList matched;
    std::vector<bool> used(pairs.size(), false);
    while (!relations.empty()) {
        auto best = relations.begin();
        for (auto it = relations.begin(); it != relations.end(); ++it)
            if (it->distance < best->distance)
                best = it;
        // Copied before the erase, which invalidates the iterator.
        const EntityGeoRepair::TopoArcRelation relation = *best;
        relations.erase(best);
        if (used[relation.first] || used[relation.second])
            continue;
        linkLower({linkP(points, relation.first), linkP(points, relation.second)}, pairs[relation.first].second,
                  pairs[relation.second].second, arcs);
        used[relation.first] = used[relation.second] = true;
        matched.push_back(relation);
    }
    return matched;
}

void keepFacingRelations(TopoArcRelationList& relations)
{
    // Only relation code 2 is joined straight from P to P, so the other codes must be gone before
    // the greedy matching, which does not look at the code.
    relations.erase(std::remove_if(relations.begin(), relations.end(),
                                   [](const EntityGeoRepair::TopoArcRelation& r) { return r.relation != 2; }),
                    relations.end());
}

bool relationTouches(const EntityGeoRepair::TopoArcRelation& relation, std::size_t end)
{
    return relation.first == end || relation.second == end;
}

} // namespace

void PowerLineGeoRepair::processTwoArcs(const DanglePairVector& pairs, TopoArcVector& arcs)
{
    EndPointVector points;
    // The call fills points, so it has to come before the references below, and points must not
    // grow while they are in use.
    const char code = calcLineRelation(pairs[0], pairs[1], points);
    const Point& p0 = linkP(points, 0);
    const Point& q0 = linkQ(points, 0);
    const Point& p1 = linkP(points, 1);
    const Point& q1 = linkQ(points, 1);
    // Code 5 bends the link at the crossing of the two lines. With Q0 = (0, 0), P0 = (1, 0), Q1 =
    // (3, 3) and P1 = (3, 1) the lines meet at (3, 0), and the link runs (1, 0), (3, 0), (3, 1).
    if (code == 5) {
        Point x;
        if (!crossingOfEndLines(points, 0, 1, x))
            return;
        const double d = m_collinearLineDisEpsilon;
        const bool atEnd0 = Point::Equal(x, p0, d) || Point::Equal(x, q0, d);
        const bool aheadOfBoth = GeometryAlgorithm::cacPointLeftRightOnLine(p0, q0, x, kLinkZero) == 1 &&
            GeometryAlgorithm::cacPointLeftRightOnLine(p1, q1, x, kLinkZero) == 1;
        if (atEnd0 || aheadOfBoth)
            linkLower({p0, x, p1}, pairs[0].second, pairs[1].second, arcs);
    } else if (code == 2) {
        // P0 - Q0 points out of the first arc, so the dot product is positive when P1 lies ahead
        // of that end. With Q0 = (0, 0) and P0 = (1, 0), P1 = (3, 0) gives 2 and is linked; P1 =
        // (-1, 0) gives -2 and is not, as the link would run back over the arc.
        const double ahead = (p0.getX() - q0.getX()) * (p1.getX() - p0.getX()) +
            (p0.getY() - q0.getY()) * (p1.getY() - p0.getY());
        if (ahead > 0)
            linkLower({p0, p1}, pairs[0].second, pairs[1].second, arcs);
    }
}

// Three ends form three pairs, and the counts of collinear and parallel pairs choose the mode.
// Some mixes deliberately end without a link, such as no collinear pair but one or two parallel
// ones.
void PowerLineGeoRepair::processThreeArcs(const DanglePairVector& pairs, TopoArcVector& arcs)
{
    TopoArcRelationList collinear;
    TopoArcRelationList parallel;
    EndPointVector points;
    checkCollinearingLines(pairs, collinear, parallel, points);
    // All three pairs are parallel, so no two of the lines have a crossing to lead a link through.
    if (parallel.size() == 3)
        return;
    if (collinear.size() == 1) {
        const TopoArcRelation& r = collinear.front();
        if (r.relation == 2 && !parallel.empty())
            linkLower({linkP(points, r.first), linkP(points, r.second)}, pairs[r.first].second, pairs[r.second].second, arcs);
        else if (r.relation == 2)
            processMode1(pairs, points, collinear, arcs);
        else if (r.relation == 1 && parallel.empty())
            processMode6(pairs, points, collinear, arcs);
        return;
    }
    if (!collinear.empty()) {
        // Code 1 pairs are dropped before processMode5, which looks only at distances and could
        // otherwise pick one of them.
        collinear.erase(std::remove_if(collinear.begin(), collinear.end(),
                                       [](const TopoArcRelation& r) { return r.relation == 1; }),
                        collinear.end());
        if (!collinear.empty())
            processMode5(pairs, points, collinear, arcs);
        return;
    }
    if (parallel.empty())
        processMode3(pairs, points, arcs);
}

void PowerLineGeoRepair::processFourArcs(const DanglePairVector& pairs, TopoArcVector& arcs)
{
    TopoArcRelationList collinear;
    TopoArcRelationList parallel;
    EndPointVector points;
    if (!checkCollinearingLines(pairs, collinear, parallel, points)) {
        // Each end gets its own link to the mean of the four end points. Ends at (0, 0), (4, 0),
        // (4, 4) and (0, 4) meet at (2, 2). An end that already lies on the centroid gets no link,
        // because linkOwn drops a path whose points coincide.
        Point centroid(0, 0);
        for (std::size_t i = 0; i < 4; ++i) {
            centroid.setX(centroid.getX() + linkP(points, i).getX() / 4);
            centroid.setY(centroid.getY() + linkP(points, i).getY() / 4);
        }
        for (std::size_t i = 0; i < 4; ++i)
            linkOwn({linkP(points, i), centroid}, pairs[i].second, arcs);
        return;
    }
    keepFacingRelations(collinear);
    // With several facing pairs the matching decides which ends join; with none it adds nothing.
    // Only a single pair leaves two ends to be handled below.
    if (collinear.size() != 1) {
        matchFacingGreedily(collinear, pairs, points, arcs);
        return;
    }
    const std::size_t a = collinear.front().first;
    const std::size_t b = collinear.front().second;
    const Point& pa = linkP(points, a);
    const Point& pb = linkP(points, b);
    linkLower({pa, pb}, pairs[a].second, pairs[b].second, arcs);
    // Collects the two ends outside the linked pair in index order: a = 1 and b = 3 leave s = 0
    // and f = 2.
    std::size_t others[2];
    std::size_t count = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (i != a && i != b)
            others[count++] = i;
    const std::size_t s = others[0];
    const std::size_t f = others[1];
    // Counts the parallel pairs that involve a linked end. When it is zero, the only pair that can
    // still be parallel is s with f.
    std::size_t touching = 0;
    for (const TopoArcRelation& r : parallel)
        if (relationTouches(r, a) || relationTouches(r, b))
            ++touching;
    if (parallel.empty() || touching == 0) {
        // Both remaining ends are led to the middle of the new link, each link with the identity
        // of its own arc.
        const Point m = linkMidpoint(pa, pb);
        linkOwn({linkP(points, s), m}, pairs[s].second, arcs);
        linkOwn({linkP(points, f), m}, pairs[f].second, arcs);
    } else if (parallel.size() == 1) {
        // The remaining ends are joined to each other only when both lie on the same side of the
        // link from pa to pb; on different sides a path between them would have to get past that
        // link's line.
        const int sideS = GeometryAlgorithm::cacLeftRightOn(pa, pb, linkP(points, s), kLinkZero);
        const int sideF = GeometryAlgorithm::cacLeftRightOn(pa, pb, linkP(points, f), kLinkZero);
        Point x;
        if (sideS == sideF && crossingOfEndLines(points, s, f, x))
            linkLower({linkP(points, s), x, linkP(points, f)}, pairs[s].second, pairs[f].second, arcs);
    }
}

void PowerLineGeoRepair::processMoreArcs(const DanglePairVector& pairs, TopoArcVector& arcs)
{
    TopoArcRelationList collinear;
    TopoArcRelationList parallel;
    EndPointVector points;
    if (!checkCollinearingLines(pairs, collinear, parallel, points))
        return;
    keepFacingRelations(collinear);
    // collinear is passed by value and keeps every facing relation, while matched holds only those
    // that became links.
    const TopoArcRelationList matched = matchFacingGreedily(collinear, pairs, points, arcs);
    std::vector<bool> covered(pairs.size(), false);
    // An end in a facing or parallel relation counts as covered even if its relation lost in the
    // matching. Only ends without such a relation are attached to a link below.
    for (const TopoArcRelationList* list : {&collinear, &parallel})
        for (const TopoArcRelation& r : *list)
            covered[r.first] = covered[r.second] = true;
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        if (covered[j])
            continue;
        const TopoArc* arc = pairs[j].second;
        // best points into matched, which is const and does not change while the pointer is in
        // use.
        const TopoArcRelation* best = nullptr;
        double bestDistance = 0;
        for (const TopoArcRelation& r : matched) {
            const Point& pa = linkP(points, r.first);
            const Point& pb = linkP(points, r.second);
            // A link is passed over when its line has the start and the end of the arc on
            // different sides, so an arc is attached only to a link it lies beside.
            if (GeometryAlgorithm::cacLeftRightOn(pa, pb, arc->getStartPoint(), kLinkZero) !=
                GeometryAlgorithm::cacLeftRightOn(pa, pb, arc->getEndPoint(), kLinkZero))
                continue;
            const double d = GeometryAlgorithm::cacPtDistToLine(pa, pb, linkP(points, j), true, true, kLinkZero);
            // Strictly smaller, so the earlier match wins a tie. As matches come in order of
            // distance, that is the one with the shorter gap.
            if (best == nullptr || d < bestDistance) {
                best = &r;
                bestDistance = d;
            }
        }
        if (best != nullptr)
            linkOwn({linkP(points, j), linkMidpoint(linkP(points, best->first), linkP(points, best->second))}, arc, arcs);
    }
}

void PowerLineGeoRepair::processMode1(const DanglePairVector& pairs, const EndPointVector& points,
                                      const TopoArcRelationList& collinear, TopoArcVector& arcs)
{
    const std::size_t a = collinear.front().first;
    const std::size_t b = collinear.front().second;
    // The indices 0, 1 and 2 add up to 3, so this is the third end: a = 0 and b = 2 give c = 1.
    const std::size_t c = 3 - a - b;
    const Point& pa = linkP(points, a);
    const Point& pb = linkP(points, b);
    linkLower({pa, pb}, pairs[a].second, pairs[b].second, arcs);
    const Point& pc = linkP(points, c);
    const Point& qc = linkQ(points, c);
    Point m;
    // The tests run in order and stop at the first hit, which leaves its point in m: first the new
    // link, then the last segment of a, then that of b. If all three fail, the midpoint overwrites
    // whatever m holds.
    if (!GeometryAlgorithm::cacPointOnTwoLine(pc, qc, pa, pb, m, kLinkZero) &&
        !GeometryAlgorithm::cacPointOnTwoLine(pc, qc, pa, linkQ(points, a), m, kLinkZero) &&
        !GeometryAlgorithm::cacPointOnTwoLine(pc, qc, pb, linkQ(points, b), m, kLinkZero))
        m = linkMidpoint(pa, pb);
    linkOwn({pc, m}, pairs[c].second, arcs);
}

void PowerLineGeoRepair::processMode2(const DanglePairVector& pairs, const EndPointVector& points,
                                      const TopoArcRelationList& collinear, TopoArcVector& arcs)
{
    if (collinear.empty())
        return;
    // Joins only the pair with the smallest distance, the first one on a tie. The empty list is
    // turned away above because best is read without a further check.
    auto best = collinear.begin();
    for (auto it = collinear.begin(); it != collinear.end(); ++it)
        if (it->distance < best->distance)
            best = it;
    linkLower({linkP(points, best->first), linkP(points, best->second)}, pairs[best->first].second,
              pairs[best->second].second, arcs);
}

void PowerLineGeoRepair::processMode3(const DanglePairVector& pairs, const EndPointVector& points,
                                      TopoArcVector& arcs)
{
    auto angle = [&](std::size_t i, std::size_t j) {
        return GeometryAlgorithm::cacAngle(linkP(points, i), linkQ(points, i), linkP(points, j), linkQ(points, j), kLinkZero);
    };
    // The three possible pairs of ends. The one with the largest angle supplies the crossing:
    // angles of 0.5, 1.2 and 0.9 choose ends 0 and 2. An equal angle keeps the earlier pair.
    const std::size_t candidates[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    std::size_t best = 0;
    double bestAngle = angle(0, 1);
    for (std::size_t k = 1; k < 3; ++k) {
        const double alpha = angle(candidates[k][0], candidates[k][1]);
        if (alpha > bestAngle) {
            best = k;
            bestAngle = alpha;
        }
    }
    Point x;
    if (!crossingOfEndLines(points, candidates[best][0], candidates[best][1], x))
        return;
    // All three ends are led to the one crossing, including the end whose line played no part in
    // it, so the links share a single vertex.
    for (std::size_t i = 0; i < 3; ++i)
        linkOwn({linkP(points, i), x}, pairs[i].second, arcs);
}

void PowerLineGeoRepair::processMode4(const DanglePairVector& pairs, const EndPointVector& points,
                                      const TopoArcRelationList& collinear, TopoArcVector& arcs)
{
    if (collinear.empty())
        return;
    // Takes the first relation as it stands, so a caller that prefers one must put it in front or
    // remove the others.
    const TopoArcRelation& r = collinear.front();
    linkLower({linkP(points, r.first), linkP(points, r.second)}, pairs[r.first].second, pairs[r.second].second, arcs);
}

void PowerLineGeoRepair::processMode5(const DanglePairVector& pairs, const EndPointVector& points,
                                      TopoArcRelationList collinear, TopoArcVector& arcs)
{
    // Of two pairs the shorter remains: distances 4 and 6 keep the first. On equal distances the
    // second remains. The list is a copy, so the caller's relations are not touched.
    if (collinear.size() == 2)
        collinear.erase(collinear[1].distance > collinear[0].distance ? collinear.begin() + 1 : collinear.begin());
    processMode4(pairs, points, collinear, arcs);
}

void PowerLineGeoRepair::processMode6(const DanglePairVector& pairs, const EndPointVector& points,
                                      const TopoArcRelationList& collinear, TopoArcVector& arcs)
{
    const std::size_t a = collinear.front().first;
    const std::size_t b = collinear.front().second;
    const std::size_t c = 3 - a - b;
    const Point& pc = linkP(points, c);
    const double toA = GeometryAlgorithm::cacPtDistToLine(linkP(points, a), linkQ(points, a), pc, true, false, kLinkZero);
    const double toB = GeometryAlgorithm::cacPtDistToLine(linkP(points, b), linkQ(points, b), pc, true, false, kLinkZero);
    // The third end joins the nearer of the two lines: distances of 2 to a and 5 to b choose a,
    // and a tie chooses b. The end that is not chosen gets no link here.
    const std::size_t t = toA < toB ? a : b;
    Point x;
    if (!crossingOfEndLines(points, t, c, x))
        return;
    // Two links that meet at x, rather than one bent arc, so each part keeps the identity of the
    // arc it extends.
    linkOwn({linkP(points, t), x}, pairs[t].second, arcs);
    linkOwn({pc, x}, pairs[c].second, arcs);
}

void PowerLineGeoRepair::processMode7(const DanglePairVector& pairs, TopoArcVector& arcs)
{
    if (pairs.size() != 4)
        return;
    Point p[4];
    // The points are read from the pairs directly, since this mode gets no points vector.
    for (std::size_t i = 0; i < 4; ++i)
        p[i] = DangleEnds::endPoint(pairs[i]);
    const Point& q0 = DangleEnds::directionPoint(pairs[0]);
    // A small angle: end k lies straight ahead of end 0.
    double beta[4] = {0, 0, 0, 0};
    for (std::size_t k = 1; k < 4; ++k)
        beta[k] = GeometryAlgorithm::cacAngle(q0, p[0], p[0], p[k], kLinkZero);
    // End 0 is paired with the end most nearly ahead of it and the other two with each other. If
    // the two links would cross, a second pairing is tried; if that crosses as well, nothing is
    // linked.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::size_t partner = 1;
        for (std::size_t k = 2; k < 4; ++k)
            if (beta[k] < beta[partner])
                partner = k;
        // u and v are the two ends left over: partner 1 leaves 2 and 3, partner 2 leaves 1 and 3,
        // partner 3 leaves 1 and 2.
        const std::size_t u = partner == 1 ? 2 : 1;
        const std::size_t v = partner == 3 ? 2 : 3;
        const Geometries::LineSegment first(p[0], p[partner]);
        const Geometries::LineSegment second(p[u], p[v]);
        if (!Geometries::LineSegment::Intersection(first, second, kLinkCrossingTolerance).first) {
            linkLower({p[0], p[partner]}, pairs[0].second, pairs[partner].second, arcs);
            linkLower({p[u], p[v]}, pairs[u].second, pairs[v].second, arcs);
            return;
        }
        const std::size_t next = partner == 3 ? 1 : partner + 1;
        // Lifts the rejected partner above another candidate, so the next attempt must choose
        // differently. With angles 0.2, 0.5 and 1.0 for ends 1 to 3, end 1 is raised to 1.5 and
        // end 2 becomes the partner. After end 3 the index wraps to 1, since 0 is the end being
        // paired.
        beta[partner] = beta[next] + 1;
    }
}

} // namespace RefineKernel
} // namespace Vel
