/*
 * Recognises outlines with six or eight corners by their notches, which are triangles tagged in a
 * Delaunay triangulation, and builds centre lines for them. identify2 turns the notch count and
 * the angles between notch edges into a code, puts the triangulation back as it was and, on
 * request, passes code and notches to calcSkeletonLines. That picks a builder, checks that the
 * result stays within the outline and stores it. The L builder brings the corners into one fixed
 * numbering, so its constructions need no mirrored variants. Notches point into the triangulation,
 * which must outlive their use.
 */
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include "NotchOutline.h"

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Geometry;
using Geometries::Point;

namespace NotchOutline {

namespace {

const double kZero = GeometryAlgorithm::GeoALG_ZERO;
// Allowance for the rounding of midpoints of outline vertices, which lie on
// the outline.
constexpr double kCoverTolerance = 1e-6;

// An edge with a triangle on one side only is no notch edge, even where it lies on the outline:
// both neighbours must exist and differ in flag.
bool isNotchEdge(const TriTopoArc* arc)
{
    const TriTopoPolygon* left = arc->getLeftPolygon();
    const TriTopoPolygon* right = arc->getRightPolygon();
    return left && right && left->getFlag() != right->getFlag();
}

// Expects node to be one of the two ends of the arc; for any other node it returns the start node.
const TriTopoNode* farEnd(const TriTopoArc* arc, const TriTopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

} // namespace

int notchEdgeCount(const TriTopoPolygon* triangle)
{
    int count = 0;
    for (unsigned long long k = 0; k < triangle->getArcsSize(); ++k)
        if (const TriTopoArc* arc = triangle->getArc(k))
            count += isNotchEdge(arc) ? 1 : 0;
    return count;
}

bool notchOf(const TriTopoPolygon* triangle, Notch& notch)
{
    const TriTopoArc* edges[2] = {nullptr, nullptr};
    int count = 0;
    for (unsigned long long k = 0; k < triangle->getArcsSize(); ++k) {
        const TriTopoArc* arc = triangle->getArc(k);
        if (arc && isNotchEdge(arc)) {
            // A third notch edge ends the search before it could be written past the two slots.
            if (count == 2)
                return false;
            edges[count++] = arc;
        }
    }
    if (count != 2)
        return false;
    const TriTopoNode* apex = nullptr;
    // The apex is the node both edges share, compared by address. Either arc may run either way,
    // so each end of the first is tried against both ends of the second.
    if (edges[0]->getStartNode() == edges[1]->getStartNode() || edges[0]->getStartNode() == edges[1]->getEndNode())
        apex = edges[0]->getStartNode();
    else if (edges[0]->getEndNode() == edges[1]->getStartNode() || edges[0]->getEndNode() == edges[1]->getEndNode())
        apex = edges[0]->getEndNode();
    if (!apex)
        return false;
    notch.apex = apex->getPoint();
    notch.first = farEnd(edges[0], apex)->getPoint();
    notch.second = farEnd(edges[1], apex)->getPoint();
    return true;
}

bool cornersOf(const Geometries::LinearRing* ring, std::size_t count, Corners& corners)
{
    corners.clear();
    // A count of 6 needs a ring of 7 points, since the closing point repeats the first and is not
    // kept as a corner.
    if (!ring || ring->getPointsCount() != count + 1 || !(ring->getPoint(0) == ring->getPoint(count)))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        corners.push_back(ring->getPoint(i));
    // The modulo brings in the edge from the last corner back to corner 0. Written as "not greater
    // than zero", the test also rejects a length that is not a number.
    for (std::size_t k = 0; k < count; ++k)
        if (!(dist2(corners[k], corners[(k + 1) % count]) > 0.0))
            return false;
    return true;
}

int findCorner(const Corners& corners, const Point& point, double tolerance)
{
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (Point::Equal(corners[i], point, tolerance))
            return static_cast<int>(i);
    return -1;
}

// start counts in the sequence after the reversal, so a caller that reverses must convert its
// index first: corner i of n becomes n - 1 - i. The double modulo accepts a start outside the
// range; with n = 6, 9 gives 3 and -1 gives 5.
Corners normalised(const Corners& corners, int start, bool reversed)
{
    const int n = static_cast<int>(corners.size());
    Corners source(corners);
    if (reversed)
        std::reverse(source.begin(), source.end());
    Corners out;
    for (int k = 0; k < n; ++k)
        out.push_back(source[static_cast<std::size_t>(((start + k) % n + n) % n)]);
    return out;
}

Point mid(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) / 2.0, (a.getY() + b.getY()) / 2.0);
}

// Stays squared so that two lengths can be compared without a root; limits compared with it must
// be squared too.
double dist2(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

double dist(const Point& a, const Point& b)
{
    return std::sqrt(dist2(a, b));
}

double edgeLength(const Corners& v, int k)
{
    const int n = static_cast<int>(v.size());
    return dist(v[static_cast<std::size_t>(k % n)], v[static_cast<std::size_t>((k + 1) % n)]);
}

double lineDistance(const Point& a, const Point& b, const Point& p)
{
    return std::fabs(GeometryAlgorithm::cacPtDistToLine(a, b, p, true, true, kZero));
}

Point project(const Point& p, const Point& a, const Point& b)
{
    Point foot;
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, kZero);
    return foot;
}

// x is not clamped: more than the length goes past b, a negative value goes behind a. From (0,0)
// towards (4,0), x = 1 gives (1,0). Coinciding points have no direction, so a itself comes back.
Point along(const Point& a, const Point& b, double x)
{
    const double length = dist(a, b);
    if (!(length > 0.0))
        return a;
    return Point(a.getX() + (b.getX() - a.getX()) * x / length, a.getY() + (b.getY() - a.getY()) * x / length);
}

// Once ok is cleared no intersection is computed and a default point comes back, so calls may be
// chained, but ok must be tested before a result is used.
Point Crossing::lines(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    Point out;
    if (ok && !GeometryAlgorithm::cacPointOn2Line(p1, p2, p3, p4, out, kZero))
        ok = false;
    return out;
}

Point Crossing::segment(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    Point out;
    if (ok && !GeometryAlgorithm::cacPointOnTwoLine(p1, p2, p3, p4, out, kZero))
        ok = false;
    return out;
}

bool coveredByOutline(const Geometries::LinearRing* ring, const Geometry* lines)
{
    std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> area(
        Geometries::GeometryFactory::createPolygon(ring, false));
    std::unique_ptr<Geometry, Geometries::GeometryDestroyer> widened(
        GeosBridge::GeometryAlgo::buffer(area.get(), kCoverTolerance));
    // A buffer that could not be built counts as not covered, so the caller drops the lines rather
    // than keeping them untested.
    return widened && GeosBridge::GeometryAlgo::covers(widened.get(), lines);
}

PointList listOf(std::initializer_list<Point> points)
{
    PointList list;
    for (const Point& p : points)
        list.push_back(p);
    return list;
}

Geometry* linesOf(const std::vector<PointList>& lists)
{
    // An empty list is how a failed construction reports itself, so these are dropped before the
    // count decides between a single line and a multi-line.
    std::vector<const PointList*> kept;
    for (const PointList& list : lists)
        if (!list.empty())
            kept.push_back(&list);
    if (kept.empty())
        return nullptr;
    if (kept.size() == 1)
        return Geometries::GeometryFactory::createLineString(*kept[0]);
    Geometries::GeoVectorT<Geometries::LineString*> members;
    for (const PointList* list : kept)
        members.push_back(Geometries::GeometryFactory::createLineString(*list));
    return Geometries::GeometryFactory::createMultiLineString(members, true);
}

Geometry* buildLLines(const Geometries::LinearRing* ring, const std::vector<TriTopoPolygon*>& notches,
                      double fuzzyTolerance, double lTRemainLengthEpsilon, bool simpleForm)
{
    // Only the first notch is read. Null comes back when there is none, when the ring lacks six
    // usable corners or when the apex matches no corner; otherwise the caller owns the result.
    Corners corners;
    Notch notch;
    if (notches.empty() || !cornersOf(ring, 6, corners) || !notchOf(notches[0], notch))
        return nullptr;
    int i = findCorner(corners, notch.apex, fuzzyTolerance);
    if (i < 0)
        return nullptr;
    // Corner i + 3 lies opposite the apex and its two edges are the outer sides. The numbering
    // below makes the edge before it edge 4 and the edge after it edge 5, so a reversal is needed
    // just when the second is longer. Equal sides keep their order.
    const bool reversed = dist2(corners[(i + 3) % 6], corners[(i + 4) % 6]) >
                          dist2(corners[(i + 2) % 6], corners[(i + 3) % 6]);
    // Reversal moves corner i to 5 - i. For i = 1 that gives 4, the start is 8, and v[2] is
    // source[10 % 6] = source[4], the apex again.
    if (reversed)
        i = 5 - i;
    // Apex at 2, outer corner at 5; edges 0 and 3 the arm ends, 1 and 2 the
    // inner sides, 4 and 5 the outer sides with len 4 >= len 5.
    const Corners v = normalised(corners, i + 4, reversed);
    // The middle of each arm end, and between them the point halfway from the apex to the outer
    // corner, where the centre line turns.
    const auto threeMidpoints = [&v]() { return listOf({mid(v[0], v[1]), mid(v[2], v[5]), mid(v[3], v[4])}); };
    std::vector<PointList> lists;
    if (simpleForm) {
        lists.push_back(threeMidpoints());
        return linesOf(lists);
    }
    double len[6];
    for (int k = 0; k < 6; ++k)
        len[k] = edgeLength(v, k);
    // On a right-angled outline len 0 + len 2 equals len 4 and len 3 + len 1 equals len 5, so d
    // and e are the shares of the outer sides taken up by the arm ends. For v = (0,6), (2,6),
    // (2,2), (10,2), (10,0), (0,0), d is 2 / 10 = 0.2 and e is 2 / 6 = 0.33.
    const double d = len[0] / (len[0] + len[2]);
    const double e = len[3] / (len[3] + len[1]);
    Crossing crossing;

    // Ignores the stub at edge 0: the inner side v3-v2 is extended to the outer side at x, and the
    // line runs along the bar that remains. For v = (0,5), (2,5), (2,4), (10,4), (10,0), (0,0), x
    // is (0,4) and the line goes from (0,2) to (10,2). The second return serves a bar at least as
    // deep as it is long.
    const auto shortArm = [&]() {
        const Point x = crossing.segment(v[3], v[2], v[0], v[5]);
        if (!crossing.ok)
            return PointList();
        if (dist2(x, v[5]) < dist2(v[4], v[5]))
            return listOf({mid(x, v[5]), mid(v[3], v[4])});
        return listOf({mid(x, v[3]), mid(v[5], v[4])});
    };
    // Treats the notch as filled in: x is the missing corner of the full box, and the line joins
    // the middles of two opposite sides. For v = (0,9), (9,9), (9,8), (10,8), (10,0), (0,0), x is
    // (10,9) and the line goes from (10,4.5) to (0,4.5).
    const auto fatL = [&]() {
        const Point x = crossing.lines(v[0], v[1], v[3], v[4]);
        if (!crossing.ok)
            return PointList();
        Point m = mid(x, v[4]);
        // The limit is absolute, in the units of the ring: a midpoint less than one unit from v3
        // is moved onto that corner.
        if (dist2(m, v[3]) < 1.0)
            m = v[3];
        return listOf({m, mid(v[0], v[5])});
    };
    // Ignores the stub at edge 3: the inner side v1-v2 is extended to the outer side at x, leaving
    // the bar v0, v1, x, v5. For v = (0,9), (8,9), (8,2), (10,2), (10,0), (0,0), x is (8,0), w is
    // 9, and the first line tried goes from g = (8,4.5) to m = (0,4.5).
    const auto longArm = [&]() {
        const Point x = crossing.segment(v[1], v[2], v[4], v[5]);
        if (!crossing.ok)
            return PointList();
        const double w = len[5];
        Point g = mid(x, v[1]);
        Point m = mid(v[5], v[0]);
        // With the middle of the cut side this close to the apex and arm end 3 nearly as long as
        // edge 1 or longer, the line instead follows the inner side v2-v3 from v3 to the outer
        // side.
        if (dist(g, v[2]) / w < 0.1 && len[3] / len[1] > 0.75) {
            g = v[3];
            m = crossing.lines(v[2], v[3], v[5], v[0]);
            if (!crossing.ok)
                return PointList();
        }
        // Under three quarters of w the bar is narrow enough to be drawn as an arm, with the three
        // midpoints. In the example the squared length is 64 against a limit of 45.6, so this is
        // passed; 81 > 64 then turns the line to run along the bar, from (4,0) to (4,9).
        if (dist2(g, m) < 0.75 * 0.75 * w * w)
            return listOf({mid(v[0], v[1]), mid(v[2], v[5]), mid(v[3], v[4])});
        if (w * w > dist2(g, m)) {
            g = mid(x, v[5]);
            m = mid(v[0], v[1]);
        }
        return listOf({g, m});
    };

    if (d < 0.5 && e < 0.5) {
        // Outer sides of similar length keep both arms without further tests. The outline with d =
        // 0.2 has 6 / 10 = 0.6, so its shorter arm is examined.
        if (len[5] / len[4] > 2.0 / 3.0) {
            lists.push_back(threeMidpoints());
        } else {
            const Point f = mid(v[0], v[1]);
            const Point c = mid(v[2], v[5]);
            const double reach = dist2(f, c);
            // The shorter arm is dropped only if its piece of centre line is under the configured
            // length and also shorter than half its end edge. With f = (1,6) and c = (1,1), reach
            // is 25 against 1, so the arm stays.
            if (reach < lTRemainLengthEpsilon * lTRemainLengthEpsilon && reach < dist2(f, v[0]))
                lists.push_back(shortArm());
            else
                lists.push_back(threeMidpoints());
        }
    } else if (d > 0.5 && e > 0.5) {
        lists.push_back(fatL());
    } else if (d < 0.5 && e > 0.5) {
        lists.push_back(shortArm());
    } else if (d > 0.5 && e < 0.5) {
        lists.push_back(longArm());
    }
    // A failed crossing has left an empty list, and a ratio of exactly 0.5 matches no branch; both
    // end in null here.
    return linesOf(lists);
}

} // namespace NotchOutline

namespace {

const double kAngleZero = GeometryAlgorithm::GeoALG_ZERO;

double pairAngle(const Point& farA, const Point& apexA, const Point& farB, const Point& apexB)
{
    // The four-point form measures the directions farA -> apexA and farB -> apexB.
    return GeometryAlgorithm::cacAngle(apexA, farA, apexB, farB, kAngleZero);
}

bool antiParallel(double angle, double tolerance)
{
    return std::fabs(Mathematics::MathT<double>::PI - angle) < tolerance;
}

// No absolute value is taken, so an angle just under a full turn does not count as parallel.
bool parallel(double angle, double tolerance)
{
    return angle < tolerance;
}

const TriTopoNode* nodeAt(const Algorithm::DelaunayTopology& triangulation, const TriTopoPolygon* a,
                          const TriTopoPolygon* b, const Point& point)
{
    // The two triangles are searched first, and the whole triangulation is asked only when neither
    // has a node at the point.
    for (const TriTopoPolygon* triangle : {a, b})
        for (unsigned long long k = 0; k < triangle->getNodesSize(); ++k)
            if (const TriTopoNode* node = triangle->getNode(k))
                if (node->getPoint() == point)
                    return node;
    return triangulation.getTriTopoNode(point);
}

// The stem end of a T: the edges at r and s share exactly one edge, which
// lies on the outline (one triangle) and bounds an inside triangle.
bool stemEndInside(const Algorithm::DelaunayTopology& triangulation, const TriTopoPolygon* a,
                   const TriTopoPolygon* b, const Point& r, const Point& s)
{
    const TriTopoNode* atR = nodeAt(triangulation, a, b, r);
    const TriTopoNode* atS = nodeAt(triangulation, a, b, s);
    if (!atR || !atS)
        return false;
    const TriTopoArc* common = nullptr;
    int commonCount = 0;
    for (unsigned long long i = 0; i < atR->getArcSpokeSize(); ++i) {
        const TriTopoArc* arc = atR->getSpoke(i);
        for (unsigned long long j = 0; j < atS->getArcSpokeSize(); ++j)
            if (atS->getSpoke(j) == arc) {
                common = arc;
                ++commonCount;
            }
    }
    if (commonCount != 1)
        return false;
    const TriTopoPolygon* left = common->getLeftPolygon();
    const TriTopoPolygon* right = common->getRightPolygon();
    // Equal results mean a triangle on both sides or on neither. What passes has exactly one, so
    // the choice below cannot give null.
    if ((left != nullptr) == (right != nullptr))
        return false;
    return (left ? left : right)->getFlag();
}

} // namespace

// Returns 1 for one notch on six corners, 3 for the same with a wide notch angle, 4 for two
// notches on eight corners, 8 for a step and 0 otherwise. The code is returned even when no line
// could be built or kept.
unsigned char RingShapeIdentify::identify2(unsigned char mode)
{
    using NotchOutline::Notch;
    if (!m_ring)
        return 0;
    // The point count is read whatever the 1 bit says: the one- and
    // two-notch tests need it.
    const std::uint64_t n = m_ring->getPointsCount();
    // The counts include the closing point: 7 stands for six corners and 9 for eight.
    if ((m_checkSimpleShapeMode & kCheckPointCount) && n != 7 && n != 9)
        return 0;

    unsigned char code = 0;
    std::vector<TriTopoPolygon*> notches;
    if ((m_checkSimpleShapeMode & kCheckNotches) && m_delaunayTopology) {
        Algorithm::DelaunayTopology& triangulation = *m_delaunayTopology;
        // Flags and types are saved before the marking call and put back after it. The notches
        // must be collected in between, because the restore overwrites the types that identify
        // them. notchOf runs later and compares the restored flags.
        Algorithm::AlgorithmVectorT<char> flags;
        triangulation.memoryTriangleFlag(flags);
        std::vector<unsigned char> types;
        const auto& triangles = triangulation.getTriTopoPolygons();
        types.reserve(triangles.size());
        for (const TriTopoPolygon* triangle : triangles)
            types.push_back(triangle->getType());
        triangulation.setNeighborSpecialFirstTriangle(true, true, 4, 8);
        for (TriTopoPolygon* triangle : triangles)
            if (triangle->getType() & 8)
                notches.push_back(triangle);
        triangulation.restoreTriangleFlag(flags);
        for (std::size_t i = 0; i < triangles.size() && i < types.size(); ++i)
            triangles[i]->setType(types[i]);
        if (notches.size() == 1 && n == 7)
            code = 1;
        else if (notches.size() == 2 && n == 9)
            code = 4;
    }

    // Code 3 adds bit 2 to bit 1, which selects the simple form of the L lines. A right-angled
    // notch, pi / 2, exceeds a limit of pi / 4 and gets 3; a limit of zero or less turns the test
    // off.
    if (code == 1 && m_lExtendAngleEpsilon > 0.0) {
        Notch notch;
        if (NotchOutline::notchOf(notches[0], notch) &&
            GeometryAlgorithm::cacAngle(notch.apex, notch.first, notch.second, kAngleZero) > m_lExtendAngleEpsilon)
            code = 3;
    }

    // With this check on, two notches on eight corners are only a candidate, and the code drops to
    // 0 until a test confirms it. With it off, 4 stands on the counts alone.
    if ((m_checkSimpleShapeMode & kCheckTwoNotches) && code == 4) {
        code = 0;
        Notch t1;
        Notch t2;
        if (NotchOutline::notchOf(notches[0], t1) && NotchOutline::notchOf(notches[1], t2)) {
            // In a T, one pair of notch edges points towards each other along the bar and the
            // other pair runs the same way along the stem. Apexes (4,4) and (6,4) with far ends
            // (0,4), (4,0) and (10,4), (6,0) give pi and 0, so p and q become the bar points (0,4)
            // and (10,4), and r and s the stem end.
            const auto tTest = [&](bool swapped) {
                const Point& p1 = swapped ? t1.second : t1.first;
                const Point& q1 = swapped ? t1.first : t1.second;
                const double one = pairAngle(p1, t1.apex, t2.first, t2.apex);
                const double two = pairAngle(q1, t1.apex, t2.second, t2.apex);
                const double tol = m_shearAngleEpsilon;
                Point p;
                Point q;
                Point r;
                Point s;
                if (antiParallel(one, tol) && parallel(two, tol)) {
                    p = p1, q = t2.first, r = q1, s = t2.second;
                } else if (parallel(one, tol) && antiParallel(two, tol)) {
                    p = q1, q = t2.second, r = p1, s = t2.first;
                } else {
                    return false;
                }
                if (!(m_checkSimpleShapeMode & kStrictTShape))
                    return true;
                const double pi = Mathematics::MathT<double>::PI;
                // Seen from each apex, the other apex and the notch's own bar point must lie in
                // opposite directions, which puts p, both apexes and q nearly on one line.
                if (!(std::fabs(pi - GeometryAlgorithm::cacAngle(t1.apex, t2.apex, p, kAngleZero)) < tol) ||
                    !(std::fabs(pi - GeometryAlgorithm::cacAngle(t2.apex, t1.apex, q, kAngleZero)) < tol))
                    return false;
                // A small angle can still mean a large offset on a long bar, so each bar point
                // must also lie close to the line of the other notch's bar edge.
                if (!(NotchOutline::lineDistance(t1.apex, p, q) < m_shearDisEpsilon) ||
                    !(NotchOutline::lineDistance(t2.apex, q, p) < m_shearDisEpsilon))
                    return false;
                return stemEndInside(*m_delaunayTopology, notches[0], notches[1], r, s);
            };
            // In a step both pairs point against each other. Apexes (6,4) and (4,2) with far ends
            // (6,0), (10,4) and (4,6), (0,2) give pi twice.
            const auto zTest = [&](bool swapped) {
                const Point& p1 = swapped ? t1.second : t1.first;
                const Point& q1 = swapped ? t1.first : t1.second;
                return antiParallel(pairAngle(p1, t1.apex, t2.first, t2.apex), m_angleEpsilon) &&
                       antiParallel(pairAngle(q1, t1.apex, t2.second, t2.apex), m_angleEpsilon);
            };
            // Which far end is first depends on the order of the triangle's edges, so both
            // pairings are tried. The T goes first and wins if both shapes fit.
            if (tTest(false) || tTest(true))
                code = 4;
            else if (zTest(false) || zTest(true))
                code = 8;
        }
    }

    // mode is compared as a whole, not bit by bit, so a value with further bits set builds no
    // lines.
    if (mode == kBuildLines && code != 0)
        calcSkeletonLines(code, notches);
    return code;
}

void RingShapeIdentify::calcSkeletonLines(unsigned char code, const std::vector<TriTopoPolygon*>& notches)
{
    Geometry* lines = nullptr;
    // Bit 2 has to be tested before bit 1: code 3 carries both, and the simple form would
    // otherwise never be reached.
    if (code & 2)
        lines = NotchOutline::buildLLines(m_ring, notches, m_fuzzyTolerance, m_lTRemainLengthEpsilon, true);
    else if (code & 1)
        lines = NotchOutline::buildLLines(m_ring, notches, m_fuzzyTolerance, m_lTRemainLengthEpsilon, false);
    else if (code & 4)
        lines = NotchOutline::buildTLines(m_ring, notches, m_fuzzyTolerance, m_lTRemainLengthEpsilon);
    else if (code & 8)
        lines = NotchOutline::buildZLines(m_ring, notches, m_fuzzyTolerance, m_intersectionEpsilon,
                                          m_redundancyVertexTolerance);
    if (lines && !NotchOutline::coveredByOutline(m_ring, lines)) {
        // The corner constructions read the outline as a box, an L or a
        // bar; on an outline far from that form they can leave it. Such a
        // line is no centre line: the callers fall back to their general
        // extraction.
        Geometries::GeometryFactory::destoryGeometry(lines);
        lines = nullptr;
    }
    // Ownership passes on here, and the lines stored before are freed.
    if (lines)
        storeSkeletonLines(lines);
}

} // namespace RefineKernel
} // namespace Vel
