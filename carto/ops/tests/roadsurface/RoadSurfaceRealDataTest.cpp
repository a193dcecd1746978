// Road polygons made from the Liechtenstein roads by 4 m buffers (OGR's
// SQLite dialect): the surfaces that a 10 % thinning of the roads leaves
// carried are those an OGR SQL join finds, every surviving road's own
// surface among them; the outlines rebuilt without outline layers lie on
// the polygons' boundaries and cover the boundary of their union; both
// outputs open with OGR; the roads taken onto their surfaces stay inside
// the polygons, one written line per road.

#include "../OperatorTestSupport.h"

#include <CartoOps/roadsurface/RoadCentreLineAbsorb.h>
#include <CartoOps/roadsurface/RoadOutlineRepair.h>
#include <CartoOps/roadsurface/RoadSurfaceSimplify.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// The roads clipped to a window: under the sanitizers 16 pieces of roads in
// Vaduz, else 310 around it (two of whose surfaces the thinning leaves
// without a road).
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ROADSURFACE_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_ROADSURFACE_REAL_SANITIZED
// Four numbers in the order that -spat of ogr2ogr takes them: smallest x and y, then largest x and
// y. This window is 1200 by 1200.
const char* const kRoadSurfaceRealWindow = "541800 5218500 543000 5219700";
#else
// A window of 5000 by 7000 in the same order.
const char* const kRoadSurfaceRealWindow = "540000 5215000 545000 5222000";
#endif

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::RoadCentreLineAbsorb;
using Vel::CartoKernel::RoadOutlineRepair;
using Vel::CartoKernel::RoadSurfaceSimplify;

class RoadSurfaceRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as the checks below use its members. A fatal failure there
        // only leaves the base function, hence the explicit test before going on.
        TopoOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        // The shell answers 0 only when both tools are found; any other value skips the test
        // instead of failing it.
        if (std::system("command -v ogr2ogr >/dev/null 2>&1 && command -v ogrinfo >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ogr2ogr is not installed";
        if (realLayer("liechtenstein", "roads") == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        const std::string in = "cd '" + m_folder + "' && ";
        // The window both selects the roads and cuts them at its edge. Multi-part results are
        // split into single features, so several pieces can carry the same osm_id.
        ASSERT_EQ(std::system((in + "ogr2ogr -spat " + kRoadSurfaceRealWindow
                               + " -clipsrc spat_extent -explodecollections win.shp roads.shp").c_str()), 0);
        // A buffer of 4 gives surfaces 8 wide, the width later set on the centre-line operator.
        // The osm_id is carried along so that a surface can be matched to its road.
        ASSERT_EQ(std::system((in + "ogr2ogr -dialect sqlite -sql \"SELECT ST_Buffer(geometry, 4) AS geometry, "
                                    "osm_id FROM win\" polys.shp win.shp")
                                  .c_str()),
                  0);
        // Leaves out the rows whose number is divisible by ten: of 310 pieces 31 go and 279 stay.
        // The surfaces are made from the full set, so some of them may lose their road.
        ASSERT_EQ(std::system((in + "ogr2ogr -dialect sqlite -sql \"SELECT * FROM win WHERE rowid % 10 != 0\" "
                                    "thinned.shp win.shp")
                                  .c_str()),
                  0);
        m_polygons = openCopy("polys");
        m_thinned = openCopy("thinned");
        ASSERT_TRUE(m_polygons && m_thinned);
    }

    // Opens a shapefile of the test folder by its bare name. The store is also entered in
    // m_stores, and the tests do not release it themselves. A failed open gives null, which
    // callers have to check.
    DataStore* openCopy(const std::string& name)
    {
        DataStore* store = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (m_folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The osm_id texts of the store.
    static std::set<std::string> osmIdsOf(DataStore* store)
    {
        // A set, so the pieces of one road count once and its size can be below the number of
        // features.
        std::set<std::string> ids;
        const int key = store->GetFeatureSchema()->GetFieldIndex("osm_id");
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            // A layer without the field gives a negative index, and a feature may lack the value;
            // both are passed over, so such a layer yields an empty set.
            if (key >= 0 && feature->Attributemap().find(key))
                ids.insert(feature->Attributemap().at(key).toString());
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return ids;
    }

    // Both stay null when SetUp skips or fails before the copies are opened.
    DataStore* m_polygons = nullptr;
    DataStore* m_thinned = nullptr;
};

TEST_F(RoadSurfaceRealDataTest, SurfacesCarriedByTheThinnedRoadsAreThoseOfAnOgrJoin)
{
    const std::string path = m_folder + "/kept.shp";
    // The output takes its fields from the polygon layer, which is what lets osm_id be read back
    // from the kept surfaces.
    DataStore* kept = OverlayOps::DataStoreSetup::createConnectionAndDataStore(m_polygons, path.c_str(), "kept",
                                                                              DatastoreType_SHP, true, false, nullptr);
    ASSERT_NE(kept, nullptr);
    RoadSurfaceSimplify op;
    op.addRoadCenterLineData(m_thinned);
    op.addRoadSurfaceData(m_polygons);
    RoadSurfaceSimplify::StoreList outputs;
    outputs.push_back(kept);
    EXPECT_TRUE(op.outputRoadSurfaceData(outputs, true)) << LastError::text();
    // Ids and count are taken while the store is still open; after the release below the pointer
    // must not be used. The release also has to come before the OGR tools read the file.
    const std::set<std::string> keptIds = osmIdsOf(kept);
    const std::size_t keptCount = featureCountOf(kept);
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(kept, true));

    // A road runs through the middle of its own buffer, so the surface of each surviving road has
    // to be among those kept. Surfaces beyond these are possible, where another road crosses them.
    const std::set<std::string> survivors = osmIdsOf(m_thinned);
    for (const std::string& id : survivors)
        EXPECT_EQ(keptIds.count(id), 1u) << "the surface of surviving road " << id;
    // The box test is a cheap first filter. Intersecting but not touching means that the road
    // reaches the inside of the surface and does not merely meet its edge. Error output is merged
    // in, so a failed command shows up in the assertion message.
    const std::string join = commandOutput(
        "cd '" + m_folder
        + "' && ogrinfo -ro -q -dialect sqlite -sql \"SELECT COUNT(*) AS n FROM polys p WHERE EXISTS (SELECT 1 FROM "
          "thinned r WHERE MbrIntersects(p.geometry, r.geometry) AND ST_Intersects(p.geometry, r.geometry) AND NOT "
          "ST_Touches(p.geometry, r.geometry))\" . 2>&1");
    const std::size_t at = join.find("n (Integer) = ");
    ASSERT_NE(at, std::string::npos) << join;
    // The label searched for is 14 characters long, so the number starts right after it; stoul
    // stops at the first character that is no digit.
    EXPECT_EQ(keptCount, std::stoul(join.substr(at + 14))) << join;
#ifndef VEL_ROADSURFACE_REAL_SANITIZED
    // Only the large window is known to lose surfaces; in the small one the thinning may leave
    // them all carried, so a strict comparison could fail there.
    EXPECT_LT(keptCount, featureCountOf(m_polygons));
#endif
    EXPECT_EQ(ogrFeatureCount(path), static_cast<long long>(keptCount));
    // The last figure counts distinct osm_ids, not road pieces.
    std::printf("road surfaces: %zu polygons, %zu carried by %zu thinned roads\n", featureCountOf(m_polygons),
                keptCount, survivors.size());
}

#ifdef VEL_TEST_HAVE_GEOS
TEST_F(RoadSurfaceRealDataTest, OutlinesLieOnThePolygonBoundariesAndCoverTheirUnion)
{
    const std::string path = m_folder + "/outline.shp";
    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
    DataStore* outline = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, path.c_str(), "outline", schema.get(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(outline, nullptr);
    RoadOutlineRepair op;
    // With no outline layer added, no boundary arc can be dropped as already covered, so the
    // result depends on the polygons alone.
    op.addRoadPolygonData(m_polygons, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(op.outputRoadOutlineData(outline)) << LastError::text();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Released so that the file is complete, then opened anew: the checks below see what was
    // stored, not what the operator held in memory.
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(outline, true));
    DataStore* written = openCopy("outline");
    ASSERT_NE(written, nullptr);

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> lines = geos.read(written);
    const std::vector<GEOSGeometry*> polygons = geos.read(m_polygons);
    ASSERT_FALSE(lines.empty());
    std::vector<GEOSGeometry*> boundaries;
    for (GEOSGeometry* polygon : polygons)
        boundaries.push_back(geos.keep(GEOSBoundary_r(geos.handle, polygon)));
    // One multi-line of every line part: a prepared multi-line answers
    // distances through its segment index.
    auto multiLineOf = [&](const std::vector<GEOSGeometry*>& geometries) {
        // A collection takes ownership of its parts, while the parts read here still belong to
        // their parent geometries. Cloning them avoids freeing anything twice.
        std::vector<GEOSGeometry*> parts;
        for (const GEOSGeometry* geometry : geometries)
            for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, geometry); ++i)
                parts.push_back(GEOSGeom_clone_r(geos.handle, GEOSGetGeometryN_r(geos.handle, geometry, i)));
        return geos.keep(GEOSGeom_createCollection_r(geos.handle, GEOS_MULTILINESTRING, parts.data(),
                                                     static_cast<unsigned>(parts.size())));
    };
    GEOSGeometry* allBoundaries = multiLineOf(boundaries);
    // Boundaries that run inside another surface vanish in the union, so this is the outer edge of
    // the road area together with its holes.
    GEOSGeometry* unionBoundary = multiLineOf({geos.keep(
        GEOSBoundary_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(polygons)))))});
    GEOSGeometry* allLines = multiLineOf(lines);

    // The farthest vertex of one geometry from the other.
    auto farthestVertex = [&](const GEOSGeometry* from, const GEOSGeometry* to) {
        // The measure has a direction: vertices of the first geometry against the segments of the
        // second. Swapping the arguments asks a different question. The prepared geometry refers
        // to its source, which must outlive it.
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.handle, to);
        GEOSGeometry* vertices = GEOSGeom_extractUniquePoints_r(geos.handle, from);
        double farthest = 0.0;
        const int count = GEOSGetNumGeometries_r(geos.handle, vertices);
        for (int i = 0; i < count; ++i) {
            double distance = 0.0;
            GEOSPreparedDistance_r(geos.handle, prepared, GEOSGetGeometryN_r(geos.handle, vertices, i), &distance);
            farthest = std::max(farthest, distance);
        }
        GEOSGeom_destroy_r(geos.handle, vertices);
        GEOSPreparedGeom_destroy_r(geos.handle, prepared);
        return farthest;
    };
    // Two directions for two claims: the first shows that the outlines do not stray from the
    // polygon boundaries, the second that no vertex of the union's boundary is left without an
    // outline.
    const double off = farthestVertex(allLines, allBoundaries);
    const double uncovered = farthestVertex(unionBoundary, allLines);
    // The topology snaps within its fuzzy tolerance (0.001) at crossings
    // of the buffers, where both an outline and the union's boundary get a
    // vertex of their own.
    const double snap = 2 * op.getTopoFuzzyTolerence();
    // With the default tolerance of 0.001 the limit is 0.002 for both distances.
    EXPECT_LE(off, snap);
    EXPECT_LE(uncovered, snap);
    // The outlines may be longer than the union's boundary but not shorter; the small addend
    // absorbs rounding in the two sums.
    EXPECT_GE(geos.length(allLines) + 1e-6, geos.length(unionBoundary));
    EXPECT_EQ(ogrFeatureCount(path), static_cast<long long>(lines.size()));
    std::printf("road outlines in %.2f s: %zu lines of %.1f m over a union boundary of %.1f m; farthest vertex off the "
                "boundaries %.3g, of the union boundary from the lines %.3g\n",
                seconds, lines.size(), geos.length(allLines), geos.length(unionBoundary), off, uncovered);
}

TEST_F(RoadSurfaceRealDataTest, CentreLinesAbsorbedStayInsideTheRoadPolygons)
{
    // The complete set of clipped roads, not the thinned one, so each road has the surface that
    // was buffered from it.
    DataStore* roads = openCopy("win");
    ASSERT_NE(roads, nullptr);
    const std::string path = m_folder + "/absorbed.shp";
    DataStore* absorbed = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        roads, path.c_str(), "absorbed", DatastoreType_SHP, true, false, nullptr);
    ASSERT_NE(absorbed, nullptr);
    RoadCentreLineAbsorb op;
    op.addOriginDataStoreRoadCentreLine(roads);
    op.addOriginDataStoreRoad(m_polygons);
    op.addResultDataStoreLine(absorbed);
    // Twice the buffer distance of 4 used for the surfaces.
    op.setMaxRoadWidth(8);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(op.exportResultData()) << LastError::text();
    // The time is printed for information and not compared with a limit.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(absorbed, true));
    DataStore* written = openCopy("absorbed");
    ASSERT_NE(written, nullptr);

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> lines = geos.read(written);
    const std::vector<GEOSGeometry*> polygons = geos.read(m_polygons);
    // One written line per road: a road that is dropped or split changes the count.
    EXPECT_EQ(lines.size(), featureCountOf(roads));
    // Neighbouring buffers overlap, so they are merged into one area. The distance from a point
    // within it is 0, which means that only vertices outside contribute to the maximum.
    const GEOSPreparedGeometry* area =
        GEOSPrepare_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(polygons))));
    double farthest = 0.0;
    for (const GEOSGeometry* line : lines) {
        GEOSGeometry* vertices = GEOSGeom_extractUniquePoints_r(geos.handle, line);
        for (int i = 0; i < GEOSGetNumGeometries_r(geos.handle, vertices); ++i) {
            double distance = 0.0;
            GEOSPreparedDistance_r(geos.handle, area, GEOSGetGeometryN_r(geos.handle, vertices, i), &distance);
            farthest = std::max(farthest, distance);
        }
        // The point set is new for each line and is freed here, whereas the union belongs to the
        // geos helper and only its prepared form is destroyed by hand.
        GEOSGeom_destroy_r(geos.handle, vertices);
    }
    GEOSPreparedGeom_destroy_r(geos.handle, area);
    // The topology snaps within its fuzzy tolerance.
    EXPECT_LE(farthest, 2 * op.getFuzzyTolerance());
    EXPECT_EQ(ogrFeatureCount(path), static_cast<long long>(lines.size()));
    // A reference into the operator, valid while op lives. The number of pieces left is taken from
    // its line breaks.
    const std::string& trace = op.getTraceText();
    std::printf("centre-line absorption in %.2f s: %zu roads, %.1f m of %.1f m written, %ld pieces left, farthest "
                "vertex outside the polygons %.3g\n",
                seconds, lines.size(), geos.length(geos.collect(lines)), geos.length(geos.collect(geos.read(roads))),
                static_cast<long>(std::count(trace.begin(), trace.end(), '\n')), farthest);
}
#endif

} // namespace
} // namespace CartoOperatorTests
