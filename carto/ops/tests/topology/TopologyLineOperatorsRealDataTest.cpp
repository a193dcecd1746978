// The Liechtenstein roads through the line topology operators: linked by
// name, squared, end-repaired, and the buildings' representative points
// extended to them. Every run keeps the topology consistent and the
// written lines valid; the linking and the extension keep the roads' total
// length, and a second run writes the same.

#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataPointExtendToLine.h>
#include <CartoOps/topology/DataPolylineEndRepair.h>
#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>
#include <CartoOps/topology/DataTopologyRectangularity.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <cmath>

// Under the sanitizers (where a run over all roads takes seconds) the
// roads west of two fifths of their extent are used, the extension works
// on every fourth building and the linking runs once.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_CARTO_LINE_TOPOLOGY_SANITIZED 1
#endif
#endif
#ifdef VEL_CARTO_LINE_TOPOLOGY_SANITIZED
const int kLineTopologyBuildingStep = 4;
const double kLineTopologyRoadShare = 0.4;
const int kLineTopologyLinkRuns = 1;
#else
const int kLineTopologyBuildingStep = 1;
const double kLineTopologyRoadShare = 1.0;
const int kLineTopologyLinkRuns = 2;
#endif

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataPointExtendToLine;
using Vel::CartoKernel::DataPolylineEndRepair;
using Vel::CartoKernel::DataTopologyLinkLine;
using Vel::CartoKernel::DataTopologyRectangularity;

double lineTopologyArcLength(Algorithm::Topology* topology, int layerId)
{
    double length = 0.0;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layerId && arc->getLineString() != nullptr)
            length += arc->getLineString()->getLength();
    return length;
}

class TopologyLineOperatorsRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!m_haveShapefiles)
            GTEST_SKIP() << "the shapefile provider is not built";
        m_roads = realLayer("liechtenstein", "roads");
        m_buildings = realLayer("liechtenstein", "buildings");
        if (m_roads == nullptr || m_buildings == nullptr)
            GTEST_SKIP() << "the Liechtenstein data are missing";
        if (kLineTopologyRoadShare < 1.0)
            m_roads = westernRoads(kLineTopologyRoadShare);
        ASSERT_NE(m_roads, nullptr);
    }

    // The roads west of the share of their extent, with their names, in a
    // new layer.
    DataStore* westernRoads(double share)
    {
        DataStore* layer = resultLayer("westernRoads", Geometries::GeometryType_LineString);
        if (layer == nullptr)
            return nullptr;
        const Geometries::Envelope extent = m_roads->GetExtent(true);
        const double westOf = extent.getMinX() + extent.getWidth() * share;
        const int name = m_roads->GetFeatureSchema()->GetFieldIndex("name");
        layer->SetUpdateSpatialIndex(false);
        m_roads->ResetReading();
        while (Feature* feature = m_roads->GetNextFeature()) {
            if (feature->GetGeometry() != nullptr && feature->GetGeometry()->getEnvelope().getMaxX() <= westOf) {
                Feature target(-1, "", layer->GetFeatureSchema());
                target.FillDefault();
                if (name >= 0 && feature->Attributemap().find(name))
                    target.ChangeAttribute(2, feature->Attributemap().at(name));
                target.SetGeometry(feature->GetGeometry(), false);
                EXPECT_GE(layer->InsertFeature(&target), 0);
            }
            Feature::DestroyFeature(feature);
        }
        m_roads->ResetReading();
        layer->SetUpdateSpatialIndex(true);
        layer->ResetReading();
        return layer;
    }

    DataStore* m_roads = nullptr;
    DataStore* m_buildings = nullptr;
};

#ifdef VEL_TEST_HAVE_GEOS
TEST_F(TopologyLineOperatorsRealDataTest, RoadsLinkedByNameKeepTheirLength)
{
    std::vector<std::string> firstRun;
    for (int run = 0; run < kLineTopologyLinkRuns; ++run) {
        const std::string name = "linked" + std::to_string(run);
        DataStore* linked = resultLayer(name.c_str(), Geometries::GeometryType_LineString);
        ASSERT_NE(linked, nullptr);
        DataTopologyLinkLine op;
        op.addSourceDataStore(m_roads);
        op.addOutputDataStore(linked);
        op.addNameField("name");
        op.setFuzzyTolerance(0.001);
        op.buildTopology();
        expectTopologyConsistent(op.getTopology(), "roads");
        const double arcLength = lineTopologyArcLength(op.getTopology(), 0);
        const std::size_t arcs = op.getTopology()->getTopoArcsSize();
        ASSERT_TRUE(op.linkLine()) << LastError::text();
        TopoOpsGeos geos;
        const std::vector<GEOSGeometry*> lines = geos.read(linked);
        EXPECT_LT(lines.size(), arcs) << "runs of one name joined";
        // More features than roads are written: crossings cut the roads,
        // and only runs through nodes of two arcs are joined again.
        RecordProperty("arcs", static_cast<int>(arcs));
        RecordProperty("linked", static_cast<int>(lines.size()));
        EXPECT_TRUE(geos.allValid(lines));
        double length = 0.0;
        for (GEOSGeometry* line : lines)
            length += geos.length(line);
        EXPECT_NEAR(length, arcLength, arcLength * 1e-9);
        expectOpensWithOgrinfo(name.c_str());
        if (run == 0)
            firstRun = wktsOf(linked);
        else
            EXPECT_EQ(wktsOf(linked), firstRun) << "a second run writes the same";
    }
}

TEST_F(TopologyLineOperatorsRealDataTest, RoadsSquaredAndEndRepairedStayConsistent)
{
    DataStore* squared = resultLayer("squared", Geometries::GeometryType_LineString);
    ASSERT_NE(squared, nullptr);
    DataTopologyRectangularity square;
    square.addSourceDataStore(m_roads);
    square.addOutputDataStore(squared);
    square.setDistanceEpsilon(3.0);
    square.setDistanceRateEpsilon(3.0);
    square.setAngleEpsilon(10 * M_PI / 180.0);
    square.setIsOnlyArcBuilder(true);
    square.setFuzzyTolerance(0.001);
    square.buildTopology();
    square.rectangularity();
    expectTopologyConsistent(square.getTopology(), "squared roads");
    ASSERT_TRUE(square.exportResult()) << LastError::text();
    TopoOpsGeos geos;
    EXPECT_TRUE(geos.allValid(geos.read(squared)));
    expectOpensWithOgrinfo("squared");

    DataStore* repaired = resultLayer("repaired", Geometries::GeometryType_LineString);
    ASSERT_NE(repaired, nullptr);
    DataPolylineEndRepair ends;
    ends.addOriginDataStore(m_roads);
    ends.addResultDataStore(repaired);
    ends.setFuzzyTolerance(0.001);
    ends.setEndTwoPointLength(5.0);
    ends.setEndAngle(60 * M_PI / 180.0);
    ends.setEndLengthScale(0.2);
    ends.buildTopology();
    ASSERT_TRUE(ends.process()) << LastError::text();
    expectTopologyConsistent(ends.getTopology(), "repaired roads");
    ASSERT_TRUE(ends.exportResultData()) << LastError::text();
    EXPECT_TRUE(geos.allValid(geos.read(repaired)));
    expectOpensWithOgrinfo("repaired");
}

TEST_F(TopologyLineOperatorsRealDataTest, BuildingPointsExtendedOntoTheRoads)
{
    DataStore* points = resultLayer("buildingPoints", Geometries::GeometryType_Point);
    ASSERT_NE(points, nullptr);
    TopoOpsGeos geos;
    {
        const std::vector<GEOSGeometry*> buildings = geos.read(m_buildings);
        points->SetUpdateSpatialIndex(false);
        for (std::size_t i = 0; i < buildings.size(); i += kLineTopologyBuildingStep) {
            GEOSGeometry* inside = geos.keep(GEOSPointOnSurface_r(geos.handle, buildings[i]));
            double x = 0.0;
            double y = 0.0;
            if (inside == nullptr || GEOSGeomGetX_r(geos.handle, inside, &x) != 1 || GEOSGeomGetY_r(geos.handle, inside, &y) != 1)
                continue;
            Feature feature(-1, "", points->GetFeatureSchema());
            feature.SetGeometry(Geometries::GeometryFactory::createPoint(x, y), true);
            ASSERT_GE(points->InsertFeature(&feature), 0);
        }
        points->SetUpdateSpatialIndex(true);
        points->ResetReading();
    }
    DataStore* joined = resultLayer("joined", Geometries::GeometryType_LineString);
    ASSERT_NE(joined, nullptr);
    DataPointExtendToLine op;
    op.addSrcPointDataStore(points);
    op.addRestrictDataStore(m_roads);
    op.addResLineDataStore(joined);
    op.setFuzzyTolerance(0.001);
    op.setFlagField("FLAG");
    op.setFlagValue("1");
    op.buildTopology();
    ASSERT_NE(op.getTopology(), nullptr);
    const double roadLength = lineTopologyArcLength(op.getTopology(), 0);
    ASSERT_TRUE(op.process()) << LastError::text();
    EXPECT_EQ(op.getExtensionCount(), featureIdsOf(points).size());
    RecordProperty("extensions", static_cast<int>(op.getExtensionCount()));
    expectTopologyConsistent(op.getTopology(), "extended roads");
    EXPECT_NEAR(lineTopologyArcLength(op.getTopology(), 0), roadLength, roadLength * 1e-9) << "roads kept";
    const std::vector<GEOSGeometry*> lines = geos.read(joined);
    EXPECT_TRUE(geos.allValid(lines));
    EXPECT_EQ(lines.size(), op.getTopology()->getTopoArcsSize()) << "every arc written once";
    expectOpensWithOgrinfo("joined");
}
#endif

} // namespace
} // namespace CartoTopologyTests
