// Primitives on points, segments, infinite lines, circles and rectangles.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>

#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;
using Math = Mathematics::MathT<double>;

// Computes feet of perpendiculars, intersections, side codes, angles and mirror images directly
// from coordinates, keeping no state between calls. The overloads that take points mostly unpack
// them and hand plain doubles to a sibling that does the arithmetic, then write the answer back.
// cacPrjPoint2Line is the hub: mirror images and both circle routines start from the foot it
// finds. Lines are crossed either through the equations of cacLineThroughP1P2 or, for two bounded
// segments, through signed distances. Near-axis and very short segments branch off early, so the
// tolerance chooses the formula as well as the accepted error.
const double GeometryAlgorithm::GeoALG_ZERO = 1e-9;
const double GeometryAlgorithm::GeoALG_MAXZERO = 0.001;
const double GeometryAlgorithm::GeoALG_PI = 3.141592653589793;
// Marks "no result": cacPointOnLineRate returns it for coincident end points, and cacPointOn2Line
// leaves it in both coordinates when it finds no crossing.
const double GeometryAlgorithm::GeoALG_MINVALUE = -999999.0;

namespace {

// Working in units scaled by 10^6 keeps short or steep segments from losing
// digits in the quotients below; the factor is part of the results' contract.
const double kScale = 1e6;
// Must stay the reciprocal of kScale, because the scaled branches multiply by one and then undo it
// with the other.
const double kUnscale = 1e-6;

} // namespace

// ---- Distances --------------------------------------------------------------

double GeometryAlgorithm::cacPtDist(double x1, double y1, double x2, double y2, bool sqrtFlag)
{
    // With sqrtFlag false the squared distance is returned, which is enough for comparing
    // distances and saves the root. For (0,0) and (3,4) that is 25 instead of 5.
    const double s = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
    return sqrtFlag ? std::sqrt(s) : s;
}

double GeometryAlgorithm::cacPtDist(const Point& p1, const Point& p2, bool sqrtFlag)
{
    return cacPtDist(p1.getX(), p1.getY(), p2.getX(), p2.getY(), sqrtFlag);
}

// Divides the cross product of the line's direction and the offset to the point by the line's
// length, so the sign tells the side: positive is left of the direction from first to second
// point. For (0,0)-(10,0) and (3,2), c is 20 and the plain result 2; with plain false it is the
// square, 400 / 100 = 4.
double GeometryAlgorithm::cacPtDistToLine(double x1, double y1, double x2, double y2, double x, double y,
    bool absolute, bool plain, double tol)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double lengthSquared = dx * dx + dy * dy;
    // Coincident end points give no direction and would make the quotients below 0/0, so the
    // distance to the first point is used.
    if (lengthSquared == 0.0)
        return std::sqrt((x - x1) * (x - x1) + (y - y1) * (y - y1));
    const double c = (y - y1) * dx - (x - x1) * dy;
    const double d = plain ? c / std::sqrt(lengthSquared) : c * c / lengthSquared;
    // Only values below -tol are flipped, so a tiny negative distance within the tolerance keeps
    // its sign. The squared form is never negative and passes through unchanged.
    if (absolute)
        return d < -tol ? -d : d;
    return d;
}

double GeometryAlgorithm::cacPtDistToLine(const Point& p1, const Point& p2, const Point& p, bool absolute,
    bool plain, double tol)
{
    return cacPtDistToLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), absolute, plain, tol);
}

// ---- Projection -------------------------------------------------------------

void GeometryAlgorithm::cacPrjPoint2Line(double x1, double y1, double x2, double y2, double x, double y,
    double& fx, double& fy, double tol)
{
    // A point equal to an end is its own foot; returning it untouched avoids rounding in the
    // formulas below.
    if ((x == x1 && y == y1) || (x == x2 && y == y2)) {
        fx = x;
        fy = y;
        return;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double adx = std::fabs(dx);
    const double ady = std::fabs(dy);

    bool shortSegment = false;
    if (ady < tol) {
        // The test for dy == 0.0 has to come first, since it keeps the ratio from dividing by
        // zero. A segment counts as flat only if it is also more than ten times as wide as it is
        // high; otherwise it is merely short and goes to the scaled branch.
        if (dy == 0.0 || adx / ady > 10.0) {
            // Nearly horizontal: the foot keeps the point's x.
            fx = x;
            fy = dy == 0.0 ? y1 : (std::fabs(y - y1) <= std::fabs(y - y2) ? y1 : y2);
            return;
        }
        shortSegment = true;
    } else if (adx < tol) {
        if (dx == 0.0) {
            fx = x1;
            fy = y;
            return;
        }
        if (ady / adx > 10.0) {
            fx = std::fabs(x - x1) <= std::fabs(x - x2) ? x1 : x2;
            fy = y;
            return;
        }
        shortSegment = true;
    }

    if (shortSegment) {
        // A segment shorter than the tolerance has no dependable direction, so the nearer end
        // stands in for the foot. This also catches dx == 0 with a tiny dy, which would otherwise
        // make h / m below infinite.
        if (tol * tol > dx * dx + dy * dy) {
            const bool secondNearer = cacPtDist(x, y, x2, y2, false) < cacPtDist(x, y, x1, y1, false);
            fx = secondNearer ? x2 : x1;
            fy = secondNearer ? y2 : y1;
            return;
        }
        const double m = dx * kScale;
        const double h = dy * kScale;
        // u is the foot's x offset from the first point in scaled units: the dot product of offset
        // and direction over the squared length, times m, with one m cancelled. The y offset then
        // follows from the slope h / m.
        const double u = ((x - x1) * kScale * m + (y - y1) * kScale * h) / ((h / m) * h + m);
        fx = u * kUnscale + x1;
        fy = (h / m) * u * kUnscale + y1;
    } else if (dx == 0.0 && dy == 0.0) {
        // Reached only with a tolerance of 0 or less: the slope below would be
        // 0/0 and the foot NaN; the segment is its first point.
        fx = x1;
        fy = y1;
        return;
    } else {
        const double k = dy / dx;
        // On a very steep line the foot is taken at the point's own y, by interpolating between
        // the ends. For (0,0)-(1,1000) and (5,500), r is 0.5 and the foot (0.5,500). An infinite
        // slope, possible when tol is 0 and dx is 0, also lands here and divides by dy only.
        if (std::fabs(k) > 600.0) {
            const double r = (y - y1) / dy;
            fx = (1.0 - r) * x1 + r * x2;
            fy = (1.0 - r) * y1 + r * y2;
        } else {
            // Intersects the line with its perpendicular through the point. For (0,0)-(4,2) and
            // (0,5), k is 0.5, fx = 10 / 5 = 2 and fy = 1. The foot is not clamped, so it may lie
            // beyond either end.
            fx = (dx * x + dy * y - (y1 - k * x1) * dy) / (k * dy + dx);
            fy = y1 - k * x1 + k * fx;
        }
    }

    // A foot closer than tol to an end is moved onto that end, which gives callers its exact
    // coordinates. The near-horizontal and near-vertical cases returned earlier and do not get
    // this snap.
    const double tolSquared = tol * tol;
    if (tolSquared > cacPtDist(fx, fy, x1, y1, false)) {
        fx = x1;
        fy = y1;
    } else if (tolSquared > cacPtDist(fx, fy, x2, y2, false)) {
        fx = x2;
        fy = y2;
    }
}

void GeometryAlgorithm::cacPrjPoint2Line(const Point& p1, const Point& p2, const Point& p, Point& foot, double tol)
{
    // The coordinates are copied before foot is written, so foot may be the same object as one of
    // the inputs.
    double fx = 0.0;
    double fy = 0.0;
    cacPrjPoint2Line(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), fx, fy, tol);
    foot.setX(fx);
    foot.setY(fy);
}

// ---- Points on lines --------------------------------------------------------

void GeometryAlgorithm::cacPointOnLine(double x1, double y1, double x2, double y2, double t, double& x, double& y,
    bool fromFirst, double tol)
{
    const double baseX = fromFirst ? x1 : x2;
    const double baseY = fromFirst ? y1 : y2;
    const double dirX = fromFirst ? x2 - x1 : x1 - x2;
    const double dirY = fromFirst ? y2 - y1 : y1 - y2;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double adx = std::fabs(dx);
    const double ady = std::fabs(dy);

    bool scaled = false;
    if (ady < tol) {
        // A nearly horizontal segment is treated as flat and the result keeps the base point's y.
        // As dy is below tol here, this shifts y by less than tol for t between 0 and 1.
        if (dy == 0.0 || adx / ady > 10.0) {
            x = baseX + t * dirX;
            y = baseY;
            return;
        }
        scaled = true;
    } else if (adx >= tol) {
        x = baseX + t * dirX;
        y = baseY + t * dirY;
        return;
    } else if (dx == 0.0 || ady / adx > 10.0) {
        x = baseX;
        y = baseY + t * dirY;
        return;
    } else {
        // Reached when dx is small but not zero and dy is at most ten times as large, so neither
        // coordinate may be held constant.
        scaled = true;
    }
    if (scaled) {
        x = (dirX * kScale * t + baseX * kScale) * kUnscale;
        y = (dirY * kScale * t + baseY * kScale) * kUnscale;
    }
}

void GeometryAlgorithm::cacPointOnLine(const Point& p1, const Point& p2, Point& out, double t, bool fromFirst,
    double tol)
{
    double x = 0.0;
    double y = 0.0;
    cacPointOnLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), t, x, y, fromFirst, tol);
    out.setX(x);
    out.setY(y);
}

// Plain blend of the two ends with no tolerance branches, so unlike the overloads above it never
// flattens a near-axis segment.
Point GeometryAlgorithm::cacPointOnLine(const Point& p1, const Point& p2, double t)
{
    return Point(p1.getX() * (1.0 - t) + p2.getX() * t, p1.getY() * (1.0 - t) + p2.getY() * t);
}

// Inverse of the blend above: it recovers t from a point assumed to lie on the line. The point is
// not checked; x alone decides unless the line is vertical, so (4,7) on (0,0)-(10,0) gives 0.4.
// Results below 0 or above 1 mean the point lies beyond an end.
double GeometryAlgorithm::cacPointOnLineRate(const Point& p1, const Point& p2, const Point& p, double /*tol*/)
{
    if (p2.getX() != p1.getX())
        return (p.getX() - p1.getX()) / (p2.getX() - p1.getX());
    if (p2.getY() == p1.getY())
        return GeoALG_MINVALUE;
    return (p.getY() - p1.getY()) / (p2.getY() - p1.getY());
}

namespace {

// Walks the segments first..last of the line to the point at distance
// `target` from vertex first. Writes the segment's indices and returns true
// when the walk reaches the target.
bool walkToLength(const LineString* line, std::size_t first, std::size_t last, double target, double tol,
    Point& out, std::size_t& before, std::size_t& after)
{
    // Running length up to and including the current segment. Point::Distance with false is used
    // as a squared distance throughout, hence the root when adding to it.
    double s = 0.0;
    for (std::size_t k = first; k < last; ++k) {
        const Point& a = line->getPoint(k);
        const Point& b = line->getPoint(k + 1);
        const double segment = std::sqrt(Point::Distance(a, b, false));
        s += segment;
        if (target > s)
            continue;
        // Landing exactly on a vertex returns that vertex without arithmetic, and the zero-length
        // test keeps duplicate vertices out of the division below.
        if (target == s || segment == 0.0) {
            out = Point(b.getX(), b.getY());
        } else {
            // Measures back from the segment's far end, since s already includes the whole
            // segment. For (0,0), (3,0), (3,4) and target 5, s is 7 and the fraction (7 - 5) / 4 =
            // 0.5, which gives (3,2).
            GeometryAlgorithm::cacPointOnLine(b, a, out, (s - target) / segment, true, tol);
        }
        before = k;
        after = k + 1;
        return true;
    }
    // The target lies beyond the walked length, as with a fraction above 1; out, before and after
    // are left unwritten.
    return false;
}

} // namespace

// t is a fraction of the line's whole length. before and after are written only when the walk
// succeeds; an empty line, a t of exactly 0 or 1 and a failed walk leave the caller's values as
// they were.
Point GeometryAlgorithm::cacPointOnLineString(const LineString* line, double t, std::size_t& before,
    std::size_t& after, double tol)
{
    // No point exists: the origin, as callers expect.
    if (!line || line->isEmpty())
        return Point(0.0, 0.0);
    if (t == 0.0)
        return Point(line->getStart().getX(), line->getStart().getY());
    if (t == 1.0)
        return Point(line->getEnd().getX(), line->getEnd().getY());

    const double target = t * line->getLength();
    Point result(0.0, 0.0);
    std::size_t k0 = 0;
    std::size_t k1 = 0;
    // The empty check above also protects the subtraction here, which would wrap around for a
    // count of 0.
    if (!walkToLength(line, 0, line->getPointsCount() - 1, target, tol, result, k0, k1))
        return Point(0.0, 0.0);
    before = k0;
    after = k1;
    return result;
}

Point GeometryAlgorithm::cacPointOnLineString(const LineString* line, double t, double tol)
{
    std::size_t before = 0;
    std::size_t after = 0;
    return cacPointOnLineString(line, t, before, after, tol);
}

Point GeometryAlgorithm::cacPointOnPartLineString(const LineString* line, std::size_t first, std::size_t last,
    double t, double tol)
{
    // Both indices are inclusive vertex numbers and must be in order; a bad range gives the
    // origin, the same answer as for a missing line.
    if (!line || last < first || last >= line->getPointsCount())
        return Point(0.0, 0.0);
    const Point& a = line->getPoint(first);
    const Point& b = line->getPoint(last);
    if (first == last || t == 0.0)
        return Point(a.getX(), a.getY());
    if (t == 1.0)
        return Point(b.getX(), b.getY());
    if (last == first + 1)
        return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);

    // The length is summed in the same way as in the walk, so the target is a fraction of this
    // part alone and not of the whole line.
    double length = 0.0;
    for (std::size_t k = first; k < last; ++k)
        length += std::sqrt(Point::Distance(line->getPoint(k), line->getPoint(k + 1), false));
    Point result(0.0, 0.0);
    std::size_t before = 0;
    std::size_t after = 0;
    if (!walkToLength(line, first, last, t * length, tol, result, before, after))
        return Point(0.0, 0.0);
    return result;
}

// Steps from the first point at right angles to the direction from the second to the third, to the
// left for positive d and to the right for negative. With direction (0,0)-(10,0) and start (2,3),
// d = 4 gives (2,7) and d = -4 gives (2,-1).
void GeometryAlgorithm::cacPPLDN(double x1, double y1, double x2, double y2, double x3, double y3, double d,
    double& x, double& y, double tol)
{
    double alpha = cacOrientationAngle(x2, y2, x3, y3, GeoALG_ZERO) + GeoALG_PI / 2.0;
    if (alpha > 2.0 * GeoALG_PI)
        alpha -= 2.0 * GeoALG_PI;
    const double r = std::fabs(d);
    x = x1 + r * std::cos(alpha);
    y = y1 + r * std::sin(alpha);
    // The offset was built from |d| on the left side; reflecting it through the start point moves
    // it to the right.
    if (d < -tol) {
        x = 2.0 * x1 - x;
        y = 2.0 * y1 - y;
    }
}

void GeometryAlgorithm::cacPPLDN(const Point& p1, const Point& p2, const Point& p3, Point& out, double d,
    double tol)
{
    double x = 0.0;
    double y = 0.0;
    cacPPLDN(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p3.getX(), p3.getY(), d, x, y, tol);
    out.setX(x);
    out.setY(y);
}

// ---- Line equations and intersections ---------------------------------------

void GeometryAlgorithm::cacLineThroughP1P2(double x1, double y1, double x2, double y2, double& a, double& b,
    double& c, double tol)
{
    a = 0.0;
    b = 0.0;
    c = 0.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double adx = std::fabs(dx);
    const double ady = std::fabs(dy);
    // Exactly vertical and exactly horizontal lines take the axis forms even
    // with a tolerance of 0, where the slope would be infinite or 0/0.
    if (dx == 0.0 || (adx < tol && ady / adx > 10.0)) {
        a = 1.0;
        c = -x1;
        return;
    }
    if (adx >= tol) {
        if (ady >= tol) {
            const double k = dy / dx;
            a = k;
            b = -1.0;
            c = y1 - x1 * k;
            return;
        }
        if (dy == 0.0 || adx / ady > 10.0) {
            b = 1.0;
            c = -y1;
            return;
        }
    }
    // What remains are short segments that are neither clearly steep nor clearly flat. dx cannot
    // be 0 here, because the vertical form has already taken that case.
    const double k = dy / dx;
    a = k;
    b = -1.0;
    c = (y1 * kScale - x1 * kScale * k) * kUnscale;
}

void GeometryAlgorithm::cacLineThroughP1P2(const Point& p1, const Point& p2, double& a, double& b, double& c,
    double tol)
{
    cacLineThroughP1P2(p1.getX(), p1.getY(), p2.getX(), p2.getY(), a, b, c, tol);
}

bool GeometryAlgorithm::cacPointOn2Line(const Point& p1, const Point& p2, const Point& p3, const Point& p4,
    Point& out, double tol)
{
    double a1 = 0.0, b1 = 0.0, c1 = 0.0;
    double a2 = 0.0, b2 = 0.0, c2 = 0.0;
    cacLineThroughP1P2(p1, p2, a1, b1, c1, tol);
    cacLineThroughP1P2(p3, p4, a2, b2, c2, tol);
    // Set before the parallel test so that a false return leaves the marker in out. The
    // coefficients have been computed by then, so out may also be one of the input points.
    out.setX(GeoALG_MINVALUE);
    out.setY(GeoALG_MINVALUE);
    // For two sloping lines this is the difference of their slopes, so tol limits slopes here and
    // not lengths. Lines (0,0)-(4,4) and (0,4)-(4,0) give det = -2 and cross at (2,2).
    const double det = a1 * b2 - a2 * b1;
    if (std::fabs(det) < tol)
        return false;
    const double y = (a2 * c1 - a1 * c2) / det;
    double x = 0.0;
    // A first line without an x term cannot be solved for x, so the second line's equation
    // supplies it, using y = -c1 / b1.
    if (std::fabs(a1) < tol) {
        if (std::fabs(a2) < tol)
            return false;
        x = (b2 * c1 - c2 * b1) / (a2 * b1);
    } else {
        x = (-c1 - y * b1) / a1;
    }
    out.setX(x);
    out.setY(y);
    return true;
}

// Treats p1-p2 as an infinite line and p3-p4 as a bounded segment. out receives the crossing even
// when it lies outside p3-p4 and the result is false; it stays unchanged only if the lines do not
// cross.
bool GeometryAlgorithm::cacPointOnTwoLine(const Point& p1, const Point& p2, const Point& p3, const Point& p4,
    Point& out, double tol)
{
    Point crossing(0.0, 0.0);
    if (!cacPointOn2Line(p1, p2, p3, p4, crossing, tol))
        return false;
    out.setX(crossing.getX());
    out.setY(crossing.getY());
    const double minX = std::fmin(p3.getX(), p4.getX());
    const double maxX = std::fmax(p3.getX(), p4.getX());
    const double minY = std::fmin(p3.getY(), p4.getY());
    const double maxY = std::fmax(p3.getY(), p4.getY());
    return crossing.getX() >= minX && crossing.getX() <= maxX && crossing.getY() >= minY
        && crossing.getY() <= maxY;
}

namespace {

// Line equation of p->q: at(r) is the signed distance of r, and a, b, c the
// normalised coefficients of A*x + B*y + C = 0.
struct NormalLine {
    double x1, y1, x2, y2;
    double length;
    double a, b, c;

    NormalLine(const Point& p, const Point& q)
        : x1(p.getX()), y1(p.getY()), x2(q.getX()), y2(q.getY()),
          length(std::sqrt(Point::Distance(p, q, false))),
          a((y1 - y2) / length), b((x2 - x1) / length), c((y2 * x1 - y1 * x2) / length)
    {
    }
    double at(const Point& r) const
    {
        return (r.getX() * (y1 - y2) + r.getY() * (x2 - x1) + (y2 * x1 - y1 * x2)) / length;
    }
};

} // namespace

// Returns 0 for no contact, 1 for a single crossing and 2 for collinear segments that touch or
// overlap. out is written only when the result is not 0.
int GeometryAlgorithm::cacIntersectPoint(const Point& p1, const Point& p2, const Point& p3, const Point& p4,
    Point& out, double tol)
{
    const NormalLine l1(p1, p2);
    const NormalLine l2(p3, p4);
    const double d13 = l1.at(p3);
    const double d14 = l1.at(p4);
    // A clearly positive product means both ends of the second segment lie on the same side of the
    // first line, so they cannot meet.
    if (d13 * d14 > tol)
        return 0;

    const double x1 = p1.getX(), y1 = p1.getY(), x2 = p2.getX(), y2 = p2.getY();
    const double x3 = p3.getX(), y3 = p3.getY(), x4 = p4.getX(), y4 = p4.getY();
    if (std::fabs(d13) <= tol && std::fabs(d14) <= tol) {
        // Collinear: report one shared end point.
        if ((x1 - x4) * (x1 - x3) <= tol && (y1 - y4) * (y1 - y3) <= tol) {
            out = Point(x1, y1);
            return 2;
        }
        if ((x4 - x2) * (x4 - x1) <= tol && (y4 - y2) * (y4 - y1) <= tol) {
            out = Point(x4, y4);
            return 2;
        }
        // Neither p1 nor p4 lies within the other segment at this point. If p4 is nearer to p1, it
        // lies beyond that end and p3 must too, so there is no overlap. Otherwise p4 is past p2,
        // and an overlap has to contain p2: (0,0)-(10,0) with (5,0)-(15,0) reports (10,0).
        if (std::fabs(x4 - x1) <= std::fabs(x4 - x2) && std::fabs(y4 - y1) <= std::fabs(y4 - y2))
            return 0;
        if ((x2 - x4) * (x2 - x3) <= tol && (y2 - y4) * (y2 - y3) <= tol) {
            out = Point(x2, y2);
            return 2;
        }
        return 0;
    }

    const double d21 = l2.at(p1);
    const double d22 = l2.at(p2);
    if (d21 * d22 > tol)
        return 0;
    // An end that lies on the other line is returned with its own coordinates, before the general
    // solution could round them.
    if (std::fabs(d21) <= tol) {
        out = Point(x1, y1);
        return 1;
    }
    if (std::fabs(d14) <= tol) {
        out = Point(x4, y4);
        return 1;
    }
    if (std::fabs(d13) <= tol) {
        out = Point(x3, y3);
        return 1;
    }
    if (std::fabs(d22) <= tol) {
        out = Point(x2, y2);
        return 1;
    }

    double x = 0.0;
    double y = 0.0;
    // a is 0 exactly when a segment is horizontal. The branches avoid dividing by it and take y
    // straight from the horizontal line's equation.
    if (l1.a != 0.0) {
        y = l2.a != 0.0 ? (l2.c * l1.a - l2.a * l1.c) / (l2.a * l1.b - l2.b * l1.a) : -l2.c / l2.b;
        x = -(l1.c + l1.b * y) / l1.a;
    } else {
        y = -l1.c / l1.b;
        x = -(l2.c + l2.b * y) / l2.a;
    }
    out = Point(x, y);
    return 1;
}

bool GeometryAlgorithm::isLineSementIntersect(const LineSegment& s1, const LineSegment& s2, double tol,
    double tol2, unsigned char mode)
{
    const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation(s1, s2, tol, tol2, mode);
    const int code = info.first.first;
    // Every other code counts as an intersection, so a code added to LineSegment would do so too
    // unless it is excluded here.
    return code != LineSegment::NoIntersection && code != LineSegment::CollinearNear;
}

// ---- Sides and positions ----------------------------------------------------

int GeometryAlgorithm::cacLeftRightOn(double x1, double y1, double x2, double y2, double x, double y, double tol)
{
    if ((std::fabs(x1 - x) <= tol && std::fabs(y1 - y) <= tol)
        || (std::fabs(x2 - x) <= tol && std::fabs(y2 - y) <= tol))
        return 3;
    // This is twice the area of the triangle, not a distance, so the same tol is stricter for long
    // segments than for short ones.
    const double h = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1);
    if (h > tol)
        return 1;
    if (h < -tol)
        return 2;

    const double minX = std::fmin(x1, x2);
    const double maxX = std::fmax(x1, x2);
    const double minY = std::fmin(y1, y2);
    const double maxY = std::fmax(y1, y2);
    if (maxX - minX <= tol && minY < y && y < maxY)
        return 3;
    if (maxY - minY <= tol) {
        if (x <= minX)
            return 0;
        if (minX < x && x < maxX)
            return 3;
    }
    return (minX < x && x < maxX && minY < y && y < maxY) ? 3 : 0;
}

int GeometryAlgorithm::cacLeftRightOn(const Point& p1, const Point& p2, const Point& p, double tol)
{
    return cacLeftRightOn(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), tol);
}

namespace {

// Position of offset a along one axis of a segment whose extent is b.
int positionAlongAxis(double a, double b)
{
    if (b > 0.0)
        return a > b ? 2 : (a < 0.0 ? 1 : 3);
    if (b < 0.0)
        return a < b ? 2 : (a > 0.0 ? 1 : 3);
    return 3;
}

} // namespace

int GeometryAlgorithm::cacPointLeftRightOnLine(double x1, double y1, double x2, double y2, double x, double y,
    double tol)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) < tol)
        return positionAlongAxis(y - y1, dy);
    if (std::fabs(dy) < tol)
        return positionAlongAxis(x - x1, dx);
    // For a point on the line both ratios equal its fraction along the segment, so (6,3) on
    // (0,0)-(4,2) gives 1.5 twice and code 2. The point is expected to be on the line already, as
    // the foot passed by the circle routines is.
    const double rx = (x - x1) / dx;
    const double ry = (y - y1) / dy;
    if (rx > 1.0 && ry > 1.0)
        return 2;
    if (rx < -tol && ry < -tol)
        return 1;
    return 3;
}

int GeometryAlgorithm::cacPointLeftRightOnLine(const Point& p1, const Point& p2, const Point& p, double tol)
{
    return cacPointLeftRightOnLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), tol);
}

bool GeometryAlgorithm::checkPointOnLine(double x1, double y1, double x2, double y2, double x, double y,
    double tol)
{
    // Looks at one axis only: x, or y for an exactly vertical segment. The sum is 0 between the
    // ends and twice the overshoot outside, so x = 12 on 0..10 gives 12 + 2 - 10 = 4. It does not
    // measure how far the point is from the line.
    double v = 0.0;
    if (std::fabs(x1 - x2) > 0.0)
        v = std::fabs(x - x1) + std::fabs(x - x2) - std::fabs(x1 - x2);
    else
        v = std::fabs(y - y1) + std::fabs(y - y2) - std::fabs(y1 - y2);
    return v <= tol;
}

bool GeometryAlgorithm::checkPointOnLine(const Point& p1, const Point& p2, const Point& p, double tol)
{
    return checkPointOnLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), tol);
}

// ---- Angles -----------------------------------------------------------------

double GeometryAlgorithm::cacOrientationAngle(double x1, double y1, double x2, double y2, double tol)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (dx > tol) {
        if (dy > tol)
            return std::atan(dy / dx);
        if (dy >= -tol)
            return 0.0;
        return 2.0 * GeoALG_PI + std::atan(dy / dx);
    }
    if (dx < -tol) {
        // atan only covers the right half-plane, so adding pi serves both left quadrants. A
        // direction of (-1,1) gives pi - pi/4 = 3 pi/4.
        if (dy > tol || dy < -tol)
            return GeoALG_PI + std::atan(dy / dx);
        return GeoALG_PI;
    }
    if (dy > tol)
        return GeoALG_PI / 2.0;
    if (dy < -tol)
        return 3.0 * GeoALG_PI / 2.0;
    return 0.0;
}

double GeometryAlgorithm::cacOrientationAngle(const Point& p1, const Point& p2, double tol)
{
    return cacOrientationAngle(p1.getX(), p1.getY(), p2.getX(), p2.getY(), tol);
}

namespace {

// Unsigned angle from the dot product, so swapping the two vectors changes nothing. A vector
// shorter than tol has no direction, and pi is returned for it.
double angleBetween(double ax, double ay, double bx, double by, double tol)
{
    const double la = std::sqrt(ax * ax + ay * ay);
    const double lb = std::sqrt(bx * bx + by * by);
    if (la < tol || lb < tol)
        return GeometryAlgorithm::GeoALG_PI;
    return Math::ArcCos((ax * bx + ay * by) / (la * lb));
}

} // namespace

double GeometryAlgorithm::cacAngle(const Point& p, const Point& a, const Point& b, double tol)
{
    return angleBetween(a.getX() - p.getX(), a.getY() - p.getY(), b.getX() - p.getX(), b.getY() - p.getY(), tol);
}

double GeometryAlgorithm::cacAngle(const Point& p1, const Point& p2, const Point& p3, const Point& p4, double tol)
{
    // The vectors run from p2 to p1 and from p4 to p3, so the order within each pair matters:
    // reversing one pair turns an angle v into pi - v.
    return angleBetween(p1.getX() - p2.getX(), p1.getY() - p2.getY(), p3.getX() - p4.getX(),
        p3.getY() - p4.getY(), tol);
}

// ---- Mirror images ----------------------------------------------------------

void GeometryAlgorithm::cacSymmetryP2L(double x1, double y1, double x2, double y2, double x, double y,
    double& ox, double& oy, double tol)
{
    double fx = 0.0;
    double fy = 0.0;
    cacPrjPoint2Line(x1, y1, x2, y2, x, y, fx, fy, tol);
    // The foot is the midpoint between the point and its image. For (0,0)-(4,2) and (0,5) the foot
    // is (2,1) and the image (4,-3). A foot snapped to an end therefore mirrors the point through
    // that end.
    ox = 2.0 * fx - x;
    oy = 2.0 * fy - y;
}

void GeometryAlgorithm::cacSymmetryP2L(const Point& p1, const Point& p2, const Point& p, Point& out, double tol)
{
    double ox = 0.0;
    double oy = 0.0;
    cacSymmetryP2L(p1.getX(), p1.getY(), p2.getX(), p2.getY(), p.getX(), p.getY(), ox, oy, tol);
    out.setX(ox);
    out.setY(oy);
}

void GeometryAlgorithm::cacSymmetryP2P(double x, double y, double cx, double cy, double& ox, double& oy)
{
    ox = 2.0 * cx - x;
    oy = 2.0 * cy - y;
}

void GeometryAlgorithm::cacSymmetryP2P(const Point& p, const Point& c, Point& out)
{
    double ox = 0.0;
    double oy = 0.0;
    cacSymmetryP2P(p.getX(), p.getY(), c.getX(), c.getY(), ox, oy);
    out.setX(ox);
    out.setY(oy);
}

// ---- Circles ----------------------------------------------------------------

bool GeometryAlgorithm::checkLineSegmentToCircle(const Point& centre, const double& radius, const Point& p1,
    const Point& p2, double tol)
{
    const double d1 = Point::Distance(centre, p1, false);
    const double d2 = Point::Distance(centre, p2, false);
    const double r = radius * radius;
    // The test is against the circle's curve and not its disc, so a segment wholly inside does not
    // touch it. All quantities compared here are squared distances.
    if (d1 < r && d2 < r)
        return false;
    if ((d1 <= r && r <= d2) || (d2 <= r && r <= d1))
        return true;
    Point foot(0.0, 0.0);
    cacPrjPoint2Line(p1, p2, centre, foot, tol);
    // Both ends are outside, so contact needs the line's nearest point to be within the radius and
    // between the ends. For radius 5 around (0,0) and (-10,3)-(10,3), the foot is (0,3) and 25 >=
    // 9, so the result is true.
    return r >= Point::Distance(centre, foot, false) && cacPointLeftRightOnLine(p1, p2, foot, tol) == 3;
}

namespace {

// The two points of the line through the foot at distance h along the
// segment, each kept when it lies in the segment's envelope grown by 2 tol.
void appendCircleCrossings(const Point& foot, const Point& p1, const Point& p2, double h, double tol,
    GeoVectorT<Point>& out)
{
    // Points from the second end toward the first, hence the minus sign for towardSecond. With
    // foot (0,3), h = 4 and (-10,3)-(10,3) the candidates are (4,3) and then (-4,3).
    Vector u = p1 - p2;
    u.normalize();
    Envelope box(std::fmin(p1.getX(), p2.getX()), std::fmin(p1.getY(), p2.getY()), std::fmax(p1.getX(), p2.getX()),
        std::fmax(p1.getY(), p2.getY()));
    // An axis-parallel segment has an envelope without width or height, where a rounding error
    // could reject a valid crossing; the margin prevents that.
    box.expandBy(2.0 * tol);
    const Point towardSecond(foot.getX() - h * u.getX(), foot.getY() - h * u.getY());
    const Point towardFirst(foot.getX() + h * u.getX(), foot.getY() + h * u.getY());
    if (box.contain(towardSecond))
        out.push_back(towardSecond);
    if (box.contain(towardFirst))
        out.push_back(towardFirst);
}

} // namespace

// Appends the crossings to out without clearing it. Pass an empty vector, as the tangent case
// below decides by the vector's total size.
void GeometryAlgorithm::cacLineSegmentToCircle(const Point& centre, const double& radius, const Point& p1,
    const Point& p2, GeoVectorT<Point>& out, double tol)
{
    if (radius <= 0.0)
        return;
    const double d1 = Point::Distance(centre, p1, false);
    const double d2 = Point::Distance(centre, p2, false);
    const double r = radius * radius;
    if (d1 < r && d2 < r)
        return;

    if (d1 > r && d2 > r) {
        Point foot(0.0, 0.0);
        cacPrjPoint2Line(p1, p2, centre, foot, tol);
        const double e = Point::Distance(foot, centre, false);
        if (r >= e && cacPointLeftRightOnLine(p1, p2, foot, tol) == 3) {
            // r and e are both squared, so the root is half the chord: with radius 5 and the foot
            // 3 away, sqrt(25 - 9) = 4.
            appendCircleCrossings(foot, p1, p2, std::sqrt(r - e), tol, out);
            // A tangent meets the circle once.
            if (r == e && out.size() == 2)
                out.pop_back();
        }
        return;
    }

    // Both ends on the circle are themselves the crossings, so they are returned exactly and not
    // recomputed.
    if (d1 == r && d2 == r) {
        out.push_back(p1);
        out.push_back(p2);
        return;
    }
    Point foot(0.0, 0.0);
    cacPrjPoint2Line(p1, p2, centre, foot, tol);
    // One end is on or inside the circle here, so the line crosses it twice but the segment may
    // contain only one crossing. For (0,3)-(10,3) and radius 5 the candidates are (4,3) and
    // (-4,3), and the envelope keeps the first.
    appendCircleCrossings(foot, p1, p2, std::sqrt(r - Point::Distance(foot, centre, false)), tol, out);
}

// ---- Rectangles -------------------------------------------------------------

int GeometryAlgorithm::cacPointInRectangle(const Envelope& e, const Point& p)
{
    if (!e.contain(p.getX(), p.getY()))
        return -1;
    // Returns 1 strictly inside, 0 for a point that contain accepts but that is not strictly
    // between all four sides, and -1 outside.
    if (e.getMinX() < p.getX() && p.getX() < e.getMaxX() && e.getMinY() < p.getY() && p.getY() < e.getMaxY())
        return 1;
    return 0;
}

int GeometryAlgorithm::cacPointInRectangle(const Point& p1, const Point& p2, const Point& p, double tol)
{
    // The two points may be any opposite corners, as the minima and maxima put them in order.
    Envelope e(std::fmin(p1.getX(), p2.getX()), std::fmin(p1.getY(), p2.getY()), std::fmax(p1.getX(), p2.getX()),
        std::fmax(p1.getY(), p2.getY()));
    if (e.getMinX() == e.getMaxX())
        e.expandBy(tol, 0.0);
    if (e.getMinY() == e.getMaxY())
        e.expandBy(0.0, tol);
    // The border tested is that of the grown rectangle, so with a positive tol a point on the
    // original edge gives 1 and not 0.
    e.expandBy(tol);
    return cacPointInRectangle(e, p);
}

// ---- Coordinate transform ---------------------------------------------------

void GeometryAlgorithm::transformGeometry(double x, double y, double cx, double cy, double angle, double sx,
    double sy, double& ox, double& oy)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The offset from the centre is rotated counterclockwise by angle, in radians, and then
    // scaled, so sx and sy act along the fixed axes and not the rotated ones. (3,1) about (1,1)
    // with a quarter turn, sx = 2 and sy = 3 becomes (1,7). x and y are copies, so ox and oy may
    // be the caller's same variables.
    ox = cx + sx * (c * (x - cx) - s * (y - cy));
    oy = cy + sy * (s * (x - cx) + c * (y - cy));
}

} // namespace Algorithm
} // namespace Vel
