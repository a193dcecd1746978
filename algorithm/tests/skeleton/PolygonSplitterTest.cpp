// Splitting ring outlines into two sides at the ends of a main skeleton.

#include <Algorithm/skeleton/PolygonSplitter.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "skeleton/SkeletonTestShapes.h"
#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Polygon;
using SkeletonTest::Coords;
using TriTest::Owned;

// Takes over the lines of a result and releases them at the end of scope.
struct Lines {
    // Each raw pointer in the list gets exactly one owner here, so a result may be wrapped only
    // once and its lines must not be freed elsewhere. The order is kept, so index 0 is the first
    // half and index 1 the second.
    explicit Lines(const PolygonSplitter::LineStringList& list)
    {
        for (LineString* line : list)
            owned.emplace_back(line);
    }
    std::size_t size() const { return owned.size(); }
    const LineString* operator[](std::size_t i) const { return owned[i].get(); }
    std::vector<Owned<LineString> > owned;
};

// Closed ring of five points: vertex 0 is (0, 0), 1 is (10, 0), 2 is (10, 2), 3 is (0, 2), and the
// last point repeats vertex 0.
const Coords kRectangle = {{0, 0}, {10, 0}, {10, 2}, {0, 2}, {0, 0}};

TEST(PolygonSplitterTest, GivenSkeletonCutsTheRingAtItsEnds)
{
    // The first half runs in ring order from the cut vertex with the lower index to the other one.
    // The second goes on from there, past the closing point and back to the first cut. Both halves
    // contain both cut vertices.
    struct Case {
        const char* name;
        Coords skeleton;
        Coords first;
        Coords second;
    };
    // Forward and backward both cut at vertices 0 and 2, so the direction of the skeleton must not
    // swap the halves. With neighbours the cuts are 1 and 2, and the second half passes the ring's
    // start, where (0, 0) must appear once although the ring stores it twice. When both ends meet
    // at vertex 1, the first half shrinks to that point and the second is the whole ring, started
    // at (10, 0).
    const std::vector<Case> cases = {
        {"forward", {{0, 0}, {5, 1}, {10, 2}}, {{0, 0}, {10, 0}, {10, 2}}, {{10, 2}, {0, 2}, {0, 0}}},
        {"backward", {{10, 2}, {5, 1}, {0, 0}}, {{0, 0}, {10, 0}, {10, 2}}, {{10, 2}, {0, 2}, {0, 0}}},
        {"neighbours", {{10, 0}, {10, 2}}, {{10, 0}, {10, 2}}, {{10, 2}, {0, 2}, {0, 0}, {10, 0}}},
        {"one vertex", {{10, 0}, {5, 1}, {10, 0}}, {{10, 0}}, {{10, 0}, {10, 2}, {0, 2}, {0, 0}, {10, 0}}},
    };
    Owned<Polygon> polygon = TriTest::polygon(kRectangle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owned<LineString> skeleton = TriTest::line(c.skeleton);
        // Form 0 passes the polygon and form 1 its exterior ring; with both skeleton ends on
        // vertices the two must agree.
        for (int form = 0; form < 2; ++form) {
            Lines lines(form == 0 ? PolygonSplitter::splitePolygonByMainSkeleton(polygon.get(), skeleton.get())
                                  : PolygonSplitter::splitLinearRingByMainSkeleton(polygon->getExteriorRing(),
                                                                                   skeleton.get()));
            ASSERT_EQ(lines.size(), 2u);
            SkeletonTest::expectPoints(lines[0], c.first);
            SkeletonTest::expectPoints(lines[1], c.second);
        }
    }
}

TEST(PolygonSplitterTest, SkeletonEndOffTheRingFailsForPolygonsAndHalvesRings)
{
    Owned<Polygon> polygon = TriTest::polygon(kRectangle);
    // (10, 1) lies on the side from (10, 0) to (10, 2) but is no vertex, so touching the outline
    // is not enough. The other end matches vertex 0: one unmatched end already decides the
    // outcome.
    Owned<LineString> off = TriTest::line({{0, 0}, {5, 1}, {10, 1}});
    EXPECT_TRUE(PolygonSplitter::splitePolygonByMainSkeleton(polygon.get(), off.get()).empty());
    // Five ring points: cut at vertices 0 and 5 / 2 = 2.
    Lines lines(PolygonSplitter::splitLinearRingByMainSkeleton(polygon->getExteriorRing(), off.get()));
    ASSERT_EQ(lines.size(), 2u);
    SkeletonTest::expectPoints(lines[0], {{0, 0}, {10, 0}, {10, 2}});
    SkeletonTest::expectPoints(lines[1], {{10, 2}, {0, 2}, {0, 0}});

    EXPECT_TRUE(PolygonSplitter::splitePolygonByMainSkeleton(nullptr, off.get()).empty());
    EXPECT_TRUE(PolygonSplitter::splitePolygonByMainSkeleton(polygon.get(), nullptr).empty());
    EXPECT_TRUE(PolygonSplitter::splitLinearRingByMainSkeleton(nullptr, off.get()).empty());
    // A ring without points has nothing to halve, so even the ring form returns an empty list
    // here.
    Owned<LinearRing> empty(GeometryFactory::createLinearRing());
    EXPECT_TRUE(PolygonSplitter::splitLinearRingByMainSkeleton(empty.get(), off.get()).empty());
    Owned<LineString> noPoints(GeometryFactory::createLineString());
    EXPECT_TRUE(PolygonSplitter::splitePolygonByMainSkeleton(polygon.get(), noPoints.get()).empty());
    // A one-point ring gives that point twice.
    Owned<LinearRing> single = TriTest::ring({{3, 4}});
    // Halving gives 1 / 2 = 0, so both cuts fall on vertex 0.
    Lines dot(PolygonSplitter::splitLinearRingByMainSkeleton(single.get(), off.get()));
    ASSERT_EQ(dot.size(), 2u);
    SkeletonTest::expectPoints(dot[0], {{3, 4}});
    SkeletonTest::expectPoints(dot[1], {{3, 4}});
}

// The corridor's main skeleton ends at the apexes (0, 0) and (8, 0) of its
// end triangles: the outline splits into its bottom and its top.
TEST(PolygonSplitterTest, CorridorSplitsAlongItsOwnSkeletonIntoItsTwoSides)
{
    // Ten points: 0 to 4 are the bottom, 5 to 8 the top, 9 closes the ring. The skeleton cuts at
    // vertices 0 and 4, while plain halving would cut at 10 / 2 = 5, which is (7, 1). The expected
    // halves therefore tell a real cut from the fallback.
    const Coords ring = SkeletonTest::zigzagCorridor(5);
    const Coords bottom = {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}};
    const Coords top = {{8, 0}, {7, 1}, {5, 1}, {3, 1}, {1, 1}, {0, 0}};
    Owned<LinearRing> outline = TriTest::ring(ring);
    Lines byRing(PolygonSplitter::splitLinearRingByMainSkeleton(outline.get()));
    ASSERT_EQ(byRing.size(), 2u);
    SkeletonTest::expectPoints(byRing[0], bottom);
    SkeletonTest::expectPoints(byRing[1], top);

    Owned<Polygon> polygon = TriTest::polygon(ring);
    Lines byPolygon(PolygonSplitter::splitePolygonByMainSkeleton(polygon.get()));
    ASSERT_EQ(byPolygon.size(), 2u);
    SkeletonTest::expectPoints(byPolygon[0], bottom);
    SkeletonTest::expectPoints(byPolygon[1], top);
}

// The ring's own cut reads the ends of its skeleton off the triangulation
// without drawing and joining the line; it cuts where the drawn line's ends
// cut: corridors (one arm from an end triangle), three arms of every
// ranking (a junction that becomes the root, two arms joined), stars of
// random spikes (branches on branches, slivers), and the shapes drawn
// otherwise (triangles, near-rectangles).
TEST(PolygonSplitterTest, OwnCutFallsWhereTheDrawnSkeletonEnds)
{
    std::vector<Coords> rings;
    // n = 2 is the smallest case, the single triangle (0, 0), (2, 0), (1, 1).
    for (int n = 2; n < 9; ++n)
        rings.push_back(SkeletonTest::zigzagCorridor(n));
    // The third arm stays at 2, so it is the longest for (1, 1.5), the middle one for (1, 2.5) and
    // the shortest for (3, 2.5). With a0 = 2 two arms have equal length.
    for (double a0 : {1.0, 2.0, 3.0}) {
        for (double a1 : {1.5, 2.5})
            rings.push_back(SkeletonTest::threeArms(a0, a1, 2.0).ring);
    }
    // The fixed seed repeats the same generator sequence on every run, so a failing star can be
    // reproduced with the same standard library.
    std::mt19937 random(157);
    std::uniform_real_distribution<double> radius(0.2, 5.0);
    for (int star = 0; star < 150; ++star) {
        // Spike counts run from 4 to 43 and then start again.
        const int spikes = 4 + star % 40;
        Coords ring;
        for (int k = 0; k < spikes; ++k) {
            const double angle = 2.0 * M_PI * k / spikes;
            const double r = radius(random);
            // Coordinates are rounded to multiples of 1/64, which a double holds exactly: 1.3
            // becomes 83 / 64 = 1.296875.
            ring.push_back({std::round(r * std::cos(angle) * 64.0) / 64.0, std::round(r * std::sin(angle) * 64.0) / 64.0});
        }
        ring.push_back(ring.front());
        rings.push_back(ring);
    }
    rings.push_back({{0, 0}, {4, 0}, {1, 3}, {0, 0}});
    rings.push_back(kRectangle);
    for (std::size_t k = 0; k < rings.size(); ++k) {
        // The index tells the shape: 0 to 6 are corridors, 7 to 12 three arms, 13 to 162 stars,
        // 163 the triangle and 164 the rectangle.
        SCOPED_TRACE(k);
        Owned<LinearRing> outline = TriTest::ring(rings[k]);
        Owned<Geometries::Geometry> skeleton(
            PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometries::Geometry*>(outline.get())));
        ASSERT_TRUE(skeleton);
        // The extractor returns a general geometry; the cast to a line below is valid only once
        // this check has passed.
        ASSERT_EQ(skeleton->getGeometryType(), Geometries::GeometryType_LineString);
        // If an end of the drawn line is no vertex, this call halves the ring, and the own cut
        // must then give the same halves.
        Lines drawn(PolygonSplitter::splitLinearRingByMainSkeleton(outline.get(),
                                                                   static_cast<const LineString*>(skeleton.get())));
        Lines own(PolygonSplitter::splitLinearRingByMainSkeleton(outline.get()));
        ASSERT_EQ(own.size(), drawn.size());
        for (std::size_t i = 0; i < own.size(); ++i) {
            // Equal counts are asserted first because the loop reads both halves with the same
            // index.
            ASSERT_EQ(own[i]->getPointsCount(), drawn[i]->getPointsCount()) << "half " << i;
            for (std::uint64_t v = 0; v < own[i]->getPointsCount(); ++v)
                EXPECT_TRUE(own[i]->getPoint(v) == drawn[i]->getPoint(v)) << "half " << i << " vertex " << v;
        }
    }
}

TEST(PolygonSplitterTest, GeometriesSplitEveryRingInOrder)
{
    // A square ring splits by its rectangle line, whose ends are side
    // midpoints and no vertices: the cut falls back to vertices 0 and 2.
    Owned<Polygon> holed = TriTest::polygon(SkeletonTest::zigzagCorridor(5), {TriTest::square(3.5, 0.25, 0.5)});
    // Each ring adds two lines, the exterior ring first: 0 and 1 come from the corridor, 2 and 3
    // from the hole.
    Lines rings(PolygonSplitter::splitGeometryByMainSkeleton(holed.get()));
    ASSERT_EQ(rings.size(), 4u);
    SkeletonTest::expectPoints(rings[2], {{3.5, 0.25}, {4, 0.25}, {4, 0.75}});
    SkeletonTest::expectPoints(rings[3], {{4, 0.75}, {3.5, 0.75}, {3.5, 0.25}});

    Geometries::MultiPolygon* parts = GeometryFactory::createMultiPolygon();
    // After release() the temporary owner no longer frees the part, which then lives on in the
    // multipolygon.
    parts->addPolygon(TriTest::polygon(SkeletonTest::zigzagCorridor(4)).release(), true);
    parts->addPolygon(TriTest::polygon(kRectangle).release(), true);
    Owned<Geometries::Geometry> multi(parts);
    Lines members(PolygonSplitter::splitGeometryByMainSkeleton(multi.get()));
    ASSERT_EQ(members.size(), 4u);
    // This ring has eight points, so halving would cut at vertex 4, (5, 1); ending at (6, 0),
    // vertex 3, shows that the member's skeleton set the cut.
    SkeletonTest::expectPoints(members[0], {{0, 0}, {2, 0}, {4, 0}, {6, 0}});

    // A point has no ring to split, so it gives an empty list, just like null.
    Owned<Geometries::Geometry> point(GeometryFactory::createPoint(1, 1));
    EXPECT_TRUE(PolygonSplitter::splitGeometryByMainSkeleton(point.get()).empty());
    EXPECT_TRUE(PolygonSplitter::splitGeometryByMainSkeleton(nullptr).empty());
}

} // namespace
} // namespace Algorithm
} // namespace Vel
