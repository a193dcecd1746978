#pragma once

// Private to the Algorithm library: the exact orientation and in-circle
// signs the ring triangulation decides on. A quick floating-point test with a
// proven error bound answers almost every call; the rare call it cannot
// settle goes to the engine's exact predicates (RingPredicates.cpp, built
// with the engine's flags), so every answer is the exact sign.

#include <cmath>
#include <limits>

namespace Vel {
namespace Algorithm {
namespace RingPredicates {

// The exact signs, from the engine's exact-predicate kernel.
int exactOrientation(double ax, double ay, double bx, double by, double cx, double cy);
int exactInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
// The bounds on the rounding of the determinants (Shewchuk's first stage),
// with inputs taken exact, as factors of their permanents.
constexpr double kOrientationBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

// No bound known beforehand.
constexpr double kNoSpanBound = std::numeric_limits<double>::infinity();

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 when collinear.
// spanBound: a bound the determinant's own error bound is known to stay
// within (orientationSpanBound), so that a determinant beyond it is decided
// before that bound is computed.
inline int orientation(double ax, double ay, double bx, double by, double cx, double cy,
                       double spanBound = kNoSpanBound)
{
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    if (det > spanBound)
        return 1;
    if (-det > spanBound)
        return -1;
    const double bound = kOrientationBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return exactOrientation(ax, ay, bx, by, cx, cy);
}

// For points whose coordinates differ by at most span (as computed, the
// rounded difference of the largest and the smallest coordinate on either
// axis): at least the error bound orientation computes for any three of
// them. Every rounded difference is then at most span, and the bound is
// made of rounded products and sums that grow with their operands, here
// evaluated in the same order with every difference at span.
inline double orientationSpanBound(double span)
{
    const double product = span * span;
    return kOrientationBound * (product + product);
}

// The same for inCircle and any four of the points.
inline double inCircleSpanBound(double span)
{
    const double product = span * span;
    const double lift = product + product;
    const double pair = product + product;
    return kInCircleBound * (pair * lift + pair * lift + pair * lift);
}

// +1 when d lies inside the circle through the counter-clockwise corners a,
// b, c, -1 outside, 0 on it. spanBound as for orientation
// (inCircleSpanBound).
inline int inCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                    double spanBound = kNoSpanBound)
{
    const double adx = ax - dx;
    const double ady = ay - dy;
    const double bdx = bx - dx;
    const double bdy = by - dy;
    const double cdx = cx - dx;
    const double cdy = cy - dy;
    const double bdxcdy = bdx * cdy;
    const double cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady;
    const double adxcdy = adx * cdy;
    const double adxbdy = adx * bdy;
    const double bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady;
    const double blift = bdx * bdx + bdy * bdy;
    const double clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    if (det > spanBound)
        return 1;
    if (-det > spanBound)
        return -1;
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kInCircleBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return exactInCircle(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace RingPredicates
} // namespace Algorithm
} // namespace Vel
