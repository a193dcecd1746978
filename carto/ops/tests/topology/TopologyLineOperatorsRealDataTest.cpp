// The Liechtenstein roads through the line topology operators: linked by
// name, squared, end-repaired, and the buildings' representative points
// extended to them. Every run keeps the topology consistent and the
// written lines valid; the linking and the extension keep the roads' total
// length, and a second run writes the same. Squared corners are right
// within the angle limit, end repair moves only dangling ends, and every
// extension ends on a road.

#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataPointExtendToLine.h>
#include <CartoOps/topology/DataPolylineEndRepair.h>
#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>
#include <CartoOps/topology/DataTopologyRectangularity.h>

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <cmath>
#include <map>
#include <utility>

// Under the sanitizers (where a run over all roads takes seconds) the
// roads west of two fifths of their extent are used, the extension works
// on every fourth building and each operator runs once.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VEL_CARTO_LINE_TOPOLOGY_SANITIZED 1
#endif
#endif
#ifdef VEL_CARTO_LINE_TOPOLOGY_SANITIZED
const int kLineTopologyBuildingStep = 4;
const double kLineTopologyRoadShare = 0.4;
// With a single run the comparison with the first run's output is never reached; the other checks
// still apply.
const int kLineTopologyRuns = 1;
#else
const int kLineTopologyBuildingStep = 1;
const double kLineTopologyRoadShare = 1.0;
const int kLineTopologyRuns = 2;
#endif

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataPointExtendToLine;
using Vel::CartoKernel::DataPolylineEndRepair;
using Vel::CartoKernel::DataTopologyLinkLine;
using Vel::CartoKernel::DataTopologyRectangularity;

// Adds up the arcs of one layer. Null entries in the arc list are skipped, as in the other helpers
// here. Because cutting or joining arcs does not change the sum, the tests can compare it before
// and after an operator.
double lineTopologyArcLength(Algorithm::Topology* topology, int layerId)
{
    double length = 0.0;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getLayerID() == layerId && arc->getLineString() != nullptr)
            length += arc->getLineString()->getLength();
    return length;
}

using LineTopologyXY = std::pair<double, double>;

// The number of arc ends of the layer at each node point.
std::map<LineTopologyXY, int> lineTopologyNodeDegrees(Algorithm::Topology* topology, int layerId)
{
    // Points are matched by their exact coordinates, without tolerance, so ends that differ in the
    // last digit count as separate nodes. A free end gets 1 and a junction of three arcs 3. A
    // closed arc adds 2 at its own point and so never looks dangling by itself.
    std::map<LineTopologyXY, int> degrees;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLayerID() != layerId)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        if (line == nullptr || line->isEmpty())
            continue;
        ++degrees[{line->getStart().getX(), line->getStart().getY()}];
        ++degrees[{line->getEnd().getX(), line->getEnd().getY()}];
    }
    return degrees;
}

// The interior vertices of the layer's arcs.
std::map<LineTopologyXY, int> lineTopologyInnerVertices(Algorithm::Topology* topology, int layerId)
{
    std::map<LineTopologyXY, int> vertices;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLayerID() != layerId || arc->getLineString() == nullptr)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        // Written as i + 1 < count because the count is unsigned: count - 1 would wrap to a huge
        // number for an empty line. Four points give the indices 1 and 2.
        for (std::uint64_t i = 1; i + 1 < line->getPointsCount(); ++i)
            ++vertices[{line->getPoint(i).getX(), line->getPoint(i).getY()}];
    }
    return vertices;
}

// The worst departure from a right angle, in radians, at the interior
// vertices of the layer's arcs that are not among the given ones (the
// corners squaring put in), and how many there are.
std::pair<double, int> lineTopologyNewCornerWorst(Algorithm::Topology* topology, int layerId,
                                                   const std::map<LineTopologyXY, int>& before)
{
    double worst = 0.0;
    int corners = 0;
    for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
        if (arc == nullptr || arc->getLayerID() != layerId || arc->getLineString() == nullptr)
            continue;
        const Geometries::LineString* line = arc->getLineString();
        for (std::uint64_t i = 1; i + 1 < line->getPointsCount(); ++i) {
            const Geometries::Point& at = line->getPoint(i);
            // A vertex the squaring did not touch keeps its exact coordinates and is found in
            // before. What remains are the corners it created.
            if (before.count({at.getX(), at.getY()}) != 0)
                continue;
            const Geometries::Point& a = line->getPoint(i - 1);
            const Geometries::Point& b = line->getPoint(i + 1);
            // Takes the directions from the vertex to both neighbours. Their difference can exceed
            // half a turn: 170 and -100 degrees are 270 apart, which the next step folds to 360 -
            // 270 = 90, a right angle with no departure.
            const double angle = std::fabs(std::atan2(a.getY() - at.getY(), a.getX() - at.getX()) -
                                           std::atan2(b.getY() - at.getY(), b.getX() - at.getX()));
            const double inner = angle > M_PI ? 2 * M_PI - angle : angle;
            worst = std::max(worst, std::fabs(inner - M_PI / 2));
            ++corners;
        }
    }
    // Without new corners the result is {0, 0}, which looks like a perfect fit; the caller
    // therefore also checks that the count is above zero.
    return {worst, corners};
}

// Supplies the roads and buildings to the tests below and skips them when the provider or the data
// are not there. On a reduced run m_roads points to the smaller copy, so the tests need not know
// which one they use.
class TopologyLineOperatorsRealDataTest : public TopoOpsTest {
protected:
    void SetUp() override
    {
        TopoOpsTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so this one has to stop
        // by itself before it uses what the base did not set up.
        if (HasFatalFailure())
            return;
        // A skip in SetUp returns at once, and the test body is then not run.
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
        // An extent from 0 to 100 with a share of 0.4 gives a limit of 40.
        const double westOf = extent.getMinX() + extent.getWidth() * share;
        const int name = m_roads->GetFeatureSchema()->GetFieldIndex("name");
        // The spatial index is not updated during the inserts; it is switched on again once the
        // last road is in.
        layer->SetUpdateSpatialIndex(false);
        m_roads->ResetReading();
        while (Feature* feature = m_roads->GetNextFeature()) {
            // A road counts as western if its eastern edge lies within the limit. One that crosses
            // the limit is left out whole, not cut, so the copied lines keep their full shape.
            if (feature->GetGeometry() != nullptr && feature->GetGeometry()->getEnvelope().getMaxX() <= westOf) {
                Feature target(-1, "", layer->GetFeatureSchema());
                target.FillDefault();
                // The name is copied when the source has such a field and this feature a value for
                // it; otherwise the default from FillDefault stands.
                // RoadsLinkedByNameKeepTheirLength groups by this value.
                if (name >= 0 && feature->Attributemap().find(name))
                    target.ChangeAttribute(2, feature->Attributemap().at(name));
                target.SetGeometry(feature->GetGeometry(), false);
                // EXPECT and not ASSERT, because a fatal assertion returns without a value and
                // can't be used in a function that returns a pointer.
                EXPECT_GE(layer->InsertFeature(&target), 0);
            }
            // Comes after the insert, since target was given the geometry of this feature. Skipped
            // features reach this line too.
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
// Compares the arcs of the freshly built topology with the lines written by linkLine. Joining must
// lower their number but keep the total length, so neither a lost nor a doubled piece would pass.
// The tests from here on need GEOS and are compiled just where it is available.
TEST_F(TopologyLineOperatorsRealDataTest, RoadsLinkedByNameKeepTheirLength)
{
    std::vector<std::string> firstRun;
    for (int run = 0; run < kLineTopologyRuns; ++run) {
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
        // Length and arc count are taken before linkLine, so they describe the roads as cut at
        // their crossings, not the joined runs.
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
        // The tolerance grows with the total: a length of 1,000,000 may be off by 0.001, enough
        // for the rounding of a long sum but not for a missing road.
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
    // Ten degrees, about 0.1745 rad. The same value limits the squaring and, further down, the
    // check of the corners it made.
    const double angleEpsilon = 10 * M_PI / 180.0;
    std::vector<std::string> firstSquared;
    std::vector<std::string> firstRepaired;
    for (int run = 0; run < kLineTopologyRuns; ++run) {
        const std::string squaredName = "squared" + std::to_string(run);
        DataStore* squared = resultLayer(squaredName.c_str(), Geometries::GeometryType_LineString);
        ASSERT_NE(squared, nullptr);
        DataTopologyRectangularity square;
        square.addSourceDataStore(m_roads);
        square.addOutputDataStore(squared);
        square.setDistanceEpsilon(10.0);
        square.setDistanceRateEpsilon(2.0);
        square.setAngleEpsilon(angleEpsilon);
        square.setIsOnlyArcBuilder(true);
        square.setFuzzyTolerance(0.001);
        square.buildTopology();
        ASSERT_NE(square.getTopology(), nullptr);
        // Has to be recorded before rectangularity, which changes the arcs of this topology;
        // afterwards old and new vertices could no longer be told apart.
        const std::map<LineTopologyXY, int> inner = lineTopologyInnerVertices(square.getTopology(), 0);
        square.rectangularity();
        expectTopologyConsistent(square.getTopology(), "squared roads");
        const std::pair<double, int> corners = lineTopologyNewCornerWorst(square.getTopology(), 0, inner);
        RecordProperty("squaredCorners", corners.second);
        EXPECT_GT(corners.second, 0) << "some road corners squared";
        // The small addition allows for rounding when the angle is computed again from the stored
        // coordinates.
        EXPECT_LE(corners.first, angleEpsilon + 1e-9) << "a squared corner off a right angle";
        ASSERT_TRUE(square.exportResult()) << LastError::text();
        TopoOpsGeos geos;
        EXPECT_TRUE(geos.allValid(geos.read(squared)));
        expectOpensWithOgrinfo(squaredName.c_str());

        const std::string repairedName = "repaired" + std::to_string(run);
        DataStore* repaired = resultLayer(repairedName.c_str(), Geometries::GeometryType_LineString);
        ASSERT_NE(repaired, nullptr);
        DataPolylineEndRepair ends;
        // The end repair starts from m_roads, not from the squared layer, so each operator is
        // checked on its own and a failure in one does not carry over.
        ends.addOriginDataStore(m_roads);
        ends.addResultDataStore(repaired);
        ends.setFuzzyTolerance(0.001);
        ends.setEndTwoPointLength(5.0);
        ends.setEndAngle(60 * M_PI / 180.0);
        ends.setEndLengthScale(0.2);
        ends.buildTopology();
        ASSERT_NE(ends.getTopology(), nullptr);
        // Node degrees before the repair, to be compared with those after it. Positions are
        // matched exactly, so a junction moved by the smallest amount would be reported.
        const std::map<LineTopologyXY, int> degreesBefore = lineTopologyNodeDegrees(ends.getTopology(), 0);
        ASSERT_TRUE(ends.process()) << LastError::text();
        expectTopologyConsistent(ends.getTopology(), "repaired roads");
        // Nodes where two or more arcs meet stay where they are with the
        // same arcs; only the ends of one arc may move.
        const std::map<LineTopologyXY, int> degreesAfter = lineTopologyNodeDegrees(ends.getTopology(), 0);
        int kept = 0;
        int danglingBefore = 0;
        int danglingAfter = 0;
        for (const auto& node : degreesBefore) {
            if (node.second == 1) {
                ++danglingBefore;
                continue;
            }
            ++kept;
            const auto after = degreesAfter.find(node.first);
            // Both position and degree must match. A junction of three arcs that came back with
            // four would mean that a repaired end had been attached to it.
            EXPECT_TRUE(after != degreesAfter.end() && after->second == node.second)
                << "node at " << node.first.first << " " << node.first.second << " of degree " << node.second;
        }
        for (const auto& node : degreesAfter) {
            if (node.second == 1)
                ++danglingAfter;
            else
                EXPECT_EQ(degreesBefore.count(node.first), 1u)
                    << "new node at " << node.first.first << " " << node.first.second;
        }
        // Guards against a topology without junctions, for which the loop above would check
        // nothing.
        EXPECT_GT(kept, 0);
        EXPECT_EQ(danglingAfter, danglingBefore) << "dangling ends neither joined nor cut";
        ASSERT_TRUE(ends.exportResultData()) << LastError::text();
        EXPECT_TRUE(geos.allValid(geos.read(repaired)));
        expectOpensWithOgrinfo(repairedName.c_str());
        if (run == 0) {
            firstSquared = wktsOf(squared);
            firstRepaired = wktsOf(repaired);
        } else {
            EXPECT_EQ(wktsOf(squared), firstSquared) << "a second squaring writes the same";
            EXPECT_EQ(wktsOf(repaired), firstRepaired) << "a second end repair writes the same";
        }
    }
}

TEST_F(TopologyLineOperatorsRealDataTest, BuildingPointsExtendedOntoTheRoads)
{
    DataStore* points = resultLayer("buildingPoints", Geometries::GeometryType_Point);
    ASSERT_NE(points, nullptr);
    TopoOpsGeos geos;
    {
        // Each building is turned into one point inside it. Inserting the points into a layer
        // first lets the operator read them like any other source.
        const std::vector<GEOSGeometry*> buildings = geos.read(m_buildings);
        points->SetUpdateSpatialIndex(false);
        for (std::size_t i = 0; i < buildings.size(); i += kLineTopologyBuildingStep) {
            // GEOS puts this point on the polygon itself, whereas a centroid can fall outside a
            // building of L or U shape.
            GEOSGeometry* inside = geos.keep(GEOSPointOnSurface_r(geos.handle, buildings[i]));
            double x = 0.0;
            double y = 0.0;
            // The GEOS getters return 1 on success. A building without a usable point is left out,
            // which is why the expected number of extensions is later taken from the points layer
            // and not from the buildings.
            if (inside == nullptr || GEOSGeomGetX_r(geos.handle, inside, &x) != 1 || GEOSGeomGetY_r(geos.handle, inside, &y) != 1)
                continue;
            Feature feature(-1, "", points->GetFeatureSchema());
            feature.SetGeometry(Geometries::GeometryFactory::createPoint(x, y), true);
            ASSERT_GE(points->InsertFeature(&feature), 0);
        }
        points->SetUpdateSpatialIndex(true);
        points->ResetReading();
    }
    std::vector<GEOSGeometry*> roadLines = geos.read(m_roads);
    // Preparing the collected roads once makes the many distance queries below cheaper. The
    // prepared geometry refers to the collection, which must therefore exist as long as it is
    // used.
    const GEOSPreparedGeometry* roads = GEOSPrepare_r(geos.handle, geos.collect(roadLines));
    ASSERT_NE(roads, nullptr);
    std::vector<std::string> firstRun;
    for (int run = 0; run < kLineTopologyRuns; ++run) {
        const std::string name = "joined" + std::to_string(run);
        DataStore* joined = resultLayer(name.c_str(), Geometries::GeometryType_LineString);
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
        // Layer 0 holds the roads here although the points were added first; the extensions carry
        // other layer numbers. Measured before process, because extensions may cut a road into
        // more arcs but must not change its length.
        const double roadLength = lineTopologyArcLength(op.getTopology(), 0);
        ASSERT_TRUE(op.process()) << LastError::text();
        // One extension is expected for each point, with none dropped and none made twice.
        EXPECT_EQ(op.getExtensionCount(), featureIdsOf(points).size());
        RecordProperty("extensions", static_cast<int>(op.getExtensionCount()));
        expectTopologyConsistent(op.getTopology(), "extended roads");
        EXPECT_NEAR(lineTopologyArcLength(op.getTopology(), 0), roadLength, roadLength * 1e-9) << "roads kept";
        // Every extension arc has one end on a source road.
        std::size_t extensionArcs = 0;
        std::size_t offRoad = 0;
        for (Algorithm::TopoArc* arc : op.getTopology()->getTopoArcs()) {
            if (arc == nullptr || arc->getLayerID() == 0 || arc->getLineString() == nullptr ||
                arc->getLineString()->isEmpty())
                continue;
            ++extensionArcs;
            // Starts far beyond any real distance. If GEOS can't create a point or measure from
            // it, the value stays, and the arc counts as off the road instead of passing unseen.
            double nearest = 1e300;
            for (const Geometries::Point* end : {&arc->getLineString()->getStart(), &arc->getLineString()->getEnd()}) {
                GEOSGeometry* at = geos.keep(GEOSGeom_createPointFromXY_r(geos.handle, end->getX(), end->getY()));
                double distance = 1e300;
                if (at != nullptr && GEOSPreparedDistance_r(geos.handle, roads, at, &distance) == 1)
                    nearest = std::min(nearest, distance);
            }
            // The same 0.001 as the fuzzy tolerance given to the operator, within which an end may
            // be off the source road. The nearer of the two ends decides, as the other one lies at
            // or towards the building.
            if (nearest > 0.001)
                ++offRoad;
        }
        EXPECT_GT(extensionArcs, 0u);
        EXPECT_EQ(offRoad, 0u) << "extensions ending off the roads";
        const std::vector<GEOSGeometry*> lines = geos.read(joined);
        EXPECT_TRUE(geos.allValid(lines));
        EXPECT_EQ(lines.size(), op.getTopology()->getTopoArcsSize()) << "every arc written once";
        expectOpensWithOgrinfo(name.c_str());
        if (run == 0)
            firstRun = wktsOf(joined);
        else
            EXPECT_EQ(wktsOf(joined), firstRun) << "a second run writes the same";
    }
    // Released here, after the last query and before geos goes out of scope, because the call
    // still needs its handle.
    GEOSPreparedGeom_destroy_r(geos.handle, roads);
}
#endif

} // namespace
} // namespace CartoTopologyTests
