/*
 * Runs DataBoundarySplitSeam over small polygon layers in the order the operator needs: layers and
 * settings first, then buildTopology, splitSeam and exportResultData. Between these steps the
 * tests look at the topology held by the spatial check, the result topology, the road geometry and
 * the features the part builder has read. The written layer is then compared as text, by feature
 * count or by area. The layers are laid out around the line x = 10, so the expected numbers can be
 * worked out by hand.
 */
#include "../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/boundary/DataBoundarySplitSeam.h>

#include <CartoKernel/split/BoundarySplitSeam.h>
#include <OverlayOps/topology/TopologyPartBuilder.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryCollection.h>

#include <type_traits>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataBoundarySplitSeam;

// Copying is ruled out at compile time, so a copy constructor or assignment that becomes usable
// stops the build before a test can run.
static_assert(!std::is_copy_constructible<DataBoundarySplitSeam>::value, "the operator owns its helpers");
static_assert(!std::is_copy_assignable<DataBoundarySplitSeam>::value, "the operator owns its helpers");

// Two squares cut by the seam x = 10 and a square far from it.
const std::vector<std::string> kSeamSquares = {
    "POLYGON((0 0,10 0,10 10,0 10,0 0))",
    "POLYGON((10 0,20 0,20 10,10 10,10 0))",
    "POLYGON((100 0,110 0,110 10,100 10,100 0))",
};

const std::vector<std::string> kSeamLines = {"LINESTRING(10 -5,10 15)"};
const std::vector<std::string> kRoadLines = {"LINESTRING(0 5,20 5)"};

// Keeps the layers of the latest configure call, so a test can read back m_result once the
// operator has exported.
class DataBoundarySplitSeamTest : public TopoOpsTest {
protected:
    // Overlay and roads may be null, which stands for a run without that layer. Source and result
    // are made anew on each call, and m_source and m_result then point at the new pair.
    void configure(DataBoundarySplitSeam& op, DataStore* overlay, DataStore* roads)
    {
        // The counter goes into both layer names, so a test that configures several operators, as
        // the road cases do, gets a separate pair of layers for each.
        const std::string tag = std::to_string(m_runs++);
        m_source = layerOf(("seamSource" + tag).c_str(), Geometries::GeometryType_Polygon, kSeamSquares);
        m_result = resultLayer(("seamResult" + tag).c_str(), Geometries::GeometryType_Polygon);
        op.addSourceLayer(m_source);
        op.addResultLayer(m_result);
        op.setOverlayLayer(overlay);
        op.setRoadGeometryLayer(roads);
        op.setFuzzyTolerance(0.001);
        op.setSeamGridCount(1);
    }

    DataStore* m_source = nullptr;
    DataStore* m_result = nullptr;
    int m_runs = 0;
};

TEST_F(DataBoundarySplitSeamTest, WithoutAnOverlayEverySourceIsCopied)
{
    DataBoundarySplitSeam op;
    configure(op, nullptr, nullptr);
    op.buildTopology();
    ASSERT_NE(op.getDataSpatialCheck()->getTopology(), nullptr);
    // A topology object exists even without an overlay, but it holds no arcs, so the split that
    // follows has nothing to change.
    EXPECT_EQ(op.getDataSpatialCheck()->getTopology()->getTopoArcsSize(), 0u);
    op.splitSeam();
    EXPECT_FALSE(op.wasRebuilt());
    // The part builder answers for its writers, which find no face here;
    // the copies are what matters.
    op.exportResultData();
    EXPECT_EQ(wktsOf(m_result), normalised(kSeamSquares));
}

// The seam between the squares goes, the far square is copied, and with no
// prepared arc the topology is the one the build made.
TEST_F(DataBoundarySplitSeamTest, TheSeamArcLeaves)
{
    DataStore* seams = layerOf("seams", Geometries::GeometryType_LineString, kSeamLines);
    DataBoundarySplitSeam op;
    configure(op, seams, nullptr);
    op.buildTopology();
    // Kept from before the split, so the later comparison shows that the result is this same
    // object and not an equal one.
    Algorithm::Topology* built = op.getDataSpatialCheck()->getTopology();
    ASSERT_NE(built, nullptr);
    op.splitSeam();
    EXPECT_FALSE(op.wasRebuilt());
    EXPECT_EQ(op.getRoadGeometry(), nullptr) << "no road layer";
    EXPECT_EQ(op.getResultTopology(), built);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    // The squares from 0 to 10 and from 10 to 20 share the seam and become one, and the square at
    // 100 is the second feature.
    EXPECT_EQ(wktsOf(m_result).size(), 2u) << "the two squares merged, the far one copied";
    // Reset keeps the sources: the next run builds from them again.
    op.reset();
    // The second run names a result layer and the overlay again but adds no source. Arcs in its
    // topology can therefore come only from the source that outlived the reset.
    DataStore* again = resultLayer("seamAgain", Geometries::GeometryType_Polygon);
    op.addResultLayer(again);
    op.setOverlayLayer(seams);
    op.buildTopology();
    ASSERT_NE(op.getDataSpatialCheck()->getTopology(), nullptr);
    EXPECT_GT(op.getDataSpatialCheck()->getTopology()->getTopoArcsSize(), 0u);
    op.splitSeam();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    EXPECT_EQ(wktsOf(again), wktsOf(m_result));
}

TEST_F(DataBoundarySplitSeamTest, RoadSurfaceHandedToTheKernel)
{
    DataStore* seams = layerOf("seams", Geometries::GeometryType_LineString, kSeamLines);
    DataStore* lines = layerOf("roadLines", Geometries::GeometryType_LineString, kRoadLines);
    // The two surfaces overlap from x = 8 to x = 12. Kept apart they count as two members, and
    // merged they form one polygon from 5 to 15.
    DataStore* surfaces = layerOf("roadSurfaces", Geometries::GeometryType_Polygon,
                                  std::vector<std::string>{"POLYGON((5 4,12 4,12 6,5 6,5 4))",
                                                           "POLYGON((8 4,15 4,15 6,8 6,8 4))"});
    struct Case {
        const char* what;
        DataStore* roads;
        bool merge;
        std::uint64_t members;
    };
    const Case cases[] = {
        {"lines give an empty surface", lines, false, 0},
        {"overlapping polygons stay apart", surfaces, false, 2},
        {"overlapping polygons merged into one", surfaces, true, 1},
    };
    for (const Case& c : cases) {
        DataBoundarySplitSeam op;
        configure(op, seams, c.roads);
        op.setMergeRoadGeometry(c.merge);
        op.buildTopology();
        op.splitSeam();
        const Geometries::Geometry* roads = op.getRoadGeometry();
        ASSERT_NE(roads, nullptr) << c.what;
        // Compares addresses: the kernel must hold the very object the operator reports, not a
        // copy of it.
        EXPECT_EQ(op.getKernel()->getRoadGeometry(), roads) << c.what;
        // A plain polygon counts as one member and a multipolygon by its content. The expected 0
        // for the lines can therefore be met only by an empty multipolygon, not by a null or a
        // single polygon.
        std::uint64_t members = 1;
        if (roads->getGeometryType() == Geometries::GeometryType_MultiPolygon)
            members = static_cast<const Geometries::GeometryCollection*>(roads)->getCount();
        EXPECT_EQ(members, c.members) << c.what;
        op.reset();
        EXPECT_EQ(op.getRoadGeometry(), nullptr) << c.what;
    }
}

// A road piece on each side of the seam x = 10, between land above and
// below: the seam arc in the road zone has four arcs on either side, and
// the pieces' outer ends belong to them alone. Those arcs are prepared; the
// square D far from the seam overlaps one, so the rebuild reads it and the
// part builder no longer copies it.
TEST_F(DataBoundarySplitSeamTest, FeaturesThePreparedArcsTouchAreRead)
{
    // Rows 0 and 1 are the road pieces, 2 and 3 the land above, 4 and 5 the land below, and row 6
    // is D. D runs from x = 4 to 6 and so lies across the outer end of the left piece at x = 5,
    // while staying 4 units away from the seam.
    const std::vector<std::string> parcels = {
        "POLYGON((5 4,10 4,10 6,5 6,5 4))",   "POLYGON((10 4,15 4,15 6,10 6,10 4))",
        "POLYGON((0 6,10 6,10 10,0 10,0 6))",  "POLYGON((10 6,20 6,20 10,10 10,10 6))",
        "POLYGON((0 0,10 0,10 4,0 4,0 0))",    "POLYGON((10 0,20 0,20 4,10 4,10 0))",
        "POLYGON((4 4.5,6 4.5,6 5.5,4 5.5,4 4.5))",
    };
    DataStore* source = layerOf("pieces", Geometries::GeometryType_Polygon, parcels);
    DataStore* result = resultLayer("piecesResult", Geometries::GeometryType_Polygon);
    DataStore* seams = layerOf("seams", Geometries::GeometryType_LineString, kSeamLines);
    DataStore* roads = layerOf("roadSurface", Geometries::GeometryType_Polygon,
                               std::vector<std::string>{"POLYGON((5 4,15 4,15 6,5 6,5 4))"});
    const std::vector<int> ids = featureIdsOf(source);
    // Guards the use of ids[6] below, which relies on one id for each parcel in row order.
    ASSERT_EQ(ids.size(), parcels.size());
    DataBoundarySplitSeam op;
    op.addSourceLayer(source);
    op.addResultLayer(result);
    op.setOverlayLayer(seams);
    op.setRoadGeometryLayer(roads);
    op.setFuzzyTolerance(0.001);
    op.setSeamGridCount(1);
    op.buildTopology();
    // Asks the part builder anew on each call, so the same lambda gives the state before and after
    // the split. No list yet counts as nothing read.
    auto readNow = [&op]() {
        const auto& lists = op.getPartBuilder()->getOverlays();
        return lists.empty() ? std::vector<int>() : topoOpsFidVector(lists[0]);
    };
    const std::vector<int> before = readNow();
    EXPECT_EQ(std::count(before.begin(), before.end(), ids[6]), 0) << "D is far from the seam";
    op.splitSeam();
    EXPECT_TRUE(op.wasRebuilt());
    const std::vector<int> after = readNow();
    // Exactly one is asked for, so a rebuild that reads D a second time fails as well as one that
    // misses it.
    EXPECT_EQ(std::count(after.begin(), after.end(), ids[6]), 1) << "D is read once";
    // The spatial check is asked again after the split, so the result is compared with the
    // topology it holds now.
    EXPECT_EQ(op.getResultTopology(), op.getDataSpatialCheck()->getTopology());
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
#ifdef VEL_TEST_HAVE_GEOS
    // Written once: the written areas add up to their union.
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> written = geos.read(result);
    // An area written twice raises the sum but not the union. The parcels themselves sum to 182
    // and cover 181, because D shares one square unit with the left road piece, so plain copies of
    // all seven would fail here.
    double sum = 0.0;
    for (GEOSGeometry* geometry : written) {
        double area = 0.0;
        GEOSArea_r(geos.handle, geometry, &area);
        sum += area;
    }
    double united = 0.0;
    GEOSArea_r(geos.handle, geos.keep(GEOSUnaryUnion_r(geos.handle, geos.collect(written))), &united);
    EXPECT_NEAR(sum, united, 1e-6);
#endif
}

// With processing off, the build still makes a topology, but the split leaves the kernel without
// one. The export must then succeed all the same and write the three squares, with the seam
// between the first two still in place.
TEST_F(DataBoundarySplitSeamTest, NothingWithoutProcessing)
{
    DataStore* seams = layerOf("seams", Geometries::GeometryType_LineString, kSeamLines);
    DataBoundarySplitSeam op;
    configure(op, seams, nullptr);
    op.setIsProcess(false);
    op.buildTopology();
    ASSERT_NE(op.getDataSpatialCheck()->getTopology(), nullptr);
    op.splitSeam();
    EXPECT_EQ(op.getResultTopology(), nullptr) << "the kernel never saw the topology";
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    EXPECT_EQ(wktsOf(m_result).size(), 3u) << "written back unchanged";
}

} // namespace
} // namespace CartoTopologyTests
