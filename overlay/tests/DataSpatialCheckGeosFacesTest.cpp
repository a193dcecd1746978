// The faces of a real polygon mosaic built by the topology check hub, as the
// topology mission builds them (steps 1-6 and net and island polygons),
// against the faces GEOS polygonizes from the union of the same boundaries.

#ifdef VEL_TEST_HAVE_GEOS

#include "SpatialCheckTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace OverlayOpsTests {

using OverlayOps::DataSpatialCheck;

namespace {

struct Face {
    double area;
    double x;
    double y;
};

// The faces GEOS polygonizes from the unary union of every ring of the
// stores' polygons.
std::vector<Face> geosFaces(const std::vector<DataStore*>& stores)
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
    std::vector<GEOSGeometry*> boundaries;
    for (DataStore* store : stores) {
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            std::size_t size = 0;
            unsigned char* wkb = feature->GetGeometry() != nullptr
                                     ? GeosBridge::GeometryAlgo::geometryToWKB(feature->GetGeometry(), size)
                                     : nullptr;
            if (wkb != nullptr) {
                GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, wkb, size);
                if (g != nullptr) {
                    GEOSGeometry* boundary = GEOSBoundary_r(h, g);
                    if (boundary != nullptr)
                        boundaries.push_back(boundary);
                    GEOSGeom_destroy_r(h, g);
                }
                GeosBridge::GeometryAlgo::freeBuffer(wkb);
            }
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
    }
    GEOSWKBReader_destroy_r(h, reader);
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, boundaries.data(),
                                                   static_cast<unsigned>(boundaries.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* polygons = GEOSPolygonize_r(h, parts, 1);
    std::vector<Face> faces;
    for (int i = 0; polygons != nullptr && i < GEOSGetNumGeometries_r(h, polygons); ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, polygons, i);
        Face f{0, 0, 0};
        GEOSArea_r(h, face, &f.area);
        GEOSGeometry* inside = GEOSPointOnSurface_r(h, face);
        if (inside != nullptr) {
            GEOSGeomGetX_r(h, inside, &f.x);
            GEOSGeomGetY_r(h, inside, &f.y);
            GEOSGeom_destroy_r(h, inside);
        }
        faces.push_back(f);
    }
    GEOSGeom_destroy_r(h, polygons);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, all);
    GEOS_finish_r(h);
    return faces;
}

// The area of the polygon's outer ring, summed about its first vertex: map
// coordinates in the millions leave the plain sum a few thousandths of a
// square metre off.
double ringArea(const Geometries::Polygon* polygon)
{
    const Geometries::LinearRing* ring = polygon != nullptr ? polygon->getExteriorRing() : nullptr;
    if (ring == nullptr || ring->getPointsCount() < 4)
        return 0;
    const Geometries::Point& o = ring->getPoint(0);
    double twice = 0;
    for (std::uint64_t i = 1; i + 1 < ring->getPointsCount(); ++i) {
        const Geometries::Point& p = ring->getPoint(i);
        const Geometries::Point& q = ring->getPoint(i + 1);
        twice += (p.getX() - o.getX()) * (q.getY() - o.getY()) - (q.getX() - o.getX()) * (p.getY() - o.getY());
    }
    return std::fabs(twice) / 2;
}

// Each net polygon less its islands.
std::vector<Face> netFaces(Algorithm::Topology* topology)
{
    std::vector<Face> faces;
    for (Algorithm::NetPolygon* net : topology->getNetPolygons()) {
        double area = ringArea(net->getPolygon());
        for (Algorithm::IslandPolygon* island : net->getIslandPolygons())
            area -= ringArea(island->getPolygon());
        const Geometries::Envelope box = net->getPolygon()->getEnvelope();
        faces.push_back({area, (box.getMinX() + box.getMaxX()) / 2, (box.getMinY() + box.getMaxY()) / 2});
    }
    return faces;
}

double areaSum(const std::vector<Face>& faces)
{
    double sum = 0;
    for (const Face& f : faces)
        sum += f.area;
    return sum;
}

bool sameArea(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 + 1e-9 * std::fabs(a);
}

// The faces of either list that no face of the other matches by area, each
// with its area and a point, for the failure message.
std::string unmatchedFaces(std::vector<Face> net, std::vector<Face> geos)
{
    auto byArea = [](const Face& p, const Face& q) { return p.area < q.area; };
    std::sort(net.begin(), net.end(), byArea);
    std::sort(geos.begin(), geos.end(), byArea);
    std::string text;
    auto note = [&text](const char* side, const Face& f) {
        char line[160];
        std::snprintf(line, sizeof line, "\n  only %s: area %.9g near (%.3f, %.3f)", side, f.area, f.x, f.y);
        text += line;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < net.size() || j < geos.size()) {
        if (i < net.size() && j < geos.size() && sameArea(net[i].area, geos[j].area)) {
            ++i;
            ++j;
        } else if (j == geos.size() || (i < net.size() && net[i].area < geos[j].area)) {
            note("net", net[i++]);
        } else {
            note("GEOS", geos[j++]);
        }
    }
    return text;
}

} // namespace

TEST_F(SpatialCheckTest, LiechtensteinFacesMatchGeosPolygonize)
{
    DataStore* landuse = sharedLayer("liechtenstein/landuse");
    DataStore* buildings = sharedLayer("liechtenstein/buildings");
    if (landuse == nullptr || buildings == nullptr)
        GTEST_SKIP() << "the Liechtenstein layers are not in " << VEL_SHARED_DATA_DIR;
    const std::vector<Face> geos = geosFaces({landuse, buildings});
    ASSERT_GT(geos.size(), 4000u);
    const double geosArea = areaSum(geos);

    // The settings the topology mission applies when its parameters name
    // none (no snapping, and an intersection epsilon of 0, not the hub's
    // 1e-10), and those of the bundled example (1 cm snapping, epsilon 1e-6).
    // Every face GEOS finds is built, and no other, with either: the five
    // duplicate polygons of the layers are merged by both, and no face is
    // lost to the 1 cm snapping. With no snapping the faces agree one by
    // one; the snapping moves a boundary or two by up to a centimetre.
    struct Settings {
        double fuzzyTolerance;
        double intersectionEpsilon;
        bool facesAlike;
    };
    for (const Settings& settings : {Settings{0.0, 0.0, true}, Settings{0.01, 1e-6, false}}) {
        SCOPED_TRACE(testing::Message() << "fuzzy tolerance " << settings.fuzzyTolerance << ", intersection epsilon "
                                        << settings.intersectionEpsilon);
        std::unique_ptr<DataSpatialCheck, void (*)(DataSpatialCheck*)> check(
            DataSpatialCheck::create(), [](DataSpatialCheck* c) { DataSpatialCheck::destroy(c); });
        check->setFuzzyTolerance(settings.fuzzyTolerance);
        check->setIntersectionEpsilon(settings.intersectionEpsilon);
        check->setLinkArcStyle(7);
        check->setMemeoryLinkFIDs(false);
        check->setMainIDNormalize(false);
        check->setTopoProcessType(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
        check->addOriginDataStore(landuse);
        check->addOriginDataStore(buildings);
        ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
        const std::vector<Face> net = netFaces(check->getTopology());
        EXPECT_EQ(net.size(), geos.size()) << unmatchedFaces(net, geos);
        EXPECT_NEAR(areaSum(net), geosArea, 1e-8 * geosArea);
        if (settings.facesAlike) {
            EXPECT_EQ(unmatchedFaces(net, geos), "");
        }
    }
}

} // namespace OverlayOpsTests

#endif
