// Real data through the topology operators: the shared boundaries of the
// Czech cadastral parcels and the crossings of the Liechtenstein roads and
// waterways, checked against GEOS, built and imported from saved
// topologies.

#include "TopoOpsTestSupport.h"

#include <OverlayOps/topoops/DataDuplicateArc.h>
#include <OverlayOps/topoops/DataIntersectionNode.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#ifdef VEL_TEST_HAVE_GEOS
#include <geos_c.h>
#endif

namespace TopoOpsTests {
namespace {

using OverlayOps::DataDuplicateArc;
using OverlayOps::DataIntersectionNode;

// Runs an operator over real layers and returns the written result layer for comparison with GEOS.
// The connection string selects the source of the topology: empty builds it from the layers,
// anything else imports a saved one.
class TopoOpsRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked before going on here.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
    }

    static double totalLength(DataStore* store)
    {
        double length = 0.0;
        // Reading moves a cursor kept in the store. It is reset before the loop to count from the
        // first feature, and after it so that the next reader does not start at the end.
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr)
                length += Algorithm::GeometryAlgorithm::cacGeometryLength(feature->GetGeometry());
            // Each feature read is owned by the loop and is released even when it has no geometry.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        return length;
    }

    // The shared arcs of the stores (defaults) in a new result layer.
    DataStore* sharedArcs(const std::vector<DataStore*>& stores, const std::string& connection)
    {
        // The counter gives every run its own layer; the first run of a test writes "arcs0", the
        // name the ogrinfo check asks for.
        DataStore* result = resultLayer(("arcs" + std::to_string(m_realRuns++)).c_str(),
                                        Geometries::GeometryType_LineString);
        DataDuplicateArc op;
        for (DataStore* store : stores)
            op.addOriginDataStore(store);
        op.setResultDataStore(result);
        // The connection has to be set before buildTopology(), which decides between building and
        // importing.
        op.setTopoConnectionString(connection.c_str());
        op.buildTopology();
        // Guards the comparison with saved topologies: if the import were silently replaced by a
        // fresh build, the arcs would still agree and the test would show nothing.
        EXPECT_EQ(op.frame().isImported(), !connection.empty()) << connection;
        op.process();
        EXPECT_TRUE(op.exportResultData()) << LastError::text();
        return result;
    }

    // The crossing nodes of the two layers (both intersection layers,
    // any-of off) in a new result layer.
    DataStore* crossingNodes(DataStore* a, DataStore* b, const std::string& connection)
    {
        DataStore* result = resultLayer(("nodes" + std::to_string(m_realRuns++)).c_str(),
                                        Geometries::GeometryType_Point);
        DataIntersectionNode op;
        // Both layers are registered twice, once as the layers whose crossings are wanted and once
        // as the origin data for the topology.
        op.addIntersectionLayer(a);
        op.addIntersectionLayer(b);
        op.addOriginDataStore(a);
        op.addOriginDataStore(b);
        op.setResultDataStore(result);
        op.setTopoConnectionString(connection.c_str());
        op.buildTopology();
        EXPECT_EQ(op.frame().isImported(), !connection.empty()) << connection;
        op.process();
        EXPECT_TRUE(op.exportResultData()) << LastError::text();
        return result;
    }

    // Shared by both helpers. The test framework makes a new fixture for each test, so numbering
    // starts at 0 again each time.
    int m_realRuns = 0;
};

#ifdef VEL_TEST_HAVE_GEOS
// The written arcs of the parcels are their shared boundaries: each shared
// stretch is counted twice among the perimeters and not at all in the
// union's boundary. The GeoPackage copy and the saved topologies (SQLite
// and shapefile) give the same arcs, and a second run the same layer.
TEST_F(TopoOpsRealDataTest, SharedParcelBoundariesMatchGeos)
{
    DataStore* parcels = realLayer("cadastre-cz", "parcely");
    if (parcels == nullptr)
        GTEST_SKIP() << "the cadastral parcels are missing";
    DataStore* result = sharedArcs({parcels}, "");
    const double written = totalLength(result);

    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> polygons = geos.read(parcels);
    ASSERT_FALSE(polygons.empty());
    double perimeters = 0.0;
    for (GEOSGeometry* polygon : polygons) {
        // The boundary of a polygon includes the rings of its holes, so a parcel lying in the hole
        // of another also has its shared ring counted twice.
        GEOSGeometry* boundary = geos.keep(GEOSBoundary_r(geos.handle, polygon));
        perimeters += geos.length(boundary);
    }
    GEOSGeometry* merged = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(polygons)));
    ASSERT_NE(merged, nullptr);
    const double outline = geos.length(geos.keep(GEOSBoundary_r(geos.handle, merged)));
    // Two unit squares side by side show the formula: the perimeters add up to 8, the outline of
    // the union is 6, and (8 - 6) / 2 = 1 is the shared side.
    const double expected = (perimeters - outline) / 2.0;
    // Without shared boundaries the expected length and its relative tolerance would both be 0,
    // and an empty result would pass.
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(written, expected, expected * 1e-6);
    RecordProperty("sharedLength", std::to_string(written));

    const std::vector<GEOSGeometry*> lines = geos.read(result);
    EXPECT_TRUE(geos.allValid(lines));
    expectOpensWithOgrinfo("arcs0");
    // Kept as the reference for the later runs, which must reproduce the texts exactly and not
    // just the total length.
    const std::vector<std::string> arcs = wktsOf(result);
    EXPECT_EQ(wktsOf(sharedArcs({parcels}, "")), arcs) << "a second run writes the same layer";

    DataStore* copy = geoPackageCopy(parcels, "parcels_gpkg");
    ASSERT_NE(copy, nullptr);
    // The copy is held to the total length within the same relative tolerance, not to identical
    // texts.
    EXPECT_NEAR(totalLength(sharedArcs({copy}, "")), expected, expected * 1e-6) << "GeoPackage copy";

    // The shapefile topology goes into this folder, while the SQLite file lies beside it.
    std::filesystem::create_directories(m_folder + "/topo");
    for (const std::string& connection : {m_folder + "/topo.sqlite;parcels", m_folder + "/topo/parcels.shp"}) {
        // Asserted, since importing from a topology that was not saved could not give a meaningful
        // comparison.
        ASSERT_TRUE(saveTopology({parcels}, connection)) << OverlayOps::TopologyStoreCore::lastError();
        EXPECT_EQ(wktsOf(sharedArcs({parcels}, connection)), arcs) << connection;
    }
}

// The points of the GEOS intersection of two layers: its points and the
// end points of its line parts.
std::vector<std::pair<double, double> > topoOpsCrossings(TopoOpsGeos& geos, const GEOSGeometry* crossing)
{
    // A collection of POINT (1 1) and LINESTRING (2 0, 3 0) gives (1 1), (2 0) and (3 0). Line
    // parts arise where a road and a waterway run on the same stretch. End points shared by two
    // line parts are listed twice, which does not disturb the matching.
    std::vector<std::pair<double, double> > points;
    // Held in a std::function because the lambda has to call itself for nested parts.
    std::function<void(const GEOSGeometry*)> walk = [&](const GEOSGeometry* part) {
        const int type = GEOSGeomTypeId_r(geos.handle, part);
        if (type == GEOS_POINT) {
            double x = 0, y = 0;
            GEOSGeomGetX_r(geos.handle, part, &x);
            GEOSGeomGetY_r(geos.handle, part, &y);
            points.emplace_back(x, y);
        } else if (type == GEOS_LINESTRING) {
            // GEOS returns the start and end points as new geometries, so they are destroyed after
            // the walk; the parts of a collection, further down, are borrowed and must not be.
            for (GEOSGeometry* end : {GEOSGeomGetStartPoint_r(geos.handle, part),
                                      GEOSGeomGetEndPoint_r(geos.handle, part)}) {
                walk(end);
                GEOSGeom_destroy_r(geos.handle, end);
            }
        } else {
            const int count = GEOSGetNumGeometries_r(geos.handle, part);
            for (int i = 0; i < count && type != GEOS_POINT; ++i)
                walk(GEOSGetGeometryN_r(geos.handle, part, i));
        }
    };
    walk(crossing);
    return points;
}

// Each point of one list within the tolerance of a point of the other.
std::size_t topoOpsUnmatched(const std::vector<std::pair<double, double> >& from,
                             const std::vector<std::pair<double, double> >& to, double tolerance)
{
    // Sorted by x, so that the search for each point visits just a narrow strip of candidates.
    std::vector<std::pair<double, double> > sorted = to;
    std::sort(sorted.begin(), sorted.end());
    std::size_t unmatched = 0;
    for (const auto& p : from) {
        bool found = false;
        // The very low y makes the search land on the first point with x at or above p.first -
        // tolerance, whatever its y. For x = 10 and tolerance 1e-6 the loop looks at x from
        // 9.999999 to 10.000001.
        for (auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(p.first - tolerance, -1e300));
             it != sorted.end() && it->first <= p.first + tolerance && !found; ++it)
            found = std::fabs(it->second - p.second) <= tolerance;
        // The tolerance applies to x and y separately, so the match area is a square. Partners are
        // not used up: several points can match the same one, and an empty second list leaves
        // every point unmatched.
        if (!found)
            ++unmatched;
    }
    return unmatched;
}

TEST_F(TopoOpsRealDataTest, RoadAndWaterwayCrossingsMatchGeos)
{
    DataStore* roads = realLayer("liechtenstein", "roads");
    DataStore* waterways = realLayer("liechtenstein", "waterways");
    if (roads == nullptr || waterways == nullptr)
        GTEST_SKIP() << "the Liechtenstein layers are missing";
    DataStore* result = crossingNodes(roads, waterways, "");

    TopoOpsGeos geos;
    // The union dissolves repeated stretches within one layer, so the intersection compares one
    // set of lines per layer.
    GEOSGeometry* roadLines = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(roads))));
    GEOSGeometry* waterLines = geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(geos.read(waterways))));
    ASSERT_NE(roadLines, nullptr);
    ASSERT_NE(waterLines, nullptr);
    GEOSGeometry* crossing = geos.keep(GEOSIntersection_r(geos.handle, roadLines, waterLines));
    ASSERT_NE(crossing, nullptr);
    const auto expected = topoOpsCrossings(geos, crossing);
    // If neither side had points, both unmatched counts below would be 0 and the test would pass
    // without comparing anything.
    ASSERT_FALSE(expected.empty());

    std::vector<std::pair<double, double> > written;
    const std::vector<GEOSGeometry*> points = geos.read(result);
    EXPECT_TRUE(geos.allValid(points));
    for (GEOSGeometry* point : points) {
        double x = 0, y = 0;
        GEOSGeomGetX_r(geos.handle, point, &x);
        GEOSGeomGetY_r(geos.handle, point, &y);
        written.emplace_back(x, y);
    }
    const double tolerance = 1e-6;
    // Both directions are needed: this one finds nodes written where GEOS has no crossing, the
    // next finds crossings that were not written.
    EXPECT_EQ(topoOpsUnmatched(written, expected, tolerance), 0u) << written.size() << " written";
    EXPECT_EQ(topoOpsUnmatched(expected, written, tolerance), 0u) << expected.size() << " from GEOS";
    RecordProperty("crossings", std::to_string(written.size()));
    expectOpensWithOgrinfo("nodes0");

    const std::vector<std::string> nodes = wktsOf(result);
    EXPECT_EQ(wktsOf(crossingNodes(roads, waterways, "")), nodes) << "a second run writes the same layer";
    std::filesystem::create_directories(m_folder + "/topo");
    for (const std::string& connection : {m_folder + "/topo.sqlite;net", m_folder + "/topo/net.shp"}) {
        // The saved topology holds both layers, in the order in which crossingNodes adds them as
        // origins.
        ASSERT_TRUE(saveTopology({roads, waterways}, connection)) << OverlayOps::TopologyStoreCore::lastError();
        EXPECT_EQ(wktsOf(crossingNodes(roads, waterways, connection)), nodes) << connection;
    }
}
#endif

} // namespace
} // namespace TopoOpsTests
