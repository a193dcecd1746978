#pragma once

// Private to the Algorithm library: the exact orientation and in-circle
// signs the ring triangulation decides on. A quick floating-point test with a
// proven error bound answers almost every call; the rare call it cannot
// settle goes to the engine's exact predicates (RingPredicates.cpp, built
// with the engine's flags), so every answer is the exact sign.

#include <cmath>

namespace Vel {
namespace Algorithm {
namespace RingPredicates {

// The exact signs, from the engine's exact-predicate kernel.
int exactOrientation(double ax, double ay, double bx, double by, double cx, double cy);
int exactInCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// +1 when a, b, c turn counter-clockwise, -1 clockwise, 0 when collinear.
inline int orientation(double ax, double ay, double bx, double by, double cx, double cy)
{
    // The bound on the rounding of the two-product difference of the
    // determinant (Shewchuk's first stage), with inputs taken exact.
    constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
    constexpr double kBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    const double bound = kBound * (std::fabs(left) + std::fabs(right));
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return exactOrientation(ax, ay, bx, by, cx, cy);
}

// +1 when d lies inside the circle through the counter-clockwise corners a,
// b, c, -1 outside, 0 on it.
inline int inCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
    constexpr double kBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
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
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                             (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                             (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const double bound = kBound * permanent;
    if (det > bound)
        return 1;
    if (-det > bound)
        return -1;
    return exactInCircle(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace RingPredicates
} // namespace Algorithm
} // namespace Vel
