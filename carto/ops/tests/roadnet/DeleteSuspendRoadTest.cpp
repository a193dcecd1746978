/*
 * Runs DeleteSuspendRoad over small road layers and anchor points, then measures by road code how
 * much length is left. Each row of the case table builds its own layers, hands them to a new
 * builder, sets the buffer and the limit, and calls exportResultData. The written layer gives the
 * lengths, while the builder's topology, read before the builder goes out of scope, shows whether
 * an anchor left a vertex. The second test checks that short layer lists and a refusing result
 * answer false and leave a reason in LastError.
 */
#include "../OperatorTestSupport.h"

#include <CartoOps/roadnet/DeleteSuspendRoad.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <type_traits>

namespace CartoOperatorTests {
namespace {

using Vel::CartoKernel::DeleteSuspendRoad;

class DeleteSuspendRoadTest : public TopoOpsTest {
protected:
    // The vertex count of the topology's arc of the road with this code
    // (the first arc whose line ends at the point).
    static std::size_t vertexCountEndingAt(Algorithm::Topology* topology, double x, double y)
    {
        // Both ends of an arc are compared, so the direction in which the line was drawn does not
        // matter; coordinates may differ by less than 1e-9.
        for (Algorithm::TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr || arc->getLineString() == nullptr)
                continue;
            for (const Geometries::Point& end : {arc->getStartPoint(), arc->getEndPoint()})
                if (std::fabs(end.getX() - x) < 1e-9 && std::fabs(end.getY() - y) < 1e-9)
                    return arc->getPointsCount();
        }
        // No arc ends at the point. A cut dangle no longer reaches its old free end, so the case
        // table asks for a count only where the dangle stays whole.
        return 0;
    }
};

static_assert(!std::is_copy_constructible<DeleteSuspendRoad>::value, "the builder has one owner");

// A main road (code 1) with a dangle (code 2) hanging from (50 0) up to a
// free end at (50 100), and an isolated road (code 3): what is left of each
// after the cut.
TEST_F(DeleteSuspendRoadTest, TailsBeyondTheAnchorNearestTheNetworkGoWhenShort)
{
    struct Case {
        const char* what;
        const char* dangle;
        std::vector<std::string> anchors;
        double limit;
        bool isolate;
        double dangleLength;
        double isolatedLength;
        std::size_t dangleVertices; // of the dangle's arc after the run, 0 to skip
    };
    // With the buffer of 5, the anchor (52 70) lies 2 from the dangle and meets it at (50 70),
    // leaving a tail of 100 - 70 = 30. Limit 50 takes the tail and 70 remains; limit 20 keeps all
    // 100, but the foot stays as a third vertex. The anchor (60 70) is 10 away, so the line keeps
    // its 2 vertices. The isolated road is divided at (300 80) into 80 and 20, and with the flag
    // the 20 goes.
    const Case cases[] = {
        {"tail of 30, limit 50", "LINESTRING(50 0,50 100)", {"POINT(52 70)"}, 50, false, 70, 100, 0},
        {"tail of 30, limit 20", "LINESTRING(50 0,50 100)", {"POINT(52 70)"}, 20, false, 100, 100, 3},
        {"two anchors: cut at the one nearer the junction", "LINESTRING(50 0,50 100)",
         {"POINT(51 80)", "POINT(51 60)"}, 50, false, 60, 100, 0},
        {"an anchor beyond the buffer", "LINESTRING(50 0,50 100)", {"POINT(60 70)"}, 50, false, 100, 100, 2},
        {"an anchor onto an existing vertex adds none", "LINESTRING(50 0,50 70,50 100)", {"POINT(52 70)"}, 20,
         false, 100, 100, 3},
        // Drawn from the free end: the anchor read second is inserted ahead
        // of the first, whose vertex moves on by one.
        {"two anchors inserted on one arc", "LINESTRING(50 100,50 50,50 0)", {"POINT(51 20)", "POINT(51 80)"}, 100,
         false, 20, 100, 0},
        {"an isolated road without the flag", "LINESTRING(50 0,50 100)", {"POINT(301 80)"}, 50, false, 100, 100, 0},
        {"an isolated road with the flag loses its short side", "LINESTRING(50 0,50 100)", {"POINT(301 80)"}, 50,
         true, 100, 80, 0},
        {"an isolated road with two anchors", "LINESTRING(50 0,50 100)", {"POINT(301 80)", "POINT(301 30)"}, 50,
         true, 100, 100, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Numbered names give each case its own layers, so lengths written by one case cannot add
        // to those of the next.
        const std::string tag = std::to_string(n++);
        DataStore* roads = layerOf(("dsrRoads" + tag).c_str(), Geometries::GeometryType_LineString,
                                   std::vector<TopoOpsFeature>{{"LINESTRING(0 0,100 0)", 1},
                                                               {c.dangle, 2},
                                                               {"LINESTRING(300 0,300 100)", 3}});
        DataStore* points = layerOf(("dsrPoints" + tag).c_str(), Geometries::GeometryType_Point, c.anchors);
        DataStore* result = resultLayer(("dsrResult" + tag).c_str(), Geometries::GeometryType_LineString);
        DeleteSuspendRoad op;
        op.addOriginDataStore(roads);
        op.addOriginDataStorePoint(points);
        op.addResultDataStoreLine(result);
        op.setBufferDistance(5);
        op.setLimitLength(c.limit);
        // Set only when the case asks for it, so the other rows run with the builder's default.
        if (c.isolate)
            op.setDealIsolateArc(true);
        LastError::clear();
        ASSERT_TRUE(op.exportResultData()) << c.what << ": " << LastError::text();
        // Subscripting the map yields 0 for a code that was not written, so a road lost entirely
        // fails the length comparison.
        std::map<int, double> lengths = lengthByCode(result);
        EXPECT_NEAR(lengths[1], 100, 1e-9) << c.what;
        EXPECT_NEAR(lengths[2], c.dangleLength, 1e-9) << c.what;
        EXPECT_NEAR(lengths[3], c.isolatedLength, 1e-9) << c.what;
        // Length alone cannot tell an untouched road from one that gained a vertex on its straight
        // course, so the topology is asked for the count.
        if (c.dangleVertices != 0) {
            EXPECT_EQ(vertexCountEndingAt(op.getTopology(), 50, 100), c.dangleVertices) << c.what;
        }
    }
}

// Refusals before anything is written, and the builder's verdict.
TEST_F(DeleteSuspendRoadTest, MissingOrShortLayerListsAndRefusedResultsAnswerFalse)
{
    DataStore* roads = layerOf("dsrBadRoads", Geometries::GeometryType_LineString, {"LINESTRING(0 0,100 0)"});
    DataStore* roads2 = layerOf("dsrBadRoads2", Geometries::GeometryType_LineString, {"LINESTRING(0 9,100 9)"});
    DataStore* points = layerOf("dsrBadPoints", Geometries::GeometryType_Point, {"POINT(50 1)"});
    DataStore* result = resultLayer("dsrBadResult", Geometries::GeometryType_LineString);
    {
        DeleteSuspendRoad op;
        op.addOriginDataStore(roads);
        op.addResultDataStoreLine(result);
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << "no point layer";
        EXPECT_TRUE(LastError::has());
    }
    {
        DeleteSuspendRoad op;
        op.addOriginDataStore(roads);
        op.addOriginDataStore(roads2);
        op.addOriginDataStorePoint(points);
        op.addResultDataStoreLine(result);
        LastError::clear();
        EXPECT_FALSE(op.exportResultData()) << "two road layers, one result";
        EXPECT_TRUE(LastError::has());
        // A null topology shows that the layer counts were refused before anything was built.
        EXPECT_EQ(op.getTopology(), nullptr);
    }
    // Both refused builders were given this same result layer, so one check covers them.
    EXPECT_TRUE(wktsOf(result).empty());

    // The refusing result is tried only when shapefiles are available; otherwise the test ends
    // here with the checks above done.
    if (!m_haveShapefiles)
        return;
    RefusingResult refusing = refusingResult("dsrRefusing");
    ASSERT_NE(refusing.store, nullptr);
    DeleteSuspendRoad op;
    op.addOriginDataStore(roads);
    op.addOriginDataStorePoint(points);
    op.addResultDataStoreLine(refusing.store);
    LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace CartoOperatorTests
