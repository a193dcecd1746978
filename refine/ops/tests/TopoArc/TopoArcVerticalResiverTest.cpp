#include "../RefineOpsTestSupport.h"

#include <RefineOps/TopoArc/TopoArcVerticalResiver.h>

#include <OverlayOps/DataSpatialCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::TopoArcVerticalResiver;

// A road leaving a stream at an angle, and a 3.6 m road leaving it too.
const std::vector<std::string> kResiverRoads = {"LINESTRING (50 0, 53 4, 53 30)", "LINESTRING (20 0, 22 3)"};
const std::vector<std::string> kResiverStream = {"LINESTRING (0 0, 100 0)"};

class TopoArcVerticalResiverTest : public RefineOpsFolderTest {
public:
    TopoArcVerticalResiverTest() : RefineOpsFolderTest("refineops-resiver") {}

    // Roads (layer 0) revised against the stream (layer 1) within 10 m.
    TopoArcVerticalResiver* resiverOnFixture(const std::string& name)
    {
        TopoArcVerticalResiver* op = TopoArcVerticalResiver::create();
        m_roads = lineLayer(name + "_roads", kResiverRoads);
        m_stream = lineLayer(name + "_stream", kResiverStream, 100);
        op->addSourceLayer(m_roads);
        op->addSourceLayer(m_stream);
        op->addResLayerID(1);
        op->setDistanceEpsilon(10);
        op->setTopoProcessType(63);
        return op;
    }

    DataStore* m_roads = nullptr;
    DataStore* m_stream = nullptr;
};

// The vertex of the written line next to the point, by CODE.
bool resiverLeavesAtRightAngle(DataStore* result, int code)
{
    for (const auto& entry : contentOf(result).codes) {
        if (entry.second != code)
            continue;
        GeometryPtr line = wkt(contentOf(result).geometries.at(entry.first));
        const auto* l = dynamic_cast<const Geometries::LineString*>(line.get());
        if (l == nullptr || l->getPointsCount() < 2)
            return false;
        return std::fabs(l->getPoint(1).getX() - l->getPoint(0).getX()) < 1e-9;
    }
    return false;
}

// The branches leave the stream at right angles, the short one with its far
// end on the perpendicular; without process layer ids every layer is
// written, the stream included; with them, only the process layers.
TEST_F(TopoArcVerticalResiverTest, ProcessLayerIdsChooseTheLayersWritten)
{
    static_assert(!std::is_copy_constructible<TopoArcVerticalResiver>::value, "reviser copied");
    static_assert(!std::is_copy_assignable<TopoArcVerticalResiver>::value, "reviser assigned");
    for (const bool processIds : {false, true}) {
        SCOPED_TRACE(processIds);
        const std::string name = processIds ? "ids" : "all";
        TopoArcVerticalResiver* op = resiverOnFixture(name);
        if (processIds)
            op->addProcessLayerID(0);
        ASSERT_TRUE(op->process()) << LastError::text();
        EXPECT_EQ(op->getTopology(), op->getDataSpatialCheck()->getTopology());
        StoreCoreVectorT<DataStore*> results;
        results.push_back(emptyLike(m_roads, m_data + "/" + name + "_roads_out.shp"));
        results.push_back(emptyLike(m_stream, m_data + "/" + name + "_stream_out.shp"));
        ASSERT_TRUE(op->exportResultData(results)) << LastError::text();
        EXPECT_EQ(contentOf(results[0]).geometries.size(), 2u);
        EXPECT_TRUE(resiverLeavesAtRightAngle(results[0], 0));
        EXPECT_TRUE(resiverLeavesAtRightAngle(results[0], 1));
        EXPECT_EQ(contentOf(results[1]).geometries.size(), processIds ? 0u : 1u);
        TopoArcVerticalResiver::destroy(op);
        EXPECT_EQ(op, nullptr);
    }
}

// Every process reads the layers again: a road added to the layer between
// two calls is in the second topology. Without restricting layers or a
// distance the kernel refuses and process says why.
TEST_F(TopoArcVerticalResiverTest, EveryProcessBuildsFromTheLayers)
{
    TopoArcVerticalResiver* op = resiverOnFixture("again");
    ASSERT_TRUE(op->process()) << LastError::text();
    const std::size_t arcs = op->getTopology()->getTopoArcsSize();
    Feature feature(-1, "", m_roads->GetFeatureSchema());
    feature.SetGeometry(wkt("LINESTRING (500 500, 600 500)").release(), true);
    ASSERT_GE(m_roads->InsertFeature(&feature), 0);
    m_roads->ResetReading();
    ASSERT_TRUE(op->process()) << LastError::text();
    EXPECT_EQ(op->getTopology()->getTopoArcsSize(), arcs + 1);
    op->reset();
    op->addSourceLayer(m_roads);
    op->addSourceLayer(m_stream);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("restricting"), std::string::npos) << LastError::text();
    op->addResLayerID(1);
    op->setDistanceEpsilon(0);
    EXPECT_FALSE(op->process());
    EXPECT_NE(LastError::text().find("distance"), std::string::npos) << LastError::text();
    TopoArcVerticalResiver::destroy(op);
    TopoArcVerticalResiver* empty = TopoArcVerticalResiver::create();
    EXPECT_FALSE(empty->process());
    EXPECT_TRUE(LastError::has());
    TopoArcVerticalResiver::destroy(empty);
}

// The path form writes one shapefile per path, after the schema of the
// layer it pairs with.
TEST_F(TopoArcVerticalResiverTest, ThePathFormWritesOneShapefilePerPath)
{
    TopoArcVerticalResiver* op = resiverOnFixture("paths");
    op->addProcessLayerID(0);
    ASSERT_TRUE(op->process()) << LastError::text();
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    const std::vector<std::string> paths = {out + "/roads.shp"};
    StoreCoreVectorT<const char*> resultPaths = pathListOf(paths);
    ASSERT_TRUE(op->exportResultData(resultPaths)) << LastError::text();
    EXPECT_EQ(shapefilesIn(out), std::vector<std::string>{"roads.shp"});
    EXPECT_EQ(ogrFeatureCount(out + "/roads.shp", "roads"), 2);
    TopoArcVerticalResiver::destroy(op);
}

} // namespace
