// Closing and opening of polygon sets through GEOS and the polygon offset,
// the derived buffer distance, the join of the offset and the life of the
// owned lists.

#include <OrnamentKernel/polygon/GeometryExpandAndShrink.h>

#include <support/OrnamentFixtures.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vel;
using Vel::GeosBridge::GeometryAlgo;
using Vel::OrnamentKernel::GeometryExpandAndShrink;
using Vel::OrnamentTest::makePolygon;
using Vel::OrnamentTest::makeRectangle;
using Vel::OrnamentTest::OwnedPolygon;

namespace {

using Mode = GeometryExpandAndShrink::NeighborMode;
using Owned = Algorithm::OwnedGeometry<Geometries::Geometry>;

struct Rect {
    double x0, y0, x1, y1;
};

// Two 4 x 4 squares 1.5 apart, and a point in the gap between them.
const Rect kLeft = {0, 0, 4, 4};
const Rect kRight = {5.5, 0, 9.5, 4};
const Rect kSmall = {20, 0, 21, 1};
const double kGapX = 4.75, kGapY = 2;

OwnedPolygon polygonOf(const Rect& r) { return makeRectangle(r.x0, r.y0, r.x1, r.y1); }

bool covers(const Geometries::Geometry* g, double x, double y)
{
    std::unique_ptr<Geometries::Point> point(new Geometries::Point(x, y));
    return GeometryAlgo::covers(g, point.get());
}

struct SequenceCase {
    std::string name;
    std::vector<Rect> inputs;
    bool nullInput;
    bool closing;
    bool merge;
    bool offset;
    std::size_t results;
    // The gap between the two squares is filled.
    bool bridged;
    // How far an unmerged result may lie from its square: GEOS's bevel joins
    // cut the corners of a closing by 1 - 1/sqrt(2), those of an opening by
    // 1/sqrt(2); the offset's square join cuts an opening's by sqrt(2) - 1.
    double tolerance;
};

std::vector<SequenceCase> sequenceCases()
{
    return {
        {"no inputs, closing", {}, false, true, true, false, 0, false, 0},
        {"no inputs, opening", {}, false, false, true, true, 0, false, 0},
        {"merged closing bridges the gap", {kLeft, kRight}, false, true, true, false, 1, true, 0},
        {"unmerged closing keeps both", {kLeft, kRight}, false, true, false, false, 2, false, 0.3},
        {"merged closing by offset", {kLeft, kRight}, false, true, true, true, 1, true, 0},
        {"unmerged closing by offset", {kLeft, kRight}, false, true, false, true, 2, false, 1e-6},
        {"a null input is skipped", {kLeft}, true, true, true, false, 1, false, 0.3},
        {"opening drops the small square", {kLeft, kSmall}, false, false, true, false, 1, false, 0.71},
        {"opening by offset drops the small square", {kLeft, kSmall}, false, false, false, true, 1, false, 0.42},
    };
}

} // namespace

TEST(GeometryExpandAndShrink, ClosingAndOpeningOfSquares)
{
    for (const SequenceCase& c : sequenceCases()) {
        SCOPED_TRACE(c.name);
        GeometryExpandAndShrink process;
        process.Initialize(1, 1, GeometryExpandAndShrink::kEdgeOrOverlap, c.offset);
        if (c.nullInput)
            process.addGeometry(nullptr);
        for (const Rect& r : c.inputs)
            process.addGeometry(polygonOf(r).release());
        if (c.closing)
            process.dealExpandAndShrink(c.merge);
        else
            process.dealShrinkAndExpand(c.merge);
        const GeometryExpandAndShrink::GeometryList results = process.getResultGeometries();
        ASSERT_EQ(results.size(), c.results);
        if (c.inputs.empty()) {
            EXPECT_EQ(process.getFirstStageCount(), 0u);
            EXPECT_EQ(process.getMergedStageCount(), 0u);
            continue;
        }
        if (c.bridged) {
            EXPECT_TRUE(covers(results[0], kGapX, kGapY));
            EXPECT_TRUE(covers(results[0], 2, 2));
            EXPECT_TRUE(covers(results[0], 7.5, 2));
            continue;
        }
        // Otherwise each result lies close to the square it came from.
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_FALSE(covers(results[i], kGapX, kGapY));
            const OwnedPolygon square = polygonOf(c.inputs[i]);
            EXPECT_LE(GeometryAlgo::hausdorffDistance(results[i], square.get()), c.tolerance) << i;
        }
    }
}

TEST(GeometryExpandAndShrink, DerivedBufferDistance)
{
    // An L whose envelope holds a square 2 away from both arms, and a square
    // far from both.
    const auto ell = [] {
        return makePolygon({{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 10}, {0, 10}});
    };
    struct Case {
        std::string name;
        std::vector<OwnedPolygon (*)()> inputs;
        double distance;
    };
    const std::vector<Case> cases = {
        {"no inputs", {}, 0},
        {"two in one envelope, one alone",
            {+ell, [] { return makeRectangle(3, 3, 4, 4); }, [] { return makeRectangle(30, 30, 31, 31); }}, 2},
        {"overlapping", {[] { return makeRectangle(0, 0, 2, 2); }, [] { return makeRectangle(1, 1, 3, 3); }}, 0},
        {"no envelope overlaps another",
            {[] { return makeRectangle(0, 0, 1, 1); }, [] { return makeRectangle(3, 0, 4, 1); }}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeometryExpandAndShrink process;
        // Null and empty inputs take no part.
        process.addGeometry(nullptr);
        process.addGeometry(Geometries::GeometryFactory::createPolygon());
        for (auto make : c.inputs)
            process.addGeometry(make().release());
        EXPECT_NEAR(process.cacBuffDistance(), c.distance, 1e-12);
        process.Initialize(GeometryExpandAndShrink::kEdgeTouch, true);
        EXPECT_NEAR(process.getExpandBuffer(), c.distance, 1e-12);
        EXPECT_NEAR(process.getShrinkBuffer(), -c.distance, 1e-12);
        EXPECT_EQ(process.getNeighborMode(), GeometryExpandAndShrink::kEdgeTouch);
        EXPECT_TRUE(process.getBufferMethod());
    }
}

TEST(GeometryExpandAndShrink, DistancesAreStoredWithTheShrinkNegated)
{
    GeometryExpandAndShrink process;
    EXPECT_EQ(process.getNeighborMode(), GeometryExpandAndShrink::kEdgeOrOverlap);
    EXPECT_EQ(process.getQuadrantSegments(), 2);
    EXPECT_EQ(process.getEndCapStyle(), 3);
    EXPECT_EQ(process.getJoinStyle(), 3);
    EXPECT_FALSE(process.getBufferMethod());
    process.setShrinkBuffer(2);
    EXPECT_EQ(process.getShrinkBuffer(), -2);
    process.Initialize(2, 3, GeometryExpandAndShrink::kPointTouch, true);
    EXPECT_EQ(process.getExpandBuffer(), 2);
    EXPECT_EQ(process.getShrinkBuffer(), -3);
    EXPECT_EQ(process.getNeighborMode(), GeometryExpandAndShrink::kPointTouch);
    EXPECT_TRUE(process.getBufferMethod());
}

TEST(GeometryExpandAndShrink, JoinStyleSelectsTheJoinOfEitherMethod)
{
    // The unit square expanded by 1: mitre corners give 9, bevel 7, the
    // offset's square join cuts each mitre corner (sqrt 2 - 1) deep, and
    // round joins lie between by their segment count.
    struct Case {
        bool offset;
        int joinStyle;
        int offsetJoin;
        double area;
        double tolerance;
    };
    const Case cases[] = {
        {false, 1, 2, 5 + 4 * 0.5 * 2 * std::sin(M_PI / 4), 1e-6},
        {false, 2, 1, 9, 1e-6},
        {false, 3, 0, 7, 1e-6},
        {true, 1, 2, 5 + M_PI, 0.05},
        {true, 2, 1, 9, 1e-6},
        {true, 3, 0, 9 - 4 * (M_SQRT2 - 1) * (M_SQRT2 - 1), 1e-6},
        {true, 0, 0, 9 - 4 * (M_SQRT2 - 1) * (M_SQRT2 - 1), 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " join " << c.joinStyle);
        EXPECT_EQ(GeometryExpandAndShrink::offsetJoinType(c.joinStyle), c.offsetJoin);
        GeometryExpandAndShrink process;
        process.setBufferParameters(2, 3, c.joinStyle, 5);
        process.Initialize(1, 0, GeometryExpandAndShrink::kEdgeOrOverlap, c.offset);
        process.addGeometry(makeRectangle(0, 0, 1, 1).release());
        process.dealExpandAndShrink(false);
        // The shrink by 0 leaves the expanded square as it is.
        const GeometryExpandAndShrink::GeometryList results = process.getResultGeometries();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NEAR(GeometryAlgo::getArea(results[0]), c.area, c.tolerance);
    }
}

TEST(GeometryExpandAndShrink, MitreOfOneOutlineLeavesAnotherOutlineWhole)
{
    // Two thin arms 8 apart at x = 0 that open to the right at about 20
    // degrees: expanded by 5 they merge into a V whose inner corner at
    // (6.15, 0) is so sharp that a mitred shrink reaches the full limit of
    // 5 x 5 = 25 along the bisector, to x = -18.85, beyond the outline's own
    // end at x = -5. A block at x <= -16 expands to a separate outline 6
    // away. Each outline shrinks on its own, so the block comes back whole
    // and the closing gives back exactly the three buildings.
    const auto inputs = [] {
        std::vector<OwnedPolygon> made;
        made.push_back(makePolygon({{0, 4}, {40, 11}, {40, 13}, {0, 6}}));
        made.push_back(makePolygon({{0, -4}, {0, -6}, {40, -13}, {40, -11}}));
        made.push_back(makeRectangle(-36, -10, -16, 10));
        return made;
    };
    const double kBuildingsArea = 80 + 80 + 400;
    const double kInsideSpike[2] = {-17, 0};
    constexpr int kQuadrantSegments = 2, kSquareCap = 3, kMitre = 2;
    constexpr double kDistance = 5, kMitreLimit = 5;

    // The fixture shows the reach: the negative buffer of both outlines as
    // one geometry lets the V's mitre cut a notch into the block.
    Geometries::GeoVectorT<Geometries::Polygon*> expanded;
    for (const OwnedPolygon& building : inputs())
        expanded.push_back(static_cast<Geometries::Polygon*>(GeometryAlgo::buffer(
            building.get(), kDistance, kQuadrantSegments, kSquareCap, kMitre, kMitreLimit)));
    const Owned all(Geometries::GeometryFactory::createMultiPolygon(expanded, true));
    const Owned outlines(GeometryAlgo::unaryUnion(all.get()));
    const Owned together(GeometryAlgo::buffer(
        outlines.get(), -kDistance, kQuadrantSegments, kSquareCap, kMitre, kMitreLimit));
    ASSERT_TRUE(together);
    ASSERT_FALSE(covers(together.get(), kInsideSpike[0], kInsideSpike[1]));
    ASSERT_LT(GeometryAlgo::getArea(together.get()), kBuildingsArea - 1);

    GeometryExpandAndShrink process;
    process.setBufferParameters(kQuadrantSegments, kSquareCap, kMitre, kMitreLimit);
    process.Initialize(kDistance, kDistance, GeometryExpandAndShrink::kEdgeOrOverlap, false);
    for (OwnedPolygon& building : inputs())
        process.addGeometry(building.release());
    process.dealExpandAndShrink(true);
    EXPECT_EQ(process.getMergedStageCount(), 2u);
    const GeometryExpandAndShrink::GeometryList results = process.getResultGeometries();
    EXPECT_EQ(results.size(), 2u);
    double area = 0;
    bool spikeCovered = false;
    for (const Geometries::Geometry* result : results) {
        area += GeometryAlgo::getArea(result);
        spikeCovered = spikeCovered || covers(result, kInsideSpike[0], kInsideSpike[1]);
    }
    EXPECT_NEAR(area, kBuildingsArea, 1e-6);
    EXPECT_TRUE(spikeCovered);
}

TEST(GeometryExpandAndShrink, RunsAppendUntilResetAndCopiesOwnTheirGeometries)
{
    GeometryExpandAndShrink process;
    process.Initialize(1, 1, GeometryExpandAndShrink::kEdgeOrOverlap, false);
    process.addGeometry(polygonOf(kLeft).release());
    process.addGeometry(polygonOf(kRight).release());
    process.dealExpandAndShrink(false);
    ASSERT_EQ(process.getResultGeometries().size(), 2u);
    process.dealExpandAndShrink(true);
    EXPECT_EQ(process.getFirstStageCount(), 4u);
    EXPECT_EQ(process.getMergedStageCount(), 1u);
    EXPECT_EQ(process.getResultGeometries().size(), 3u);

    GeometryExpandAndShrink copy(process);
    process.reset();
    EXPECT_EQ(process.getInputCount(), 0u);
    EXPECT_EQ(process.getFirstStageCount(), 0u);
    EXPECT_EQ(process.getMergedStageCount(), 0u);
    EXPECT_TRUE(process.getResultGeometries().empty());
    EXPECT_EQ(process.getExpandBuffer(), 1);
    EXPECT_EQ(process.getShrinkBuffer(), -1);

    // The copy's geometries outlive the source's reset.
    const GeometryExpandAndShrink::GeometryList copied = copy.getResultGeometries();
    ASSERT_EQ(copied.size(), 3u);
    EXPECT_TRUE(covers(copied[2], kGapX, kGapY));
    EXPECT_EQ(copy.getInputCount(), 2u);

    // After reset a run starts afresh.
    process.addGeometry(polygonOf(kLeft).release());
    process.addGeometry(polygonOf(kRight).release());
    process.dealExpandAndShrink(true);
    ASSERT_EQ(process.getResultGeometries().size(), 1u);
    EXPECT_TRUE(covers(process.getResultGeometries()[0], kGapX, kGapY));

    // Assignment replaces the target's geometries with clones.
    copy = process;
    process.reset();
    ASSERT_EQ(copy.getResultGeometries().size(), 1u);
    EXPECT_TRUE(covers(copy.getResultGeometries()[0], kGapX, kGapY));
}
