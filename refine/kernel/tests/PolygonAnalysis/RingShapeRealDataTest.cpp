/*
 * Runs the ring shape identifier over real Liechtenstein building and land use outlines and checks
 * properties that must hold for each outline tested, since no expected lines are stored. The
 * building test feeds convex quadrangles to identify and triangulated outlines of six or eight
 * corners to identify2; the land use test lets identify work from the ring alone. Resulting lines
 * go through one GEOS check that they stay within the polygon. A single identifier serves a whole
 * test, so it is reset before each outline. Both tests skip when their data is absent.
 */
#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include "../Skeleton/SkeletonRealDataSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::OwnedGeometry;

// Whether the ring has four corners and turns the same way at each.
bool ringShapeIsConvexQuadrangle(const Geometries::LinearRing* ring)
{
    // The ring repeats its first point at the end, so four corners make five points.
    if (ring->getPointsCount() != 5)
        return false;
    int positive = 0;
    int negative = 0;
    for (int i = 0; i < 4; ++i) {
        const Geometries::Point& a = ring->getPoint(i);
        const Geometries::Point& b = ring->getPoint((i + 1) % 4);
        const Geometries::Point& c = ring->getPoint((i + 2) % 4);
        // Cross product of the edges a-b and b-c: positive for a left turn, negative for a right
        // turn. The unit square taken counter-clockwise gives 1 at each corner. A collinear or
        // repeated corner gives 0 and enters neither count, so such a ring is rejected.
        const double cross = (b.getX() - a.getX()) * (c.getY() - b.getY()) -
                             (b.getY() - a.getY()) * (c.getX() - b.getX());
        positive += cross > 0 ? 1 : 0;
        negative += cross < 0 ? 1 : 0;
    }
    // Either ring direction is accepted. A self-crossing quadrangle turns twice each way and
    // fails.
    return positive == 4 || negative == 4;
}

// Every line of the result covered by the polygon widened by 1e-6.
void ringShapeExpectCovered(const ArcSnapTest::GeosContext& geos, const Geometries::Polygon* polygon,
                            const Geometries::Geometry* lines, const std::string& what)
{
    GEOSContextHandle_t h = geos.handle();
    GEOSGeometry* area = geos.polygon(polygon);
    // Line ends may lie on the outline itself, where rounding alone could put them just outside;
    // the small buffer absorbs that.
    GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
    for (const Geometries::LineString* line : SkeletonTest::linesOf(lines)) {
        GEOSGeometry* made = geos.line(line);
        // The difference only supplies the length for the failure message; the covers test below
        // decides.
        GEOSGeometry* outside = GEOSDifference_r(h, made, widened);
        double outsideLength = 0;
        GEOSLength_r(h, outside, &outsideLength);
        GEOSGeom_destroy_r(h, outside);
        EXPECT_EQ(GEOSCovers_r(h, widened, made), 1) << what << " outside length " << outsideLength << " of "
                                                     << line->getLength();
        GEOSGeom_destroy_r(h, made);
    }
    GEOSGeom_destroy_r(h, widened);
    GEOSGeom_destroy_r(h, area);
}

// States are kept in list order, so two snapshots compare triangle by triangle.
std::vector<std::pair<bool, unsigned char>> ringShapeTriangleStates(const Algorithm::DelaunayTopology* topology)
{
    std::vector<std::pair<bool, unsigned char>> states;
    for (const Algorithm::TriTopoPolygon* triangle : topology->getTriTopoPolygons())
        states.emplace_back(triangle->getFlag(), triangle->getType());
    return states;
}

TEST(RingShapeRealData, BuildingsQuadranglesAndNotchLines)
{
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/buildings.shp"))
        GTEST_SKIP() << "no Liechtenstein buildings";
    KernelTest::ShapeLayerReader reader(folder, "buildings");
    auto buildings = reader.polygons();
    ASSERT_GE(buildings.size(), 3723u);
    ArcSnapTest::GeosContext geos;

    RingShapeIdentify identify;
    std::size_t quadrangles = 0;
    std::size_t notchOutlines = 0;
    std::size_t withLines = 0;
    std::size_t seen = 0;
    for (auto& entry : buildings) {
        const Geometries::Polygon* polygon = entry.second.get();
        const Geometries::LinearRing* ring = polygon->getExteriorRing();
        if (ringShapeIsConvexQuadrangle(ring)) {
            identify.reset();
            identify.setLinearRing(ring);
            EXPECT_EQ(identify.identify(RingShapeIdentify::kNoSkeleton), 3) << "record " << entry.first;
            ++quadrangles;
        }
        const std::uint64_t points = ring->getPointsCount();
        // Seven or nine points are six or eight corners. The count is tested first, so
        // takeDataPolygon is asked only about outlines that qualify.
        if ((points != 7 && points != 9) || !SkeletonTest::takeDataPolygon(polygon, seen))
            continue;
        ++notchOutlines;
        SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(polygon);
        Algorithm::DelaunayTopology* topology = generate->getDelaunayTopology();
        const auto before = ringShapeTriangleStates(topology);
        // The topology belongs to generate, which ends with this iteration, so the identifier must
        // be reset and given the new one before identify2 runs.
        identify.reset();
        identify.setLinearRing(ring);
        identify.setDelaunayTopology(topology);
        // A nonzero code can come without a line, so both are tested.
        if (identify.identify2(RingShapeIdentify::kBuildLines) != 0 && identify.getSkeletonLines()) {
            ++withLines;
            ringShapeExpectCovered(geos, polygon, identify.getSkeletonLines(),
                                   "record " + std::to_string(entry.first));
        }
        // Stands outside the branch above: the triangles must be unchanged even when no line was
        // made.
        EXPECT_EQ(ringShapeTriangleStates(topology), before) << "record " << entry.first;
    }
    EXPECT_FALSE(identify.hasTriangulator());
    EXPECT_GT(quadrangles, 1000u);
    // Integer division: 10 outlines need at least 3 with lines. With no outlines, 0 > 0 fails too.
    EXPECT_GT(withLines, notchOutlines / 4);
    RecordProperty("quadrangles", static_cast<int>(quadrangles));
    RecordProperty("notchOutlines", static_cast<int>(notchOutlines));
    RecordProperty("withLines", static_cast<int>(withLines));
}

TEST(RingShapeRealData, LandUseBentStripsHaveCoveredCentreLines)
{
    std::vector<OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(false);
    if (polygons.empty())
        GTEST_SKIP() << "no Liechtenstein land use";
    ArcSnapTest::GeosContext geos;
    RingShapeIdentify identify;
    std::size_t strips = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(polygons[i].get());
        identify.reset();
        identify.setLinearRing(polygon->getExteriorRing());
        const char code = identify.identify(0);
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 8);
        if (code < 5)
            continue;
        ++strips;
        const Geometries::Geometry* lines = identify.getSkeletonLines();
        // Must stop the test, as the next line dereferences the pointer.
        ASSERT_NE(lines, nullptr) << "polygon " << i;
        EXPECT_EQ(lines->getGeometryType(), Geometries::GeometryType_LineString) << "polygon " << i;
        // identify reads the outline alone: the line may cross a hole.
        std::unique_ptr<Geometries::Polygon, Geometries::GeometryDestroyer> outline(
            Geometries::GeometryFactory::createPolygon(polygon->getExteriorRing(), false));
        ringShapeExpectCovered(geos, outline.get(), lines, "polygon " + std::to_string(i));
    }
    // The count is only reported, so a run that finds no strips still passes.
    RecordProperty("strips", static_cast<int>(strips));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
