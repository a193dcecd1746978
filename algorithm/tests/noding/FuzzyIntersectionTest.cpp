#include <Algorithm/noding/FuzzyIntersection.h>

#include "geom/GeometryAlgorithmTestSupport.h"

#include <gtest/gtest.h>

using namespace toolbox_test;
using Vel::Algorithm::FuzzyIntersection;

namespace {

Coords runProcess(double epsilon, Owned<LineString>& first, Owned<LineString>& second, bool snap)
{
    FuzzyIntersection fuzzy;
    fuzzy.setFuzzyEpsilon(epsilon);
    fuzzy.addLineString(first.get());
    fuzzy.addLineString(second.get());
    fuzzy.addLineString(nullptr);
    if (snap)
        fuzzy.process1();
    else
        fuzzy.process();
    return coordsOf(*first);
}

}  // namespace

TEST(FuzzyIntersection, NodingInsertsFootPointsWithinTheEpsilon)
{
    auto base = line({{0, 0}, {10, 0}});
    auto touching = line({{5, 0.05}, {5, 5}});
    EXPECT_EQ(runProcess(0.1, base, touching, false), (Coords{{0, 0}, {5, 0}, {10, 0}}));
    EXPECT_EQ(coordsOf(*touching), (Coords{{5, 0.05}, {5, 5}}));

    auto base2 = line({{0, 0}, {10, 0}});
    auto farther = line({{5, 0.05}, {5, 5}});
    EXPECT_EQ(runProcess(0.01, base2, farther, false), (Coords{{0, 0}, {10, 0}}));

    // Near the segment's end: never projected, whatever the distance.
    auto base3 = line({{0, 0}, {10, 0}});
    auto nearEnd = line({{9.95, 0.01}, {9.95, 5}});
    EXPECT_EQ(runProcess(0.1, base3, nearEnd, false), (Coords{{0, 0}, {10, 0}}));
}

// Several foot points on one segment go in nearest-first, and the index keeps
// up: a second run finds the new pieces and adds nothing twice.
TEST(FuzzyIntersection, SeveralFootPointsAndARepeatedRun)
{
    auto base = line({{0, 0}, {10, 0}, {10, 10}});
    auto comb = line({{7, 0.05}, {7, 3}, {3, -0.05}, {3, -3}, {9.95, 5}});
    FuzzyIntersection fuzzy;
    fuzzy.setFuzzyEpsilon(0.1);
    fuzzy.addLineString(base.get());
    fuzzy.addLineString(comb.get());
    fuzzy.process();
    EXPECT_EQ(coordsOf(*base), (Coords{{0, 0}, {3, 0}, {7, 0}, {10, 0}, {10, 5}, {10, 10}}));
    fuzzy.process();
    EXPECT_EQ(coordsOf(*base), (Coords{{0, 0}, {3, 0}, {7, 0}, {10, 0}, {10, 5}, {10, 10}}));
}

TEST(FuzzyIntersection, SnappingMovesGroupsToTheirCentroid)
{
    auto a = line({{-5, 0}, {0, 0}});
    auto b = line({{0.05, 0.05}, {5, 5}});
    runProcess(0.1, a, b, true);
    EXPECT_NEAR(a->getEnd().getX(), 0.025, 1e-12);
    EXPECT_NEAR(a->getEnd().getY(), 0.025, 1e-12);
    EXPECT_EQ(a->getEnd(), b->getStart());

    // A chain of vertices each within reach of the next is one group.
    auto chain = line({{0, 0}, {0.08, 0}, {0.16, 0}});
    auto far = line({{50, 50}, {60, 60}});
    runProcess(0.1, chain, far, true);
    for (const Point& p : chain->getPoints())
        EXPECT_NEAR(p.getX(), 0.08, 1e-12);

    // Exact zero epsilon merges only equal positions; a closed line stays closed.
    auto closed = line({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    auto other = line({{1, 1}, {2, 2}});
    runProcess(0, closed, other, true);
    EXPECT_EQ(coordsOf(*closed), (Coords{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
}
