#pragma once

// The first, semi-static stage of CGAL's in-circle predicate for double
// coordinates (Static_filters Side_of_oriented_circle_2): the same
// determinant of differences and the same error bound, written without the
// branch on which of the two largest differences is the larger, which goes
// either way at random. Where the bound decides, the sign is the exact one;
// elsewhere the caller asks the engine's predicate, which goes on to its
// exact stages.

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vel {
namespace Algorithm {

// The bound's decision on the determinant, given the largest differences
// along either axis.
inline int inCircleSign(double det, double maxx, double maxy)
{
    const auto larger = [](double u, double v) { return u < v ? v : u; };
    const auto smaller = [](double u, double v) { return v < u ? v : u; };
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

// +1 when t lies inside the circle through p, q and r (counter-clockwise),
// -1 when outside, 0 when the bound does not decide.
inline int inCircleFilter(double px, double py, double qx, double qy, double rx, double ry, double tx, double ty)
{
#if defined(__SSE2__)
    // Both axes at once, x low and y high: the same differences, products,
    // sums and largest magnitudes, each rounded as when taken one by one,
    // in about half the instructions of the arithmetic.
    const __m128d p = _mm_set_pd(py, px);
    const __m128d q = _mm_set_pd(qy, qx);
    const __m128d r = _mm_set_pd(ry, rx);
    const __m128d t = _mm_set_pd(ty, tx);
    const __m128d qp = _mm_sub_pd(q, p);
    const __m128d rp = _mm_sub_pd(r, p);
    const __m128d tp = _mm_sub_pd(t, p);
    const __m128d tq = _mm_sub_pd(t, q);
    const __m128d rq = _mm_sub_pd(r, q);
    const auto low = [](__m128d v) { return _mm_cvtsd_f64(v); };
    const auto high = [](__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
    // (qpx tpy, qpy tpx) and (qpx rpy, qpy rpx): crossed, then differenced.
    const __m128d across = _mm_mul_pd(qp, _mm_shuffle_pd(tp, tp, 1));
    const __m128d corner = _mm_mul_pd(qp, _mm_shuffle_pd(rp, rp, 1));
    // (tpx tqx, tpy tqy) and (rpx rqx, rpy rqy): summed.
    const __m128d toT = _mm_mul_pd(tp, tq);
    const __m128d toR = _mm_mul_pd(rp, rq);
    const double a = low(across) - high(across);
    const double b = low(toT) + high(toT);
    const double c = low(corner) - high(corner);
    const double d = low(toR) + high(toR);
    const double det = a * d - c * b;
    const __m128d sign = _mm_set1_pd(-0.0);
    const auto magnitude = [&sign](__m128d v) { return _mm_andnot_pd(sign, v); };
    const __m128d largest =
        _mm_max_pd(_mm_max_pd(_mm_max_pd(magnitude(qp), magnitude(rp)), _mm_max_pd(magnitude(tp), magnitude(tq))),
                   magnitude(rq));
    return inCircleSign(det, low(largest), high(largest));
#else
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
    const double maxx =
        larger(larger(larger(std::fabs(qpx), std::fabs(rpx)), larger(std::fabs(tpx), std::fabs(tqx))), std::fabs(rqx));
    const double maxy =
        larger(larger(larger(std::fabs(qpy), std::fabs(rpy)), larger(std::fabs(tpy), std::fabs(tqy))), std::fabs(rqy));
    return inCircleSign(det, maxx, maxy);
#endif
}

} // namespace Algorithm
} // namespace Vel
