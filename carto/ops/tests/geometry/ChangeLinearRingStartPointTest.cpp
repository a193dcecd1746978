/*
 * Runs ChangeLinearRingStartPoint over small shapefile layers and checks at which vertex each ring
 * begins afterwards. A case builds polygon, point and output layers in the test folder, hands the
 * raw store pointers to the operation, then lets go of its output store and reads the file back
 * through OGR. Squares with corners on whole numbers keep the expected coordinates exact, so
 * starts are compared with plain equality.
 */
#include <CartoOps/geometry/ChangeLinearRingStartPoint.h>

#include "GeometryOpsTestSupport.h"

#include <Geometries/GeometryFactory.h>
#include <StoreCore/LastError.h>

#include <cmath>
#include <string>
#include <vector>

using namespace CartoOpsTests;
using namespace Vel::CartoKernel;

namespace {

// One ring read back: its name, where it starts and whether it closes.
struct RingRead {
    std::string name;
    double startX = 0, startY = 0;
    bool closed = false;
    double area = 0;
};

std::vector<RingRead> readRings(const std::string& path)
{
    std::vector<RingRead> rings;
    // The lambda borrows the feature and its geometries, which are gone once forEachOgrFeature
    // destroys the feature, so what is kept is copied into a RingRead. Ring 0 of a polygon is its
    // exterior.
    forEachOgrFeature(path, [&](OGRFeatureH feature) {
        OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
        OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, 0);
        RingRead read;
        read.name = OGR_F_GetFieldAsString(feature, OGR_F_GetFieldIndex(feature, "name"));
        const int last = OGR_G_GetPointCount(ring) - 1;
        read.startX = OGR_G_GetX(ring, 0);
        read.startY = OGR_G_GetY(ring, 0);
        // A closed ring repeats its first vertex as its last. Requiring last > 0 keeps a ring of a
        // single point, which trivially equals itself, from counting as closed.
        read.closed = last > 0 && OGR_G_GetX(ring, last) == read.startX && OGR_G_GetY(ring, last) == read.startY;
        read.area = OGR_G_Area(polygon);
        rings.push_back(read);
    });
    return rings;
}

// One square, one offered point and the expected first vertex. The table fills the fields by
// position, so their order has to match its rows.
struct RingCase {
    const char* what;
    double width;
    bool newStartPoint;
    // The square of side 10 at (x, y) and the point offered to it.
    double x, y;
    std::pair<double, double> point;
    std::pair<double, double> start;
};

class ChangeLinearRingStartPointTest : public LayerFolderTest {
protected:
    StorePtr pointLayer(const std::string& name, const std::vector<std::pair<double, double>>& points)
    {
        StorePtr layer = namedLayer(name, Geometries::GeometryType_Point);
        for (const auto& p : points)
            add(layer.get(), "p", 0, Geometries::GeometryFactory::createPoint(p.first, p.second));
        return layer;
    }
};

} // namespace

TEST_F(ChangeLinearRingStartPointTest, RingsStartAtTheVertexNearestTheirPoint)
{
    // Every square starts at its lower left corner.
    const std::vector<RingCase> cases{
        {"width 0: a point on a vertex moves the start there", 0.0, false, 0, 0, {10, 10}, {10, 10}},
        {"width 0: a point on an edge but off the vertices moves nothing", 0.0, false, 0, 0, {10, 5}, {0, 0}},
        {"width 0: a point 0.1 off a vertex moves nothing", 0.0, false, 0, 0, {10.1, 10}, {0, 0}},
        {"no point near the ring", 1.0, false, 0, 0, {50, 50}, {0, 0}},
        {"width 1: the nearest vertex within the width", 1.0, false, 0, 0, {10.5, 0}, {10, 0}},
        {"width 1 with the flag: the point itself", 1.0, true, 0, 0, {10.5, 10}, {10.5, 10}},
        {"a point beyond the width inside the buffer's reach", 1.0, false, 0, 0, {5, 10.8}, {0, 0}},
    };
    int index = 0;
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = "case" + std::to_string(index++);
        StorePtr rings = namedLayer(prefix + "rings", Geometries::GeometryType_Polygon);
        add(rings.get(), "r", 0, square(c.x, c.y, 10));
        StorePtr points = pointLayer(prefix + "points", {c.point});
        StorePtr out = namedLayer(prefix + "out", Geometries::GeometryType_Polygon);
        ChangeLinearRingStartPoint* change = ChangeLinearRingStartPoint::create();
        change->addSrsDataStore(rings.get());
        change->addPointDataStore(points.get());
        change->addDstDataStore(out.get());
        change->setBufferWidth(c.width);
        change->setUseNewStartPoint(c.newStartPoint);
        ASSERT_TRUE(change->process()) << StoreCore::LastError::text();
        ChangeLinearRingStartPoint::destroy(change);
        // destroy takes the pointer by reference and clears it.
        EXPECT_EQ(nullptr, change);
        out.reset();
        const std::vector<RingRead> read = readRings(path(prefix + "out.shp"));
        ASSERT_EQ(1u, read.size());
        EXPECT_EQ(c.start.first, read[0].startX);
        EXPECT_EQ(c.start.second, read[0].startY);
        EXPECT_TRUE(read[0].closed);
        // With the flag set the ring starts at (10.5, 10), which is no corner of the square, so
        // the shape may change and 100 is no longer the area to demand.
        if (!c.newStartPoint) {
            EXPECT_DOUBLE_EQ(100.0, read[0].area);
        }
    }
}

TEST_F(ChangeLinearRingStartPointTest, SourcesGoToTheirDestinationsTheLastTakingTheRest)
{
    struct Case {
        const char* what;
        std::size_t sources;
        std::size_t destinations;
        std::vector<std::vector<std::string>> expected;
    };
    // Source i pairs with destination i, and the last destination also takes the sources beyond
    // it: of three sources, s0 goes to the first of two destinations, s1 and s2 to the second. A
    // surplus destination stays empty.
    const std::vector<Case> cases{
        {"two sources, one destination", 2, 1, {{"s0", "s1"}}},
        {"three sources, two destinations", 3, 2, {{"s0"}, {"s1", "s2"}}},
        {"two sources, three destinations", 2, 3, {{"s0"}, {"s1"}, {}}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string prefix = "case" + std::to_string(index++);
        StorePtr points = pointLayer(prefix + "points", {{10, 10}});
        std::vector<StorePtr> sources;
        std::vector<StorePtr> destinations;
        ChangeLinearRingStartPoint change;
        change.addPointDataStore(points.get());
        // A null source must not use up a position. If it counted, s0 would land in the second
        // destination wherever there are several.
        change.addSrsDataStore(nullptr);
        for (std::size_t i = 0; i < c.sources; ++i) {
            sources.push_back(namedLayer(prefix + "src" + std::to_string(i), Geometries::GeometryType_Polygon));
            add(sources.back().get(), "s" + std::to_string(i), 0, square(0, 0, 10));
            change.addSrsDataStore(sources.back().get());
        }
        for (std::size_t i = 0; i < c.destinations; ++i) {
            destinations.push_back(namedLayer(prefix + "dst" + std::to_string(i), Geometries::GeometryType_Polygon));
            change.addDstDataStore(destinations.back().get());
        }
        ASSERT_TRUE(change.process()) << StoreCore::LastError::text();
        destinations.clear();
        for (std::size_t i = 0; i < c.destinations; ++i) {
            const std::vector<RingRead> read = readRings(path(prefix + "dst" + std::to_string(i) + ".shp"));
            std::vector<std::string> names;
            for (const RingRead& ring : read) {
                names.push_back(ring.name);
                // Each square has a corner at (10, 10), where the single point lies, so its ring
                // has to turn away from (0, 0) whichever destination it reaches. No width is set
                // in this test, so the default applies.
                EXPECT_EQ(10.0, ring.startX);
                EXPECT_EQ(10.0, ring.startY);
            }
            EXPECT_EQ(c.expected[i], names) << "destination " << i;
        }
    }
}

TEST_F(ChangeLinearRingStartPointTest, AHoleTurnsOnItsOwnAndMissingListsAreRefused)
{
    StorePtr rings = namedLayer("rings", Geometries::GeometryType_Polygon);
    // The hole spans 2 to 6 both ways, so the point (6, 6) is one of its corners but none of the
    // exterior's.
    add(rings.get(), "holed", 0, polygonWithHoles(squareCoords(0, 0, 10), {squareCoords(2, 2, 4)}));
    StorePtr points = pointLayer("points", {{6, 6}});
    StorePtr out = namedLayer("out", Geometries::GeometryType_Polygon);
    ChangeLinearRingStartPoint change;
    change.addDstDataStore(out.get());
    change.addSrsDataStore(rings.get());
    // Only the point list is missing here. The same object must succeed once it is added, so a
    // refused run may not spoil the lists already given.
    EXPECT_FALSE(change.process());
    change.addPointDataStore(points.get());
    change.setBufferWidth(0.0);
    ASSERT_TRUE(change.process());
    out.reset();
    // The hole turns to start at (6, 6); the exterior holds no such vertex.
    GDALDatasetH dataset =
        GDALOpenEx(path("out.shp").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, dataset);
    OGRFeatureH feature = OGR_L_GetNextFeature(GDALDatasetGetLayer(dataset, 0));
    ASSERT_NE(nullptr, feature);
    OGRGeometryH polygon = OGR_F_GetGeometryRef(feature);
    ASSERT_EQ(2, OGR_G_GetGeometryCount(polygon));
    OGRGeometryH hole = OGR_G_GetGeometryRef(polygon, 1);
    EXPECT_EQ(6.0, OGR_G_GetX(hole, 0));
    EXPECT_EQ(6.0, OGR_G_GetY(hole, 0));
    EXPECT_EQ(0.0, OGR_G_GetX(OGR_G_GetGeometryRef(polygon, 0), 0));
    // Turning a ring keeps its shape: 100 for the exterior minus 16 for the hole.
    EXPECT_DOUBLE_EQ(84.0, OGR_G_Area(polygon));
    OGR_F_Destroy(feature);
    GDALClose(dataset);

    // reset has to drop the lists, which the refusal of a further run shows.
    change.reset();
    EXPECT_FALSE(change.process());
}
