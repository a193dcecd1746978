// Building merge over triangles: the life cycle, single footprints, the
// notch and bridge cuts with their ratio and angle tests, triangles of three
// buildings, and the right triangle over a base edge.

#include <CartoKernel/building/BuildingMerge.h>

#include "reshape/ReshapeTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::BuildingMerge;
typedef Geometries::GeoVectorT<Point> PointList;

// A null geometry gives -1, which no expected area can match, so a missing result fails a
// comparison instead of passing as empty. The absolute value makes the sum independent of the sign
// each polygon's area carries. A geometry that is neither a polygon nor a multipolygon yields 0.
double area(const Geometry* g)
{
    if (g == nullptr)
        return -1.0;
    if (g->getGeometryType() == Geometries::GeometryType_Polygon)
        return std::fabs(static_cast<const Polygon*>(g)->getAera());
    double sum = 0.0;
    if (g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const Geometries::MultiPolygon* m = static_cast<const Geometries::MultiPolygon*>(g);
        for (std::uint64_t k = 0; k < m->getCount(); ++k)
            sum += std::fabs(m->getPolygon(k)->getAera());
    }
    return sum;
}

TEST(BuildingMergeTest, ResultLifeCycle)
{
    // This test goes through create and destroy, where the others put the merge on the stack.
    BuildingMerge* merge = BuildingMerge::create();
    EXPECT_EQ(nullptr, merge->getMergedPolygon());
    merge->cacOutlineGeometry(1.0, 1.0);  // nothing added: no hull, no result
    EXPECT_EQ(nullptr, merge->getMergedPolygon());
    merge->setAngleThreshold(0.3);
    Owned<Polygon> p = square(0, 0, 10);
    merge->addGeometry(p.get());
    // A null among the inputs must not spoil the run: the square added just before it still has to
    // give a result.
    merge->addGeometry(nullptr);
    merge->cacOutlineGeometry(1.0, 1.0);
    ASSERT_NE(nullptr, merge->getMergedPolygon());
    // A reset drops the result and the listed triangles but keeps the settings, so the 0.3 set
    // above must still be there afterwards.
    merge->reset();
    EXPECT_EQ(nullptr, merge->getMergedPolygon());
    EXPECT_EQ(0.3, merge->getAngleThreshold());
    EXPECT_EQ(0u, merge->getDelaunayTopology()->getTriTopoPolygonSize());
    // The call clears the caller's own pointer, so the second destroy below receives null and must
    // accept it.
    BuildingMerge::destroy(merge);
    EXPECT_EQ(nullptr, merge);
    BuildingMerge::destroy(merge);
}

TEST(BuildingMergeTest, SingleRectangleComesBackAsItsHull)
{
    BuildingMerge merge;
    Owned<Polygon> p = polygon({{0, 0}, {20, 0}, {20, 8}, {0, 8}, {0, 0}});
    merge.addGeometry(p.get());
    // With alphaScale 0 and a large shapeScale the ratio test rejects nothing, yet the area stays
    // 20 * 8 = 160, because a rectangle fills its own hull and leaves nothing to cut.
    merge.cacOutlineGeometry(0.0, 100.0);
    ASSERT_NE(nullptr, merge.getMergedPolygon());
    EXPECT_NEAR(160.0, area(merge.getMergedPolygon()), 1e-9);
    EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(merge.getMergedPolygon(), p.get()));
}

TEST(BuildingMergeTest, RecessOfOneBuilding)
{
    // An L: its recess is the right triangle (20,5) (5,20) (5,5), whose
    // largest angle is pi/2.
    Owned<Polygon> l = polygon({{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}, {0, 0}});
    struct Case {
        double angleThreshold;
        // The recess passes the ratio test when its long side times alphaScale is at most its
        // short side times shapeScale. Both legs are 15, so scales 1 and 1 compare 15 with 15 and
        // pass, while 1 and 0.9 compare 15 with 13.5 and fail.
        double alphaScale;
        double shapeScale;
        double expected;
    } cases[] = {
        {-1.0, 0.0, 0.0, 287.5},  // default: a right notch is below pi/2 + 0.5
        {1.0, 1.0, 1.0, 175.0},   // half 0.5: cut, ratio 1 passes
        {1.0, 1.0, 0.9, 287.5},   // the ratio test fails
    };
    for (const Case& c : cases) {
        // A new merge for each case keeps footprints and thresholds of one row out of the next.
        BuildingMerge merge;
        merge.setAngleThreshold(c.angleThreshold);
        merge.addGeometry(l.get());
        merge.cacOutlineGeometry(c.alphaScale, c.shapeScale);
        EXPECT_NEAR(c.expected, area(merge.getMergedPolygon()), 1e-6) << c.angleThreshold << " " << c.shapeScale;
    }

    // A shallow recess: its notch triangle's largest angle is about 157
    // degrees, so the default threshold cuts it.
    Owned<Polygon> shallow = polygon({{0, 0}, {20, 0}, {20, 10}, {10, 8}, {0, 10}, {0, 0}});
    BuildingMerge merge;
    merge.addGeometry(shallow.get());
    merge.cacOutlineGeometry(0.0, 0.0);
    EXPECT_LT(area(merge.getMergedPolygon()), 200.0 - 1e-6);
    // The same instance is used again. The reset starts a new group, so the footprint has to be
    // added once more before the next run.
    merge.reset();
    merge.addGeometry(shallow.get());
    // With shapeScale 0 and alphaScale 1 the ratio test fails for any triangle with a long side
    // above zero. The recess stays filled and the full hull of 200 comes back, although the angle
    // alone would allow the cut.
    merge.cacOutlineGeometry(1.0, 0.0);
    EXPECT_NEAR(200.0, area(merge.getMergedPolygon()), 1e-6);
}

TEST(BuildingMergeTest, BridgeTrianglesAcrossANarrowGap)
{
    // Each slab covers 100 and the hull of both 20 * 11 = 220. The gap between them is 20 * 1, so
    // 200 means that the whole gap was cut and 220 that it was kept.
    Owned<Polygon> a = polygon({{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}});
    Owned<Polygon> b = polygon({{0, 6}, {20, 6}, {20, 11}, {0, 11}, {0, 6}});
    // Each bridge triangle is 20 long and 1 high: cut when shapeScale >= 20 alphaScale.
    struct Case {
        double alphaScale;
        double shapeScale;
        // Equality counts as a pass: 20 * 1 against 1 * 20 cuts, and 19 just misses. The last row
        // halves both scales and cuts again, since only their proportion matters.
        double expected;
    } cases[] = {{1.0, 20.0, 200.0}, {1.0, 19.0, 220.0}, {1.0, 0.0, 220.0}, {0.5, 10.0, 200.0}};
    for (const Case& c : cases) {
        BuildingMerge merge;
        merge.addGeometry(a.get());
        merge.addGeometry(b.get());
        merge.cacOutlineGeometry(c.alphaScale, c.shapeScale);
        EXPECT_NEAR(c.expected, area(merge.getMergedPolygon()), 1e-6) << c.alphaScale << " " << c.shapeScale;
    }
}

// The outline traced from the triangles left is the set the overlay of the
// hull and the cuts gives, over groups whose cuts are whole triangles, part
// of their triangle (foot inside the base) or reach past the near corner
// into the triangles around it.
TEST(BuildingMergeTest, DirectOutlineIsTheOverlaysSet)
{
    // A group is a list of footprints, each a closed ring of x and y pairs that repeats its first
    // point at the end. The footprints of one group are merged together.
    typedef std::vector<std::vector<std::pair<double, double> > > Group;
    struct Case {
        const char* name;
        Group footprints;
        double angleThreshold;
        double alphaScale;
        double shapeScale;
    } cases[] = {
        {"aligned across a gap",
         {{{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}}, {{0, 6}, {20, 6}, {20, 11}, {0, 11}, {0, 6}}},
         -1.0, 1.0, 20.0},
        {"shifted across a gap",
         {{{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}}, {{-0.5, 6}, {19.5, 6}, {19.5, 11}, {-0.5, 11}, {-0.5, 6}}},
         -1.0, 1.0, 40.0},
        {"narrower across a gap",
         {{{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}}, {{3, 6}, {17, 6}, {17, 11}, {3, 11}, {3, 6}}},
         -1.0, 1.0, 40.0},
        {"tilted pair",
         {{{0, 0}, {20, 1}, {19.75, 6}, {-0.25, 5}, {0, 0}}, {{-1, 6.2}, {19, 7.4}, {18.7, 12.4}, {-1.3, 11.2}, {-1, 6.2}}},
         -1.0, 1.0, 40.0},
        // Two buildings from real data: one cut's foot falls inside its
        // base; in the other, past the near corner into its neighbours.
        {"foot inside the base",
         {{{537286.73789708433, 5211899.3125060443}, {537294.47153275157, 5211912.2189573664},
           {537305.76863211533, 5211905.4886005893}, {537298.02741769014, 5211892.5820869636},
           {537286.73789708433, 5211899.3125060443}},
          {{537273.14906027529, 5211910.6071489407}, {537282.9500444337, 5211920.8260522373},
           {537290.67414350435, 5211913.4620308997}, {537280.87316010485, 5211903.243114979},
           {537273.14906027529, 5211910.6071489407}}},
         -1.0, 1.0, 10.0},
        {"foot past the near corner",
         {{{537711.27874254494, 5212183.076560352}, {537722.35925427196, 5212190.1259576622},
           {537729.99091642129, 5212178.2166257575}, {537718.91039111651, 5212171.1672144216},
           {537711.27874254494, 5212183.076560352}},
          {{537728.83175503742, 5212164.6289649196}, {537737.47831633349, 5212169.8959435411},
           {537746.19557625381, 5212155.6597586051}, {537737.54900159116, 5212150.392767489},
           {537728.83175503742, 5212164.6289649196}}},
         -1.0, 1.0, 10.0},
        {"L recess", {{{0, 0}, {20, 0}, {20, 5}, {5, 5}, {5, 20}, {0, 20}, {0, 0}}}, 1.0, 1.0, 1.0},
        {"three in a row",
         {{{0, 0}, {8, 0}, {8, 8}, {0, 8}, {0, 0}}, {{9, 0.5}, {17, 0.5}, {17, 7}, {9, 7}, {9, 0.5}},
          {{18, -1}, {26, -1}, {26, 9}, {18, 9}, {18, -1}}},
         -1.0, 1.0, 40.0},
    };
    for (const Case& c : cases) {
        BuildingMerge direct, overlay;
        // Tracing the outline directly is the default, as the next line checks, so only the
        // instance used for comparison has to be switched.
        overlay.setDirectOutline(false);
        EXPECT_TRUE(direct.getDirectOutline());
        for (const auto& ring : c.footprints) {
            PointList points;
            for (const auto& xy : ring)
                points.push_back(Point(xy.first, xy.second));
            Owned<Polygon> footprint(
                Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true));
            // Both merges receive the same footprints in the same order with the same threshold,
            // so a difference in the results can come only from how the outline is built.
            for (BuildingMerge* merge : {&direct, &overlay}) {
                merge->setAngleThreshold(c.angleThreshold);
                merge->addGeometry(footprint.get());
            }
        }
        direct.cacOutlineGeometry(c.alphaScale, c.shapeScale);
        overlay.cacOutlineGeometry(c.alphaScale, c.shapeScale);
        const Geometry* ours = direct.getMergedPolygon();
        const Geometry* theirs = overlay.getMergedPolygon();
        ASSERT_NE(nullptr, ours) << c.name;
        ASSERT_NE(nullptr, theirs) << c.name;
        // The comparison is between point sets, so the two outlines may start at different
        // vertices or carry extra collinear ones and still agree.
        EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(ours, theirs)) << c.name;
        // The tolerance grows with the outline: an area of 220 may differ by 2.2e-7.
        EXPECT_NEAR(area(theirs), area(ours), 1e-9 * area(theirs)) << c.name;
        // The validity check returns a number, not a bool, and only 1 means valid, so the value is
        // compared exactly.
        EXPECT_EQ(1, GeosBridge::GeometryAlgo::isValid(ours)) << c.name;
    }
}

TEST(BuildingMergeTest, TopologyHoldsEveryRunSinceReset)
{
    // The topology lists the triangles of every run since the last reset,
    // flagged false exactly where a footprint covers their centre, however
    // often it is asked for; a second run gives the same outline.
    Owned<Polygon> a = polygon({{0, 0}, {20, 0}, {20, 5}, {0, 5}, {0, 0}});
    Owned<Polygon> b = polygon({{0, 6}, {20, 6}, {20, 11}, {0, 11}, {0, 6}});
    BuildingMerge merge;
    merge.addGeometry(a.get());
    merge.addGeometry(b.get());
    merge.cacOutlineGeometry(1.0, 20.0);
    EXPECT_NEAR(200.0, area(merge.getMergedPolygon()), 1e-6);
    // The first run's count is the unit for the rest of the test. Later totals are expected as
    // multiples of it, so no triangle count is written down here.
    const std::uint64_t once = merge.getDelaunayTopology()->getTriTopoPolygonSize();
    ASSERT_GT(once, 0u);
    // Asking a second time must not append the same triangles again.
    EXPECT_EQ(once, merge.getDelaunayTopology()->getTriTopoPolygonSize());

    // Two runs without asking in between, then once more after asking.
    merge.reset();
    merge.addGeometry(a.get());
    merge.addGeometry(b.get());
    merge.cacOutlineGeometry(1.0, 20.0);
    // Without a reset the footprints stay in place, so the second run triangulates them again and
    // adds another full set of triangles. The outline must not change with it.
    merge.cacOutlineGeometry(1.0, 20.0);
    EXPECT_NEAR(200.0, area(merge.getMergedPolygon()), 1e-6);
    EXPECT_EQ(2 * once, merge.getDelaunayTopology()->getTriTopoPolygonSize());
    merge.cacOutlineGeometry(1.0, 20.0);
    EXPECT_NEAR(200.0, area(merge.getMergedPolygon()), 1e-6);
    const Algorithm::DelaunayTopology* topology = merge.getDelaunayTopology();
    ASSERT_EQ(3 * once, topology->getTriTopoPolygonSize());
    std::size_t covered = 0;
    for (std::uint64_t t = 0; t < topology->getTriTopoPolygonSize(); ++t) {
        const Algorithm::TriTopoPolygon* triangle = topology->getTriTopoPolygon(t);
        // A triangle counts as covered when its centre lies in either slab. Those in the gap
        // between y = 5 and y = 6 are the uncovered ones, with the flag true.
        const bool inside = a->containPoint(triangle->getCenter()) || b->containPoint(triangle->getCenter());
        EXPECT_EQ(!inside, triangle->getFlag()) << t;
        covered += inside ? 1 : 0;
    }
    // The two bounds make sure that both flag values occurred. If all triangles were covered, or
    // none, the loop would have tested only one side of the rule.
    EXPECT_GT(covered, 0u);
    EXPECT_LT(covered, topology->getTriTopoPolygonSize());

    merge.reset();
    EXPECT_EQ(0u, merge.getDelaunayTopology()->getTriTopoPolygonSize());
}

TEST(BuildingMergeTest, FootprintsOutliveTheCallersGeometries)
{
    // A polygon with a hole and a lone ring are kept as plain rings, a
    // multipolygon as a copy: with every geometry given freed right after
    // it is added, the outline and the topology's flags (none inside the
    // hole, every centre covered by a footprint false) are those of a merge
    // whose geometries stay alive.
    auto holed = [] {
        Geometries::GeoVectorT<LinearRing*> holes;
        // The hole is 10 by 4 inside an outer ring of 20 by 12, which leaves room for whole
        // triangles within it.
        holes.push_back(GeometryFactory::createLinearRing(points({{5, 4}, {5, 8}, {15, 8}, {15, 4}, {5, 4}})));
        return Owned<Polygon>(GeometryFactory::createPolygon(
            GeometryFactory::createLinearRing(points({{0, 0}, {20, 0}, {20, 12}, {0, 12}, {0, 0}})), holes, true));
    };
    auto lone = [] { return ring({{22, 0}, {30, 0}, {30, 9}, {22, 9}, {22, 0}}); };
    auto several = [] {
        Geometries::GeoVectorT<Polygon*> members;
        // The release keeps the wrapper from freeing the square that the multipolygon is built
        // from.
        members.push_back(square(0, 14, 6).release());
        return Owned<Geometries::MultiPolygon>(GeometryFactory::createMultiPolygon(members, true));
    };
    // These three live to the end of the test. They feed the first merge and also serve below as
    // the reference for which centres are covered.
    const Owned<Polygon> a = holed();
    const Owned<LinearRing> b = lone();
    const Owned<Geometries::MultiPolygon> c = several();
    BuildingMerge alive, freed;
    alive.addGeometry(a.get());
    alive.addGeometry(b.get());
    alive.addGeometry(c.get());
    {
        // The inner scope frees the polygon as soon as it has been added, before the run. A merge
        // that held on to the pointer would read freed memory there.
        const Owned<Polygon> x = holed();
        freed.addGeometry(x.get());
    }
    {
        const Owned<LinearRing> y = lone();
        freed.addGeometry(y.get());
    }
    {
        const Owned<Geometries::MultiPolygon> z = several();
        freed.addGeometry(z.get());
    }
    alive.cacOutlineGeometry(1.0, 10.0);
    freed.cacOutlineGeometry(1.0, 10.0);
    ASSERT_NE(nullptr, freed.getMergedPolygon());
    EXPECT_TRUE(GeosBridge::GeometryAlgo::equals(alive.getMergedPolygon(), freed.getMergedPolygon()));

    const Algorithm::DelaunayTopology* topology = freed.getDelaunayTopology();
    // Equal counts are required before the loop, because it compares the flags of both topologies
    // index by index.
    ASSERT_EQ(alive.getDelaunayTopology()->getTriTopoPolygonSize(), topology->getTriTopoPolygonSize());
    std::size_t inHole = 0;
    for (std::uint64_t t = 0; t < topology->getTriTopoPolygonSize(); ++t) {
        const Point centre = topology->getTriTopoPolygon(t)->getCenter();
        // The multipolygon has a single member, so testing polygon 0 covers it completely.
        const bool covered = a->containPoint(centre) || b->containPoint(centre) || c->getPolygon(0)->containPoint(centre);
        EXPECT_EQ(!covered, topology->getTriTopoPolygon(t)->getFlag()) << t;
        EXPECT_EQ(alive.getDelaunayTopology()->getTriTopoPolygon(t)->getFlag(), topology->getTriTopoPolygon(t)->getFlag());
        // The hole is a rectangle along the axes, so its envelope is exactly the hole and a box
        // test is enough.
        const Geometries::Envelope hole = a->getInteriorRing(0)->getEnvelope();
        inHole += hole.contain(centre.getX(), centre.getY()) ? 1 : 0;
    }
    // At least one triangle has to lie in the hole, or the rule that hole triangles stay uncovered
    // would not have been tried.
    EXPECT_GT(inHole, 0u);
}

TEST(BuildingMergeTest, TriangleOfThreeBuildingsIsNeverCut)
{
    // The squares have sides of 4 and keep small gaps on all sides, so the space in the middle is
    // spanned by a triangle with a corner on each building.
    Owned<Polygon> a = square(0, 0, 4);
    Owned<Polygon> b = square(6.3, 0.4, 4);
    Owned<Polygon> c = square(2.9, 5.7, 4);
    BuildingMerge merge;
    merge.addGeometry(a.get());
    merge.addGeometry(b.get());
    merge.addGeometry(c.get());
    merge.cacOutlineGeometry(0.0, 1e9);  // every ratio passes
    ASSERT_NE(nullptr, merge.getMergedPolygon());
    std::size_t checked = 0;
    const Algorithm::DelaunayTopology* topology = merge.getDelaunayTopology();
    for (std::uint64_t t = 0; t < topology->getTriTopoPolygonSize(); ++t) {
        const Algorithm::TriTopoPolygon* triangle = topology->getTriTopoPolygon(t);
        // A false flag marks a triangle inside a footprint, which has nothing to do with the gaps
        // under test.
        if (!triangle->getFlag())
            continue;
        // The node attribute tells the buildings apart. Two corners on one building share a value
        // and shrink the set, so only a triangle touching three buildings gives a size of 3.
        std::set<double> values;
        for (std::uint64_t k = 0; k < 3; ++k)
            values.insert(triangle->getNode(k)->getAttribute());
        if (values.size() != 3)
            continue;
        Owned<Geometries::Point> centre(GeometryFactory::createPoint(triangle->getCenter()));
        // A centre inside the outline shows that the triangle was kept, although its ratio would
        // have allowed a cut.
        EXPECT_TRUE(GeosBridge::GeometryAlgo::contains(merge.getMergedPolygon(), centre.get()));
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST(BuildingMergeTest, RightTriangleOverABaseEdge)
{
    PointList corners = points({{0, 0}, {10, 0}, {3, 4}});
    // Two different start values show that a rejected call writes neither output and does not swap
    // them.
    double longSide = -1.0;
    double shortSide = -2.0;
    // Index 3 lies outside the three corners, so the call must leave both sides as they were.
    BuildingMerge::getTriangleRect(corners, 0, 3, longSide, shortSide);
    EXPECT_EQ(-1.0, longSide);
    EXPECT_EQ(-2.0, shortSide);
    // The corner (3,4) drops onto the base at (3,0) and splits it into 3 and 7. The longer part,
    // 7, and the height, 4, are the sides reported.
    BuildingMerge::getTriangleRect(corners, 0, 1, longSide, shortSide);
    EXPECT_DOUBLE_EQ(7.0, longSide);  // foot (3,0), far corner (10,0)
    EXPECT_DOUBLE_EQ(4.0, shortSide);

    // The call rewrites the corner list in place as apex, foot and far corner, so the measurements
    // above have to come first. The caller owns the ring returned.
    Owned<LinearRing> ring(BuildingMerge::rectlizeTriangle(corners, 0, 1));
    ASSERT_NE(nullptr, ring.get());
    ASSERT_EQ(3u, corners.size());
    EXPECT_TRUE(near(corners[0], 3, 4));
    EXPECT_TRUE(near(corners[1], 3, 0));
    EXPECT_TRUE(near(corners[2], 10, 0));
    // Three corners plus the repeated first one close the ring.
    EXPECT_EQ(4u, ring->getPointsCount());
    EXPECT_TRUE(ring->isClosed());

    // Two points make no triangle: the result is null and the list keeps its size.
    PointList two = points({{0, 0}, {1, 0}});
    EXPECT_EQ(nullptr, BuildingMerge::rectlizeTriangle(two, 0, 1));
    EXPECT_EQ(2u, two.size());
}

} // namespace
