/*
 * Checks the geometry normalisation at two levels. The fixture's tests fill a source layer, run
 * process() with a type that selects the steps, and read the result layer back, so they cover
 * which features are written, the return value and the error state as well as the shapes. The
 * plain tests call the static step functions directly on geometries in memory. Those steps return
 * a separate geometry which the test then owns, or null when nothing usable is left; the ring
 * orientation differs in that it changes its argument in place.
 */
#include "../simplify/SimplifyTestSupport.h"

#include <CartoOps/normalize/DataGeometryNormalize.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/MultiPoint.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <memory>

namespace CartoOpsTests {
namespace {

using CartoKernel::DataGeometryNormalize;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Polygon;

// Geometries come from GeometryFactory and have to go back through it, so the smart pointer calls
// the factory instead of delete.
struct NormalizeGeometryDeleter {
    void operator()(const Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
using NormalizeGeometryPtr = std::unique_ptr<Geometry, NormalizeGeometryDeleter>;

// The caller gets a raw pointer and has to place it: the step tests wrap it in a
// NormalizeGeometryPtr, the store tests pass it to addFeature.
Geometries::LineString* normalizeLine(const std::vector<std::pair<double, double>>& points)
{
    Geometries::LineString* result = GeometryFactory::createLineString();
    for (const auto& point : points)
        result->appendPoint(point.first, point.second);
    return result;
}

// A square of side 10 at the origin with the given holes.
Polygon* normalizeSquareWithHoles(const std::vector<std::vector<std::pair<double, double>>>& holes)
{
    Polygon* polygon = square(0, 0, 10);
    for (const auto& hole : holes)
        polygon->addInteriorRing(ring(hole), true);
    return polygon;
}

// A hole along part of the square's left edge, and one clear of every edge.
const std::vector<std::pair<double, double>> kNormalizeEdgeHole{{0, 2}, {0, 5}, {3, 5}, {3, 2}, {0, 2}};
// The hole areas feed the expected values below: the edge hole is 3 by 3, so 9, and this one is 2
// by 2, so 4. Both run clockwise.
const std::vector<std::pair<double, double>> kNormalizeInnerHole{{5, 5}, {5, 7}, {7, 7}, {7, 5}, {5, 5}};

class DataGeometryNormalizeTest : public SimplifyFolderTest {
protected:
    // Runs the normalisation of the source into a new layer of the same
    // schema and reads the result back.
    std::vector<ReadFeature> normalize(StorePtr& source, int type, bool expected = true,
        const std::function<void(DataGeometryNormalize&)>& configure = nullptr)
    {
        // The counter gives each run within a test its own layer name. Callers that build their
        // source name from m_run do so before this increment, so source and result of one run
        // share a number.
        const std::string name = "normalized" + std::to_string(m_run++);
        StorePtr output = resultLike(source.get(), name);
        DataGeometryNormalize* normalize = DataGeometryNormalize::create();
        normalize->setSourceDataStore(source.get());
        normalize->setDstDataStore(output.get());
        normalize->setGeometryNormalizeType(type);
        // Runs after the common setters and just before process(), so a test can add step
        // parameters or override what was set above.
        if (configure)
            configure(*normalize);
        // A non-fatal check, because the operator must still be destroyed and the output read back
        // after a mismatch; the fatal macros also cannot be used in a function that returns a
        // value.
        EXPECT_EQ(normalize->process(), expected);
        DataGeometryNormalize::destroy(normalize);
        // destroy() takes the pointer by reference and clears it, which guards against using the
        // operator afterwards.
        EXPECT_EQ(normalize, nullptr);
        return finish(output, name);
    }
    int m_run = 0;
};

// Feature 2 has no geometry and must not reach the result in any of the cases, which is why one
// feature is expected from a source of two.
TEST_F(DataGeometryNormalizeTest, TypesChooseTheStepsOverAStore)
{
    struct Case {
        const char* name;
        int type;
        size_t written;
        // The square has area 100 and the edge hole 9, so 91 remains whether the hole is kept as a
        // ring or merged into the outline; the point count tells the two apart.
        double area;  // of the polygon written first
        // Counted over all rings with their closing points: 5 for the square and 5 for the hole
        // make 10. Once merged, the outline runs (0,0), (10,0), (10,10), (0,10), (0,5), (3,5),
        // (3,2), (0,2), (0,0), which is 9.
        int points;
    };
    // The layer: a polygon with a hole along its edge and a feature
    // without a geometry.
    const std::vector<Case> cases{
        {"type 0 copies every feature that has a geometry", 0, 1, 91, 10},
        {"type 8 copies them untouched", 8, 1, 91, 10},
        {"type 9 dissolves the hole into the outline", 9, 1, 91, 9},
        {"a hole area of 0 keeps every hole", 0x010, 1, 91, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePtr source = layer("polygons" + std::to_string(m_run), Geometries::GeometryType_Polygon);
        addFeature(source.get(), {1}, normalizeSquareWithHoles({kNormalizeEdgeHole}));
        addFeature(source.get(), {2}, nullptr);
        const std::vector<ReadFeature> features = normalize(source, c.type);
        // Fatal, since the checks below index the first feature.
        ASSERT_EQ(features.size(), c.written);
        EXPECT_EQ(features[0].value, 1);
        EXPECT_NEAR(features[0].area, c.area, 1e-9);
        EXPECT_EQ(features[0].points, c.points);
    }
}

// A step that does not apply to a geometry's kind must hand it on instead of dropping the feature.
// The closing case is the contrast: it does act, and the three-point line comes back with 4
// points.
TEST_F(DataGeometryNormalizeTest, StepsWithNothingToDoPassGeometriesOn)
{
    struct Case {
        const char* name;
        Geometries::GeometryType kind;
        // A plain pointer that is copied along with the case, so it goes to addFeature once and is
        // not used again.
        Geometry* geometry;
        int type;
        int points;
    };
    const std::vector<Case> cases{
        {"hole dissolving passes a line on", Geometries::GeometryType_LineString,
            normalizeLine({{0, 0}, {5, 1}, {10, 0}}), 0x001, 3},
        {"spine cutting passes a point on", Geometries::GeometryType_Point, GeometryFactory::createPoint(3, 4),
            0x200, 1},
        {"closing appends the start to an open line", Geometries::GeometryType_LineString,
            normalizeLine({{0, 0}, {5, 1}, {10, 0}}), 0x040, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePtr source = layer("kind" + std::to_string(m_run), c.kind);
        addFeature(source.get(), {4}, c.geometry);
        const std::vector<ReadFeature> features = normalize(source, c.type);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].points, c.points);
    }
}

// An empty source is a failure and not an empty success: process() returns false and leaves an
// error. The same two types are then tried with no destination set, which must also return false.
TEST_F(DataGeometryNormalizeTest, RefusesWithoutStoresOrFeatures)
{
    StorePtr empty = layer("empty", Geometries::GeometryType_Polygon);
    for (int type : {0, 8}) {
        SCOPED_TRACE(type);
        // Clears what an earlier run left behind, so that has() below speaks for this run.
        StoreCore::LastError::clear();
        EXPECT_TRUE(normalize(empty, type, false).empty());
        EXPECT_TRUE(StoreCore::LastError::has());
        DataGeometryNormalize normalizeWithoutDestination;
        normalizeWithoutDestination.setSourceDataStore(empty.get());
        normalizeWithoutDestination.setGeometryNormalizeType(type);
        EXPECT_FALSE(normalizeWithoutDestination.process());
    }
}

// The triangle's corner at (10, 0) has an angle of atan(0.5 / 10), about 2.9 degrees, well below
// the bound of 20. Cutting it leaves too few points for a ring, so the whole feature goes while
// the square is written and process() still succeeds.
TEST_F(DataGeometryNormalizeTest, SpineFeatureDroppedWithItsExterior)
{
    StorePtr source = layer("spine", Geometries::GeometryType_Polygon);
    addFeature(source.get(), {1}, GeometryFactory::createPolygon(ring({{0, 0}, {10, 0}, {0, 0.5}, {0, 0}}), true));
    addFeature(source.get(), {2}, square(20, 0, 5));
    const std::vector<ReadFeature> features = normalize(source, 0x200, true, [](DataGeometryNormalize& n) {
        // The bound is in radians; 20 degrees are about 0.349.
        n.setRemoveLineStringSpineAngleEpsilon(20 * M_PI / 180);
    });
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].value, 2);
}

TEST(DataGeometryNormalizeSteps, HoleSharingAnExteriorEdgeIsDissolved)
{
    NormalizeGeometryPtr edge(normalizeSquareWithHoles({kNormalizeEdgeHole, kNormalizeInnerHole}));
    // Input and result have separate owners here, so the step must return a geometry of its own
    // and leave the input alive.
    NormalizeGeometryPtr dissolved(DataGeometryNormalize::processShareEdgeOfExteriorAndInteriorRing(edge.get()));
    ASSERT_NE(dissolved, nullptr);
    ASSERT_EQ(dissolved->getGeometryType(), Geometries::GeometryType_Polygon);
    const auto* polygon = static_cast<const Polygon*>(dissolved.get());
    // Every hole goes from the outline, the inner one too.
    EXPECT_EQ(polygon->getInteriorRingsCount(), 1u);
    // 100 - 9 - 4 = 87: the edge hole is now a notch in the outline, while the inner hole still
    // counts as a ring.
    EXPECT_NEAR(polygon->getAera(), 100 - 9 - 4, 1e-9);

    // With no shared edge the step still has to return a polygon, not null, and the hole must
    // survive.
    NormalizeGeometryPtr inner(normalizeSquareWithHoles({kNormalizeInnerHole}));
    NormalizeGeometryPtr kept(DataGeometryNormalize::processShareEdgeOfExteriorAndInteriorRing(inner.get()));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(static_cast<const Polygon*>(kept.get())->getInteriorRingsCount(), 1u);
}

// The angle at (10, 0.5) is about 8.5 degrees (11.3 less 2.9) and its triangle has an area of
// 0.75. It therefore falls under a bound of 20 degrees but not under 5. The vertex is moved, not
// removed, so the line keeps 4 points in each case.
TEST(DataGeometryNormalizeSteps, SpikeMovesToTheFootOnTheLongSide)
{
    // The spike at (10, 0.5) has sides of about 10 and 1.
    NormalizeGeometryPtr spiked(normalizeLine({{0, 0}, {10, 0.5}, {9, 0.3}, {9, -10}}));
    struct Case {
        const char* name;
        double angle;
        double area;
        size_t points;
    };
    const std::vector<Case> cases{
        {"angle and area within the bounds", 20, 10, 4},
        {"no area bound", 20, 0, 4},
        {"an angle bound below the spike", 5, 10, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NormalizeGeometryPtr cleaned(
            DataGeometryNormalize::processRemoveLineStringSpine(spiked.get(), c.angle * M_PI / 180, c.area));
        ASSERT_NE(cleaned, nullptr);
        const auto* line = static_cast<const Geometries::LineString*>(cleaned.get());
        ASSERT_EQ(line->getPointsCount(), c.points);
        // Projects the short side's end (9, 0.3) onto the long side from (0, 0) to (10, 0.5): t =
        // 90.15 / 100.25, about 0.899, which puts the foot near (8.993, 0.450).
        const double t = (9 * 10 + 0.3 * 0.5) / (10 * 10 + 0.5 * 0.5);
        const bool moved = c.angle > 5;
        EXPECT_NEAR(line->getPoint(1).getX(), moved ? 10 * t : 10, 1e-9);
        EXPECT_NEAR(line->getPoint(1).getY(), moved ? 0.5 * t : 0.5, 1e-9);
    }
    // A spike triangle larger than the area bound stays.
    NormalizeGeometryPtr wide(normalizeLine({{0, 0}, {10, 0.5}, {9, 0.3}, {9, -10}}));
    // The same line as above, but 0.75 exceeds an area bound of 1e-6, so the sharp angle alone is
    // not enough to move the vertex.
    NormalizeGeometryPtr same(DataGeometryNormalize::processRemoveLineStringSpine(wide.get(), 20 * M_PI / 180, 1e-6));
    ASSERT_NE(same, nullptr);
    EXPECT_NEAR(static_cast<const Geometries::LineString*>(same.get())->getPoint(1).getX(), 10, 1e-12);
}

TEST(DataGeometryNormalizeSteps, SpineCuttingDropsShortRingsAndKeepsOthers)
{
    NormalizeGeometryPtr sliver(ring({{0, 0}, {10, 0}, {0, 0.5}, {0, 0}}));
    // A ring that loses its sharp corner cannot stay a ring, and the step reports this with null.
    // The negative area sets no bound: this triangle of area 2.5 is still cut.
    EXPECT_EQ(DataGeometryNormalize::processRemoveLineStringSpine(sliver.get(), 20 * M_PI / 180, -1), nullptr);
    // A square has no vertex sharper than 90 degrees; a sliver hole goes alone.
    NormalizeGeometryPtr holed(normalizeSquareWithHoles({{{2, 2}, {2, 2.2}, {8, 2}, {2, 2}}}));
    // The hole's corner at (8, 2) measures about 1.9 degrees, so that ring is dropped, while the
    // exterior keeps its 5 points. Losing a hole does not lose the polygon.
    NormalizeGeometryPtr cleaned(DataGeometryNormalize::processRemoveLineStringSpine(holed.get(), 20 * M_PI / 180, -1));
    ASSERT_NE(cleaned, nullptr);
    const auto* polygon = static_cast<const Polygon*>(cleaned.get());
    EXPECT_EQ(polygon->getExteriorRing()->getPointsCount(), 5u);
    EXPECT_EQ(polygon->getInteriorRingsCount(), 0u);
    Geometries::GeoVectorT<Geometries::Point> corners;
    corners.push_back(Geometries::Point(1, 1));
    corners.push_back(Geometries::Point(2, 2));
    NormalizeGeometryPtr points(GeometryFactory::createMultiPoint(corners));
    // A multipoint has no segments to form an angle, so it comes back with its type unchanged.
    NormalizeGeometryPtr passed(DataGeometryNormalize::processRemoveLineStringSpine(points.get(), 1, -1));
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->getGeometryType(), Geometries::GeometryType_MultiPoint);
}

TEST(DataGeometryNormalizeSteps, RingsEndCounterClockwiseOutsideAndClockwiseInside)
{
    // The square reversed (clockwise) with a counter-clockwise hole, in a
    // multipolygon beside a clockwise-holed square.
    Polygon* reversed = GeometryFactory::createPolygon(ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), true);
    reversed->addInteriorRing(ring({{5, 5}, {7, 5}, {7, 7}, {5, 7}, {5, 5}}), true);
    Polygon* right = normalizeSquareWithHoles({kNormalizeInnerHole});
    Geometries::GeoVectorT<Polygon*> members;
    members.push_back(reversed);
    members.push_back(right);
    NormalizeGeometryPtr both(GeometryFactory::createMultiPolygon(members, true));
    DataGeometryNormalize::orientPolygonRings(both.get());
    // The raw pointers still refer to the members inside the multipolygon, so they show the change
    // made in place. They stay usable while the multipolygon lives.
    for (const Polygon* polygon : {reversed, right}) {
        EXPECT_TRUE(polygon->getExteriorRing()->isCounterclockwise());
        EXPECT_TRUE(polygon->getInteriorRing(0)->isClockwise());
    }
}

// The first hole is 8 by 0.5, a ratio of 16, and the second 2 by 2, a ratio of 1. The bounds 5 and
// 100 lie between them and above both, while 0 switches the filter off.
TEST(DataGeometryNormalizeSteps, ElongatedHolesGo)
{
    // Densified at the shortest side (density scale 1), so that the
    // triangulation has a channel to measure the width across.
    NormalizeGeometryPtr holed(normalizeSquareWithHoles(
        {{{1, 1}, {9, 1}, {9, 1.5}, {1, 1.5}, {1, 1}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}}));
    struct Case {
        const char* name;
        double ratio;
        size_t holes;
    };
    const std::vector<Case> cases{
        {"a ratio of 5 drops the 16-to-1 hole", 5, 1},
        {"a ratio of 0 keeps every hole", 0, 2},
        {"a ratio above both keeps every hole", 100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NormalizeGeometryPtr filtered(DataGeometryNormalize::processGeo(holed.get(), c.ratio, 1, 0));
        ASSERT_NE(filtered, nullptr);
        const auto* polygon = static_cast<const Polygon*>(filtered.get());
        ASSERT_EQ(polygon->getInteriorRingsCount(), c.holes);
        if (c.holes == 1) {
            // The square hole starts at x = 4 and the long one at x = 1, so this shows which of
            // the two was kept.
            EXPECT_NEAR(polygon->getInteriorRing(0)->getPoint(0).getX(), 4, 1e-12);
        }
    }
}

} // namespace
} // namespace CartoOpsTests
