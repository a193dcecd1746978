#include <RefineOps/LineOrient/DataLineOrientedRefPoint.h>

#include "../RefineOpsTestSupport.h"

#include <StoreCore/LastError.h>

#include <cmath>

// The Liechtenstein waterways oriented along the water polygons of the land
// use (natural water, reservoirs and basins) in single-line mode: every
// source feature written once, and every line the method orients, beside
// its polygon, with the polygon on its left.

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataLineOrientedRefPoint;

constexpr double kRiverRealZone = 20;

class LineOrientedRefPointRealDataTest : public RefineOpsFolderTest {
public:
    LineOrientedRefPointRealDataTest() : RefineOpsFolderTest("vel-lineorientreal") {}
};

TEST_F(LineOrientedRefPointRealDataTest, WaterwaysGetTheWaterOnTheirLeft)
{
    const std::string shared = std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein";
    if (!std::filesystem::exists(shared + "/waterways.shp") || !std::filesystem::exists(shared + "/landuse.shp"))
        GTEST_SKIP() << "the Liechtenstein layers are not available";
    // Both layers are small: the sanitizer build reads them whole too, the
    // window around Vaduz holding no line beside water.
    ASSERT_TRUE(copySharedLayer("liechtenstein", "waterways"));
    commandOutput("ogr2ogr -q -lco ENCODING=UTF-8 -where \"\\\"natural\\\" = 'water' OR landuse IN ('reservoir', 'basin')\" '" + m_data
                  + "/water.shp' '" + shared + "/landuse.shp' 2>&1");
    DataStore* waterways = openShapefile(m_data + "/waterways.shp");
    DataStore* water = openShapefile(m_data + "/water.shp");
    ASSERT_TRUE(waterways && water);
    ASSERT_GT(water->GetFeatureCount(true), 0);
    DataStore* out = emptyLike(waterways, m_data + "/oriented.shp");
    ASSERT_NE(out, nullptr);

    std::unique_ptr<DataLineOrientedRefPoint, void (*)(DataLineOrientedRefPoint*)> op(
        DataLineOrientedRefPoint::create(), [](DataLineOrientedRefPoint* o) { DataLineOrientedRefPoint::destroy(o); });
    op->addSourceDataStore(waterways);
    op->addRestrictDataStore(water);
    op->addOutputDataStore(out);
    op->setBufferDistance(kRiverRealZone);
    op->setUseDoubleLineMode(false);
    ASSERT_TRUE(op->process()) << LastError::text();

    std::multiset<std::string> before;
    for (const OsmFeature& f : osmFeatures(waterways, "waterway"))
        before.insert(f.osmId);
    const std::vector<OsmFeature> written = osmFeatures(out, "waterway");
    std::multiset<std::string> after;
    for (const OsmFeature& f : written)
        after.insert(f.osmId);
    EXPECT_EQ(after, before);
    EXPECT_EQ(ogrFeatureCount(m_data + "/oriented.shp", "oriented"), static_cast<long>(before.size()));

    // The polygons largest first, each with its zone.
    GeosSession geos;
    GEOSContextHandle_t h = geos.context;
    struct Water {
        GEOSGeometry* polygon;
        GEOSGeometry* zone;
        double area;
    };
    std::vector<Water> polygons;
    for (const auto& entry : contentOf(water).geometries) {
        GEOSGeometry* g = geos.read(entry.second);
        if (g == nullptr)
            continue;
        Water w{g, GEOSBuffer_r(h, g, kRiverRealZone, 16), 0};
        GEOSArea_r(h, g, &w.area);
        polygons.push_back(w);
    }
    std::stable_sort(polygons.begin(), polygons.end(), [](const Water& a, const Water& b) { return a.area > b.area; });

    int beside = 0;
    int leftOfLine = 0;
    int undecided = 0;
    for (const OsmFeature& f : written) {
        GEOSGeometry* line = geos.read(f.wkt);
        if (line == nullptr || GEOSGeomTypeId_r(h, line) != GEOS_LINESTRING) {
            GEOSGeom_destroy_r(h, line);
            continue;
        }
        double length = 0;
        GEOSLength_r(h, line, &length);
        // The polygon that handles the line: the largest whose zone holds
        // more than a fifth of it.
        const Water* handler = nullptr;
        for (const Water& w : polygons) {
            GEOSGeometry* inside = GEOSIntersection_r(h, line, w.zone);
            double share = 0;
            if (inside != nullptr)
                GEOSLength_r(h, inside, &share);
            GEOSGeom_destroy_r(h, inside);
            if (length > 0 && share / length > 0.2) {
                handler = &w;
                break;
            }
        }
        GEOSGeometry* middle = handler != nullptr ? GEOSInterpolateNormalized_r(h, line, 0.5) : nullptr;
        double away = 0;
        if (middle != nullptr)
            GEOSDistance_r(h, middle, handler->polygon, &away);
        // Lines along a polygon; those running inside one have no side.
        if (middle != nullptr && away > 1) {
            double mx = 0, my = 0;
            GEOSGeomGetX_r(h, middle, &mx);
            GEOSGeomGetY_r(h, middle, &my);
            GEOSGeometry* ahead = GEOSInterpolateNormalized_r(h, line, std::min(1.0, 0.5 + 0.01 / length));
            GEOSGeometry* behind = GEOSInterpolateNormalized_r(h, line, std::max(0.0, 0.5 - 0.01 / length));
            double ax = 0, ay = 0, bx = 0, by = 0;
            GEOSGeomGetX_r(h, ahead, &ax);
            GEOSGeomGetY_r(h, ahead, &ay);
            GEOSGeomGetX_r(h, behind, &bx);
            GEOSGeomGetY_r(h, behind, &by);
            const double dx = ax - bx, dy = ay - by;
            const double norm = std::hypot(dx, dy);
            // The side rule looks across the line at the nearest point of
            // the zone's outline: where that lies ahead of or behind the
            // middle (a drain running end-on into a lake's zone) there is
            // no side to judge, and such lines are only counted.
            double nx = mx, ny = my;
            if (GEOSGeomTypeId_r(h, handler->zone) == GEOS_POLYGON) {
                GEOSCoordSequence* pair = GEOSNearestPoints_r(h, middle, GEOSGetExteriorRing_r(h, handler->zone));
                if (pair != nullptr) {
                    GEOSCoordSeq_getXY_r(h, pair, 1, &nx, &ny);
                    GEOSCoordSeq_destroy_r(h, pair);
                }
            }
            const double across = std::hypot(nx - mx, ny - my);
            const bool alongLine =
                across > 0 && std::fabs(((nx - mx) * dx + (ny - my) * dy) / (across * norm)) > std::sqrt(0.5);
            GEOSGeometry* left = GEOSGeom_createPointFromXY_r(h, mx - dy / norm, my + dx / norm);
            GEOSGeometry* right = GEOSGeom_createPointFromXY_r(h, mx + dy / norm, my - dx / norm);
            double dl = 0, dr = 0;
            GEOSDistance_r(h, left, handler->polygon, &dl);
            GEOSDistance_r(h, right, handler->polygon, &dr);
            if (alongLine) {
                ++undecided;
            } else {
                ++beside;
                if (dl < dr)
                    ++leftOfLine;
                else
                    ADD_FAILURE() << "osm_id " << f.osmId << " has its water on the right";
            }
            for (GEOSGeometry* g : {ahead, behind, left, right})
                GEOSGeom_destroy_r(h, g);
        }
        GEOSGeom_destroy_r(h, middle);
        GEOSGeom_destroy_r(h, line);
    }
    EXPECT_GT(beside, 0);
    EXPECT_EQ(leftOfLine, beside);
    RecordProperty("besideWater", beside);
    RecordProperty("undecided", undecided);
    for (Water& w : polygons) {
        GEOSGeom_destroy_r(h, w.polygon);
        GEOSGeom_destroy_r(h, w.zone);
    }
}

} // namespace
