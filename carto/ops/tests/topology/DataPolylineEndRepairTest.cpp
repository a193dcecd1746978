/*
 * Checks DataPolylineEndRepair at two levels. Single lines parsed from WKT go straight to the
 * static pair isRepairEnd and repairEnd, with the limits passed in. The whole operator then runs
 * over layers: sources, results and settings are given first, buildTopology makes the arcs,
 * process repairs them and exportResultData writes them to the result layers. Failures are read
 * from the shared LastError, so a test that cares which step failed clears it just before that
 * step.
 */
#include "TopologyOperatorTestSupport.h"

#include <CartoOps/topology/DataPolylineEndRepair.h>

#include <Geometries/LineString.h>

#include <cmath>
#include <sstream>

namespace CartoTopologyTests {
namespace {

using Vel::CartoKernel::DataPolylineEndRepair;

class DataPolylineEndRepairTest : public TopoOpsTest {};

// Two stages of rounding make the text comparable: six decimals remove calculation noise, and the
// stream's default six significant digits shorten the rest, so 101.992389 prints as 101.992.
// Adding 0.0 turns a negative zero into plain 0, which would otherwise print as "-0" and fail the
// comparison.
std::string endRepairText(const Geometries::LineString& line)
{
    std::ostringstream out;
    for (const Geometries::Point& p : line.getPoints())
        out << (out.tellp() > 0 ? "," : "") << std::round(p.getX() * 1e6) / 1e6 + 0.0 << " "
            << std::round(p.getY() * 1e6) / 1e6 + 0.0;
    return out.str();
}

const double kEndRepairDegree = M_PI / 180.0;

// The end test and the repair of one end: a sharp short hook is cut, a
// slight kink is put onto the line before in project mode, all limits 0
// repair nothing.
TEST_F(DataPolylineEndRepairTest, AShortSharpHookIsCutAndASlightKinkStraightened)
{
    // The last segment is 2 long and turned 5 degrees off the x axis, so it ends near (101.992389
    // 0.174311). Put onto the axis it keeps its x and gets y 0, and the vertex (100 0) is no
    // longer needed: "0 0,101.992 0".
    const std::string kink = "LINESTRING(0 0,100 0," + std::to_string(100 + 2 * std::cos(5 * kEndRepairDegree)) + " "
                             + std::to_string(2 * std::sin(5 * kEndRepairDegree)) + ")";
    struct Case {
        const char* what;
        std::string line;
        bool atStart;
        // The initialisers below give, in this order, the greatest end segment length, the angle
        // in radians, the share of the line's length and the project mode. The hook is 2 long on a
        // line of 102: a share of 0.1 allows about 10 and lets it be cut, a share of 0.01 allows
        // about 1 and keeps it.
        DataPolylineEndRepair::EndLimits limits;
        bool repaired;
        // Null means that the line must read exactly as it did before the call.
        const char* expected;
    };
    const Case cases[] = {
        {"all limits 0", "LINESTRING(0 0,100 0,100 2)", false, {0, 0, 0, false}, false, "0 0,100 0,100 2"},
        {"a 90 degree hook, endAngle 30", "LINESTRING(0 0,100 0,100 2)", false, {5, 30 * kEndRepairDegree, 0.1, false},
         true, "0 0,100 0"},
        {"the hook at the start", "LINESTRING(100 2,100 0,0 0)", true, {5, 30 * kEndRepairDegree, 0.1, false}, true,
         "100 0,0 0"},
        {"the hook in project mode", "LINESTRING(0 0,100 0,100 2)", false, {5, 30 * kEndRepairDegree, 0.1, true},
         false, "0 0,100 0,100 2"},
        {"the hook longer than endTwoPointLength", "LINESTRING(0 0,100 0,100 2)", false,
         {1.5, 30 * kEndRepairDegree, 0.1, false}, false, "0 0,100 0,100 2"},
        {"the hook beyond endLengthScale of the line", "LINESTRING(0 0,100 0,100 2)", false,
         {5, 30 * kEndRepairDegree, 0.01, false}, false, "0 0,100 0,100 2"},
        {"a 5 degree kink, endAngle 10, project mode", kink, false, {5, 10 * kEndRepairDegree, 0.1, true}, true,
         "0 0,101.992 0"},
        {"the kink without project mode", kink, false, {5, 10 * kEndRepairDegree, 0.1, false}, false, nullptr},
    };
    for (const Case& c : cases) {
        GeometryPtr geometry = wkt(c.line);
        auto* line = dynamic_cast<Geometries::LineString*>(geometry.get());
        ASSERT_NE(line, nullptr) << c.what;
        const std::string before = endRepairText(*line);
        // The test takes the line and the limits and decides alone; repairEnd gets no lengths or
        // angles, so it must be called only after a positive answer, as here.
        const bool repaired = DataPolylineEndRepair::isRepairEnd(*line, c.atStart, c.limits);
        EXPECT_EQ(repaired, c.repaired) << c.what;
        if (repaired)
            DataPolylineEndRepair::repairEnd(*line, c.atStart, c.limits.projectMode);
        EXPECT_EQ(endRepairText(*line), c.expected != nullptr ? std::string(c.expected) : before) << c.what;
    }
}

// Over a topology: only dangling ends move; a free three-vertex line
// repaired at its start keeps two vertices; an end on another line and a
// loop stay (the crossed line comes back in its two pieces, gathered
// without joining); a condition matching nothing leaves its layer out.
TEST_F(DataPolylineEndRepairTest, OnlyDanglingEndsOfTheSelectedLinesAreRepaired)
{
    // The first line's end segment is 2 of a total of 4, a share of 0.5, which is why
    // endLengthScale is set as high as 0.6 below. The second line ends at (100 52) in the middle
    // of the third, so that end does not dangle and the third is split there. The fourth has the
    // same hook with a free end and loses it.
    DataStore* lines = layerOf("endLines", Geometries::GeometryType_LineString,
                               {"LINESTRING(0 2,0 0,2 0)", "LINESTRING(0 50,100 50,100 52)", "LINESTRING(50 52,150 52)",
                                "LINESTRING(0 100,100 100,100 102)", "LINESTRING(0 200,10 200,10 210,0 210,0 200)"});
    DataStore* other = layerOf("endOther", Geometries::GeometryType_LineString, {"LINESTRING(0 300,100 300,100 302)"});
    DataStore* lineOut = resultLayer("endLinesOut", Geometries::GeometryType_LineString);
    DataStore* otherOut = resultLayer("endOtherOut", Geometries::GeometryType_LineString);
    ASSERT_NE(otherOut, nullptr);
    DataPolylineEndRepair op;
    EXPECT_FALSE(op.process()) << "no topology";
    op.addOriginDataStore(lines);
    op.addOriginDataStore(other);
    op.addResultDataStore(lineOut);
    op.addResultDataStore(otherOut);
    op.addFilterSelections(other, "CODE = 7");
    op.setFuzzyTolerance(0.001);
    op.setEndTwoPointLength(5);
    op.setEndAngle(30 * kEndRepairDegree);
    op.setEndLengthScale(0.6);
    op.buildTopology();
    ASSERT_NE(op.getTopology(), nullptr);
    ASSERT_TRUE(op.process()) << LastError::text();
    ASSERT_TRUE(op.exportResultData()) << LastError::text();
    const std::vector<std::string> written = wktsOf(lineOut);
    const std::vector<std::string> expected = normalised({"LINESTRING(0 0,2 0)", "LINESTRING(0 50,100 50,100 52)",
                                                          "MULTILINESTRING((50 52,100 52),(100 52,150 52))",
                                                          "LINESTRING(0 100,100 100)",
                                                          "LINESTRING(0 200,10 200,10 210,0 210,0 200)"});
    // Each expected geometry is looked up by itself, so the order in which the features were
    // written plays no part.
    for (const std::string& line : expected)
        EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << line;
    EXPECT_TRUE(wktsOf(otherOut).empty()) << "a condition matching nothing selects nothing";
}

TEST_F(DataPolylineEndRepairTest, AResultLayerThatRefusesTheLinesIsAFailure)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* lines = layerOf("refusedLines", Geometries::GeometryType_LineString, {"LINESTRING(0 0,100 0,100 2)"});
    RefusingResult refusing = refusingResult("refusingEnds");
    ASSERT_NE(refusing.store, nullptr);
    DataPolylineEndRepair op;
    op.addOriginDataStore(lines);
    op.addResultDataStore(refusing.store);
    op.buildTopology();
    op.process();
    // Whatever process left behind is dropped here, so the error found below must come from the
    // export.
    LastError::clear();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_TRUE(LastError::has());
    expectAbandonedUntouched(refusing);
}

} // namespace
} // namespace CartoTopologyTests
