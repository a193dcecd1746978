/*
 * Chooses how to simplify a unit of four consecutive vertices, a middle edge P1 P2 with a leg on
 * either side, and writes the choice into an edit record without touching the line. A first stage
 * picks a candidate point and edit kind from the legs, the edge before or the edge after. An area
 * check can then reject it, and a last stage refines it by kind. The caller fills in the four
 * indices and the direction beforehand. The edit kind must match what EditRecord.cpp does with it,
 * since the record is applied there.
 */
#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"
#include "StepLine.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Vector;
using namespace RectLine;

namespace {

// Legs closer than this to one direction (or its reverse) count as parallel.
constexpr double kFourParallel = 0.18;

// The false flag gives the squared distance, so factors on it are squared as well: s01 > 9.0 * g
// means a leg over three times as long as the middle edge.
double fourSq(const Point& a, const Point& b) { return Point::Distance(a, b, false); }
double fourLen(const Point& a, const Point& b) { return Point::Distance(a, b, true); }

// X lies within AB: no farther from either end than the ends are apart.
bool fourWithin(const Point& x, const Point& a, const Point& b)
{
    const double ab = fourSq(a, b);
    return ab >= fourSq(x, a) && ab >= fourSq(x, b);
}

bool fourCross(const Point& a, const Point& b, const Point& c, const Point& d, Point& x)
{
    // The crossing may lie beyond either segment, which is why callers follow up with fourWithin.
    return GeometryAlgorithm::cacPointOn2Line(a, b, c, d, x, GeometryAlgorithm::GeoALG_ZERO);
}

double fourVecAngle(const Vector& u, const Vector& v) { return Vector::Angle(u, v); }

bool fourNearParallel(double phi) { return phi < kFourParallel || std::fabs(M_PI - phi) < kFourParallel; }

// The named vertices of one unit and its neighbours on the line it was
// taken on; a neighbour index below 0 does not exist.
struct FourUnit {
    const LineView* line = nullptr;
    bool closed = false;
    int n = 0;
    Point p0, p1, p2, p3, pm1, pm2, p4, p5;
    int im1 = -1, im2 = -1, i4 = -1, i5 = -1;
    // s01 and s23 are the squared lengths of the two legs, g that of the middle edge.
    double s01 = 0.0, s23 = 0.0, g = 0.0;
    Point h;
    // onFirst tells that the foot h falls within the first leg, z that P0 and P3 lie on opposite
    // sides of the middle edge.
    bool onFirst = false, z = false, parallel = false;
    // Angle between P0 to P1 and P3 to P2. For a step such as (0,0), (10,0), (10,1), (20,1) it is
    // a half turn; if the last point folds back to (0,1) it is 0.
    double phi = 0.0;
};

// The corner of the middle edge that keeps the ring's turn: P1 on an open
// line.
Point fourOrientationCorner(const FourUnit& u)
{
    if (!u.closed)
        return u.p1;
    const bool ccw = u.line->counterclockwise();
    const bool left = sideOf(u.p0, u.p1, u.p2) == 1;
    // P1 is kept when the line turns there the same way as the ring runs, otherwise P2.
    return ccw == left ? u.p1 : u.p2;
}

} // namespace

bool LineView::counterclockwise() const
{
    // A view backed by a step line asks that object, passing whether it is seen turned; otherwise
    // the plain points are measured.
    if (m_step != nullptr)
        return m_step->counterclockwise(m_turned);
    return Geometries::LinearRing::isCounterclockwise(*m_points);
}

bool RectPolygonSimplify::processFourUnit(LineString* line, LineString* reversed, std::uint64_t vertex, bool flag,
    SimplifyPointInfo& info) const
{
    (void)flag; // carried for the callers; no rule reads it
    if (line == nullptr)
        return false;
    const LineView on(static_cast<const LineString*>(line)->getPoints(), isClosedLine(line));
    // reversed is optional, but the rules that record an edit from the unit's other end return
    // false without it.
    if (reversed == nullptr)
        return fourUnitRules(m_settings, on, nullptr, vertex, info);
    const LineView other(static_cast<const LineString*>(reversed)->getPoints(), isClosedLine(reversed));
    return fourUnitRules(m_settings, on, &other, vertex, info);
}

// Returns false and leaves info untouched when an index is out of range or no acceptable edit is
// found. On true the whole record is replaced, possibly with indices along the reversed line.
bool RectLine::fourUnitRules(const RectSimplifySettings& s, const LineView& line, const LineView* reversed,
    std::uint64_t vertex, RectPolygonSimplify::SimplifyPointInfo& info)
{
    using SimplifyPointInfo = RectPolygonSimplify::SimplifyPointInfo;
    const int n = line.count();
    const int idx[4] = {info.index0, info.index1, info.index2, info.index3};
    for (int i : idx)
        if (i < 0 || i >= n)
            return false;
    // Squared once here, because it is compared with squared distances.
    const double L2 = s.limitLengthZ * s.limitLengthZ;
    const double AZ = s.limitAreaZ;
    const double aZ = s.limitAngleZ;

    FourUnit u;
    u.line = &line;
    u.closed = line.closed();
    u.n = n;
    u.p0 = line.at(info.index0);
    u.p1 = line.at(info.index1);
    u.p2 = line.at(info.index2);
    u.p3 = line.at(info.index3);
    u.im1 = prevVertexIndex(n, u.closed, info.index0);
    // On an open line a missing first neighbour also rules out the second. Points of missing
    // neighbours keep their default value, so a rule has to test hasM1, hasM2, has4 or has5 before
    // using them.
    u.im2 = u.im1 < 0 ? -1 : prevVertexIndex(n, u.closed, u.im1);
    u.i4 = nextVertexIndex(n, u.closed, info.index3);
    u.i5 = u.i4 < 0 ? -1 : nextVertexIndex(n, u.closed, u.i4);
    if (u.im1 >= 0)
        u.pm1 = line.at(u.im1);
    if (u.im2 >= 0)
        u.pm2 = line.at(u.im2);
    if (u.i4 >= 0)
        u.p4 = line.at(u.i4);
    if (u.i5 >= 0)
        u.p5 = line.at(u.i5);
    const Point &P0 = u.p0, &P1 = u.p1, &P2 = u.p2, &P3 = u.p3, &Pm1 = u.pm1, &Pm2 = u.pm2, &P4 = u.p4,
                &P5 = u.p5;
    const bool hasM1 = u.im1 >= 0, hasM2 = u.im2 >= 0, has4 = u.i4 >= 0, has5 = u.i5 >= 0;

    // Set-up.
    u.s01 = fourSq(P0, P1);
    u.s23 = fourSq(P2, P3);
    u.g = fourSq(P1, P2);
    u.h = footOnLine(P3, P0, P1);
    u.onFirst = fourWithin(u.h, P0, P1);
    const int side0 = sideOf(P1, P2, P0), side3 = sideOf(P1, P2, P3);
    // A vertex lying on the line of the middle edge makes this false.
    u.z = (side0 == 1 && side3 == 2) || (side0 == 2 && side3 == 1);
    u.phi = fourVecAngle(P1 - P0, P2 - P3);
    u.parallel = fourNearParallel(u.phi);
    const double s01 = u.s01, s23 = u.s23, g = u.g;
    const Point& h = u.h;
    const bool z = u.z;

    // The default edit replaces the middle edge by h, the foot of P3 on the first leg's line. It
    // stands unless a rule below finds something better.
    Point a = h;
    unsigned char k = 4;
    unsigned char r = u.onFirst ? 1 : 2;
    // m remembers how the first stage ended and steers the refinement, while r may still change
    // and becomes moveEnd, whose lowest bit makes the acute test skip its measurement.
    unsigned char m = r;
    double o = 0.0;
    // Set when the crossing lies on the first leg but not on the second; the refinement then swaps
    // the roles of the two legs.
    bool f = false;
    bool toAreaCheck = false;

    if (u.parallel) {
        // The slide of the unit's first corner to the vertex before it.
        const int sideP2 = sideOf(P1, P0, P2);
        // The slide needs a second step in front of the unit: Pm1 on the same side of the first
        // leg as P2, and the edge before Pm1 nearly parallel to the last leg. Together those two
        // must be longer than 1.5 times the first leg.
        bool tried = z && n > 7 && hasM1 && hasM2 && (sideP2 == 1 || sideP2 == 2) && sideOf(P1, P0, Pm1) == sideP2
            && fourNearParallel(fourVecAngle(Pm1 - Pm2, P2 - P3)) && fourLen(Pm1, Pm2) + fourLen(P2, P3) > 1.5 * fourLen(P0, P1);
        if (tried) {
            const double d2 = GeometryAlgorithm::cacPtDistToLine(P0, P1, P2, true, false, GeometryAlgorithm::GeoALG_ZERO);
            const double dm = GeometryAlgorithm::cacPtDistToLine(P0, P1, Pm1, true, false, GeometryAlgorithm::GeoALG_ZERO);
            const double lo = std::min(d2, dm), hi = std::max(d2, dm);
            // The offsets of P2 and Pm1 from the first leg must be alike, and a zero offset is
            // refused before the division.
            tried = lo > 0.0 && hi / lo < 1.44;
        }
        if (tried) {
            o = cacPointsArea({P2, P1, P0, Pm1});
            if (AZ > o) {
                a = Pm1;
                // Kind 64 keeps the existing vertex Pm1, so applying it removes vertices and
                // inserts none.
                k = 64;
                r = m = 1;
                toAreaCheck = true;
            }
        }
    } else {
        Point x(1e60, 1e60);
        if (fourCross(P0, P1, P2, P3, x)) {
            const double c = cacPointsArea({P1, P2, x});
            const double b = (z && !u.onFirst && fourWithin(x, P1, h)) ? cacPointsArea({P3, h, x})
                                                                       : cacPointsArea({P1, P2, P3, h});
            // The crossing wins when it alters less area than the foot. For (0,0), (10,0), (12,2),
            // (14,10) the legs meet at (11.5,0) and change 1.5, against 14 for the foot (14,0).
            // The crossing is on neither leg, so m and r are 2.
            if (b > c) {
                a = x;
                k = 1;
                r = 2;
                if (fourWithin(x, P2, P3)) {
                    r = m = 1;
                } else {
                    m = 2;
                    if (fourWithin(x, P0, P1)) {
                        r = m = 1;
                        f = true;
                    }
                }
                o = 0.0;
                toAreaCheck = true;
            }
        }
        if (!toAreaCheck)
            o = 0.0;
    }

    Point x4(1e60, 1e60);
    // Reached with the foot as candidate. Looks for the point where the first leg's line meets the
    // edge P3 P4, so that P3 can slide along that edge.
    if (!toAreaCheck && n >= 6 && has4 && fourCross(P0, P1, P3, P4, x4)) {
        // The edge after the unit.
        if (fourSq(x4, h) <= L2) {
            a = x4;
            // Kind 2 moves P3 to the crossing and erases P1 and P2.
            k = 2;
            r = 2;
            bool flatStep = false;
            const double q = fourSq(P3, P4);
            if (fourWithin(x4, P0, P1)) {
                r = m = 1;
            } else if (q < fourSq(x4, P3)) {
                m = 2;
                flatStep = true;
            } else if (q >= fourSq(x4, P4)) {
                r = m = 1;
                if (fourSq(P4, h) <= L2) {
                    // At an open end there is no P5 and thus no corner at P4; a straight angle
                    // stands in.
                    const double atP4 = has5 ? vertexAngle(P4, P5, P1) : M_PI;
                    // When P4 itself is near the crossing and the edge to it is short, the
                    // existing vertex is used and P3 goes as well, which is kind 8.
                    if (z && q < 2.0 * g && fourSq(P4, x4) < fourSq(P3, x4) && cacPointsArea({P1, P2, P3, P4}) < AZ
                        && atP4 > aZ) {
                        a = P4;
                        k = 8;
                    }
                } else if (z) {
                    const double alphaA = vertexAngle(P2, P0, P3);
                    const double alphaB = vertexAngle(P1, P0, P3);
                    const double mu = std::max(alphaA, alphaB);
                    // The middle edge is tiny beside both legs and one of its corners is almost
                    // straight between P0 and P3. That flatter corner stays and the other one
                    // goes, at the cost of one triangle.
                    if (u.phi < mu && std::fabs(M_PI - mu) < kFourParallel && s01 > 9.0 * g && s23 > 9.0 * g
                        && L2 > 2.0 * g) {
                        const Point corner = alphaA >= alphaB ? P2 : P1;
                        const double area = alphaA >= alphaB ? cacPointsArea({P1, P2, P0}) : cacPointsArea({P1, P2, P3});
                        if (area < AZ) {
                            a = corner;
                            k = 16;
                            o = area;
                        }
                    }
                }
            } else {
                m = 2;
                flatStep = true;
            }
            // The crossing is over twice the middle edge away from P3. Moving P3 that far would
            // distort the line, so P1 is kept and P2 dropped.
            if (flatStep && u.parallel && z && fourSq(x4, P3) > 4.0 * g) {
                const double area = cacPointsArea({P1, P2, P3});
                if (area < AZ) {
                    a = P1;
                    k = 16;
                    r = 2;
                    o = area;
                }
            }
        } else {
            // The join of P0 and P3 past a short middle edge.
            const double area = cacPointsArea({P0, P1, P2, P3});
            // Joining P0 to P3 makes new corners at both, and neither may be sharper than a right
            // angle less the tolerance. With aZ = 0.3 that is about 1.27. At an open start P0 has
            // no corner to test.
            const double limit = M_PI / 2.0 - aZ;
            if (!z && u.onFirst && s01 <= L2 && s01 < 2.25 * s23 && area < AZ && vertexAngle(P3, P4, P0) >= limit
                && (!hasM1 || vertexAngle(P0, Pm1, P3) >= limit)) {
                // No vertex is inserted for this join; P0 and P3 become neighbours.
                a = noPoint();
                k = 32;
                r = m = 1;
                o = area;
            }
        }
    }

    // Area check.
    if (o == 0.0)
        o = isNoPoint(a) ? cacPointsArea({P0, P1, P2, P3}) : cacPointsArea({P1, P2, P3, a});
    if (o > AZ)
        return false;

    // Works on a copy so that the later returns of false leave the caller's record unchanged.
    SimplifyPointInfo out = info;
    if (k == 1 && m == 2) {
        // A crossing off both legs becomes a new corner between P0 and P3, which must not be too
        // sharp.
        if (vertexAngle(a, P0, P3) < s.acuteAngleLimit)
            return false;
    } else if (k == 1 && m == 1) {
        if (s23 > 2.0 * L2 && s01 > 9.0 * g && s23 > 9.0 * g) {
            // Long legs that are almost parallel can meet far from the middle edge. Beyond three
            // times its length, one of the existing corners is used in place of the crossing.
            if (fourSq(a, f ? P1 : P2) > 9.0 * g && s.limitAreaZ > 0.0) {
                a = fourOrientationCorner(u);
                k = 16;
                o = 0.0;
            }
        } else if (z) {
            if (s23 > L2) {
                // w is the far end of the leg that holds the crossing, e the middle-edge corner on
                // the other leg. If the path from w to e is nearly straight at the crossing, an
                // existing corner may do just as well.
                const Point& w = f ? P0 : P3;
                const Point& e = f ? P2 : P1;
                if (fourSq(w, a) < L2 && std::fabs(M_PI - vertexAngle(a, w, e)) < 0.45) {
                    Point l = f ? P2 : P1;
                    // G is the area lost by keeping corner l: keeping P2 cuts off P0 P1 P2,
                    // keeping P1 cuts off P1 P2 P3.
                    double G = cacPointsArea({P1, P2, f ? P0 : P3});
                    if (G < AZ) {
                        // On open lines the comparison corner is the origin,
                        // so this rule in effect only squares ring corners.
                        const Point compare = u.closed ? fourOrientationCorner(u) : Point(0.0, 0.0);
                        if (compare != l) {
                            const double H = cacPointsArea({P1, P2, f ? P3 : P0});
                            if (H < G) {
                                l = f ? P1 : P2;
                                G = H;
                            }
                        }
                        // The corner that costs less must also be the one that suits the ring's
                        // turn, otherwise the crossing stays.
                        if (compare == l) {
                            a = l;
                            k = 16;
                            o = G;
                        }
                    }
                }
            } else if (f && fourSq(P1, a) < L2) {
                // How far the line bends at P2. Below 0.45 the bend is slight and P2 can go if the
                // area allows it.
                const double d = std::fabs(M_PI - vertexAngle(P2, P1, P3));
                const double area = cacPointsArea({P1, P2, P3});
                if (d < 0.45) {
                    if (area < AZ) {
                        a = P1;
                        k = 16;
                        o = area;
                    }
                } else if (d < 0.78 && !u.onFirst) {
                    // For a stronger bend P1 must also lie between h and the crossing, and the
                    // lost area may be at most half as much again as for the crossing.
                    if (area < 1.5 * o && area < AZ && fourSq(P1, a) <= fourSq(h, a) && fourSq(P1, h) <= fourSq(h, a)) {
                        a = P1;
                        k = 16;
                        o = area;
                    }
                }
            }
        }
    } else if (k == 4 && m == 2 && z && n > 5) {
        // The unit seen from its other end.
        bool dropped = false;
        // The line runs on almost straight through P1 and P3, and both legs are over twice the
        // middle edge. Dropping P2 then needs no constructed point.
        if (has4 && vertexAngle(P3, P1, P4) > M_PI - aZ && vertexAngle(P1, P0, P3) > M_PI - aZ
            && fourVecAngle(P1 - P0, P3 - P4) > M_PI - aZ && s01 > 4.0 * g && s23 > 4.0 * g) {
            const double area = cacPointsArea({P1, P2, P3});
            if (area < AZ) {
                a = P1;
                k = 16;
                o = area;
                dropped = true;
            }
        }
        if (!dropped && u.parallel && has4 && vertexAngle(P3, P2, P4) > M_PI - aZ && s01 < fourSq(P3, P4) + s23) {
            // The mirror of the default edit: P0 is projected onto the last leg because P3 fell
            // outside the first.
            const Point t = footOnLine(P0, P2, P3);
            const unsigned char before = r;
            r = (s01 >= fourSq(t, P2) && s01 >= fourSq(t, P3)) ? 1 : 2;
            const double F = cacPointsArea({P1, P2, t, P0});
            if (F < AZ) {
                a = t;
                Point y(1e60, 1e60);
                // The mirror of kind 2, with P0 sliding along the edge to Pm1.
                if (hasM1 && fourCross(P2, P3, P0, Pm1, y) && fourSq(y, t) <= L2) {
                    a = y;
                    k = 2;
                    r = 2;
                    if (fourWithin(y, Pm1, P0)) {
                        r = 1;
                        const double atM1 = hasM2 ? vertexAngle(Pm1, Pm2, P2) : M_PI;
                        // The mirror of kind 8: Pm1 is close enough to take over as the corner.
                        if (fourSq(Pm1, y) <= L2 && fourSq(Pm1, P0) < 2.0 * g && fourSq(Pm1, t) < fourSq(P0, t)
                            && cacPointsArea({P1, P2, Pm1, P0}) < AZ && atM1 > aZ) {
                            a = Pm1;
                            k = 8;
                        }
                    }
                }
            } else {
                // The projected foot costs too much area, so r returns to its earlier value.
                r = before;
            }
        }
        if (reversed == nullptr)
            return false;
        const int tn = reversed->count();
        // The record now describes the other direction, so the flag flips and the line will be
        // turned before the edit is applied.
        out.forward = info.forward == 0 ? 1 : 0;
        int turned[4];
        // Index i becomes tn - 1 - i on the reversed line. With 10 points the edge 3, 4 lies at 6,
        // 5, so it starts at 10 - 3 - 2 = 5.
        unitIndices(tn, reversed->closed(), tn - static_cast<int>(vertex) - 2, turned);
        out.index0 = turned[0];
        out.index1 = turned[1];
        out.index2 = turned[2];
        out.index3 = turned[3];
    } else if (k == 2 && m == 2 && z && u.parallel && s01 > g && n > 6 && fourLen(P2, P3) + fourLen(P0, P1) > s.limitLengthZ) {
        if (s01 < L2) {
            if (has4 && hasM1) {
                const int sm = sideOf(P0, P1, Pm1);
                // Pm1, P2 and P4 on one side of the first leg, with near-parallel edges at both
                // ends, mark a regular shape, so the edit is let through without an angle check.
                if (sm == sideOf(P0, P1, P2) && sm == sideOf(P0, P1, P4) && fourVecAngle(P0 - Pm1, P3 - P4) < aZ)
                    r = 1;
            }
        } else {
            bool ahead = false;
            if (has4 && has5) {
                const double q = fourSq(P3, P4);
                const double q45 = fourSq(P4, P5);
                const int s5 = sideOf(P3, P4, P5);
                // The next step is larger than this one but still below the length limit, and it
                // is followed by a long edge running parallel to the last leg.
                ahead = g < q && q < L2 && fourLen(P3, P4) + fourLen(P1, P2) > s.limitLengthZ && q45 > s23 && q45 > L2
                    && s5 == sideOf(P3, P4, P2) && s5 == sideOf(P3, P4, P0) && fourVecAngle(P3 - P2, P4 - P5) < aZ;
            }
            if (ahead) {
                r = 1;
            } else if (s23 > g && hasM1 && hasM2) {
                const double q = fourSq(P0, Pm1);
                const int sa = sideOf(P0, P1, P2), sb = sideOf(P0, P1, Pm1);
                // The same pattern in front of the unit: a larger but still short step from Pm1 to
                // P0, with the long edge before it turning back the same way.
                if (g < q && q < L2 && fourLen(P0, Pm1) + fourLen(P1, P2) > s.limitLengthZ && fourSq(Pm1, Pm2) > s01
                    && sideOf(P0, Pm1, Pm2) == sideOf(P0, Pm1, P1) && ((sa == 1 && sb == 2) || (sa == 2 && sb == 1))
                    && fourVecAngle(P0 - P1, Pm1 - Pm2) < aZ) {
                    // The first leg is moved onto the last leg's line, starting from the foot of
                    // P0. If the edge Pm1 P0 meets that line within the length limit of the foot,
                    // the meeting point is used so that this edge keeps its direction.
                    Point join = footOnLine(P0, P2, P3);
                    Point y(1e60, 1e60);
                    if (fourCross(P0, Pm1, P3, P2, y) && fourSq(y, join) <= L2)
                        join = y;
                    a = join;
                    k = 32;
                    o = cacPointsArea({P0, P1, P2, a});
                    r = 1;
                }
            }
        }
    }

    out.newPoint = a;
    out.editKind = k;
    out.moveEnd = r;
    out.changeArea = o;
    // This is the squared length of the middle edge.
    out.middleLength = g;
    info = out;
    return true;
}

} // namespace CartoKernel
} // namespace Vel
