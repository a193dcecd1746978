/*
 * Runs the skeleton-line optimiser on small hand-made shapes and checks its result lines, arc
 * marks, buffers and ownership. Most tests triangulate a polygon and pass it to runOn, which hands
 * over the triangulation and starts the main pass at once, so parameters, source lines, restrict
 * and outline geometries have to be set before it. Others call the outline helpers or the topology
 * build directly, with no triangulation. Results are read back from the optimiser, which holds
 * them until a further run or reset.
 */
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonTestSupport.h"

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::coordinatesOf;
using SkeletonTest::linesOf;
using SkeletonTest::makeLine;
using SkeletonTest::makePolygon;
using SkeletonTest::tShape;
using SkeletonTest::triangulate;

// The optimiser holds its topology by pointer and owns it, so a copy must not compile.
static_assert(!std::is_copy_constructible<SkeletonLinesOptimize>::value, "owns its topology");
static_assert(!std::is_copy_assignable<SkeletonLinesOptimize>::value, "owns its topology");

// The optimiser over a triangulation, with the pre-optimisation off so that
// the extraction marks the triangulation itself.
void runOn(SkeletonLinesOptimize& optimize, CartoKernel::TriangleGenerate& generate)
{
    optimize.setIsOptimizeDelaunay(false);
    optimize.setTriangleGenerate(&generate);
    // The topology belongs to generate, so generate has to live at least as long as the optimiser
    // works on it. Both setters come before the main pass, which reads what they set.
    optimize.setDelaunayTopology(generate.getDelaunayTopology());
    optimize.dealOptimizeSkeletonLines();
}

// No source line is given here, so the lines counted at the end come from the extraction. The T
// has three arms, hence three result lines and three arcs; the arcs are still there after the pass
// because the topology is not emptied with it.
TEST(SkeletonLinesOptimize, MainPassGivesTheBranchesAndKeepsTheTopology)
{
    auto polygon = tShape();
    auto generate = triangulate(polygon.get());
    SkeletonLinesOptimize optimize;
    runOn(optimize, *generate);
    ASSERT_NE(optimize.getResultSkeletonLines(), nullptr);
    EXPECT_EQ(linesOf(optimize.getResultSkeletonLines()).size(), 3u);
    EXPECT_EQ(optimize.getTopology()->getTopoArcsSize(), 3u);
    EXPECT_NE(optimize.getSourceSkeletonLines().size(), 0u);
}

TEST(SkeletonLinesOptimize, OutlineBufferDistanceAndRestrictLineBuffer)
{
    const struct {
        const char* name;
        bool outline;
        double outlineBuffer;
        double tShapeLength;
        // The expected half-height of the outline buffer, with the sign choosing the check: above
        // zero the envelope must reach that far on both sides, below zero there must be no buffer
        // geometry, and at zero either none or a flat one is accepted.
        double width;
        // The restrict buffer is 0 after a run with an outline and a buffer setting of zero or
        // more, and stays 0.1 where the setting is negative or no outline was added.
        double restrictLineBuffer;
    } cases[] = {
        {"zero takes a hundredth of the T-shape length", true, 0, 50, 0.5, 0},
        {"negative buffers by zero and keeps the restrict buffer", true, -1, 50, 0, 0.1},
        {"default", true, 0.2, 0, 0.2, 0},
        {"no outline", false, 0.2, 0, -1, 0.1},
    };
    auto polygon = tShape();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new triangulation for each case, since a run leaves marks on it that the next case
        // would start from.
        auto generate = triangulate(polygon.get());
        SkeletonLinesOptimize optimize;
        optimize.setOutlineBuffer(c.outlineBuffer);
        optimize.setTShapeLength(c.tShapeLength);
        // The flag true gives the new line to the optimiser; nothing here keeps a pointer to free
        // it.
        if (c.outline)
            optimize.addOutlineGeometry(makeLine({{0, 0}, {100, 0}}), true);
        runOn(optimize, *generate);
        EXPECT_EQ(optimize.getRestrictLineBuffer(), c.restrictLineBuffer);
        const Geometries::Geometry* buffer = optimize.getOutlineBufferGeometry();
        if (c.width > 0) {
            ASSERT_NE(buffer, nullptr);
            // The outline lies on y = 0, so the envelope's y range is the buffer width itself: a
            // setting of 0 with T-shape length 50 gives 50 / 100 = 0.5, that is from -0.5 to 0.5.
            EXPECT_NEAR(buffer->getEnvelope().getMaxY(), c.width, 1e-3);
            EXPECT_NEAR(buffer->getEnvelope().getMinY(), -c.width, 1e-3);
        } else if (c.width < 0) {
            EXPECT_EQ(buffer, nullptr);
        } else if (buffer) {
            // A line buffered by nothing has no area.
            EXPECT_NEAR(buffer->getEnvelope().getMaxY() - buffer->getEnvelope().getMinY(), 0, 1e-9);
        }
    }
}

TEST(SkeletonLinesOptimize, OutlinesOfGeometriesAndLists)
{
    auto polygon = makePolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{2, 2}, {8, 2}, {8, 8}, {2, 8}}});
    // The caller owns the returned outline, so it goes straight into an owner. The polygon has an
    // outer ring and one hole, which makes two lines.
    SkeletonTest::OwnedGeometry rings(SkeletonLinesOptimize::getOutline(polygon.get()));
    ASSERT_NE(rings, nullptr);
    EXPECT_EQ(linesOf(rings.get()).size(), 2u);
    // The cast picks the overload for a single geometry; the other one takes a list.
    EXPECT_EQ(SkeletonLinesOptimize::getOutline(static_cast<const Geometries::Geometry*>(nullptr)), nullptr);
    SkeletonLinesOptimize::GeometryList empty;
    EXPECT_EQ(SkeletonLinesOptimize::getOutline(empty), nullptr);

    // Two apart buffers come back as their union.
    SkeletonLinesOptimize optimize;
    SkeletonLinesOptimize::GeometryList list;
    SkeletonTest::OwnedGeometry a(makeLine({{0, 0}, {10, 0}}));
    SkeletonTest::OwnedGeometry b(makeLine({{0, 5}, {10, 5}}));
    Geometries::Point point(20, 20);
    list.push_back(a.get());
    // A null entry must be skipped without ending the walk: the point added after it still has to
    // show in the result. Buffered by 1, the point at y = 20 gives the top of 21, and the line at
    // y = 0 gives the bottom of -1.
    list.push_back(nullptr);
    list.push_back(b.get());
    list.push_back(&point);
    SkeletonTest::OwnedGeometry united(optimize.getOutlineBuffer(list, 1.0));
    ASSERT_NE(united, nullptr);
    EXPECT_NEAR(united->getEnvelope().getMinY(), -1, 1e-3);
    EXPECT_NEAR(united->getEnvelope().getMaxY(), 21, 1e-3);
    EXPECT_EQ(optimize.getOutlineBuffer(empty, 1.0), nullptr);
}

// Three lines meet at (10, 0) and have free ends at (0, 0), (20, 0) and (10, 10). A restrict point
// marks an arc with attribute 4 only when it lies within the tolerance of a free end: 0.0005 from
// (20, 0) passes against 0.001, while a point exactly on the junction marks none of the three
// arcs.
TEST(SkeletonLinesOptimize, RestrictPointAtADangleTipProtectsItButNotAtAJunction)
{
    const struct {
        const char* name;
        double x;
        double y;
        int marked;
    } cases[] = {
        {"at the free end, within the tolerance", 20, 0.0005, 1},
        {"at the junction", 10, 0, 0},
        {"away from every node", 15, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkeletonLinesOptimize optimize;
        optimize.setFuzzyTolerance(0.001);
        optimize.addSourceSkeletonLine(makeLine({{0, 0}, {10, 0}}), true);
        optimize.addSourceSkeletonLine(makeLine({{10, 0}, {20, 0}}), true);
        optimize.addSourceSkeletonLine(makeLine({{10, 0}, {10, 10}}), true);
        Geometries::Point point(c.x, c.y);
        optimize.addRestrictPoint(&point);
        // The lines, the point and the tolerance must be in place by now, as the marks are set
        // during this build.
        optimize.buildSkeletonLinesTopology();
        int marked = 0;
        for (Algorithm::TopoArc* arc : optimize.getTopology()->getTopoArcs()) {
            if (arc->getAttribute() == 4) {
                ++marked;
                // The marked arc has to be the one ending at x = 20; either end may come first, so
                // the test does not depend on the arc's direction.
                EXPECT_TRUE(arc->getLineString()->getPoint(0).getX() == 20
                            || arc->getLineString()->getPoint(1).getX() == 20);
            }
        }
        EXPECT_EQ(marked, c.marked);
    }
}

TEST(SkeletonLinesOptimize, GivenLinesAreUsedAndTheMarksStay)
{
    auto polygon = tShape();
    auto generate = triangulate(polygon.get());
    std::vector<unsigned char> types;
    // The triangle types are noted before the run. With a source line given the extraction is not
    // needed, so the same types in the same order are expected afterwards.
    for (const Algorithm::TriTopoPolygon* t : generate->getDelaunayTopology()->getTriTopoPolygons())
        types.push_back(t->getType());
    SkeletonLinesOptimize optimize;
    optimize.addSourceSkeletonLine(makeLine({{0, 5}, {100, 5}}), true);
    runOn(optimize, *generate);
    ASSERT_NE(optimize.getResultSkeletonLines(), nullptr);
    EXPECT_EQ(optimize.getResultSkeletonLines()->getGeometryType(), Geometries::GeometryType_LineString);
    std::vector<unsigned char> after;
    for (const Algorithm::TriTopoPolygon* t : generate->getDelaunayTopology()->getTriTopoPolygons())
        after.push_back(t->getType());
    EXPECT_EQ(after, types);
    EXPECT_FALSE(optimize.getHasSpecialFirstTriangles());
}

TEST(SkeletonLinesOptimize, IgnoredParametersChangeNoResult)
{
    auto polygon = tShape();
    auto plainGenerate = triangulate(polygon.get());
    // Each optimiser gets its own triangulation of the same polygon, so marks left by the first
    // run cannot reach the second and the coordinates can be compared exactly.
    auto tunedGenerate = triangulate(polygon.get());
    SkeletonLinesOptimize plain;
    runOn(plain, *plainGenerate);
    SkeletonLinesOptimize tuned;
    tuned.setEndTShapeScale(30);
    tuned.setDoubleWaveAngleEpsilon(1.5);
    tuned.setOptimizeMaxSpokeSize(1);
    tuned.setOptimizeDeltaAngle(1.0);
    tuned.setOptimizeMaxMinScale(0.5);
    runOn(tuned, *tunedGenerate);
    ASSERT_NE(plain.getResultSkeletonLines(), nullptr);
    EXPECT_EQ(coordinatesOf(plain.getResultSkeletonLines()), coordinatesOf(tuned.getResultSkeletonLines()));
}

TEST(SkeletonLinesOptimize, ForwardedSettersReachTheRingIdentifierAndHolesTakeTheNormalRoad)
{
    SkeletonLinesOptimize optimize;
    optimize.setCheckSimpleShapeMode(5);
    optimize.setShearDisEpsilon(1.5);
    optimize.setShearAngleEpsilon(0.25);
    optimize.setLExtendAngleEpsilon(0.5);
    optimize.setLTRemainLengthEpsilon(7);
    // This pointer is used again after reset, so reset must keep the same identifier object and
    // its values.
    const RingShapeIdentify* identify = optimize.getRingShapeIdentify();
    EXPECT_EQ(identify->getCheckSimpleShapeMode(), 5);
    EXPECT_EQ(identify->getShearDisEpsilon(), 1.5);
    EXPECT_EQ(identify->getShearAngleEpsilon(), 0.25);
    EXPECT_EQ(identify->getLExtendAngleEpsilon(), 0.5);
    EXPECT_EQ(identify->getLTRemainLengthEpsilon(), 7);

    auto polygon = makePolygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{{20, 20}, {80, 20}, {80, 80}, {20, 80}}});
    auto generate = triangulate(polygon.get());
    // Mode style 2 on a square with a hole must still produce arcs.
    optimize.setModeStyle(2);
    runOn(optimize, *generate);
    EXPECT_GT(optimize.getTopology()->getTopoArcsSize(), 0u);
    // reset keeps what was forwarded.
    optimize.reset();
    EXPECT_EQ(identify->getLTRemainLengthEpsilon(), 7);
}

TEST(SkeletonLinesOptimize, ResetFreesTheWorkAndARunWithoutArcsKeepsTheResult)
{
    auto polygon = tShape();
    auto generate = triangulate(polygon.get());
    SkeletonLinesOptimize optimize;
    optimize.setTShapeLength(3);
    // The flag false leaves the polygon with the test, which owns it and passes it twice; with
    // true it would be freed more than once.
    optimize.addRestrictGeometry(polygon.get(), false);
    optimize.addOutlineGeometry(polygon.get(), false);
    runOn(optimize, *generate);
    // A second run replaces the result (the sanitizer build sees a leak
    // otherwise).
    optimize.dealOptimizeSkeletonLines();
    const Geometries::Geometry* result = optimize.getResultSkeletonLines();
    ASSERT_NE(result, nullptr);
    // Every arc meets the restrict polygon: the mark of the first geometry.
    for (Algorithm::TopoArc* arc : optimize.getTopology()->getTopoArcs())
        EXPECT_EQ(arc->getAttribute(), 1u);
    // With the arcs gone, the next call has nothing to build from and must leave the former result
    // in place, which the comparison of pointers shows.
    optimize.getTopology()->clear(false);
    optimize.cacOptimizeSkeletonLines();
    EXPECT_EQ(optimize.getResultSkeletonLines(), result);

    // Taken before reset to show that the topology object itself survives it, while the result,
    // the outline buffer, the source lines and the link to the triangulation are dropped. The
    // result pointer from above must not be followed after this reset.
    Algorithm::Topology* topology = optimize.getTopology();
    optimize.reset();
    EXPECT_EQ(optimize.getResultSkeletonLines(), nullptr);
    EXPECT_EQ(optimize.getOutlineBufferGeometry(), nullptr);
    EXPECT_EQ(optimize.getDelaunayTopology(), nullptr);
    EXPECT_TRUE(optimize.getSourceSkeletonLines().empty());
    EXPECT_EQ(optimize.getTopology(), topology);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
