// Distances and containment over the Liechtenstein admin, land-use and
// building polygons, checked against GEOS on random points around each
// polygon.

#if defined(VEL_TEST_HAVE_SHAPELIB_GEOS)

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <geos_c.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
typedef SpatialCalc::GeoSpatialCaculation G;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build runs unoptimised: a tenth of the points.
constexpr int kPointsPerLayer = 3334;
#else
constexpr int kPointsPerLayer = 33334; // 100,000 over the three layers
#endif
// Relative tolerance with a floor: the caller scales it by max(1, |expected|). A distance of 500
// may differ by 5e-7, while one of 0.01 may still differ by 1e-9, so a point almost on the outline
// is not held to an impossibly small error.
constexpr double kRelative = 1e-9;

// Owns one GEOS context for its lifetime. Copying is deleted because two copies would finish the
// same handle twice. The geometries that ring() and polygon() return belong to the caller, who
// must destroy them through this context before the object goes out of scope.
class Geos {
public:
    Geos() : m_context(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(m_context); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;
    GEOSContextHandle_t get() const { return m_context; }

    // Copies the vertices into a two-dimensional sequence. The new ring takes the sequence over,
    // so it must not be destroyed here. GEOS accepts a linear ring only when the first and last
    // vertices coincide.
    GEOSGeometry* ring(const LinearRing* ring) const
    {
        GEOSCoordSequence* sequence =
            GEOSCoordSeq_create_r(m_context, static_cast<unsigned>(ring->getPointsCount()), 2);
        for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
            GEOSCoordSeq_setXY_r(m_context, sequence, static_cast<unsigned>(i), ring->getPoint(i).getX(),
                                 ring->getPoint(i).getY());
        return GEOSGeom_createLinearRing_r(m_context, sequence);
    }

    // The shell and the hole rings pass into the new polygon, and destroying that polygon frees
    // them too. The vector merely lends its pointer array for the call; without holes the count is
    // 0 and the array is not read.
    GEOSGeometry* polygon(const Polygon* polygon) const
    {
        std::vector<GEOSGeometry*> holes;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            holes.push_back(ring(polygon->getInteriorRing(i)));
        return GEOSGeom_createPolygon_r(m_context, ring(polygon->getExteriorRing()), holes.data(),
                                        static_cast<unsigned>(holes.size()));
    }

private:
    GEOSContextHandle_t m_context;
};

// A default Outcome is also what compareLayer returns for a layer that does not open or has no
// polygons. Its points stay at 0, which the caller's check against kPointsPerLayer reports as a
// failure.
struct Outcome {
    int points = 0;
    int distanceMismatches = 0;
    int containMismatches = 0;
    int boundary = 0;
};

// The generator comes in by reference, so each layer goes on from where the previous one stopped
// instead of repeating its draws.
Outcome compareLayer(const std::string& name, std::mt19937& random)
{
    Outcome outcome;
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), name);
    if (!reader.isOpen())
        return outcome;
    std::vector<std::pair<int, KernelTest::OwnedPolygon> > polygons = reader.polygons();
    if (polygons.empty())
        return outcome;
    Geos geos;
    // Each polygon's area and outline in GEOS, prepared once for all the
    // points thrown around it.
    struct Prepared {
        GEOSGeometry* area;
        GEOSGeometry* outline;
        // A prepared geometry refers to the geometry it was made from, so area and outline must
        // outlive the two prepared members.
        const GEOSPreparedGeometry* preparedArea;
        const GEOSPreparedGeometry* preparedOutline;
    };
    std::vector<Prepared> prepared;
    for (const auto& entry : polygons) {
        Prepared one;
        one.area = geos.polygon(entry.second.get());
        // The boundary holds the hole rings as well as the shell. Measuring to it gives a useful
        // distance for points inside, where the distance to the area itself would be 0.
        one.outline = GEOSBoundary_r(geos.get(), one.area);
        one.preparedArea = GEOSPrepare_r(geos.get(), one.area);
        one.preparedOutline = GEOSPrepare_r(geos.get(), one.outline);
        prepared.push_back(one);
    }
    for (int i = 0; i < kPointsPerLayer; ++i) {
        // Deals the points out in turn, so every polygon gets nearly the same number whatever its
        // size. With 10 polygons and 33334 points, the first four get 3334 and the others 3333.
        const std::size_t k = static_cast<std::size_t>(i) % polygons.size();
        const Polygon* polygon = polygons[k].second.get();
        const Geometries::Envelope box = polygon->getEnvelope();
        // Widens the box so that points fall outside the polygon as well as inside. A box of 200
        // by 50 grows by 21 on each side; the added 1 keeps the ranges from collapsing when the
        // box has no extent.
        const double margin = 0.1 * std::max(box.getWidth(), box.getHeight()) + 1;
        std::uniform_real_distribution<double> xs(box.getMinX() - margin, box.getMaxX() + margin);
        std::uniform_real_distribution<double> ys(box.getMinY() - margin, box.getMaxY() + margin);
        const Point p(xs(random), ys(random));

        GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.get(), p.getX(), p.getY());
        // GEOS predicates return 0, 1 or 2, where 2 reports an error. Comparing with 1 keeps an
        // error from passing as true.
        const bool inside = GEOSPreparedContains_r(geos.get(), prepared[k].preparedArea, point) == 1;
        double boundaryDistance = 0;
        GEOSPreparedDistance_r(geos.get(), prepared[k].preparedOutline, point, &boundaryDistance);
        GEOSGeom_destroy_r(geos.get(), point);

        ++outcome.points;
        // The GEOS distance has no sign, so containment supplies it: negative inside, positive
        // outside. A point 3 inside must give -3, and an answer of +3 would be off by 6 and count
        // as a mismatch.
        const double expected = inside ? -boundaryDistance : boundaryDistance;
        const double distance = G::PtDistToPolygon(p, polygon, true);
        if (std::fabs(distance - expected) > kRelative * std::max(1.0, std::fabs(expected)))
            ++outcome.distanceMismatches;
        const int code = G::PointInPolygon(p, polygon);
        // Code 0 is counted apart, since on the boundary neither side can be compared with GEOS.
        // Among the other codes, 1 means inside and the rest are taken as outside.
        if (code == 0)
            ++outcome.boundary;
        else if ((code == 1) != inside)
            ++outcome.containMismatches;
    }
    // The prepared geometries go before the geometries they refer to, and all of them before geos
    // leaves scope and finishes the context.
    for (Prepared& one : prepared) {
        GEOSPreparedGeom_destroy_r(geos.get(), one.preparedArea);
        GEOSPreparedGeom_destroy_r(geos.get(), one.preparedOutline);
        GEOSGeom_destroy_r(geos.get(), one.outline);
        GEOSGeom_destroy_r(geos.get(), one.area);
    }
    return outcome;
}

TEST(RealDataTest, PolygonDistanceAndContainmentAgreeWithGeos)
{
    // One file stands for the whole data set. If admin.shp is there but another layer is not, the
    // test does not skip: that layer yields 0 points and fails the count below.
    if (!std::filesystem::exists(KernelTest::sharedDataFolder("liechtenstein") + "/admin.shp"))
        GTEST_SKIP() << "no shared data";
    std::mt19937 random(20261217);
    for (const char* layer : {"admin", "landuse", "buildings"}) {
        const Outcome outcome = compareLayer(layer, random);
        EXPECT_EQ(kPointsPerLayer, outcome.points) << layer;
        EXPECT_EQ(0, outcome.distanceMismatches) << layer;
        EXPECT_EQ(0, outcome.containMismatches) << layer;
        // Random coordinates practically never land exactly on an edge, so a boundary answer here
        // points to a tolerance that is too wide.
        EXPECT_EQ(0, outcome.boundary) << layer;
    }
}

// Every Liechtenstein road buffered at 1, 5, 10 and 20 m: GEOS finds every
// buffer valid (at 10 m, 12 % of the rings of the two parallel lines cross
// themselves in bends and loops), and every buffer covers its line.
TEST(RealDataTest, RoadBuffersAreValidAndCoverTheirLines)
{
    KernelTest::ShapeLayerReader reader(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!reader.isOpen())
        GTEST_SKIP() << "no shared data";
    const std::vector<KernelTest::OwnedGeometry> lines = reader.lines();
    // Guards the loops below, which would pass without testing anything on an empty or truncated
    // layer.
    ASSERT_GT(lines.size(), 2000u);
    Geos geos;
    // Follows the sanitizer setting through kPointsPerLayer: 3334 is below 10000, so every tenth
    // road is buffered; 33334 takes them all.
    const std::size_t stride = kPointsPerLayer < 10000 ? 10 : 1;
    for (double d : {1.0, 5.0, 10.0, 20.0}) {
        SCOPED_TRACE(d);
        int invalid = 0;
        int uncovered = 0;
        for (std::size_t i = 0; i < lines.size(); i += stride) {
            const auto* line = static_cast<const Geometries::LineString*>(lines[i].get());
            // The buffer belongs to the caller and goes back through the factory, hence the custom
            // deleter in place of delete.
            std::unique_ptr<Polygon, void (*)(Polygon*)> buffer(G::BufferLineString(line, d),
                [](Polygon* p) { Geometries::GeometryFactory::destoryGeometry(p); });
            // A road without a buffer is passed over and raises neither counter.
            if (buffer == nullptr)
                continue;
            GEOSGeometry* area = geos.polygon(buffer.get());
            if (GEOSisValid_r(geos.get(), area) != 1)
                ++invalid;
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos.get(), static_cast<unsigned>(line->getPointsCount()), 2);
            for (std::uint64_t k = 0; k < line->getPointsCount(); ++k)
                GEOSCoordSeq_setXY_r(geos.get(), sequence, static_cast<unsigned>(k), line->getPoint(k).getX(),
                    line->getPoint(k).getY());
            GEOSGeometry* centre = GEOSGeom_createLineString_r(geos.get(), sequence);
            // Covers, unlike contains, also accepts a line that lies wholly on the area's
            // boundary. An error result differs from 1 and counts as uncovered.
            if (GEOSCovers_r(geos.get(), area, centre) != 1)
                ++uncovered;
            GEOSGeom_destroy_r(geos.get(), centre);
            GEOSGeom_destroy_r(geos.get(), area);
        }
        EXPECT_EQ(0, invalid);
        EXPECT_EQ(0, uncovered);
    }
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel

#endif
