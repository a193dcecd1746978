#include "../topology/TopologyOperatorTestSupport.h"

#include <CartoOps/boundary/DataBoundarySplitSeam.h>

#include <CartoKernel/split/BoundarySplitSeam.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryCollection.h>

#include <type_traits>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataBoundarySplitSeam;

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

class DataBoundarySplitSeamTest : public TopoOpsTest {
protected:
    void configure(DataBoundarySplitSeam& op, DataStore* overlay, DataStore* roads)
    {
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
    Algorithm::Topology* built = op.getDataSpatialCheck()->getTopology();
    ASSERT_NE(built, nullptr);
    op.splitSeam();
    EXPECT_FALSE(op.wasRebuilt());
    EXPECT_EQ(op.getRoadGeometry(), nullptr) << "no road layer";
    EXPECT_EQ(op.getResultTopology(), built);
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    EXPECT_EQ(wktsOf(m_result).size(), 2u) << "the two squares merged, the far one copied";
}

TEST_F(DataBoundarySplitSeamTest, RoadSurfaceHandedToTheKernel)
{
    DataStore* seams = layerOf("seams", Geometries::GeometryType_LineString, kSeamLines);
    DataStore* lines = layerOf("roadLines", Geometries::GeometryType_LineString, kRoadLines);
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
        EXPECT_EQ(op.getKernel()->getRoadGeometry(), roads) << c.what;
        std::uint64_t members = 1;
        if (roads->getGeometryType() == Geometries::GeometryType_MultiPolygon)
            members = static_cast<const Geometries::GeometryCollection*>(roads)->getCount();
        EXPECT_EQ(members, c.members) << c.what;
        op.reset();
        EXPECT_EQ(op.getRoadGeometry(), nullptr) << c.what;
    }
}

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
