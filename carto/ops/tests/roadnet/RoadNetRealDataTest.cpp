// The Liechtenstein roads thinned within the municipalities and their
// dangles extended: every written vertex lies on an input road, the roads'
// fields are kept, the surviving length falls as the dangle tolerance
// rises, the outputs open with OGR, and extension adds no crossing.

#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/LineSelectNormal.h>
#include <CartoOps/roadnet/RoadNetSimplify.h>

#include <CartoKernel/network/RoadNetSimplifyPara.h>

#include <Geometries/Envelope.h>

#include <ogr_api.h>

// Under the sanitizers two tolerances are run within three municipalities,
// every fifth vertex is checked and the extension works on the roads west
// of two fifths of their extent.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_ROADNET_REAL_SANITIZED 1
#endif
#endif
#ifdef VEL_ROADNET_REAL_SANITIZED
// Each run's length is compared with that of the run before, so the values must rise. The 0 comes
// first because it switches dangle removal off and so gives the baseline.
const std::vector<double> kRoadNetRealTolerances = {0, 200};
const int kRoadNetRealVertexStep = 5;
const std::size_t kRoadNetRealDistricts = 3;
const double kRoadNetRealWestShare = 0.4;
#else
const std::vector<double> kRoadNetRealTolerances = {0, 50, 200};
const int kRoadNetRealVertexStep = 1;
// A cap and not a count: the loop that picks the municipalities also stops at the end of their
// list, so all are taken when there are fewer than 1000.
const std::size_t kRoadNetRealDistricts = 1000;
// At 1.0 westernRoads hands back the source layer itself and copies nothing.
const double kRoadNetRealWestShare = 1.0;
#endif

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::LineSelectNormal;
using Vel::CartoKernel::RoadNetSimplify;
using Vel::CartoKernel::RoadNetSimplifyPara;

class RoadNetRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_roads = realLayer("liechtenstein", "roads");
        m_admin = realLayer("liechtenstein", "admin");
        // The skip returns from SetUp and keeps the test body from running, so the tests use both
        // layers without checking them for null.
        if (m_roads == nullptr || m_admin == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
    }

    // A shapefile output with the roads' schema, released by the test.
    DataStore* roadsLike(const std::string& name)
    {
        const std::string path = m_folder + "/" + name + ".shp";
        DataStore* store = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            m_roads, path.c_str(), name.c_str(), DatastoreType_SHP, true, false, nullptr);
        // A failed creation is not listed but still returned as null; the callers assert on it and
        // print the last error.
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // The roads west of the share of their extent, in a layer like them.
    DataStore* westernRoads(double share)
    {
        if (share >= 1.0)
            return m_roads;
        return copyFeaturesWestOf(m_roads, roadsLike("westRoads"), westOfShare(m_roads, share), true);
    }

    DataStore* m_roads = nullptr;
    DataStore* m_admin = nullptr;
};

#ifdef VEL_TEST_HAVE_GEOS
// The number of pairs of lines whose interiors cross at a point.
int roadNetRealCrossings(TopoOpsGeos& geos, const std::vector<GEOSGeometry*>& lines)
{
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.handle, 10);
    for (std::size_t i = 0; i < lines.size(); ++i)
        GEOSSTRtree_insert_r(geos.handle, tree, lines[i], reinterpret_cast<void*>(i));
    // GEOS takes a plain function pointer, so the callback can capture nothing and gets all it
    // needs through this struct.
    struct Query {
        TopoOpsGeos* geos;
        const std::vector<GEOSGeometry*>* lines;
        std::size_t self;
        int crossings;
    } query{&geos, &lines, 0, 0};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        query.self = i;
        GEOSSTRtree_query_r(
            geos.handle, tree, lines[i],
            [](void* item, void* data) {
                Query& q = *static_cast<Query*>(data);
                const std::size_t other = reinterpret_cast<std::size_t>(item);
                if (other <= q.self)
                    return;
                // The leading 0 asks that the two interiors meet in points only. Lines that just
                // share an end node do not match, nor do lines that overlap along a stretch. The
                // call answers 2 on an error, hence the comparison with 1. A pair crossing twice
                // still counts once.
                if (GEOSRelatePattern_r(q.geos->handle, (*q.lines)[q.self], (*q.lines)[other], "0********") == 1)
                    ++q.crossings;
            },
            &query);
    }
    GEOSSTRtree_destroy_r(geos.handle, tree);
    return query.crossings;
}

TEST_F(RoadNetRealDataTest, RoadsThinnedInTheMunicipalitiesStayOnTheRoadsAndKeepTheirFields)
{
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> input = geos.read(m_roads);
    ASSERT_FALSE(input.empty());
    GEOSSTRtree* roads = GEOSSTRtree_create_r(geos.handle, 10);
    // The tree keeps only pointers to the lines, so the input must outlive it. All inserts come
    // before the first query, since the tree is built then and takes no more items.
    for (GEOSGeometry* line : input)
        GEOSSTRtree_insert_r(geos.handle, roads, line, line);
    const std::vector<int> municipalities = featureIdsOf(m_admin);
    StoreCoreVectorT<int> districtIds;
    for (std::size_t i = 0; i < municipalities.size() && i < kRoadNetRealDistricts; ++i)
        districtIds.push_back(municipalities[i]);
    // No length is negative, so -1 marks the first run, which has nothing to be compared with.
    double previous = -1.0;
    double first = 0.0;
    for (double tolerance : kRoadNetRealTolerances) {
        const std::string name = "thinned" + std::to_string(static_cast<int>(tolerance));
        DataStore* out = roadsLike(name);
        ASSERT_NE(out, nullptr) << LastError::text();
        RoadNetSimplify op;
        op.addRoadNetFilter(m_admin, districtIds);
        // Layer 0 is the one road store added below; the same list serves as restrict and simplify
        // layers.
        Algorithm::AlgorithmVectorT<int> layer;
        layer.push_back(0);
        op.setRestrictLayerIDs(layer);
        op.setSimplifyLayerIDs(layer);
        op.addRoadDataStore(m_roads);
        op.setFuzzyTolerance(0.001);
        RoadNetSimplifyPara* record = RoadNetSimplifyPara::create();
        // At tolerance 0 the flag is off, so the first run removes no dangles by length and shows
        // what the district filter alone leaves.
        record->setDangle(tolerance > 0);
        record->setDangleTolerance(tolerance);
        op.addRoadNetSimplifyPara(record, true);
        op.buildRoadTopology();
        ASSERT_NE(op.getTopology(), nullptr);
        op.dealRoadNetSelection();
        RoadNetSimplify::StoreList results;
        results.push_back(out);
        ASSERT_TRUE(op.exportResultRoadData(results)) << LastError::text();
        const std::vector<GEOSGeometry*> written = geos.read(results[0]);
        ASSERT_FALSE(written.empty()) << name;
        double length = 0.0;
        int off = 0;
        int vertex = 0;
        for (GEOSGeometry* line : written) {
            length += geos.length(line);
            GEOSGeometry* points = GEOSGeom_extractUniquePoints_r(geos.handle, line);
            for (int i = 0; points != nullptr && i < GEOSGetNumGeometries_r(geos.handle, points); ++i) {
                // The counter runs on over all lines of the output and also counts the vertices it
                // skips. With a step of 5 the vertices 0, 5, 10 and so on are tested, wherever one
                // line ends and the next begins.
                if (vertex++ % kRoadNetRealVertexStep != 0)
                    continue;
                // The point still belongs to the collection, so only the collection is destroyed
                // after the loop.
                if (!operatorPointOnALine(geos, roads, GEOSGetGeometryN_r(geos.handle, points, i)))
                    ++off;
            }
            if (points != nullptr)
                GEOSGeom_destroy_r(geos.handle, points);
        }
        EXPECT_EQ(off, 0) << name << ": every vertex on an input road";
        RecordProperty(name.c_str(), std::to_string(length));
        // Between neighbouring tolerances the length may stay equal; the strict fall is asked for
        // only between the first and the last run, after the loop.
        if (previous < 0)
            first = length;
        else
            EXPECT_LE(length, previous + 1e-6) << name;
        previous = length;
        const std::string path = m_folder + "/" + name + ".shp";
        OGRRegisterAll();
        OGRDataSourceH source = OGROpen(path.c_str(), FALSE, nullptr);
        ASSERT_NE(source, nullptr) << path;
        // The definition belongs to the open source, so the fields are looked up before the source
        // is destroyed. A missing field gives index -1.
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(OGR_DS_GetLayer(source, 0));
        for (const char* field : {"osm_id", "name", "highway"})
            EXPECT_GE(OGR_FD_GetFieldIndex(definition, field), 0) << field;
        OGR_DS_Destroy(source);
        EXPECT_GT(ogrFeatureCount(path), 0);
    }
    EXPECT_LT(previous, first) << "the dangle tolerance removes roads";
    GEOSSTRtree_destroy_r(geos.handle, roads);
}

TEST_F(RoadNetRealDataTest, DangleExtensionAddsNoCrossing)
{
    DataStore* roads = westernRoads(kRoadNetRealWestShare);
    ASSERT_NE(roads, nullptr) << LastError::text();
    DataStore* out = roadsLike("extended");
    ASSERT_NE(out, nullptr) << LastError::text();
    LineSelectNormal op;
    op.addTargetDataStore(roads);
    op.setFuzzyTolerance(0.001);
    op.buildTopology(false);
    ASSERT_NE(op.getTopology(), nullptr);
    op.extendArc(20);
    LineSelectNormal::StoreList results;
    results.push_back(out);
    ASSERT_TRUE(op.outputTargetResult(results)) << LastError::text();
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> before = geos.read(roads);
    const std::vector<GEOSGeometry*> after = geos.read(out);
    ASSERT_FALSE(after.empty());
    // Real roads may cross without a shared node already, so the source's own count is the limit
    // rather than zero.
    EXPECT_LE(roadNetRealCrossings(geos, after), roadNetRealCrossings(geos, before));
    EXPECT_GT(ogrFeatureCount(m_folder + "/extended.shp"), 0);
}
#endif

} // namespace
} // namespace CartoOperatorTests
