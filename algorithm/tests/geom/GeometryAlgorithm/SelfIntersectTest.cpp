// Self-intersection of lines: fold-backs, crossings, spikes, and loops cut
// out through a planar topology.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "geom/GeometryAlgorithmTestSupport.h"

namespace {

using namespace toolbox_test;
using Vel::Algorithm::GeometryAlgorithm;

const double Zero = GeometryAlgorithm::GeoALG_ZERO;

TEST(GeometryAlgorithmSelfIntersect, FoldBacksAndCrossings)
{
    struct Case
    {
        const char* name;
        Coords line;
        bool selfIntersects;
    };
    const std::vector<Case> cases {
        { "fold back", { { 0, 0 }, { 10, 0 }, { 5, 0 } }, true },
        { "crossing", { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, -5 } }, true },
        { "simple bend", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, false },
        { "closed square", square(0, 0, 10), false },
        { "touching a far segment", { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 10 }, { 5, 0 } }, true },
        { "passing a far segment", { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 5, 10 }, { 5, 3 } }, false },
        { "single segment", { { 0, 0 }, { 10, 0 } }, false },
        // The ring comes back along its first segment to close.
        { "closing fold back", { { 0, 0 }, { 10, 0 }, { 10, 5 }, { 5, 0 }, { 0, 0 } }, true },
    };
    for (const Case& c : cases) {
        auto l = line(c.line);
        EXPECT_EQ(GeometryAlgorithm::isLineStringSelfIntersect(l.get(), 0.1, 1e-10, 0, Zero), c.selfIntersects)
            << c.name;
        // Mirrored across the diagonal (x and y swapped), a line that is
        // taller than wide: the same answer.
        Coords mirrored;
        for (const auto& p : c.line)
            mirrored.push_back({ p.second, p.first });
        auto m = line(mirrored);
        EXPECT_EQ(GeometryAlgorithm::isLineStringSelfIntersect(m.get(), 0.1, 1e-10, 0, Zero), c.selfIntersects)
            << c.name << " (mirrored)";
    }
    auto single = line({ { 0, 0 } });
    EXPECT_FALSE(GeometryAlgorithm::isLineStringSelfIntersect(single.get(), 0.1, 1e-10, 0, Zero));
    EXPECT_FALSE(GeometryAlgorithm::isLineStringSelfIntersect(nullptr, 0.1, 1e-10, 0, Zero));
}

// Rings long enough for a multi-level segment index: a circle of 5,000
// vertices is simple; swapping two neighbouring vertices somewhere makes it
// cross itself there, and a far vertex moved onto another segment makes it
// touch.
TEST(GeometryAlgorithmSelfIntersect, LongRings)
{
    Coords circle;
    for (int i = 0; i < 5000; ++i) {
        const double angle = 2 * 3.14159265358979323846 * i / 5000;
        circle.push_back({ 1000 * std::cos(angle), 1000 * std::sin(angle) });
    }
    circle.push_back(circle.front());
    auto simple = line(circle);
    EXPECT_FALSE(GeometryAlgorithm::isLineStringSelfIntersect(simple.get(), 1e-6, 1e-9, 4, Zero));

    for (std::size_t at : { std::size_t(1), std::size_t(2500), std::size_t(4997) }) {
        Coords crossed = circle;
        std::swap(crossed[at], crossed[at + 1]);
        auto l = line(crossed);
        EXPECT_TRUE(GeometryAlgorithm::isLineStringSelfIntersect(l.get(), 1e-6, 1e-9, 4, Zero)) << at;
    }
    Coords touching = circle;
    touching[3000] = { (circle[10].first + circle[11].first) / 2, (circle[10].second + circle[11].second) / 2 };
    auto l = line(touching);
    EXPECT_TRUE(GeometryAlgorithm::isLineStringSelfIntersect(l.get(), 1e-6, 1e-9, 4, Zero));

    // Tall and wide ellipses (the sweep runs along the longer side): simple
    // as they are, crossing once two neighbouring vertices are swapped.
    for (const std::pair<double, double>& stretch : { std::make_pair(1.0, 20.0), std::make_pair(20.0, 1.0) }) {
        Coords ellipse;
        for (const auto& p : circle)
            ellipse.push_back({ p.first * stretch.first, p.second * stretch.second });
        auto e = line(ellipse);
        EXPECT_FALSE(GeometryAlgorithm::isLineStringSelfIntersect(e.get(), 1e-6, 1e-9, 4, Zero));
        std::swap(ellipse[1200], ellipse[1201]);
        auto crossed = line(ellipse);
        EXPECT_TRUE(GeometryAlgorithm::isLineStringSelfIntersect(crossed.get(), 1e-6, 1e-9, 4, Zero));
    }

    // A vertex that is not a number leaves no order to sweep in; the test
    // still runs through (every pair).
    Coords broken = circle;
    broken[100] = { std::nan(""), 0 };
    auto b = line(broken);
    GeometryAlgorithm::isLineStringSelfIntersect(b.get(), 1e-6, 1e-9, 4, Zero);
}

TEST(GeometryAlgorithmSelfIntersect, SpikesAndCloseSegments)
{
    struct Case
    {
        const char* name;
        Coords line;
        bool selfIntersects;
    };
    const std::vector<Case> cases {
        { "spike", { { 0, 0 }, { 10, 0 }, { 0, 0.1 }, { 0, 5 } }, true },
        { "wide bend", { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 20, 10 } }, false },
        // A hairpin whose legs run 0.6 apart: their buffers of 0.5 overlap.
        { "hairpin", { { 0, 0 }, { 10, 0 }, { 10, 0.6 }, { 0, 0.6 } }, true },
        { "open U", { { 0, 0 }, { 10, 0 }, { 10, 5 }, { 0, 5 } }, false },
        { "two vertices", { { 0, 0 }, { 10, 0 } }, false },
    };
    for (const Case& c : cases) {
        auto l = line(c.line);
        EXPECT_EQ(GeometryAlgorithm::isLineStringSelfIntersect2(l.get(), 0.5, 0.2, Zero), c.selfIntersects)
            << c.name;
    }
}

TEST(GeometryAlgorithmSelfIntersect, RemoveLoopFromLine)
{
    // The vertical leg crosses the first segment at (5, 0) and closes a loop.
    auto looped = line({ { 0, 0 }, { 10, 0 }, { 10, 5 }, { 5, 5 }, { 5, -5 }, { 12, -5 } });
    Owned<LineString> cut(GeometryAlgorithm::removeLineSelfIntersection(looped.get(), 1e-6, 1e-10));
    ASSERT_TRUE(cut);
    Coords kept = coordsOf(*cut);
    if (kept.front() != XY { 0, 0 })
        std::reverse(kept.begin(), kept.end());
    EXPECT_EQ(kept, (Coords { { 0, 0 }, { 5, 0 }, { 5, -5 }, { 12, -5 } }));

    auto straight = line({ { 0, 0 }, { 4, 1 }, { 9, 0 } });
    Owned<LineString> copy(GeometryAlgorithm::removeLineSelfIntersection(straight.get(), 1e-6, 1e-10));
    ASSERT_TRUE(copy);
    EXPECT_EQ(coordsOf(*copy), coordsOf(*straight));
    EXPECT_EQ(GeometryAlgorithm::removeLineSelfIntersection(static_cast<const LineString*>(nullptr), 1e-6, 1e-10),
        nullptr);
}

TEST(GeometryAlgorithmSelfIntersect, RingKeepsTheFaceThroughItsStart)
{
    auto simple = ring(square(0, 0, 10));
    Owned<LinearRing> same(GeometryAlgorithm::removeLineSelfIntersection(simple.get(), 1e-6, 1e-10));
    ASSERT_TRUE(same);
    EXPECT_NEAR(std::fabs(GeometryAlgorithm::cacGeometryArea(same.get())), 100.0, 1e-9);
    EXPECT_EQ(GeometryAlgorithm::removeLineSelfIntersection(static_cast<const LinearRing*>(nullptr), 1e-6, 1e-10),
        nullptr);
}

}  // namespace
