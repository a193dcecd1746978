#pragma once

// The first, semi-static stage of CGAL's in-circle predicate for double
// coordinates (Static_filters Side_of_oriented_circle_2): the same
// determinant of differences and the same error bound, written without the
// branch on which of the two largest differences is the larger, which goes
// either way at random. Where the bound decides, the sign is the exact one;
// elsewhere the caller asks the engine's predicate, which goes on to its
// exact stages.

#include <cmath>

namespace Vel {
namespace Algorithm {

// +1 when t lies inside the circle through p, q and r (counter-clockwise),
// -1 when outside, 0 when the bound does not decide.
inline int inCircleFilter(double px, double py, double qx, double qy, double rx, double ry, double tx, double ty)
{
    const double qpx = qx - px;
    const double qpy = qy - py;
    const double rpx = rx - px;
    const double rpy = ry - py;
    const double tpx = tx - px;
    const double tpy = ty - py;
    const double tqx = tx - qx;
    const double tqy = ty - qy;
    const double rqx = rx - qx;
    const double rqy = ry - qy;
    const double a = qpx * tpy - qpy * tpx;
    const double b = tpx * tqx + tpy * tqy;
    const double c = qpx * rpy - qpy * rpx;
    const double d = rpx * rqx + rpy * rqy;
    const double det = a * d - c * b;
    // By value, so that each is one instruction, not a branch.
    const auto larger = [](double u, double v) { return u < v ? v : u; };
    const auto smaller = [](double u, double v) { return v < u ? v : u; };
    const double maxx =
        larger(larger(larger(std::fabs(qpx), std::fabs(rpx)), larger(std::fabs(tpx), std::fabs(tqx))), std::fabs(rqx));
    const double maxy =
        larger(larger(larger(std::fabs(qpy), std::fabs(rpy)), larger(std::fabs(tpy), std::fabs(tqy))), std::fabs(rqy));
    const double low = smaller(maxx, maxy);
    const double high = larger(maxx, maxy);
    // Away from underflow and overflow of the bound.
    if (low >= 1e-73 && high < 1e76) {
        const double eps = 8.8878565762001373e-15 * low * high * (high * high);
        if (det > eps)
            return 1;
        if (det < -eps)
            return -1;
    }
    return 0;
}

} // namespace Algorithm
} // namespace Vel
