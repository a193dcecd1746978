/*
 * Runs three line tools over a real road layer and checks what they write against the input. The
 * fixture copies the roads in SetUp, and each test opens them, creates an empty output layer, sets
 * up one tool, runs it, destroys it and reads the result back. The checks compare road ids, total
 * length, soundness of the topology and distance to the roads, with GEOS measuring the lengths and
 * distances. Lengths and run times are also printed, but the time is not tested.
 */
#include "LineEditTestSupport.h"

#include <RefineOps/LineEdit/DataLineProject.h>
#include <RefineOps/LineEdit/DataLineStringAngleRevise.h>
#include <RefineOps/LineEdit/DataLineStringRemake.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>
#include <StoreCore/LastError.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The Liechtenstein roads with their corners revised, their pseudo-node
// chains projected onto their simplified lines, and a copy shifted by 2 m
// remade onto them.

namespace {

using namespace LineEditTestSupport;
using Vel::RefineOps::DataLineProject;
using Vel::RefineOps::DataLineStringAngleRevise;
using Vel::RefineOps::DataLineStringRemake;
using Vel::StoreCore::LastError;

constexpr double kReshapeDataPi = 3.14159265358979323846;

class LineReshapeRealDataTest : public RefineOpsFolderTest {
public:
    LineReshapeRealDataTest() : RefineOpsFolderTest("refineops-reshapedata") {}

    // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
    // own for a missing layer.
    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        if (!copySharedLayer("liechtenstein", "roads", liechtensteinTestWindow()))
            GTEST_SKIP() << "the Liechtenstein layers are missing";
    }

    // Sums the lengths of the geometries as GEOS reads them back from the store, in the units of
    // the layer.
    double totalLength(DataStore* store)
    {
        TestGeos geos;
        double length = 0;
        for (const auto& entry : contentOf(store).geometries)
            length += geos.length(entry.second);
        return length;
    }
};

TEST_F(LineReshapeRealDataTest, RevisedRoadsAreEveryRoadOnce)
{
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    DataStore* result = emptyLike(roads, m_data + "/revised.shp");
    DataStore* errors = emptyLike(roads, m_data + "/revised_err.shp");
    DataLineStringAngleRevise* op = DataLineStringAngleRevise::create();
    op->addSourceLayer(roads);
    op->addDstLayer(result);
    op->addDstErrLayer(errors);
    op->setAngleReference(0);
    // The angle is handed over in radians: 10 * 3.14159 / 180 is about 0.1745.
    op->setAngleEpsilon(10 * kReshapeDataPi / 180);
    ASSERT_TRUE(op->process()) << LastError::text();
    DataLineStringAngleRevise::destroy(op);
    // Multisets keep duplicates, so a road that is written twice or dropped makes the two differ,
    // where plain sets would hide the repeat.
    std::multiset<std::string> before;
    std::multiset<std::string> after;
    for (const OsmFeature& feature : osmFeatures(roads, nullptr))
        before.insert(feature.osmId);
    for (const OsmFeature& feature : osmFeatures(result, nullptr))
        after.insert(feature.osmId);
    EXPECT_EQ(after, before);
    EXPECT_EQ(ogrFeatureCount(m_data + "/revised.shp", "revised"), static_cast<long>(before.size()));
    // No road may end up in the error layer; together with the equal ids this accounts for the
    // whole input.
    EXPECT_EQ(ogrFeatureCount(m_data + "/revised_err.shp", "revised_err"), 0);
    std::printf("[ revised ] %zu roads, length %.1f m of %.1f m\n", after.size(), totalLength(result),
                totalLength(roads));
}

TEST_F(LineReshapeRealDataTest, ProjectedChainsKeepASoundTopologyAndTheirLength)
{
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    DataStore* result = emptyLike(roads, m_data + "/projected.shp");
    DataLineProject* op = DataLineProject::create();
    op->addOperateDataStore(roads);
    op->addResOperateDataStore(result);
    op->setEpsilon(2);
    op->setSimplifyType(3);
    ASSERT_TRUE(op->process()) << LastError::text();
    ASSERT_TRUE(op->outPut()) << LastError::text();
    DataLineProject::destroy(op);
    const long written = ogrFeatureCount(m_data + "/projected.shp", "projected");
    // The count is not compared with the input, because chains of roads are handled as one line
    // and the number of features may change. The length below carries the real check.
    EXPECT_GT(written, 0);
    const double before = totalLength(roads);
    const double after = totalLength(result);
    // The allowance is one percent: 50,000 m of roads may come out up to 500 m longer or shorter.
    EXPECT_NEAR(after, before, 0.01 * before);

    // The written layer is built into a new topology, so the check looks at what was stored and
    // not at the state of the tool. The topology is obtained from this object, which therefore is
    // destroyed only after the result has been read.
    Vel::OverlayOps::DataSpatialCheck* check = Vel::OverlayOps::DataSpatialCheck::create();
    check->addOriginDataStore(result);
    ASSERT_TRUE(check->buildTopology(nullptr, false)) << LastError::text();
    Vel::RefineKernel::TopologyCheck topologyCheck;
    topologyCheck.setTopology(check->getTopology());
    topologyCheck.setOutPutInfoFlag(true);
    EXPECT_TRUE(topologyCheck.getTopoCheckResult()) << topologyCheck.getDiagnostics();
    Vel::OverlayOps::DataSpatialCheck::destroy(check);
    std::printf("[ projected ] %ld features, length %.1f m of %.1f m\n", written, after, before);
}

TEST_F(LineReshapeRealDataTest, ShiftedRoadsAreRemadeWithinTheBufferOfTheRoads)
{
    DataStore* roads = openShapefile(m_data + "/roads.shp");
    ASSERT_NE(roads, nullptr);
    TestGeos geos;
    const std::vector<OsmFeature> features = osmFeatures(roads, nullptr);
    // The code of each shifted line is its index in this vector, which lets a written feature be
    // traced back to its input text.
    std::vector<std::pair<int, std::string>> shifted;
    std::vector<GEOSGeometry*> roadGeometries;
    GEOSWKTWriter* writer = GEOSWKTWriter_create_r(geos.context);
    for (std::size_t i = 0; i < features.size(); ++i) {
        GEOSGeometry* road = geos.read(features[i].wkt);
        ASSERT_NE(road, nullptr);
        // The shift is 2 m long, since 1.2 and 1.6 squared add up to 4, and so lies well inside
        // the buffer of 5 set below.
        GEOSGeometry* moved = GEOSGeom_transformXY_r(
            geos.context, road,
            [](double* x, double* y, void*) {
                *x += 1.2;
                *y += 1.6;
                // GEOS reads 1 from the callback as success; 0 would make the whole transformation
                // fail.
                return 1;
            },
            nullptr);
        char* text = GEOSWKTWriter_write_r(geos.context, writer, moved);
        shifted.emplace_back(static_cast<int>(i), text);
        GEOSFree_r(geos.context, text);
        GEOSGeom_destroy_r(geos.context, moved);
        roadGeometries.push_back(road);
    }
    GEOSWKTWriter_destroy_r(geos.context, writer);
    // The tree stores bare pointers and does not own the roads. They must stay alive while it is
    // queried, so the tree is destroyed first and the roads after it.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(geos.context, 10);
    for (GEOSGeometry* road : roadGeometries)
        GEOSSTRtree_insert_r(geos.context, tree, road, road);

    DataStore* beside = codedLineLayer("shifted", shifted);
    DataStore* result = emptyLike(beside, m_data + "/remade.shp");
    DataLineStringRemake* op = DataLineStringRemake::create();
    op->addStandardDataStore(roads);
    op->addOperateDataStore(beside);
    op->addResOperateDataStore(result);
    op->setBufferDis(5);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(op->process()) << LastError::text();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    DataLineStringRemake::destroy(op);
    std::printf("[ remade ] run %.2f s\n", seconds);

    const StoreContent content = contentOf(result);
    EXPECT_EQ(content.geometries.size(), shifted.size());
    EXPECT_EQ(ogrFeatureCount(m_data + "/remade.shp", "remade"), static_cast<long>(shifted.size()));
    // How far the remade line strays from the network: the largest distance
    // of its points, 20 m apart, to the roads (the directed Hausdorff
    // distance).
    double worst = 0;
    std::size_t remade = 0;
    for (const auto& entry : content.geometries) {
        // A line counts as remade when its written text differs from the text handed in under the
        // same code.
        remade += entry.second != shifted[static_cast<std::size_t>(content.codes.at(entry.first))].second ? 1 : 0;
        GEOSGeometry* line = geos.read(entry.second);
        ASSERT_NE(line, nullptr);
        // Points are added so that no gap exceeds 20 m, and the old vertices stay: a segment of 50
        // m becomes three pieces of about 16.7 m.
        GEOSGeometry* dense = GEOSDensify_r(geos.context, line, 20.0);
        GEOSGeometry* points = GEOSGeom_extractUniquePoints_r(geos.context, dense);
        GEOSGeometry* box = GEOSEnvelope_r(geos.context, line);
        // The margin of 5.5 is wider than the limit of 5 tested below. A road the query leaves out
        // is farther than 5.5 from the whole line, so leaving it out cannot turn a point within
        // the limit into one beyond it.
        GEOSGeometry* reach = GEOSBuffer_r(geos.context, box, 5.5, 1);
        GEOSGeom_destroy_r(geos.context, box);
        std::vector<const GEOSGeometry*> near;
        GEOSSTRtree_query_r(
            geos.context, tree, reach,
            [](void* item, void* data) {
                // The lambda captures nothing, as GEOS needs a plain function pointer; the vector
                // arrives through the last argument of the query.
                static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(static_cast<const GEOSGeometry*>(item));
            },
            &near);
        for (int k = 0; k < GEOSGetNumGeometries_r(geos.context, points); ++k) {
            // With no road near, this start value survives into worst and fails the test.
            double nearest = 1e300;
            for (const GEOSGeometry* road : near) {
                double distance = 0;
                if (GEOSDistance_r(geos.context, road, GEOSGetGeometryN_r(geos.context, points, k), &distance) == 1)
                    nearest = std::min(nearest, distance);
            }
            worst = std::max(worst, nearest);
        }
        GEOSGeom_destroy_r(geos.context, reach);
        GEOSGeom_destroy_r(geos.context, points);
        GEOSGeom_destroy_r(geos.context, dense);
        GEOSGeom_destroy_r(geos.context, line);
    }
    EXPECT_LE(worst, 5.0);
    GEOSSTRtree_destroy_r(geos.context, tree);
    for (GEOSGeometry* road : roadGeometries)
        GEOSGeom_destroy_r(geos.context, road);
    EXPECT_GT(remade, 0u);
    std::printf("[ remade ] %zu lines, %zu remade, farthest point %.3f m from the roads\n", content.geometries.size(),
                remade, worst);
}

} // namespace
