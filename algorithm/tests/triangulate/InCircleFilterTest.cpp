// The in-circle filter decides only where its bound makes the sign certain:
// wherever it answers, the answer is the sign of the exact determinant
// (rational arithmetic on the same coordinates). The points are the hard
// ones: on or next to one circle, rounded to map coordinates far from the
// origin, and on the square grids of building outlines.

#include "triangulate/InCircleFilter.h"

#include <gmp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace Vel {
namespace Algorithm {
namespace {

// The sign of the filter's determinant, exactly.
int exactInCircle(double px, double py, double qx, double qy, double rx, double ry, double tx, double ty)
{
    mpq_t v[8];
    const double in[8] = {px, py, qx, qy, rx, ry, tx, ty};
    for (int i = 0; i < 8; ++i) {
        mpq_init(v[i]);
        mpq_set_d(v[i], in[i]);
    }
    mpq_t qpx, qpy, rpx, rpy, tpx, tpy, tqx, tqy, rqx, rqy, a, b, c, d, t, det;
    mpq_t* all[] = {&qpx, &qpy, &rpx, &rpy, &tpx, &tpy, &tqx, &tqy, &rqx, &rqy, &a, &b, &c, &d, &t, &det};
    for (mpq_t* x : all)
        mpq_init(*x);
    mpq_sub(qpx, v[2], v[0]);
    mpq_sub(qpy, v[3], v[1]);
    mpq_sub(rpx, v[4], v[0]);
    mpq_sub(rpy, v[5], v[1]);
    mpq_sub(tpx, v[6], v[0]);
    mpq_sub(tpy, v[7], v[1]);
    mpq_sub(tqx, v[6], v[2]);
    mpq_sub(tqy, v[7], v[3]);
    mpq_sub(rqx, v[4], v[2]);
    mpq_sub(rqy, v[5], v[3]);
    mpq_mul(a, qpx, tpy);
    mpq_mul(t, qpy, tpx);
    mpq_sub(a, a, t);
    mpq_mul(b, tpx, tqx);
    mpq_mul(t, tpy, tqy);
    mpq_add(b, b, t);
    mpq_mul(c, qpx, rpy);
    mpq_mul(t, qpy, rpx);
    mpq_sub(c, c, t);
    mpq_mul(d, rpx, rqx);
    mpq_mul(t, rpy, rqy);
    mpq_add(d, d, t);
    mpq_mul(det, a, d);
    mpq_mul(t, c, b);
    mpq_sub(det, det, t);
    const int sign = mpq_sgn(det);
    for (mpq_t* x : all)
        mpq_clear(*x);
    for (int i = 0; i < 8; ++i)
        mpq_clear(v[i]);
    return sign;
}

TEST(InCircleFilter, AnswersOnlyWithTheExactSign)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> cell(0, 3);
    int decided = 0;
    int undecided = 0;
    int cases = 0;
    // Counts the case; where the filter answers, its sign must be the exact
    // one.
    const auto check = [&](const double* xy) {
        const int filtered = inCircleFilter(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]);
        ++cases;
        if (filtered == 0) {
            ++undecided;
            return true;
        }
        ++decided;
        return filtered == exactInCircle(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]);
    };
    for (double scale : {1.0, 1e-3, 1e3}) {
        for (int k = 0; k < 20000; ++k) {
            const double cx = 2758000.25 + 1000.0 * unit(random);
            const double cy = 1223000.75 + 1000.0 * unit(random);
            double xy[8];
            if (k % 3 == 2) {
                // Corners of a square grid: co-circular or clearly not.
                for (int i = 0; i < 8; ++i)
                    xy[i] = (i % 2 ? cy : cx) + scale * cell(random);
            } else {
                // On one circle, rounded; every other time t is nudged by
                // a few units in the last place.
                const double radius = scale * (1.0 + unit(random) * 0.5);
                for (int i = 0; i < 4; ++i) {
                    const double a = angle(random);
                    xy[2 * i] = cx + radius * std::cos(a);
                    xy[2 * i + 1] = cy + radius * std::sin(a);
                }
                if (k % 2)
                    xy[6] += (k % 5 - 2) * 4.0 * std::abs(xy[6]) * 1.1102230246251565e-16;
            }
            ASSERT_TRUE(check(xy)) << "case " << k << " scale " << scale;
        }
    }
    // Lattice points of one circle (x² + y² = 65²), scaled and moved by
    // amounts that round: exactly co-circular before the rounding, so the
    // exact sign is decided by the rounding itself, at the size of the
    // error the bound covers.
    const int lattice[][2] = {{65, 0}, {63, 16}, {60, 25}, {56, 33}, {52, 39}, {39, 52}, {33, 56}, {25, 60},
                              {16, 63}, {0, 65}, {-16, 63}, {-25, 60}, {-33, 56}, {-39, 52}, {-52, 39},
                              {-56, 33}, {-60, 25}, {-63, 16}, {-65, 0}, {-63, -16}, {-52, -39}, {-25, -60},
                              {0, -65}, {33, -56}, {56, -33}};
    const int points = static_cast<int>(sizeof(lattice) / sizeof(lattice[0]));
    std::uniform_int_distribution<int> pick(0, points - 1);
    for (double scale : {0.1, 1.0 / 3.0, 0.7, 1e-5 / 3.0}) {
        for (int k = 0; k < 20000; ++k) {
            const double ox = 0.3 * unit(random);
            const double oy = 0.3 * unit(random);
            int at[4] = {pick(random), pick(random), pick(random), pick(random)};
            double xy[8];
            for (int i = 0; i < 4; ++i) {
                xy[2 * i] = ox + scale * lattice[at[i]][0];
                xy[2 * i + 1] = oy + scale * lattice[at[i]][1];
            }
            ASSERT_TRUE(check(xy)) << "lattice case " << k << " scale " << scale;
        }
    }
    // Both sides are met: the cases test the bound, not only one answer.
    EXPECT_GT(decided, cases / 10);
    EXPECT_GT(undecided, cases / 10);
}

TEST(InCircleFilter, LeavesEqualAndDegeneratePointsToTheEngine)
{
    // A repeated point, a zero extent and a point on the circle through a
    // square's corners are no decision of the bound.
    EXPECT_EQ(inCircleFilter(1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0), 0);
    EXPECT_EQ(inCircleFilter(0.0, 0.0, 1.0, 0.0, 1.0, 1.0, 0.0, 1.0), 0);
    EXPECT_EQ(inCircleFilter(0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.5, 0.5), 1);
    EXPECT_EQ(inCircleFilter(0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 3.0, 3.0), -1);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
