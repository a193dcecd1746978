/*
 * Checks the squaring of cut-off corners at two levels. The first test calls the static squareRuns
 * on single lines read from WKT and compares the vertices left, as text, with a table of expected
 * lines. The second drives the whole operator, which needs its sources, limits and outputs first
 * and then buildTopology, rectangularity and exportResult in that order. It adds an edge shared by
 * two polygon layers and a layer kept out of the squaring.
 */
#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataTopologyRectangularity.h>

#include <Geometries/LineString.h>

#include <sstream>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataTopologyRectangularity;

class DataTopologyRectangularityTest : public TopoOpsTest {};

std::string formatRectangularityNumber(double value)
{
    // The stream's default of six significant digits drops rounding noise, so a computed
    // 10.0000000001 still compares equal to an expected 10.
    std::ostringstream out;
    out << value + 0.0; // -0 reads as 0
    return out.str();
}

// The vertices of a line WKT, squared with the limits (lengths given plain,
// squared here).
std::string rectangularitySquared(const std::string& text, double distance, double rate, double angle,
                                  std::uint64_t maxGroup)
{
    GeometryPtr geometry = wkt(text);
    auto* line = dynamic_cast<Geometries::LineString*>(geometry.get());
    // Text that parses to another geometry type ends here. The returned words match no expected
    // line, so the case fails with a readable message.
    if (line == nullptr)
        return "not a line";
    DataTopologyRectangularity::Limits limits;
    // Distance and rate go in squared, the angle as it is. A plain 2 stored in distance2 would act
    // as a limit of 1.414.
    limits.distance2 = distance * distance;
    limits.rate2 = rate * rate;
    limits.angleEpsilon = angle;
    limits.maxGroupCount = maxGroup;
    limits.fuzzyTolerance = 1e-9;
    DataTopologyRectangularity::squareRuns(*line, limits);
    std::string out;
    for (const Geometries::Point& p : line->getPoints())
        out += (out.empty() ? "" : ",") + formatRectangularityNumber(p.getX()) + " "
               + formatRectangularityNumber(p.getY());
    return out;
}

// Runs of short segments between two long ones near a right angle: which
// are squared and which are left.
TEST_F(DataTopologyRectangularityTest, ShortRunsBetweenPerpendicularLongSegmentsEndAtTheirIntersection)
{
    struct Case {
        const char* what;
        const char* line;
        double distance;
        double rate;
        double angle;
        std::uint64_t maxGroup;
        const char* expected;
    };
    // In the first case the short segment is 1.414 long, under the limit of 2, and its neighbours
    // of length 9 cross at (0 0), which replaces both its ends. The staircase has three short
    // segments and needs a maxGroupCount of 4, just as the single segment needs 2. In the case
    // beyond the epsilon each short segment passes 1.45, but the crossing at (0 3) lies about 2.12
    // from the run.
    const Case cases[] = {
        {"an L corner cut by one short segment", "LINESTRING(0 10,0 1,1 0,10 0)", 2, 2, 0, 2, "0 10,0 0,10 0"},
        {"angleEpsilon 0 leaves a corner off a right angle", "LINESTRING(0 10,0.5 1,1.5 0,10 0)", 2, 2, 0, 2,
         "0 10,0.5 1,1.5 0,10 0"},
        {"within angleEpsilon it is squared", "LINESTRING(0 10,0.5 1,1.5 0,10 0)", 2, 2, 0.1, 2, "squared"},
        {"a following segment shorter than the rate times the short one", "LINESTRING(0 10,0 1,1 0,2 0)", 2, 2, 0,
         2, "0 10,0 1,1 0,2 0"},
        {"a staircase of three short segments with maxGroupCount 2",
         "LINESTRING(0 10,0 1.5,0.7 1.2,1.2 0.6,1.5 0,10 0)", 2, 2, 0, 2,
         "0 10,0 1.5,0.7 1.2,1.2 0.6,1.5 0,10 0"},
        {"the staircase with maxGroupCount 3", "LINESTRING(0 10,0 1.5,0.7 1.2,1.2 0.6,1.5 0,10 0)", 2, 2, 0, 3,
         "0 10,0 1.5,0.7 1.2,1.2 0.6,1.5 0,10 0"},
        {"the staircase with maxGroupCount 4", "LINESTRING(0 10,0 1.5,0.7 1.2,1.2 0.6,1.5 0,10 0)", 2, 2, 0, 4,
         "0 10,0 0,10 0"},
        {"an intersection beyond the epsilon of the run", "LINESTRING(0 20,0 6,1 5,2 4,3 3,20 3)", 1.45, 2, 0, 4,
         "0 20,0 6,1 5,2 4,3 3,20 3"},
        {"three vertices", "LINESTRING(0 10,1 0,10 0)", 20, 0, 1.5, 4, "0 10,1 0,10 0"},
        {"maxGroupCount 1 squares nothing", "LINESTRING(0 10,0 1,1 0,10 0)", 2, 2, 0, 1, "0 10,0 1,1 0,10 0"},
    };
    for (const Case& c : cases) {
        const std::string got = rectangularitySquared(c.line, c.distance, c.rate, c.angle, c.maxGroup);
        // These neighbours are about 0.056 rad off a right angle and cross near (0.5556 0). Two
        // commas mean three vertices, so both ends of the short segment became one point.
        if (std::string(c.expected) == "squared") {
            EXPECT_EQ(std::count(got.begin(), got.end(), ','), 2) << c.what << ": " << got;
            EXPECT_EQ(got.substr(0, 5), "0 10,") << c.what << ": " << got;
        } else {
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
}

// The boundary of two polygon layers is one arc: squared once, both
// polygons follow; a restricted line layer comes out as it went in.
TEST_F(DataTopologyRectangularityTest, ASharedBoundaryIsSquaredOnceForBothPolygonsAndRestrictedLayersStay)
{
    DataStore* inner = layerOf("inner", Geometries::GeometryType_Polygon, {"POLYGON((0 0,10 0,10 9,9 10,0 10,0 0))"});
    DataStore* outer = layerOf("outer", Geometries::GeometryType_Polygon,
                               {"POLYGON((10 0,20 0,20 20,0 20,0 10,9 10,10 9,10 0))"});
    DataStore* kept = layerOf("kept", Geometries::GeometryType_LineString, {"LINESTRING(50 10,50 1,51 0,60 0)"});
    DataStore* results[] = {resultLayer("innerOut", Geometries::GeometryType_Polygon),
                            resultLayer("outerOut", Geometries::GeometryType_Polygon),
                            resultLayer("keptOut", Geometries::GeometryType_LineString)};
    ASSERT_NE(results[2], nullptr);
    DataTopologyRectangularity op;
    EXPECT_FALSE(op.exportResult()) << "no topology";
    op.addRestrictRectangularityOfDataStores(kept, true);
    op.addRestrictRectangularityOfDataStores(kept, false);
    // The cut from (10 9) to (9 10) is 1.414 long: more than the general 0.5 set below, less than
    // the 2.0 given to inner alone. The corner is therefore squared through inner's own limit, and
    // outer follows through the shared arc.
    op.addRectangularityDistanceEpsilonOfDataStore(inner, 2.0);
    op.addSourceDataStore(inner);
    op.addSourceDataStore(outer);
    op.addSourceDataStore(kept);
    for (DataStore* result : results)
        op.addOutputDataStore(result);
    op.setDistanceEpsilon(0.5);
    op.setDistanceRateEpsilon(2);
    op.setFuzzyTolerance(0.001);
    op.buildTopology();
    ASSERT_NE(op.getTopology(), nullptr);
    op.rectangularity();
    ASSERT_TRUE(op.exportResult()) << LastError::text();
    EXPECT_EQ(wktsOf(results[2]), normalised({"LINESTRING(50 10,50 1,51 0,60 0)"})) << "restricted";
#ifdef VEL_TEST_HAVE_GEOS
    TopoOpsGeos geos;
    const std::vector<GEOSGeometry*> innerOut = geos.read(results[0]);
    const std::vector<GEOSGeometry*> outerOut = geos.read(results[1]);
    ASSERT_EQ(innerOut.size(), 1u);
    ASSERT_EQ(outerOut.size(), 1u);
    double innerArea = 0.0;
    double outerArea = 0.0;
    GEOSArea_r(geos.handle, innerOut[0], &innerArea);
    GEOSArea_r(geos.handle, outerOut[0], &outerArea);
    // The cut takes 0.5 off inner, 99.5 before squaring, and adds it to outer, 300.5 before.
    // Moving the shared corner to (10 10) corrects both areas by the same amount.
    EXPECT_NEAR(innerArea, 100.0, 1e-9) << "the corner squared";
    EXPECT_NEAR(outerArea, 300.0, 1e-9) << "the neighbour follows";
#endif
}

} // namespace
} // namespace CartoTopologyTests
