// The points a split run takes into its segments: those within the reach of
// a segment's line and inside it, found alike whether the points spread
// evenly (a grid) or cluster (an R-tree), against a plain scan of all.

#include "triangulate/PointsOnSegments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

const int kDepth = 24;

// Every point on every segment by a scan of all, in the order find gives.
std::vector<std::vector<std::size_t> > scanned(const std::vector<double>& xy, const std::vector<std::size_t>& points,
                                               const std::vector<std::size_t>& ends)
{
    double largest = 0;
    for (std::size_t p : points)
        largest = std::max(largest, std::max(std::fabs(xy[2 * p]), std::fabs(xy[2 * p + 1])));
    const double margin = PointsOnSegments::rounding(largest);
    std::vector<std::vector<std::size_t> > out;
    for (std::size_t s = 0; s + 1 < ends.size(); s += 2) {
        const double ax = xy[2 * ends[s]], ay = xy[2 * ends[s] + 1];
        const double dx = xy[2 * ends[s + 1]] - ax, dy = xy[2 * ends[s + 1] + 1] - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        const double reach = std::max(margin, std::ldexp(length, -kDepth));
        std::vector<std::pair<double, std::size_t> > along;
        for (std::size_t c : points) {
            if (c == ends[s] || c == ends[s + 1])
                continue;
            const double ux = xy[2 * c] - ax, uy = xy[2 * c + 1] - ay;
            const double dot = dx * ux + dy * uy;
            if (std::fabs(dx * uy - dy * ux) <= reach * length && dot > margin * length &&
                dot < length * length - margin * length)
                along.push_back({dot, c});
        }
        std::sort(along.begin(), along.end());
        out.emplace_back();
        for (const auto& p : along)
            out.back().push_back(p.second);
    }
    return out;
}

struct Input {
    std::vector<double> xy;
    std::vector<std::size_t> ends;

    std::size_t point(double x, double y)
    {
        xy.push_back(x);
        xy.push_back(y);
        return xy.size() / 2 - 1;
    }
};

// Segments of every direction far from the origin, most short and a few
// long, each with points placed on it (rounded off its line), a hair
// beside it, just beyond its reach, at its ends and beyond them; spread
// evenly over the extent (searched in a grid), or most of them in one small
// cluster (too dense for the grid).
Input randomInput(unsigned seed, bool clustered)
{
    Input in;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double x0 = 2758000.25, y0 = 1223000.75;
    for (int k = 0; k < 400; ++k) {
        const double spread = clustered && k % 10 != 0 ? 2.0 : 500.0;
        const double ax = x0 + spread * unit(random), ay = y0 + spread * unit(random);
        const double length = k % 50 == 0 ? 300.0 * unit(random) : 5.0 * unit(random);
        const double angle = 2 * M_PI * unit(random);
        const double bx = ax + length * std::cos(angle), by = ay + length * std::sin(angle);
        const std::size_t a = in.point(ax, ay);
        const std::size_t b = in.point(bx, by);
        in.ends.push_back(a);
        in.ends.push_back(b);
        const double reach = std::ldexp(length, -kDepth);
        for (double t : {0.5 * unit(random), 0.5 + 0.5 * unit(random), 1e-12, 1.0 + 1e-3}) {
            const double px = ax + t * (bx - ax), py = ay + t * (by - ay);
            const double nx = -std::sin(angle), ny = std::cos(angle);
            in.point(px, py);
            in.point(px + 0.5 * reach * nx, py + 0.5 * reach * ny);
            in.point(px - 3.0 * reach * nx, py - 3.0 * reach * ny);
        }
    }
    return in;
}

// Every point of the input indexed, the points find gives for each segment.
std::vector<std::vector<std::size_t> > found(const Input& in, PointsOnSegments& on)
{
    std::vector<std::size_t> points;
    for (std::size_t i = 0; i < in.xy.size() / 2; ++i)
        points.push_back(i);
    on.index(in.xy, points, in.ends);
    on.find(in.ends, kDepth, nullptr);
    std::vector<std::vector<std::size_t> > out;
    for (std::size_t s = 0; s < in.ends.size() / 2; ++s)
        out.emplace_back(on.begin(s), on.end(s));
    return out;
}

TEST(PointsOnSegmentsTest, FindsWhatAScanOfAllPointsFinds)
{
    for (bool clustered : {false, true}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(clustered ? "clustered " : "even ") + std::to_string(seed));
            const Input in = randomInput(seed, clustered);
            std::vector<std::size_t> points;
            for (std::size_t i = 0; i < in.xy.size() / 2; ++i)
                points.push_back(i);
            PointsOnSegments on;
            const auto lists = found(in, on);
            const auto expected = scanned(in.xy, points, in.ends);
            std::size_t total = 0;
            for (std::size_t s = 0; s < expected.size(); ++s) {
                EXPECT_EQ(lists[s], expected[s]) << s;
                total += expected[s].size();
            }
            // The points put on a segment and a hair beside it count; those
            // beyond its reach and at or past its ends do not, nor do most
            // points of other segments.
            EXPECT_GE(total, 4 * 400u);
            EXPECT_LT(total, 6 * 400u);
            EXPECT_EQ(on.any(), total > 0);
        }
    }
}

// The exact cases: points on the line, a hair off it, beyond the reach, at
// an end or a hair from it; a long slanted segment crossing many cells.
TEST(PointsOnSegmentsTest, PointsOnTheLineInsideTheSegmentCount)
{
    Input in;
    const double x0 = 540000, y0 = 5232000;
    const std::size_t a = in.point(x0, y0);
    const std::size_t b = in.point(x0 + 400, y0 + 300); // length 500
    in.ends = {a, b};
    const double reach = std::ldexp(500.0, -kDepth);
    const double hair = PointsOnSegments::rounding(y0);
    const std::size_t middle = in.point(x0 + 200, y0 + 150);
    const std::size_t quarter = in.point(x0 + 100 - 0.6 * reach * 0.6, y0 + 75 + 0.6 * reach * 0.8);
    in.point(x0 + 300 + 2 * reach * 0.6, y0 + 225 - 2 * reach * 0.8);      // beyond the reach
    const std::size_t nearEnd = in.point(x0 + 400 + 0.4 * hair, y0 + 300); // a hair from the end
    in.point(x0 - 4, y0 - 3);                                               // on the line, before the start
    // Short segments spread over the extent, none of them near the line:
    // the long one is searched through the cells along it.
    for (int k = 0; k < 200; ++k) {
        const double x = x0 + 2.0 * k;
        const double y = y0 + 300.0 - 1.5 * k + ((k % 2) ? 5.0 : -5.0);
        in.ends.push_back(in.point(x, y));
        in.ends.push_back(in.point(x + 1.0, y));
    }
    PointsOnSegments on;
    const auto lists = found(in, on);
    EXPECT_EQ(lists[0], (std::vector<std::size_t>{quarter, middle}));
    for (std::size_t s = 1; s < lists.size(); ++s)
        EXPECT_TRUE(lists[s].empty()) << s;
    // The point a hair from the end is one with it, and no other two are.
    EXPECT_EQ(on.coincident(), (std::vector<std::pair<std::size_t, std::size_t> >{{b, nearEnd}}));
}

} // namespace
} // namespace Algorithm
} // namespace Vel
