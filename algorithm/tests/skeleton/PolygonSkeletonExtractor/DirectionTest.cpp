// Main-direction skeleton lines through a caller's triangle topology:
// between two points, and from one point to the end of the longest arm.

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "skeleton/SkeletonTestShapes.h"
#include "triangulate/TriangulationTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace {

using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using SkeletonTest::Coords;
using SkeletonTest::expectPoints;
using SkeletonTest::pt;
using TriTest::Owned;

// The triangles of the polygon's constrained triangulation, all flagged.
std::unique_ptr<DelaunayTopology> flaggedTopology(const Coords& ring)
{
    // The polygon is released when this function returns, while the topology goes on living in the
    // caller. The tests here therefore work on the topology alone and never reach back to the
    // polygon.
    Owned<Polygon> polygon = TriTest::polygon(ring);
    std::unique_ptr<DelaunayTopology> topology(new DelaunayTopology);
    topology->addGeometry(polygon.get(), -1.0, true, false);
    topology->buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    return topology;
}

// Takes a copy of the triangle flags in index order, so comparing two copies compares triangle by
// triangle and also notices a changed number of triangles.
std::vector<bool> flagsOf(const DelaunayTopology& topology)
{
    std::vector<bool> flags;
    for (std::uint64_t i = 0; i < topology.getTriTopoPolygonSize(); ++i)
        flags.push_back(topology.getTriTopoPolygon(i)->getFlag());
    return flags;
}

// Linear search for the first triangle, by index, that holds p; nullptr if none does. The result
// points into the topology and must not be used after the topology is gone.
TriTopoPolygon* triangleAt(DelaunayTopology& topology, const Point& p)
{
    for (std::uint64_t i = 0; i < topology.getTriTopoPolygonSize(); ++i) {
        TriTopoPolygon* t = topology.getTriTopoPolygon(i);
        if (TriTopoPolygon::pointInTriangle(t->getNode(0)->getPoint(), t->getNode(1)->getPoint(),
                                            t->getNode(2)->getPoint(), p))
            return t;
    }
    return nullptr;
}

TEST(PolygonSkeletonDirectionTest, LineBetweenTwoPointsRunsThroughTheSharedSidesBetweenThem)
{
    // A strip of five triangles, shared-side midpoints at (k + 0.5, 0.5).
    std::unique_ptr<DelaunayTopology> topology = flaggedTopology(SkeletonTest::zigzagCorridor(4));
    // The flags are copied before the first extraction, because the extractor gets the topology
    // itself and not a copy.
    const std::vector<bool> before = flagsOf(*topology);
    const Point a(0.5, 0.2);
    const Point b(5.5, 0.2);
    Owned<LineString> line(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), a, b, true));
    // Point a lies in the first triangle (0,0), (2,0), (1,1) and b in the last one (4,0), (6,0),
    // (5,1). Four shared sides lie between them, so the line has their four midpoints plus the two
    // given points, six in all.
    expectPoints(line.get(), {{0.5, 0.2}, {1.5, 0.5}, {2.5, 0.5}, {3.5, 0.5}, {4.5, 0.5}, {5.5, 0.2}});
    // Compared at this place because the call before it passed true as its last argument, while
    // the inner stretch further down passes false.
    EXPECT_EQ(flagsOf(*topology), before);

    // Reversed ends give the reversed line; an inner stretch only its sides.
    Owned<LineString> back(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), b, a, true));
    expectPoints(back.get(), {{5.5, 0.2}, {4.5, 0.5}, {3.5, 0.5}, {2.5, 0.5}, {1.5, 0.5}, {0.5, 0.2}});
    // (2, 0.8) is in the second triangle (2,0), (3,1), (1,1) and (4, 0.2) in the fourth (4,0),
    // (5,1), (3,1). Only two shared sides separate them, with midpoints (2.5, 0.5) and (3.5, 0.5);
    // the end triangles add nothing.
    Owned<LineString> inner(
        PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), Point(2, 0.8), Point(4, 0.2), false));
    expectPoints(inner.get(), {{2, 0.8}, {2.5, 0.5}, {3.5, 0.5}, {4, 0.2}});

    // Both points in one triangle: through its centre.
    TriTopoPolygon* first = triangleAt(*topology, a);
    // Stops the test here if no triangle was found, since the next statement dereferences the
    // pointer.
    ASSERT_NE(first, nullptr);
    // The centre is read from the triangle itself, so the expected middle point follows whatever
    // getCenter2 computes. No shared side is crossed in this case, which leaves the centre as the
    // only inner vertex.
    const Point centre = first->getCenter2();
    Owned<LineString> short_(
        PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), a, Point(1, 0.5), true));
    expectPoints(short_.get(), {{0.5, 0.2}, {centre.getX(), centre.getY()}, {1, 0.5}});

    // A point off every triangle, or no topology: no line.
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), a, Point(100, 100), true),
              nullptr);
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(nullptr, a, b, true), nullptr);
}

TEST(PolygonSkeletonDirectionTest, LineBetweenPointsInTwoArmsLeavesTheThirdArm)
{
    const SkeletonTest::ThreeArms shape = SkeletonTest::threeArms(10, 20, 30);
    std::unique_ptr<DelaunayTopology> topology = flaggedTopology(shape.ring);
    const std::vector<bool> before = flagsOf(*topology);
    // Points a little inside the tips of arms 0 and 2.
    const Point a = pt({shape.tips[0].first, shape.tips[0].second + 0.5});
    // Arm 2 was asked for with length 30, so dividing the vector from tip to centre by 30 gives
    // about a unit vector, and b sits about 0.4 inside the tip. Arm 0 runs downwards, which is why
    // adding 0.5 to y is enough for a.
    const Point b(shape.tips[2].first + 0.4 * (shape.centre.first - shape.tips[2].first) / 30.0,
                  shape.tips[2].second + 0.4 * (shape.centre.second - shape.tips[2].second) / 30.0);
    Owned<LineString> line(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), a, b, true));
    ASSERT_NE(line, nullptr);
    // Either direction is accepted. If the line starts at a, it must end at b; otherwise it must
    // start at b and end at a. Both ends must equal the given points exactly.
    const bool forward = line->getStart() == a;
    EXPECT_EQ(forward ? line->getEnd() : line->getStart(), b);
    EXPECT_EQ(forward ? line->getStart() : line->getEnd(), a);
    // Arm 1 has length 20, so a line that stays more than 15 from its tip can enter the arm by a
    // few units at most. The next check makes the line pass through the junction.
    EXPECT_GT(SkeletonTest::distanceToLine(pt(shape.tips[1]), *line), 15.0);
    EXPECT_LT(SkeletonTest::distanceToLine(pt(shape.centre), *line), 1.0);
    EXPECT_EQ(flagsOf(*topology), before);
}

// Around a hole the tree runs both ways round and closes in closure leaves:
// every line still joins its two points inside the frame.
TEST(PolygonSkeletonDirectionTest, LinesAroundAHoleJoinTheirPointsInsideTheFrame)
{
    // The hole spans x 4 to 16 and y 4 to 6, leaving a band 4 wide on all four sides. The extra
    // vertices at x = 10 split the long sides of both rings.
    Owned<Polygon> frame = TriTest::polygon({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}, {0, 0}},
                                            {{{4, 4}, {4, 6}, {10, 6}, {16, 6}, {16, 4}, {10, 4}, {4, 4}}});
    DelaunayTopology topology;
    topology.addGeometry(frame.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    const std::vector<bool> before = flagsOf(topology);
    // Two opposite corners and one point in each of the four bands, so some pairs are joined by
    // ways of similar length on either side of the hole.
    const Point points[] = {Point(1, 1), Point(19, 9), Point(10, 2), Point(10, 8), Point(2, 5), Point(18, 5)};
    for (const Point& a : points) {
        for (const Point& b : points) {
            // Compares addresses, not coordinates. This works because both loops bind references
            // to elements of the same array. It leaves 6 x 5 = 30 ordered pairs, each pair of
            // points being tried in both directions.
            if (&a == &b)
                continue;
            SCOPED_TRACE(std::to_string(a.getX()) + "," + std::to_string(a.getY()) + " to " +
                         std::to_string(b.getX()) + "," + std::to_string(b.getY()));
            Owned<LineString> line(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(&topology, a, b, true));
            ASSERT_NE(line, nullptr);
            const bool forward = line->getStart() == a;
            EXPECT_EQ(forward ? line->getEnd() : line->getStart(), b);
            EXPECT_EQ(forward ? line->getStart() : line->getEnd(), a);
            for (const Point& p : line->getPoints())
                EXPECT_TRUE(frame->containPoint(p)) << p.getX() << " " << p.getY();
        }
        // With one given point the direction is fixed: the line must start at a, so there is no
        // reversed case to allow for.
        Owned<LineString> arm(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(&topology, a, true));
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(arm->getStart(), a);
    }
    // One comparison covers all 36 calls, 30 for pairs and 6 for single points, all made on the
    // same topology.
    EXPECT_EQ(flagsOf(topology), before);
}

TEST(PolygonSkeletonDirectionTest, LineFromOnePointRunsToTheFarEnd)
{
    std::unique_ptr<DelaunayTopology> topology = flaggedTopology(SkeletonTest::zigzagCorridor(4));
    const Point a(0.5, 0.2);
    // Point a is in an end triangle, so the strip can be followed one way only. The last triangle
    // is left through the corner opposite its shared side (4,0)-(5,1), which is (6, 0).
    Owned<LineString> line(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), a, true));
    // The far end triangle ends the line at its apex (skeleton mode 0).
    expectPoints(line.get(), {{0.5, 0.2}, {1.5, 0.5}, {2.5, 0.5}, {3.5, 0.5}, {4.5, 0.5}, {6, 0}});
}

TEST(PolygonSkeletonDirectionTest, LineFromOnePointFollowsTheLongestArm)
{
    const SkeletonTest::ThreeArms shape = SkeletonTest::threeArms(10, 30, 20);
    std::unique_ptr<DelaunayTopology> topology = flaggedTopology(shape.ring);
    const std::vector<bool> before = flagsOf(*topology);
    // Halfway along arm 0 (length 10): towards the junction, then arm 1.
    const Point a(0.3, -5.0);
    Owned<LineString> line(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(topology.get(), a, true));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getStart(), a);
    EXPECT_LT(SkeletonTest::distance(line->getEnd(), pt(shape.tips[1])), 1.0);
    EXPECT_GT(SkeletonTest::distanceToLine(pt(shape.tips[2]), *line), 15.0);
    // Point a is about 5 from the tip of arm 0. A limit of 4 thus accepts the start point itself
    // but fails a line that first runs down to that tip.
    EXPECT_GT(SkeletonTest::distanceToLine(pt(shape.tips[0]), *line), 4.0);
    EXPECT_EQ(flagsOf(*topology), before);
}

TEST(PolygonSkeletonDirectionTest, PointOnlyInJunctionTrianglesHasNoDirection)
{
    // A grid triangulation: the triangles of the middle cell and all around
    // it have three flagged neighbours.
    Geometries::GeoVectorT<Point> points;
    // Runs parallel to the points, one attribute for each, so both lists must grow together in the
    // loop below.
    AlgorithmVectorT<int> attributes;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            points.push_back(Point(x, y));
            attributes.push_back(0);
        }
    }
    DelaunayTopology topology;
    topology.addPoints(points, attributes);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Points, true);
    // Without triangles both calls below could return nullptr for the wrong reason.
    ASSERT_GT(topology.getTriTopoPolygonSize(), 0u);
    // The middle of the centre cell lies on the cell's diagonal whichever way the cell is split,
    // so the point touches both triangles of that cell and no others.
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(&topology, Point(1.5, 1.5), true), nullptr);
    // The grid covers 0 to 3 in x and y, so this point is in no triangle at all: a different way
    // to the same null result.
    EXPECT_EQ(PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(&topology, Point(9, 9), true), nullptr);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
